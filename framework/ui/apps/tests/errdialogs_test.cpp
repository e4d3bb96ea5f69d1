#include "ui/apps/app_errd.h"
#include "ui/apps/app_errh.h"

#include "core/kernel/backgroundworker.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"

#include "testsupport/smtpstandin.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

namespace {

const QString Report = QStringLiteral("Exceção: acesso negado\nUnidade: 12");
// Compared with the whole text of the box, both when the connection is refused and when the server
// never answers.
const QString Failure = QStringLiteral(
    "Não foi possível manter contato com a rede externa. Por favor verifique se o seu computador "
    "possui acesso habilitado à internet.");

// Mail settings pointing at `port` of the loopback for the detail dialog.
struct MailSettings
{
    QTemporaryDir dir;
    // Writes the settings file into a temporary folder and makes the dialog read from there. It
    // also sets the time-out to 3000, so a test that wants another value must assign it after
    // creating this object.
    explicit MailSettings(int port)
    {
        QFile f(dir.filePath(QStringLiteral("com.zemora.smtp.properties")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Host=127.0.0.1\r\nPort=%1\r\nAccount=erros@zemora.test\r\n"
                               "Password=x\r\nRecipients=suporte@zemora.test\r\n")
                    .arg(port)
                    .toUtf8());
        f.close();
        TEDetail::MailConfigFolder = dir.path();
        TEDetail::MailTimeout = 3000;
    }
    // The folder is cleared because the temporary directory is deleted along with this object.
    ~MailSettings() { TEDetail::MailConfigFolder.clear(); }
};

// Returns the subject of a raw message, or a null string if it has none. Lines are split at the
// line feed, so a carriage return may remain and is cut off first. It reads a single line, so a
// subject folded over several lines would come back incomplete.
QString subjectOf(const std::string &data)
{
    for (const QByteArray &line : QByteArray::fromStdString(data).split('\n'))
        if (line.startsWith("Subject: ")) {
            QByteArray v = line.mid(9);
            if (v.endsWith('\r'))
                v.chop(1);
            // The prefix "=?UTF-8?B?" is 10 characters and the closing "?=" is 2, so the Base64
            // part starts at 10 and is 12 shorter than the value.
            if (v.startsWith("=?UTF-8?B?"))
                return QString::fromUtf8(QByteArray::fromBase64(v.mid(10, v.size() - 12)));
            return QString::fromUtf8(v);
        }
    return {};
}

template <class T> T &as(QWidget &w)
{
    // Casting to a reference throws std::bad_cast if the window is of another class, so a wrong
    // order of dialogs shows up at once and not as bad memory access.
    return dynamic_cast<T &>(w);
}

} // namespace

TEST(ErrorDialogs, ReportIsMailedAndClosesBothDialogs)
{
    // Runs once with an accented company name, which needs an encoded subject, and once with an
    // empty one.
    for (const QString &suffix : {QStringLiteral("LOJAS ZÉ LTDA"), QString()}) {
        SCOPED_TRACE(suffix.toStdString());
        SmtpStandIn server;
        MailSettings settings(server.port());
        ScriptedPresenter p;
        p.push([&](QWidget &w) {
            auto &header = as<TEHeader>(w);
            EXPECT_EQ(header.sttMessage->text(), QStringLiteral("Ocorreu um erro."));
            QTest::mouseClick(header.btnReport, Qt::LeftButton);
            // The click returns only after the detail dialog has run its own callback, so at this
            // point the report has been sent and both windows must be closed.
            EXPECT_FALSE(header.isVisible());
        });
        p.push([&](QWidget &w) {
            auto &detail = as<TEDetail>(w);
            EXPECT_EQ(detail.FMemo->toPlainText(), Report);
            EXPECT_EQ(detail.lblLogFile->text(), QStringLiteral("/tmp/erro.log"));
            QTest::mouseClick(detail.btnReport, Qt::LeftButton);
            EXPECT_FALSE(detail.isVisible());
            EXPECT_EQ(detail.Action(), TEDetail::acReport);
        });
        ShowErrorDialog(
            {QStringLiteral("Ocorreu um erro."), QStringLiteral("/tmp/erro.log"), Report, suffix});
        ASSERT_EQ(server.messages().size(), 1u);
        // With no company name the subject keeps its trailing blank.
        EXPECT_EQ(subjectOf(server.messages()[0].data),
                  QString(QStringLiteral("ERRO REPORTADO POR CLIENTE: ") + suffix));
        // The header, the detail and the thank-you box, in the order they opened.
        ASSERT_EQ(p.records().size(), 3);
        EXPECT_EQ(p.records()[0].header, QStringLiteral("CONDIÇÃO INESPERADA"));
        EXPECT_EQ(p.records()[1].header, QStringLiteral("REPORTAR ERRO PARA VERIFICAÇÃO"));
        EXPECT_EQ(p.records()[0].focused, QStringLiteral("btnReport"));
        EXPECT_EQ(p.records()[1].focused, QStringLiteral("btnReport"));
        EXPECT_TRUE(p.records()[2].text.startsWith(QStringLiteral("Obrigado por seu feedback.")));
    }
}

