/*
 * Checks that an installed copy of the program finds its libraries by itself. The second test
 * installs the build into a scratch folder, puts this same test binary into the installed bin
 * folder and starts it there as a child process. An environment variable carries the bin path to
 * the child and switches on the first test, which drives two forms against the database and checks
 * what the libraries produced. The parent judges the child by its exit code and by the success
 * line in its output.
 */
#include "core/common/nsys.h"
#include "stores_pos/man_difusao_pdv.h"
#include "stores_pos/man_pdv_utilits_files.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Its value is the installed bin path, so it serves both as the switch for the child test and as
// the program folder the child expects.
const QString ChildFolder = QStringLiteral("ZEMORA_INSTALLED_BIN");

// The PDV tools of a copy of this binary in an installed bin/ folder: only the libraries the
// install put there, found and loaded by the forms themselves.
class InstalledPdvToolsChild : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        // The check comes before the base SetUp, so an ordinary run ends here without preparing
        // the fixture.
        if (qEnvironmentVariableIsEmpty(qPrintable(ChildFolder)))
            GTEST_SKIP() << "only run as a child process, from an installed folder";
        StoresPosFixture::SetUp();
    }
};

} // namespace

TEST_F(InstalledPdvToolsChild, FormsLoadTheLibrariesBesideTheProgram)
{
    // Canonical paths make two spellings of one folder compare equal. Were the program folder not
    // the installed one, the forms could load libraries from elsewhere and the rest would prove
    // nothing.
    ASSERT_EQ(QDir(ExePath()).canonicalPath(),
              QDir(qEnvironmentVariable(qPrintable(ChildFolder))).canonicalPath());

    // The PDV file repository: a file converted by base64dll.dll and stored in pieces.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    // The bytes are i * 11 + 5 modulo 256. As 11 is odd, the first 256 bytes take every value
    // once, zero and high bytes included; 300 bytes give 400 base64 characters without padding.
    QByteArray data(300, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 11 + 5);
    const QString file = files.filePath(QStringLiteral("logo.bmp"));
    {
        // The inner block closes the file, so its bytes are on disk before the form reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    ShellSql(QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo = 903"));
    {
        auto form = openRegistered<TManPdvUtilitsFiles>(QStringLiteral("TManPdvUtilitsFiles"));
        ASSERT_NE(form, nullptr);
        click(form->FNewButton);
        typeInto(form->EDT_TPDV_CODIGO, QStringLiteral("903"));
        // The file name is queued before the click, because the form asks for it while the click
        // is handled.
        presenter->pushFileName(file);
        click(form->FLoadButton);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(texts().last(), QStringLiteral("Arquivo inserido com sucesso !"));
    }
    // The pieces are joined in sequence order, so the comparison doesn't depend on how many rows
    // the content was split into.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tpdv_conteudo, '' ORDER BY "
                                        "tpdv_sequencia) FROM tpdv_utilits_files WHERE "
                                        "tpdv_codigo = 903")),
              QString::fromLatin1(data.toBase64()));

    // Data diffusion: the store's dump written by Exportacao.dll and uploaded.
    ShellSql(QStringLiteral("UPDATE tloja_sap SET ativa_difusao = CASE loja_zemora_uk WHEN 2 "
                            "THEN 'S' ELSE 'N' END; DELETE FROM tsys_export_dump_chamada"));
    {
        auto form = openRegistered<TManDifusaoPdv>(QStringLiteral("TManDifusaoPdv"));
        ASSERT_NE(form, nullptr);
        click(form->btnSelecao);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
    }
    // Store 2 is the one active store, so a single call is expected. A second row would add a ';'
    // and break the match.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(pi_unidade || '|' || pi_mensagem, ';') "
                                        "FROM tsys_export_dump_chamada")),
              QStringLiteral("2|Arquivo DUMP gerado com sucesso."));
    EXPECT_TRUE(QFileInfo::exists(ExePath() + QStringLiteral("temploja/2/02_pdvdump.zip")));
}

TEST(InstalledPdvTools, TheInstallPutsBothLibrariesBesideTheClientWhereItsFormsLoadThem)
{
    // The scratch prefix beside this binary, so that the binary can be linked into it.
    QTemporaryDir prefix(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/install-XXXXXX"));
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    // Merged channels let the failure message show the errors of the command as well.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZEMORA_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ZEMORA_BUILD_DIR),
                   QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QDir bin(prefix.filePath(QStringLiteral("bin")));
    for (const char *name : {"ZemoraRetail", "base64dll.dll", "Exportacao.dll"})
        EXPECT_TRUE(QFileInfo(bin.filePath(QLatin1String(name))).isFile()) << name;

    // This binary in the installed folder, which is then its program folder.
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = bin.filePath(QFileInfo(self).fileName());
    // A hard link saves copying the binary but fails across file systems, hence the copy. A
    // symbolic link wouldn't do: the program path would resolve back to the build folder.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(self, copy));
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited sharding could leave the child without its one test: with two shards, index 1
    // would run nothing.
    for (const char *name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"})
        env.remove(QLatin1String(name));
    env.insert(ChildFolder, bin.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(bin.path());
    child.start(copy, {QStringLiteral("--gtest_filter=InstalledPdvToolsChild.*")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is also 0 when the test is skipped or the filter matches nothing, so the
    // success line has to be there too.
    EXPECT_TRUE(out.contains(QStringLiteral(
        "[       OK ] InstalledPdvToolsChild.FormsLoadTheLibrariesBesideTheProgram")))
        << out.toStdString();
}
