#include "core/kernel/nsmtp.h"
#include "core/kernel/nsystemconfig.h"

#include "testsupport/smtpstandin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE returns from this helper alone, and compiles here because the helper
// returns void; the calling test goes on and fails at its own checks.
void writeSmtpConfig(const QTemporaryDir &dir, int port, const QString &recipients)
{
    QFile f(dir.filePath(QStringLiteral("com.zemora.smtp.properties")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Host=127.0.0.1\r\nPort=%1\r\nAccount=erros@zemora.test\r\n"
                           "Password=s3cr3t pw\r\nRecipients=%2\r\n")
                .arg(port)
                .arg(recipients)
                .toUtf8());
}

// Subject and body of a message as the stand-in received it.
struct Parsed
{
    QString subject;
    QString body;
};

// Splits at the first blank line, takes the subject from the headers and decodes the rest as
// Base64. It relies on the subject being a single encoded word on one header line and on the whole
// body being Base64.
Parsed parse(const std::string &data)
{
    const QByteArray raw = QByteArray::fromStdString(data);
    const qsizetype split = raw.indexOf("\r\n\r\n");
    Parsed p;
    for (const QByteArray &line : raw.left(split).split('\n')) {
        if (line.startsWith("Subject: ")) {
            // Splitting on '\n' leaves a '\r' at the end of the line; trimmed() removes it,
            // otherwise the "?=" test would fail.
            QByteArray v = line.mid(9).trimmed();
            if (v.startsWith("=?UTF-8?B?") && v.endsWith("?="))
                p.subject = QString::fromUtf8(QByteArray::fromBase64(v.mid(10, v.size() - 12)));
            else
                p.subject = QString::fromUtf8(v);
        }
    }
    // The 4 skips the blank-line marker itself. fromBase64 passes over line breaks in the encoded
    // body, so wrapped lines need no joining.
    p.body = QString::fromUtf8(QByteArray::fromBase64(raw.mid(split + 4)));
    return p;
}

} // namespace

TEST(SystemConfig, HandsOutSettingsOnlyForTheAccessId)
{
    QTemporaryDir dir;
    writeSmtpConfig(dir, 2525, QStringLiteral("a@x|b@x"));
    TSmtpInfo info;
    try {
        // This id differs from the accepted one in letter case alone, so the comparison has to be
        // case-sensitive.
        TSystemConfig::GetSmtpInfo(QStringLiteral("hfk7390b68%21"), info, dir.path());
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "[SYSTEM_CONFIG_001] Invalid argument (id) to a system function.");
    }
    // The refused call must not have filled in part of the settings before raising.
    EXPECT_TRUE(info.Host.isEmpty());

    TSystemConfig::GetSmtpInfo(QStringLiteral("HfK7390b68%21"), info, dir.path());
    EXPECT_EQ(info.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(info.Port, 2525);
    EXPECT_EQ(info.Account, QStringLiteral("erros@zemora.test"));
    EXPECT_EQ(info.Password, QStringLiteral("s3cr3t pw"));
    EXPECT_EQ(info.Recipients, QStringLiteral("a@x|b@x"));

    // With the right id, a folder without the properties file still has to raise instead of
    // handing out blank settings.
    QTemporaryDir empty;
    EXPECT_THROW(TSystemConfig::GetSmtpInfo(TSystemConfig::AccessId, info, empty.path()),
                 std::runtime_error);
}