TEST(ErrorDialogs, FailedReportStaysOpenThenCopyClosesBoth)
{
    int closedPort;
    {
        SmtpStandIn gone;
        closedPort = gone.port();
    }
    MailSettings settings(closedPort);
    // Emptied first so that text left by another test cannot satisfy the clipboard check at the
    // end.
    QGuiApplication::clipboard()->clear();
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        QTest::mouseClick(as<TEHeader>(w).btnReport, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible()); // closed with the detail
    });
    p.push([&](QWidget &w) {
        auto &detail = as<TEDetail>(w);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(detail.btnReport, Qt::LeftButton);
        EXPECT_LT(t.elapsed(), 30000); // the 1.5 s time-out, with room for any load
        // A failed report leaves the detail open, so the user can still copy the text, which is
        // what the next click does.
        EXPECT_TRUE(detail.isVisible());
        QTest::mouseClick(detail.btnCopy, Qt::LeftButton);
        EXPECT_FALSE(detail.isVisible());
        EXPECT_EQ(detail.Action(), TEDetail::acCopy);
    });
    TEHeader header;
    header.SetLines({QStringLiteral("x"), QStringLiteral("log"), Report, QStringLiteral("LOJA")});
    header.ShowModal();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Report);
    // The header, the detail, the failure box and the box that confirms the copy.
    ASSERT_EQ(p.records().size(), 4);
    EXPECT_EQ(p.records()[2].text, Failure);
    EXPECT_EQ(p.records()[2].header, QStringLiteral("INFORMAÇÃO"));
    EXPECT_TRUE(p.records()[3].text.startsWith(
        QStringLiteral("O texto com a mensagem de erro foi copiado.")));
}

TEST(ErrorDialogs, CancelOrEscKeepsTheHeaderAndReportIsIgnoredWhileSending)
{
    SmtpStandIn::Options silent;
    silent.silent = true; // accepts and never greets: the send runs until its timeout
    SmtpStandIn server(silent);
    MailSettings settings(server.port());
    // Assigned after MailSettings, whose constructor would otherwise set it back to 3000.
    TEDetail::MailTimeout = 1500;
    ScriptedPresenter p;
    int second = 0;
    p.push([&](QWidget &w) {
        auto &detail = as<TEDetail>(w);
        TNBackgroundWorker *sender = nullptr;
        // The worker is not exposed by the dialog, so it is looked up among its child objects. The
        // test needs it to know when a send is really running.
        for (QObject *child : detail.children())
            if (auto *worker = dynamic_cast<TNBackgroundWorker *>(child))
                sender = worker;
        ASSERT_NE(sender, nullptr);
        // A second press once the first send is seen running (the silent server holds it until
        // its time-out; the dialog processes events meanwhile).
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &detail, [&] {
            // Waits until the worker runs and then acts once. The counter goes up before the
            // clicks because they may process events and let the timer fire again.
            if (second > 0 || !sender->Running())
                return;
            ++second;
            QTest::mouseClick(detail.btnReport, Qt::LeftButton);
            QTest::mouseClick(detail.btnCancel, Qt::LeftButton);
        });
        poll.start();
        // This call does not return until the send has timed out. The timer fires inside it, so
        // the second report click and the cancel click arrive during the send.
        QTest::mouseClick(detail.btnReport, Qt::LeftButton);
        poll.stop();
        EXPECT_TRUE(detail.isVisible()); // cancel was ignored too
        // The key goes to the focused child if there is one, otherwise to the dialog itself. With
        // the send finished, Esc closes the dialog again.
        QTest::keyClick(detail.focusWidget() ? detail.focusWidget() : &detail, Qt::Key_Escape);
        EXPECT_FALSE(detail.isVisible());
    });
    EXPECT_EQ(ShowErrorDetail({QStringLiteral("log"), Report, QStringLiteral("L")}),
              TEDetail::acCancel);
    // Proves that the clicks during the send took place; without them, the single failure box
    // below would prove nothing.
    EXPECT_EQ(second, 1);
    ASSERT_EQ(p.records().size(), 2); // the detail and one failure box
    EXPECT_EQ(p.records()[1].text, Failure);

    // Cancel from the header's report: the header stays open.
    ScriptedPresenter q;
    q.push([&](QWidget &w) {
        auto &header = as<TEHeader>(w);
        QTest::mouseClick(header.btnReport, Qt::LeftButton);
        // The nested detail has already been cancelled when the click returns, and the header must
        // not close with it.
        EXPECT_TRUE(header.isVisible());
    });
    q.push([&](QWidget &w) { QTest::mouseClick(as<TEDetail>(w).btnCancel, Qt::LeftButton); });
    ShowErrorDialog({QStringLiteral("x"), QStringLiteral("log"), Report, QStringLiteral("L")});
}

TEST(ErrorDialogs, RestartAsksFirst)
{
    int restarts = 0;
    // Captures the current function before the test replaces it. The replacement refers to a local
    // counter, so it must not stay in place after the test ends.
    const auto restore = qScopeGuard([previous = TEHeader::RestartProgram] {
        TEHeader::RestartProgram = previous; // also when an assertion ends the test early
    });
    TEHeader::RestartProgram = [&] { ++restarts; };
    // The counter is shared by both rounds, so the final value of 1 means that "Sim" restarted and
    // "Não" did not.
    for (const char *answer : {"Não", "Sim"}) {
        ScriptedPresenter p;
        p.push([&](QWidget &w) { QTest::mouseClick(as<TEHeader>(w).btnRestart, Qt::LeftButton); });
        p.answer(QString::fromUtf8(answer));
        ShowErrorDialog({QStringLiteral("x")});
        ASSERT_EQ(p.records().size(), 2);
        EXPECT_EQ(p.records()[1].text,
                  QStringLiteral("O sistema será reinciado. Deseja continuar?"));
        EXPECT_EQ(p.records()[1].header, QStringLiteral("INFORMAÇÃO"));
    }
    EXPECT_EQ(restarts, 1);
}
