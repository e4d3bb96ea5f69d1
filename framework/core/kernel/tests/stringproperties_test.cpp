/*
 * Checks the key=value store and the remote configuration built on the same file format. Store
 * tests work in memory, while configuration tests write raw bytes to a temporary folder, load
 * them, and compare the saved file byte for byte. Load tells a missing or zero-byte file, which
 * keeps the defaults, from one with content, which replaces them. A save must be complete or leave
 * the previous file alone.
 */
#include "core/kernel/stringproperties.h"

#include "testsupport/filesizelimit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker text keeps a file that cannot be opened distinct from an empty one, so a comparison
// cannot pass by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

TEST(StringProperties, KeysAreTrimmedCaseInsensitiveAndValidated)
{
    // The folder need not exist: this test stores values in memory and builds file names without
    // opening them.
    TStringProperties p(QStringLiteral("/nowhere"));
    p.SetValue(QStringLiteral(" DatabaseHost "), QStringLiteral("  srv01 "));
    // The first '=' ends the key, so a value may hold more of them: "Url=a=b" reads back as "a=b".
    p.SetValue(QStringLiteral("Url"), QStringLiteral("a=b"));
    EXPECT_EQ(p.Lines(),
              QStringList({QStringLiteral("DatabaseHost=srv01"), QStringLiteral("Url=a=b")}));
    EXPECT_EQ(p.GetValue(QStringLiteral("databasehost")), QStringLiteral("srv01"));
    EXPECT_EQ(p.GetValue(QStringLiteral("url")), QStringLiteral("a=b"));
    // The line keeps its position but takes the new spelling of the key.
    p.SetValue(QStringLiteral("DATABASEHOST"), QStringLiteral("srv02")); // replaces in place
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Lines().first(), QStringLiteral("DATABASEHOST=srv02"));
    EXPECT_TRUE(p.HasKey(QStringLiteral(" databaseHost")));
    EXPECT_FALSE(p.HasKey(QStringLiteral("Missing")));
    EXPECT_TRUE(p.GetValue(QStringLiteral("Missing")).isEmpty());

    // Outer blanks are trimmed, but a blank inside a key is refused, and so is '=', which would
    // move the split between key and value.
    for (const char *bad : {"Database Host", "Key=1"}) {
        try {
            p.SetValue(QString::fromLatin1(bad), QStringLiteral("x"));
            ADD_FAILURE() << bad;
        } catch (const EInvalidKeyException &e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid string property key: ") + bad);
        }
    }
    // The id is lower-cased in the file name, so "Remote" and "remote" lead to the same file.
    EXPECT_EQ(p.FileName(QStringLiteral("Remote")),
              QStringLiteral("/nowhere/com.zemora.remote.properties"));
    // The accented letter shows that alphanumeric means unaccented letters here.
    for (const char *bad : {"re.mote", "re mote", "çaixa"}) {
        try {
            p.FileName(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const EInvalidIdException &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("File Id %1 is not valid. Only alphanumeric is allowed")
                          .arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(RemoteConfig, MissingOrZeroByteFileGivesDefaults)
{
    QTemporaryDir dir;
    TNRemoteConfig missing(dir.path());
    EXPECT_FALSE(missing.Load());
    EXPECT_TRUE(missing.IsEmpty());

    writeFile(dir.filePath(QStringLiteral("com.zemora.remote.properties")), {});
    TNRemoteConfig c(dir.path());
    EXPECT_FALSE(c.Load());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.ResetPending, QStringLiteral("FALSE"));
    EXPECT_EQ(c.ServicesHost, QStringLiteral("LOCALHOST"));
    EXPECT_EQ(c.DatabaseHost, QStringLiteral("LOCALHOST"));
    EXPECT_EQ(c.DatabaseName, QStringLiteral("DBTESTE"));
    EXPECT_EQ(c.DatabaseUser, QStringLiteral("APPUSER"));
    EXPECT_EQ(c.GetDatabasePort(), 5432);
    EXPECT_EQ(c.GetPasswordHint(), 0);
    EXPECT_FALSE(c.IsResetPending());
}

TEST(RemoteConfig, OneEmptyLineLoadsEmptyValues)
{
    QTemporaryDir dir;
    // A single line break is enough to count as content, so the empty values displace the
    // defaults; the port then reads as 0 and not as 5432.
    writeFile(dir.filePath(QStringLiteral("com.zemora.remote.properties")), "\r\n");
    TNRemoteConfig c(dir.path());
    EXPECT_TRUE(c.Load());
    EXPECT_FALSE(c.IsEmpty());
    for (const QString *v : {&c.ResetPending, &c.ServicesHost, &c.DatabaseHost, &c.DatabaseName,
                             &c.DatabaseUser, &c.DatabasePort, &c.PasswordHint})
        EXPECT_TRUE(v->isEmpty());
    EXPECT_EQ(c.GetDatabasePort(), 0);
}

TEST(RemoteConfig, SavesSevenKeysInOrderWithCrLfAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("com.zemora.remote.properties"));
    // Mixes bare line feeds, other letter case, blanks around values, a port that is not a number
    // and an unknown key, to show what loading tolerates.
    writeFile(file, "databaseuser=pdvuser\nDatabasePort= x12 \nresetpending= true \nExtra=1\n");
    TNRemoteConfig c(dir.path());
    ASSERT_TRUE(c.Load());
    EXPECT_EQ(c.DatabaseUser, QStringLiteral("pdvuser"));
    EXPECT_EQ(c.GetDatabasePort(), 0); // not a number
    EXPECT_TRUE(c.IsResetPending());
    EXPECT_TRUE(c.DatabaseHost.isEmpty()); // absent key: no default

    c.DatabaseHost = QStringLiteral("db.loja");
    c.SetDatabasePort(5433);
    c.SetPasswordHint(2);
    c.SetResetPending(false);
    c.Save();
    // Saving writes the seven known keys in fixed order: Extra is dropped, and keys absent from
    // the loaded file come out with an empty value.
    EXPECT_EQ(readFile(file),
              QByteArray("ResetPending=FALSE\r\nServicesHost=\r\nDatabaseHost=db.loja\r\n"
                         "DatabaseName=\r\nDatabaseUser=pdvuser\r\nDatabasePort=5433\r\n"
                         "PasswordHint=2\r\n"));
    TNRemoteConfig again(dir.path());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetPasswordHint(), 2);
    EXPECT_EQ(again.DatabaseHost, QStringLiteral("db.loja"));
}

// A save the disk cuts short raises and leaves the previous file as it was (not a truncated copy).
TEST(RemoteConfig, SaveCutShortRaisesAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("com.zemora.remote.properties"));
    const QByteArray before("DatabaseHost=db.loja\r\n");
    writeFile(file, before);
    TNRemoteConfig c(dir.path());
    ASSERT_TRUE(c.Load());
    c.DatabaseName = QStringLiteral("CENTRAL");
    QString error;
    {
        // The limit of 16 bytes holds until the end of this block, so it is lifted before the file
        // is read back.
        const FileSizeLimit full(16); // less than the file's first lines
        try {
            c.Save();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // If Save returned normally, error would still be empty and this check would fail, so no
    // separate failure is needed inside the try.
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(readFile(file), before);
}
