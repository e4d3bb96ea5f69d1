#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/stringproperties.h"
#include "core/report/nbandedreport.h"
#include "core/report/tests/reportfixture.h"
#include "core/startup/napplication.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/readonlyfolder.h"

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

// The rows every data writer below exports.
void fillRows(TNQuery &q)
{
    q.AddField(QStringLiteral("CODIGO"), TNFieldType::Integer);
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 40);
    q.CreateDataSet();
    for (int i = 1; i <= 200; ++i) {
        q.Append();
        q.FieldByName(QStringLiteral("CODIGO"))->SetValue(i);
        q.FieldByName(QStringLiteral("NOME"))
            ->SetValue(QStringLiteral("Mercadoria número %1").arg(i));
        q.Post();
    }
}

} // namespace

// Every writer of a file for the user or another program, over the same rows.
class FileWritersTest : public ReportTest
{
protected:
    // Each writes the file `name` of the folder `folder` and returns its error (empty: written).
    using Writer = std::function<QString(const QString &folder, const QString &name)>;
    struct Case
    {
        const char *name;
        QString file;
        Writer write;
    };

    void SetUp() override
    {
        ReportTest::SetUp();
        fillRows(rows);
        banded.MasterDataSet = &rows;
        banded.AddBand(TBandKind::MasterData, 5).memos = {
            {QRectF(0, 0, 20, 5), QStringLiteral("[CODIGO]")},
            {QRectF(20, 0, 80, 5), QStringLiteral("[NOME]")}};
        banded.PrepareReport();
        listing.DefaultPath = dir.path();
        listing.DefaultDialog = false;
        ASSERT_TRUE(listing.BeginDoc());
        for (int line = 0; line < 40; ++line)
            listing.WriteText(line, 0, QStringLiteral("Linha %1 da listagem").arg(line + 1));
        ASSERT_TRUE(listing.EndDoc());
    }

    std::vector<Case> cases()
    {
        const auto thrown = [](const std::function<void()> &write) {
            try {
                write();
            } catch (const ReportError &e) {
                return e.message();
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        return {
            {"whole file", QStringLiteral("inteiro.txt"),
             [](const QString &folder, const QString &name) {
                 QString error;
                 WriteWholeFile(QDir(folder).filePath(name), QByteArray(8192, 'x'), &error);
                 return error;
             }},
            {"query export", QStringLiteral("consulta.txt"),
             [&](const QString &folder, const QString &name) {
                 TNExportFieldList fields;
                 ListQueryFields(rows, QLatin1Char(';'), fields);
                 return thrown([&] {
                     ExportQueryToFile(QDir(folder).filePath(name), rows, fields, QLatin1Char(';'),
                                       true, false, 0, {}, true, 0, false);
                 });
             }},
            {"banded CSV", QStringLiteral("relatorio.csv"),
             [&](const QString &folder, const QString &name) {
                 return banded.ExportCSV(QDir(folder).filePath(name)) ? QString()
                                                                      : banded.ExportError();
             }},
            {"banded text", QStringLiteral("relatorio.txt"),
             [&](const QString &folder, const QString &name) {
                 return banded.ExportText(QDir(folder).filePath(name)) ? QString()
                                                                       : banded.ExportError();
             }},
            {"banded spreadsheet", QStringLiteral("relatorio.xlsx"),
             [&](const QString &folder, const QString &name) {
                 return banded.ExportXLSX(QDir(folder).filePath(name)) ? QString()
                                                                       : banded.ExportError();
             }},
            {"listing printed to a file", QStringLiteral("listagem.prn"),
             [&](const QString &folder, const QString &name) {
                 TPrinterInfo info;
                 info.outputFile = QDir(folder).filePath(name);
                 return thrown([&] { listing.OutputDocument(1, 1, 1, 2, 0, 1, info); });
             }},
            {"string properties", QStringLiteral("com.zemora.lista.properties"),
             [&](const QString &folder, const QString &) {
                 TStringProperties properties(folder);
                 for (int i = 0; i < 200; ++i)
                     properties.SetValue(QStringLiteral("chave%1").arg(i), QStringLiteral("valor"));
                 return thrown([&] { properties.Save(QStringLiteral("lista")); });
             }},
            {"manifest", ExeFileName() + QStringLiteral(".manifest"),
             [&](const QString &folder, const QString &) {
                 QDir::setCurrent(folder);
                 const QString error = thrown([] { WriteManifest(TProductInfo()); });
                 QDir::setCurrent(dir.path());
                 return error;
             }},
        };
    }

    TNQuery rows;
    TNBandedReport banded;
    TNTextReport listing;
};

// On a full disk and into a read-only folder: refused with the file's name and the cause, the
// earlier file of that name as it was and nothing left beside it.
TEST_F(FileWritersTest, WholeOrRefusedWithTheirCause)
{
    const QByteArray earlier("earlier file\r\n");
    for (const Case &c : cases()) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full disk" : ", read-only folder"));
            QTemporaryDir folder;
            const QString file = QDir(folder.path()).filePath(c.file);
            {
                QFile old(file);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write(earlier);
            }
            QString error;
            {
                std::optional<FileSizeLimit> limit;
                std::optional<ReadOnlyFolder> readOnly;
                if (full)
                    limit.emplace(16); // less than any of the files
                else
                    readOnly.emplace(folder.path());
                error = c.write(folder.path(), c.file);
            }
            // "Não foi possível gravar o arquivo <file>: <cause>", or the query export's own
            // "Não é possível criar o arquivo <file>. ..." when it cannot even begin.
            EXPECT_TRUE(error.contains(QStringLiteral(" o arquivo ") + file) &&
                        !error.endsWith(file + QStringLiteral(": ")))
                << error.toStdString();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), earlier);
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{c.file});

            // With room the file is replaced whole.
            EXPECT_EQ(c.write(folder.path(), c.file), QString());
            in.close();
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_GT(in.size(), earlier.size());
        }
    }
}