TEST(NSMTP, ErrorReportReachesServerWithAndWithoutAuthLogin)
{
    const struct
    {
        bool auth, startTls;
    } servers[] = {{false, false}, {true, false}, {true, true}};
    for (const auto [auth, startTls] : servers) {
        SCOPED_TRACE(std::string(auth ? "AUTH LOGIN" : "no AUTH") + (startTls ? ", STARTTLS" : ""));
        SmtpStandIn::Options options;
        options.authLogin = auth;
        options.user = "erros@zemora.test";
        options.password = "s3cr3t pw";
        options.offerStartTls = startTls;
        SmtpStandIn server(options);
        QTemporaryDir dir;
        // The blank entry and the trailing separator have to be dropped, leaving two recipients
        // from four pieces.
        writeSmtpConfig(dir, server.port(),
                        QStringLiteral("suporte@zemora.test| |ti@zemora.test|"));
        // Covers accents, bare line feeds that must arrive as CR LF, and a line starting with a
        // dot, a character that SMTP treats specially at the start of a line.
        const QString report =
            QStringLiteral("Erro: acesso negado\nLinha 2 com acentuação\n.linha com ponto");
        QString error;
        ASSERT_TRUE(SendErrorReport(QStringLiteral("LOJAS ZÉ"), report, error, dir.path(), 5000))
            << error.toStdString();
        // Fatal on purpose: messages()[0] below would be out of range if nothing had arrived.
        ASSERT_EQ(server.messages().size(), 1u);
        const SmtpStandIn::Message m = server.messages()[0];
        EXPECT_EQ(m.from, "erros@zemora.test");
        EXPECT_EQ(m.recipients,
                  (std::vector<std::string>{"suporte@zemora.test", "ti@zemora.test"}));
        EXPECT_EQ(m.authUser, auth ? "erros@zemora.test" : "");
        const Parsed p = parse(m.data);
        EXPECT_EQ(p.subject, QStringLiteral("ERRO REPORTADO POR CLIENTE: LOJAS ZÉ"));
        EXPECT_EQ(p.body, QString(report).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        bool sawAuth = false, sawStartTls = false;
        for (const std::string &c : server.commands()) {
            // rfind with position 0 tests for a prefix, so the command matches with or without an
            // argument after it.
            sawAuth = sawAuth || c.rfind("AUTH LOGIN", 0) == 0;
            sawStartTls = sawStartTls || c == "STARTTLS";
        }
        EXPECT_EQ(sawAuth, auth);
        EXPECT_EQ(sawStartTls, startTls); // tried whenever offered
    }
}

TEST(NSMTP, FailuresReturnFalseWithTheMessage)
{
    SmtpStandIn server({true, "erros@zemora.test", "certa"});
    // One sender serves all three attempts, so a failed one must leave it usable for the next.
    TNSMTP smtp;
    smtp.Timeout = 3000;

    smtp.Setup(QStringLiteral("127.0.0.1"), QStringLiteral("erros@zemora.test"),
               QStringLiteral("errada"), server.port());
    EXPECT_FALSE(smtp.Send(QStringLiteral("erros@zemora.test"), QStringLiteral("a@x"),
                           QStringLiteral("s"), QStringLiteral("b")));
    EXPECT_FALSE(smtp.LastError().isEmpty());
    EXPECT_FALSE(smtp.Connected());

    smtp.Setup(QStringLiteral("127.0.0.1"), QStringLiteral("erros@zemora.test"),
               QStringLiteral("certa"), server.port());
    // The login would succeed here; the failure comes from a list that holds no address once
    // blanks are dropped.
    EXPECT_FALSE(smtp.Send(QStringLiteral("erros@zemora.test"), QStringLiteral(" | "),
                           QStringLiteral("s"), QStringLiteral("b")));
    EXPECT_FALSE(smtp.LastError().isEmpty());
    EXPECT_TRUE(smtp.Send(QStringLiteral("erros@zemora.test"), QStringLiteral("a@x|"),
                          QStringLiteral("s"), QStringLiteral("b")))
        << smtp.LastError().toStdString();
    EXPECT_TRUE(smtp.LastError().isEmpty());
    // One message in total shows that neither failed attempt delivered anything.
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST(NSMTP, UnreachableOrSilentServerFailsInBoundedTime)
{
    int closedPort;
    {
        SmtpStandIn gone;
        closedPort = gone.port();
    }
    SmtpStandIn silent({false, {}, {}, true});
    for (const int port : {closedPort, silent.port()}) {
        TNSMTP smtp;
        smtp.Timeout = 1500;
        smtp.Setup(QStringLiteral("127.0.0.1"), {}, {}, port);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(smtp.Send(QStringLiteral("a@x"), QStringLiteral("b@x"), QStringLiteral("s"),
                               QStringLiteral("b")));
        EXPECT_LT(t.elapsed(), 30000); // its 1.5 s time-out, with room for any load
        EXPECT_FALSE(smtp.LastError().isEmpty());
        std::cout << "port " << port << ": " << smtp.LastError().toStdString() << "\n";
    }
}
