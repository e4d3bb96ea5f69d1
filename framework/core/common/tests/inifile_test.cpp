/*
 * Checks TNIniFile, which parses INI text into ordered entries and looks values up by section and
 * key. The tests go from parsing rules on text in memory to files on disk: missing, not regular,
 * too large and exactly at the size limit. The last one covers values that continue on indented
 * lines, a mode the caller has to ask for. The file tests work in temporary folders that are
 * removed at the end.
 */
#include "core/common/ninifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Mixes what the parser must cope with: a UTF-8 byte order mark before the first comment, CRLF and
// LF endings, a key ahead of any section, a repeated key and a section name with inner blanks.
const QByteArray Exemplo = "\xEF\xBB\xBF"
                           "; comentário\r\n"
                           "  ; comentário com recuo\r\n"
                           "chave sem secao = antes\r\n"
                           "[RFC]\r\n"
                           "Senha=pw ;x#y\r\n"
                           "Usuario =  a=b ; c # d  \r\n"
                           "Vazio=\r\n"
                           "linha sem igual\r\n"
                           "#Hash=valor\r\n"
                           "Senha=segunda\r\n"
                           "[ Outra ]\n"
                           "Caminho=C:\\zemora\\dat;x.gdb\n"
                           "Nome=João da Silva\n";

} // namespace

TEST(IniFile, ValueIsEverythingAfterTheFirstEqualsTrimmed)
{
    const TNIniFile ini = TNIniFile::FromText(Exemplo);
    struct Case
    {
        const char *section, *key;
        QString value;
    };
    // Section and key names ignore case, and "[ Outra ]" is found as "Outra". A ";" inside a value
    // is plain text; it opens a comment only at the start of a line, after any indentation.
    const Case cases[] = {
        {"RFC", "Senha", QStringLiteral("pw ;x#y")}, // the first line of a key counts
        {"rfc", "USUARIO", QStringLiteral("a=b ; c # d")},
        {"RFC", "Vazio", QString()},
        {"RFC", "#Hash", QStringLiteral("valor")}, // "#" starts no comment
        {"Outra", "Caminho", QStringLiteral("C:\\zemora\\dat;x.gdb")},
        {"OUTRA", "nome", QStringLiteral("João da Silva")},
        {"", "chave sem secao", QStringLiteral("antes")},
    };
    for (const Case &c : cases) {
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        // Contains separates an empty value from a missing key: "Vazio" exists, so Value must give
        // the empty text and not the default "-".
        EXPECT_TRUE(ini.Contains(section, key)) << c.section << "/" << c.key;
        EXPECT_EQ(ini.Value(section, key, QStringLiteral("-")), c.value)
            << c.section << "/" << c.key;
    }
    EXPECT_FALSE(ini.Contains(QStringLiteral("RFC"), QStringLiteral("linha sem igual")));
    EXPECT_FALSE(ini.Contains(QStringLiteral(""), QStringLiteral("; comentário")));
    EXPECT_EQ(ini.Value(QStringLiteral("RFC"), QStringLiteral("Falta"), QStringLiteral("-")),
              QStringLiteral("-"));
    // Comments and lines without "=" define nothing; repeated keys stay in the entries.
    EXPECT_EQ(ini.Entries().size(), 8u);
}

TEST(IniFile, FileThatCannotBeReadIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Starts as true, so the false expected below has to come from the call.
    bool ok = true;
    EXPECT_TRUE(
        TNIniFile::FromFile(dir.filePath(QStringLiteral("falta.ini")), &ok).Entries().empty());
    EXPECT_FALSE(ok);

    // A FIFO (whose read would wait for a writer) and a folder are refused without reading.
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString &name : {fifo, dir.path()}) {
        // Fresh for each name, so a message left by the FIFO cannot pass for the folder's.
        QString error;
        EXPECT_TRUE(TNIniFile::FromFile(name, &ok, &error).Entries().empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, QStringLiteral("não é um arquivo comum")) << name.toStdString();
    }

    QFile f(dir.filePath(QStringLiteral("k.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[x]\nkDeploy = /opt/deploy ;1\n");
    f.close();
    const TNIniFile ini = TNIniFile::FromFile(f.fileName(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ini.Value(QStringLiteral("X"), QStringLiteral("kdeploy")),
              QStringLiteral("/opt/deploy ;1"));
}

// A file past the bound (100 MB of line breaks) is refused unread, with the cause; one at the bound
// is read.
TEST(IniFile, FilesPastTheBoundAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("grande.ini"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One MiB written a hundred times gives 104857600 bytes. Line breaks define no entries, so an
    // empty result proves little here; the flag and the message show the refusal.
    const QByteArray lines(1024 * 1024, '\n');
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(f.write(lines), lines.size());
    f.close();
    bool ok = true;
    QString error;
    EXPECT_TRUE(TNIniFile::FromFile(name, &ok, &error).Entries().empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("arquivo maior que 1048576 bytes, não é lido"));
    // The "x" shows that a refused read leaves the caller's buffer as it was.
    QByteArray content("x");
    EXPECT_FALSE(TNIniFile::ReadFile(name, &content, &error));
    EXPECT_EQ(content, QByteArray("x"));

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[a]\nb=c\n");
    // The two lines above take 4 bytes each, hence the 8; the padding brings the file to exactly
    // MaxFileSize.
    f.write(QByteArray(TNIniFile::MaxFileSize - 8, '\n'));
    f.close();
    ASSERT_EQ(f.size(), TNIniFile::MaxFileSize);
    EXPECT_EQ(TNIniFile::FromFile(name, &ok).Value(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("c"));
    EXPECT_TRUE(ok);
}

TEST(IniFile, IndentedLinesContinueAValueOnlyWhenAsked)
{
    // "solta" precedes any key and is dropped. Continuations lose their indentation and join with
    // one blank, and the indented comment is skipped without ending the value. "sem recuo" does
    // end it, so "perdida" has nothing to continue.
    const QByteArray text = "[Textos]\n"
                            "  solta\n"
                            "Autorizacao=Eu, {NOME}, autorizo\n"
                            "  o bilhete {BILHETE}.\n"
                            "\t; comentário\n"
                            "\tvale até o fim\n"
                            "sem recuo\n"
                            "  perdida\n"
                            "Outro=x\n";
    const QString textos = QStringLiteral("Textos");
    const TNIniFile lido = TNIniFile::FromText(text, TNIniFile::Continuation::IndentedLines);
    EXPECT_EQ(lido.Value(textos, QStringLiteral("Autorizacao")),
              QStringLiteral("Eu, {NOME}, autorizo o bilhete {BILHETE}. vale até o fim"));
    EXPECT_EQ(lido.Value(textos, QStringLiteral("Outro")), QStringLiteral("x"));
    EXPECT_EQ(lido.Entries().size(), 2u);

    // By default the indented lines have no "=" and are ignored, which leaves the first line
    // alone.
    EXPECT_EQ(TNIniFile::FromText(text).Value(textos, QStringLiteral("Autorizacao")),
              QStringLiteral("Eu, {NOME}, autorizo"));
}