// A link planted at the name, to a file of its own: the writer replaces the name with a regular
// file of its content, and the file linked to stays as it was.
TEST_F(FileWritersTest, LinkAtTheNameIsReplacedNotWrittenThrough)
{
    const QByteArray secret("private\n");
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("privado"));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(secret);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const QString file = QDir(folder.path()).filePath(c.file);
        ASSERT_TRUE(QFile::link(target, file));

        EXPECT_EQ(c.write(folder.path(), c.file), QString());
        QFile linked(target);
        ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
        EXPECT_EQ(linked.readAll(), secret);
        EXPECT_EQ(QFile::permissions(target),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QFileInfo written(file);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_GT(written.size(), 0);
        // Nothing else left beside it.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{c.file});
    }
}

// A log is appended to only as a regular file of its name: a link or a FIFO under the name is
// refused with the name and the cause, the file linked to untouched and nothing waiting.
TEST(AppendToFile, OnlyARegularFileOfTheName)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString target = dir.filePath(QStringLiteral("privado"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const QString link = dir.filePath(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &name : {link, fifo}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        EXPECT_FALSE(AppendToFile(name, "linha\n", &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + name +
                                     QStringLiteral(": ")))
            << error.toStdString();
    }
    QFile linked(target);
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_EQ(linked.readAll(), QByteArray("private\n"));

    const QString log = dir.filePath(QStringLiteral("programa.log"));
    EXPECT_TRUE(AppendToFile(log, "um\n"));
    EXPECT_TRUE(AppendToFile(log, "dois\n"));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("um\ndois\n"));
}

// A name as long as a file name may be: the file beside it while written fits too.
TEST(WriteWholeFile, LongestName)
{
    QTemporaryDir folder;
    const QString name = QDir(folder.path()).filePath(QString(255, u'n'));
    QString error;
    EXPECT_TRUE(WriteWholeFile(name, "texto", &error)) << error.toStdString();
    QFile written(name);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("texto"));
}
