#include "commercial/ftpupload.h"
#include "commercial/man_edi_exportacao_dotz.h"
#include "commercial/man_edi_exportacao_esphera.h"
#include "commercial/tests/commercialfixture.h"
#include "core/clock.h"
#include "core/common/nsys.h"
#include "shell/modules/dm_system.h"
#include "testsupport/delimitedcases.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/ftpstandin.h"
#include "testsupport/programfolderlock.h"
#include "testsupport/readonlyfolder.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/grids/ndbselection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The question comes first in both lists below, so comparing a whole list checks the order of the
// boxes as well as their texts.
const QString SExportar = QStringLiteral("Deseja exportar os dados?");
const QStringList SSemDados{SExportar, QStringLiteral("Não existem dados para seleção atual!")};
const QStringList SExportados{SExportar, QStringLiteral("Dados exportados com sucesso!")};

// Sales with a DOTZ consumer in stores 1 and 2 (store 1's second sale is earlier than its first)
// and the DOTZ promotion of two stock rows of store 1.
const QString SQL_DADOS = QStringLiteral(
    "INSERT INTO tmer_promocao_dotz VALUES (77, 'PROMOÇÃO MARÇO', 1.5, 10, 2, '2026-03-01', "
    "'2026-03-31'); "
    "UPDATE tmer_estoque SET tmer_promocao_dotz_pk = 77 WHERE tmer_unidade_fk_pk = 1 AND "
    "tmer_codigo_pri_fk_pk IN (1001, 1002) AND tmer_codigo_sec_fk_pk = 0; "
    "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
    "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, id_consumidor_dotz, "
    "valor_liquido) VALUES "
    "(990001, 1, 11, 1, 'S1', '2026-03-10 15:00', 'V', 'N', 'DZ-A', 100.5), "
    "(990002, 1, 12, 1, 'S1', '2026-03-10 09:00', 'V', 'N', 'DZ-B', 20), "
    "(990003, 2, 13, 1, 'S2', '2026-03-10 10:00', 'V', 'N', 'DZ-C', 7), "
    "(990004, 2, 14, 1, 'S2', '2026-03-10 11:00', 'V', 'N', NULL, 8), "
    "(990005, 1, 15, 1, 'S1', '2026-03-09 11:00', 'V', 'N', 'DZ-D', 9)");
// Clears ids 990000 to 990999, so every sale a test inserts must stay in that range or it will
// leak into the next test. The stock rows let go of their promotion before the promotions are
// deleted, and emptying tedi_dotz_enviado makes every record count as unsent again.
const QString SQL_LIMPA =
    QStringLiteral("DELETE FROM ttransacao WHERE id_pk >= 990000 AND id_pk < 991000; "
                   "UPDATE tmer_estoque SET tmer_promocao_dotz_pk = NULL; "
                   "DELETE FROM tmer_promocao_dotz; DELETE FROM tedi_dotz_enviado");

// Any failure to open gives "<missing>", so an absent file can't pass for an empty one in a
// comparison.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Holds the forms and folders for one test. The open form is a member, so the helpers act on
// whichever form openDotz last created.
class ManEdiExportacaoTest : public CommercialFixture
{
protected:
    // The clean-up runs before the inserts as well as in TearDown, because rows left by an
    // interrupted run would have the same ids as SQL_DADOS. Preferences are deleted too, since a
    // folder stored by an earlier test would make the form open on another panel.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The forms' "today" becomes 10 March 2026. The default period therefore takes in sales
        // 990001 to 990004 and leaves out 990005, which is dated the day before.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(18, 0)); });
        ShellSql(SQL_LIMPA + QStringLiteral("; DELETE FROM tsys_usuario_prefs; ") + SQL_DADOS);
    }
    // The forms are destroyed first, while the data and the base fixture they were opened on are
    // still there.
    void TearDown() override
    {
        dotz.reset();
        esphera.reset();
        ShellSql(SQL_LIMPA);
        CommercialFixture::TearDown();
    }
    void openDotz()
    {
        dotz = openRegistered<TManEdiExportacaoDotz>(QStringLiteral("TManEdiExportacaoDotz"));
        ASSERT_NE(dotz, nullptr);
    }
    // The folder typed on the local-parameter panel and saved, back on the main panel.
    void storeFolder(const QString &path)
    {
        // The answer must be queued before the Return key, because any question is raised while
        // that key press is being handled.
        presenter->answer(QStringLiteral("Sim"));
        typeInto(dotz->EDT_SALVAR, path);
        QTest::keyClick(dotz->EDT_SALVAR, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Confirms with "Sim" to the question; the texts shown after it.
    QStringList exportDotz()
    {
        // Remembers how many boxes have been shown so far. With three already recorded, mid(3)
        // returns just those raised by this export, so a test can export several times and compare
        // each run alone.
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(dotz->FConfirmButton);
        return texts().mid(shown);
    }
    // Sorting inside string_agg makes the result independent of insertion order. With no rows the
    // aggregate is NULL, which the tests compare with an empty QString.
    QString sent() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tedi_registro, ',' ORDER BY tedi_registro) FROM tedi_dotz_enviado"));
    }
    QString path(const char *name) const { return folder.filePath(QLatin1String(name)); }

    // Members are destroyed in reverse order, so the forms go first, then the temporary folder,
    // and this lock is released last.
    ProgramFolderLock programFolder; // Esphera writes its files beside the program
    QTemporaryDir folder;
    std::unique_ptr<TManEdiExportacaoDotz> dotz;
    std::unique_ptr<TManEdiExportacaoEsphera> esphera;
};

} // namespace

TEST_F(ManEdiExportacaoTest, DotzOpensOnTheFolderPanelWithTodayAndNotSent)
{
    openDotz();
    EXPECT_EQ(dotz->windowTitle(), QStringLiteral("Exportação de Dados Dotz"));
    // Panel 2 holds the folder parameter and panel 0 the export itself. The form starts on 2 until
    // a folder has been stored.
    EXPECT_EQ(dotz->CurrentPanel(), 2) << "no folder stored yet";
    EXPECT_EQ(dotz->EDT_DATA_INICIAL->Text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(dotz->EDT_DATA_FINAL->Text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(dotz->EDT_ENVIO->Text(), QStringLiteral("B"));
    EXPECT_EQ(named<TNTagEdit>(dotz, "EDT_TIPO_SELECAO_UNIDADE")->Text(), QStringLiteral("T"));

    // A folder that doesn't exist is refused and the form stays on the parameter panel, so the
    // next storeFolder call can type straight into the same edit.
    storeFolder(folder.filePath(QStringLiteral("nao_existe")));
    EXPECT_EQ(texts().last(), QStringLiteral("Diretório não existe!"));
    EXPECT_EQ(dotz->CurrentPanel(), 2);

    storeFolder(folder.path());
    EXPECT_EQ(dotz->CurrentPanel(), 0);
    EXPECT_EQ(dotz->EDT_SALVAR->Text(), folder.path() + QLatin1Char('/'));
    // The first form is destroyed before the second is opened, so the folder seen afterwards can
    // only have come from storage. The saved path has gained a trailing slash.
    dotz.reset();
    openDotz();
    EXPECT_EQ(dotz->CurrentPanel(), 0) << "the stored folder";
    EXPECT_EQ(dotz->EDT_SALVAR->Text(), folder.path() + QLatin1Char('/'));

    // A stored folder removed since.
    ASSERT_TRUE(folder.remove());
    // The list holds no export question, which shows that the folder is checked before the user is
    // asked anything.
    EXPECT_EQ(exportDotz(), QStringList{QStringLiteral("Diretório não existe!")});
    EXPECT_EQ(sent(), QString());
}

TEST_F(ManEdiExportacaoTest, DotzWritesOneFilePerNameThenOffersOnlyUnsentRecords)
{
    openDotz();
    storeFolder(folder.path());
    {
        // The old file is 500 bytes long and the new content 73 (lines of 36 and 37). Writing over
        // it without truncating would leave 427 bytes of "x" at the end. The inner block closes
        // the file, so its content is on disk before the export starts.
        QFile old(path("DOTZ_VENDAS_0001.TXT"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
    }
    EXPECT_EQ(exportDotz(), SExportados);
    // Sales get one file for each store, numbered by the store. Products have a single file
    // because only store 1 has stock rows in the promotion. Sale 990004 has no DOTZ consumer and
    // 990005 lies outside the period, so neither appears.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("DOTZ_PRODUTOS_0001.TXT"),
                           QStringLiteral("DOTZ_VENDAS_0001.TXT"),
                           QStringLiteral("DOTZ_VENDAS_0002.TXT")}));
    // Sale 12 at 09:00 comes before sale 11 at 15:00 although it was inserted later. The time is
    // written as day, month, year, hour, minute, second, so 2026-03-10 09:00 becomes
    // 10032026090000, and the value 20 gets two decimals.
    EXPECT_EQ(readAll(path("DOTZ_VENDAS_0001.TXT")),
              QByteArray("V|1|1|12|10032026090000|DZ-B|20.00\r\n"
                         "V|1|1|11|10032026150000|DZ-A|100.50\r\n"))
        << "sequence order, CR LF, the longer old file replaced";
    EXPECT_EQ(readAll(path("DOTZ_VENDAS_0002.TXT")),
              QByteArray("V|2|1|13|10032026100000|DZ-C|7.00\r\n"));
    // The file is Latin-1: \xC7 and \xC3 are the single bytes for Ç and Ã. The factor 1.5 is
    // written with four decimals and the promotion dates without separators.
    EXPECT_EQ(readAll(path("DOTZ_PRODUTOS_0001.TXT")),
              QByteArray("P|1|1001|TV LED 32 POLEGADAS|77|PROMO\xC7\xC3O MAR\xC7O|1.5000|10|2|"
                         "01032026|31032026\r\n"
                         "P|1|1002|TV LED 50 POLEGADAS 4K|77|PROMO\xC7\xC3O MAR\xC7O|1.5000|10|2|"
                         "01032026|31032026\r\n"));
    // A product's mark joins store, product and promotion, as in P1.1001.77, while a sale's mark
    // is V and its id. A product would therefore count as unsent again under a different
    // promotion.
    EXPECT_EQ(sent(), QStringLiteral("P1.1001.77,P1.1002.77,V990001,V990002,V990003"));

    // Everything was sent: "B" finds nothing, "C" the sent ones again.
    EXPECT_EQ(exportDotz(), SSemDados);
    typeInto(dotz->EDT_ENVIO, QStringLiteral("C"));
    // Removing the file first proves that the "C" run writes it again. Otherwise the copy from the
    // first export would satisfy the check.
    QFile::remove(path("DOTZ_VENDAS_0002.TXT"));
    EXPECT_EQ(exportDotz(), SExportados);
    EXPECT_TRUE(QFile::exists(path("DOTZ_VENDAS_0002.TXT")));

    // The chosen units reach both filters; the period reaches the sales.
    for (const char *name :
         {"DOTZ_PRODUTOS_0001.TXT", "DOTZ_VENDAS_0001.TXT", "DOTZ_VENDAS_0002.TXT"})
        QFile::remove(path(name));
    // The form is shown and made active because the Tab keys below have to move the focus out of
    // the edits for the typed selection to take effect.
    showActive(*dotz);
    // "A" takes records whether sent or not. This run needs both kinds: the two products were sent
    // by the first export, while sale 990005 never was.
    typeInto(dotz->EDT_ENVIO, QStringLiteral("A"));
    typeInto(named<TNTagEdit>(dotz, "EDT_TIPO_SELECAO_UNIDADE"), QStringLiteral("S"));
    QTest::keyClick(named<TNTagEdit>(dotz, "EDT_TIPO_SELECAO_UNIDADE"), Qt::Key_Tab);
    typeInto(named<TNKeyEdit>(dotz, "EDT_UNIDADE"), QStringLiteral("1"));
    QTest::keyClick(named<TNKeyEdit>(dotz, "EDT_UNIDADE"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    typeInto(dotz->EDT_DATA_INICIAL, QStringLiteral("09/03/2026"));
    typeInto(dotz->EDT_DATA_FINAL, QStringLiteral("09/03/2026"));
    // Confirms that the typed unit reached the selection list before exporting; without this check
    // a lost key press would look like a wrong filter.
    EXPECT_EQ(named<TNDBSelection>(dotz, "DBS_UNIDADE")->GetValueList(), QStringLiteral("1"));
    EXPECT_EQ(exportDotz(), SExportados);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("DOTZ_PRODUTOS_0001.TXT"),
                           QStringLiteral("DOTZ_VENDAS_0001.TXT")}));
    EXPECT_EQ(readAll(path("DOTZ_VENDAS_0001.TXT")),
              QByteArray("V|1|1|15|09032026110000|DZ-D|9.00\r\n"));
}

// Links planted at the files' names, to a file of their own: each name is replaced by its
// export, and the file linked to stays as it was.
TEST_F(ManEdiExportacaoTest, DotzFilesReplaceALinkAtTheirNames)
{
    openDotz();
    storeFolder(folder.path());
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("privado"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const char *const names[] = {"DOTZ_PRODUTOS_0001.TXT", "DOTZ_VENDAS_0001.TXT",
                                 "DOTZ_VENDAS_0002.TXT"};
    // Every name the export is about to write is planted, so each file has to take the place of a
    // link. Opening such a name for writing would follow the link and overwrite the target, which
    // the comparison after the export would show.
    for (const char *name : names)
        ASSERT_TRUE(QFile::link(target, path(name)));
    EXPECT_EQ(exportDotz(), SExportados);
    EXPECT_EQ(readAll(target), QByteArray("private\n"));
    for (const char *name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QFileInfo(path(name)).isSymLink());
    }
    EXPECT_EQ(readAll(path("DOTZ_VENDAS_0002.TXT")),
              QByteArray("V|2|1|13|10032026100000|DZ-C|7.00\r\n"));
}

TEST_F(ManEdiExportacaoTest, DotzSeparatorInsideAValueBecomesABlankNamedInTheLog)
{
    const QString name = ShellValue(
        QStringLiteral("SELECT tmer_nome FROM tmer_mercadoria WHERE tmer_codigo_pri_pk = 1001 AND "
                       "tmer_codigo_sec_pk = 0"));
    // The product table is not covered by SQL_LIMPA, so the name has to be put back here. Doing it
    // in a destructor makes it happen even when an ASSERT leaves the test early, and the object
    // exists before the UPDATE runs.
    struct Restore
    {
        QString name;
        ~Restore()
        {
            ShellSql(QStringLiteral("UPDATE tmer_mercadoria SET tmer_nome = '%1' WHERE "
                                    "tmer_codigo_pri_pk = 1001 AND tmer_codigo_sec_pk = 0")
                         .arg(name));
        }
    } restore{name};
    ShellSql(QStringLiteral(
        "UPDATE tmer_mercadoria SET tmer_nome = 'TV LED|32|POL' WHERE tmer_codigo_pri_pk = 1001 "
        "AND tmer_codigo_sec_pk = 0; UPDATE tmer_promocao_dotz SET tmer_descricao = 'MARÇO|77'; "
        "UPDATE ttransacao SET id_consumidor_dotz = 'DZ|B' WHERE id_pk = 990002"));
    // The log is named after the test program itself. It is deleted before the export so that the
    // count of notes at the end covers this run alone.
    const QString log =
        QDir(DM_SYSTEM->LogFolder())
            .filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                      QStringLiteral(".log"));
    QFile::remove(log);
    openDotz();
    storeFolder(folder.path());
    EXPECT_EQ(exportDotz(), SExportados);
    EXPECT_EQ(readAll(path("DOTZ_VENDAS_0001.TXT")),
              QByteArray("V|1|1|12|10032026090000|DZ B|20.00\r\n"
                         "V|1|1|11|10032026150000|DZ-A|100.50\r\n"));
    // Both separators in 'TV LED|32|POL' become blanks, giving "TV LED 32 POL", so the line keeps
    // its number of fields. The changed promotion description appears in both product lines, so
    // each of them is altered.
    EXPECT_EQ(readAll(path("DOTZ_PRODUTOS_0001.TXT")),
              QByteArray("P|1|1001|TV LED 32 POL|77|MAR\xC7O 77|1.5000|10|2|01032026|31032026\r\n"
                         "P|1|1002|TV LED 50 POLEGADAS 4K|77|MAR\xC7O 77|1.5000|10|2|01032026|"
                         "31032026\r\n"));
    // The log is read as UTF-8, unlike the exported files, which are Latin-1.
    const QString notes = QString::fromUtf8(readAll(log));
    for (const QString &note :
         {QStringLiteral("DOTZ_PRODUTOS_0001.TXT, linha 1: \"|\" ou quebra de linha trocado por "
                         "espaço em nome da "
                         "mercadoria 1001, descrição da promoção 77\n"),
          QStringLiteral("DOTZ_PRODUTOS_0001.TXT, linha 2: \"|\" ou quebra de linha trocado por "
                         "espaço em "
                         "descrição da promoção 77\n"),
          QStringLiteral("DOTZ_VENDAS_0001.TXT, linha 1: \"|\" ou quebra de linha trocado por "
                         "espaço em cliente "
                         "Dotz da venda 12\n")})
        EXPECT_TRUE(notes.contains(note)) << qPrintable(note) << qPrintable(notes);
    // There is one note for each altered line, not for each value. Four values were replaced here,
    // but the first product line names two of them in a single note, which leaves three.
    EXPECT_EQ(notes.count(QStringLiteral("Exportação Dotz: ")), 3) << qPrintable(notes);
}

// A file that cannot be written whole fails the export with its name and cause: no record is
// marked sent, the earlier file of that name stays as it was, nothing is left cut or empty, and
// the files saved before it stay.
TEST_F(ManEdiExportacaoTest, DotzFileThatCannotBeWrittenLeavesNothingMarkedSent)
{
    openDotz();
    storeFolder(folder.path());
    // The three ways fail at different points: a folder already has the file's name, the data
    // exceeds a size limit, or the folder refuses new entries.
    enum Way { FolderInTheWay, FullDisk, ReadOnly };
    struct Case
    {
        Way way;
        const char *failing;
        QStringList left; // the folder's files afterwards
    };
    // In the last two cases this one name is the earlier file planted by the test. The products
    // file is the first to be written, so when it fails no sales file may follow.
    const QStringList first{QStringLiteral("DOTZ_PRODUTOS_0001.TXT")};
    const Case cases[] = {
        {FolderInTheWay,
         "DOTZ_VENDAS_0002.TXT",
         {QStringLiteral("DOTZ_PRODUTOS_0001.TXT"), QStringLiteral("DOTZ_VENDAS_0001.TXT")}},
        {FullDisk, "DOTZ_PRODUTOS_0001.TXT", first},
        {ReadOnly, "DOTZ_PRODUTOS_0001.TXT", first},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // Hidden files are included here and in the checks below, so a temporary file with a
        // leading dot would be noticed too.
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder.filePath(name));
        const QByteArray earlier("earlier export\r\n");
        QStringList shown;
        if (c.way == FolderInTheWay) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(QLatin1String(c.failing)));
            shown = exportDotz();
            // rmdir succeeds only on an empty folder, so this also shows that the failed export
            // put nothing inside it.
            ASSERT_TRUE(QDir(folder.path()).rmdir(QLatin1String(c.failing)));
        } else {
            QFile old(path(c.failing));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(earlier);
            old.close();
            if (c.way == FullDisk) {
                // The first product line alone takes 78 bytes, so writing must break off before
                // the file is complete. The earlier file was written and closed before the limit
                // applies.
                const FileSizeLimit full(64); // less than the file's two lines
                shown = exportDotz();
            } else {
                const ReadOnlyFolder readOnly(folder.path());
                shown = exportDotz();
            }
            EXPECT_EQ(readAll(path(c.failing)), earlier);
        }
        // Two boxes are expected, the question and the error, so there is no success message. The
        // size test below requires some cause after the prefix.
        ASSERT_EQ(shown.size(), 2);
        const QString prefix =
            QStringLiteral("Não foi possível gravar o arquivo ") + path(c.failing) + ": ";
        EXPECT_TRUE(shown.last().startsWith(prefix) && shown.last().size() > prefix.size())
            << shown.last().toStdString();
        EXPECT_EQ(sent(), QString()) << "the marks are rolled back with the failed export";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), c.left);
    }

    // Once the files can be written, "B" offers every record again.
    EXPECT_EQ(exportDotz(), SExportados);
    // The first failed case had already saved store 1's sales file, yet its sales are offered
    // again here. A file on disk doesn't count as sent; only the marks do.
    EXPECT_EQ(sent(), QStringLiteral("P1.1001.77,P1.1002.77,V990001,V990002,V990003"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("DOTZ_PRODUTOS_0001.TXT"),
                           QStringLiteral("DOTZ_VENDAS_0001.TXT"),
                           QStringLiteral("DOTZ_VENDAS_0002.TXT")}));
}

TEST_F(ManEdiExportacaoTest, DotzFileNameFromTheProcedureMustBeABareName)
{
    // The export folder is a sub-folder, so that a name leaving it would land in `folder`.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("out")));
    openDotz();
    storeFolder(path("out"));
    // The names climb out of the folder, enter a sub-folder, are the parent itself, carry a drive
    // prefix, or are a full path. The last one points into the export folder and is still refused,
    // so the rule concerns the form of the name and not just where it leads.
    const QString names[] = {QStringLiteral("../escaped_edi.txt"),
                             QStringLiteral("sub/escaped_edi.txt"), QStringLiteral(".."),
                             QStringLiteral("C:escaped_edi.txt"), path("out/escaped_edi.txt")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const ReplacedProcedure procedure(
            QStringLiteral("pedi_integracao_dotz"),
            QStringLiteral(
                "CREATE OR REPLACE PROCEDURE pedi_integracao_dotz(pi_where varchar, "
                "pi_where_estoque varchar, pi_data_ini date, pi_data_fim date, pi_opcao "
                "varchar) LANGUAGE plpgsql AS $$ BEGIN DELETE FROM redi_integracao_dotz; INSERT "
                "INTO redi_integracao_dotz (redi_loja, redi_sequencia, redi_linha, redi_arquivo, "
                "redi_registro) VALUES (1, 1, 'V|1', '%1', 'V990001'); END $$")
                .arg(name));
        EXPECT_EQ(exportDotz(),
                  QStringList({SExportar, QStringLiteral("Nome de arquivo inválido: ") + name}));
        // Sub-folders are listed as well as files, so a "sub" folder created on the way to a
        // refused name would also fail the test.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("out")});
        EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{});
        EXPECT_EQ(sent(), QString());
    }
}

TEST_F(ManEdiExportacaoTest, EspheraWritesBesideTheProgramAndUploadsEveryFile)
{
    // This folder lies beside the program and outlives the test run, so it is removed at the start
    // as well as at the end. Leftover files would upset the count of two below.
    const QString own = ExePath() + QStringLiteral("temp_esphera");
    QDir(own).removeRecursively();
    // These sales take their time from the database server, which the pinned Clock does not
    // affect.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, doc_fidelidade, "
        "nome_consumidor, valor_liquido) VALUES "
        "(990101, 1, 21, 1, 'S1', LOCALTIMESTAMP(0), 'V', 'N', '111', 'JOÃO', 10), "
        "(990102, 2, 22, 1, 'S2', LOCALTIMESTAMP(0), 'V', 'N', '222', 'ANA', 20)"));

    // The FTP account comes from ../INI/kernel.ini.
    FtpStandIn server("parceiro", "s3nha");
    QTemporaryDir install;
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("INI")));
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("BIN")));
    // Called a second time with a closed port. Opening with WriteOnly truncates the old settings,
    // and the file is closed when the lambda returns, before the form reads it.
    auto writeIni = [&](int port) {
        QFile ini(install.filePath(QStringLiteral("INI/kernel.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Kernel]\nkLocal=x\n[FTP]\nHost=127.0.0.1\nPort=" + QByteArray::number(port) +
                  "\nUser=parceiro\nPassword=s3nha\n");
    };
    writeIni(server.port());
    const QString previous = QDir::currentPath();
    // The settings path is relative, so the working folder must be BIN for ../INI to reach the
    // temporary installation.
    QDir::setCurrent(install.filePath(QStringLiteral("BIN")));

    esphera = openRegistered<TManEdiExportacaoEsphera>(QStringLiteral("TManEdiExportacaoEsphera"));
    ASSERT_NE(esphera, nullptr);
    EXPECT_FALSE(esphera->EDT_SALVAR->isEnabled());
    auto run = [&] {
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        // Uses up the turn of the box that reports the export. Without this entry the second "Sim"
        // would be spent on that box and not on the FTP question.
        presenter->push([](QWidget &) {}); // the export's Ok box
        presenter->answer(QStringLiteral("Sim"));
        click(esphera->FConfirmButton);
        return texts().mid(shown);
    };
    const QStringList shown = run();
    EXPECT_EQ(shown,
              SExportados + QStringList({QStringLiteral("Deseja enviar os dados via FTP?"),
                                         QStringLiteral("Dados enviados via FTP com sucesso!")}));
    EXPECT_EQ(esphera->EDT_SALVAR->Text(), own + QLatin1Char('/'));
    const QStringList names = QDir(own).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 2);
    const std::map<std::string, std::string> received = server.files();
    // The two sales belong to different stores, giving two files. Each must arrive under its local
    // name with identical bytes.
    ASSERT_EQ(received.size(), 2u);
    for (const QString &name : names) {
        const auto it = received.find(name.toStdString());
        ASSERT_NE(it, received.end()) << name.toStdString();
        EXPECT_EQ(QByteArray::fromStdString(it->second), readAll(own + QLatin1Char('/') + name));
    }
    EXPECT_TRUE(readAll(own + QLatin1Char('/') + names.first()).contains(";111;JO\xC3O;10.00\r\n"));
    const std::vector<std::string> commands = server.commands();
    for (const char *expected : {"USER parceiro", "PASS s3nha", "PASV"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), std::string(expected)),
                  commands.end())
            << expected;

    // Nothing listening: the connection error with its reason.
    int closedPort = 0;
    {
        // Binding to port 0 lets the system pick a free port, getsockname reads which one, and
        // closing the socket leaves it with no listener. ntohs is needed because the address holds
        // the port in network byte order.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        closedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    writeIni(closedPort);
    const QStringList failed = run();
    // The question, the export's success, the FTP question and the error: the files are still
    // exported when the upload fails.
    ASSERT_EQ(failed.size(), 4);
    EXPECT_TRUE(failed.last().startsWith(QStringLiteral("Erro no envio FTP : ")));
    EXPECT_GT(failed.last().size(), QStringLiteral("Erro no envio FTP : ").size()) << "a reason";

    // The working folder is restored before the temporary installation that contains it is
    // deleted, and later tests start from the usual place.
    QDir::setCurrent(previous);
    QDir(own).removeRecursively();
}

TEST_F(ManEdiExportacaoTest, StalledFtpTransferIsGivenUp)
{
    // The stand-in stops reading a few blocks into a file far larger than the socket buffers.
    FtpStandIn server("parceiro", "s3nha");
    server.holdAfter(64 * 1024);
    const QString name = path("GRANDE.TXT");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }
    TFtpSettings settings;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = server.port();
    settings.User = QStringLiteral("parceiro");
    settings.Password = QStringLiteral("s3nha");
    settings.TimeoutMs = 1000; // the stall limit under test; the stand-in holds far longer
    // The call returns only once the upload has ended, so no form or event loop is involved in
    // giving up.
    const TFtpResult result = FtpUploadFile(settings, name);
    EXPECT_NE(result.Result, TFtpResult::Ok);
    EXPECT_FALSE(result.ErrorText.isEmpty());
    // The stand-in notices the closed connection on its next poll.
    EXPECT_TRUE(QTest::qWaitFor([&server] { return !server.holding(); }, 30000));
    EXPECT_TRUE(server.clientLeftDuringHold()) << "the client gave up, not the stand-in";
    EXPECT_TRUE(server.files().empty());
}

TEST_F(ManEdiExportacaoTest, EspheraUploadRunsBesideTheInterface)
{
    const QString own = ExePath() + QStringLiteral("temp_esphera");
    QDir(own).removeRecursively();
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, doc_fidelidade, "
        "nome_consumidor, valor_liquido) VALUES "
        "(990111, 1, 31, 1, 'S1', LOCALTIMESTAMP(0), 'V', 'N', '333', 'RITA', 5)"));
    // The stand-in holds the upload until the test has seen the form meanwhile.
    FtpStandIn server("parceiro", "s3nha");
    // Holding after a single byte is enough to catch even this export, whose file has just one
    // sale.
    server.holdAfter(1);
    QTemporaryDir install;
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("INI")));
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("BIN")));
    {
        QFile ini(install.filePath(QStringLiteral("INI/kernel.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Kernel]\nkLocal=x\n[FTP]\nHost=127.0.0.1\nPort=" +
                  QByteArray::number(server.port()) + "\nUser=parceiro\nPassword=s3nha\n");
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(install.filePath(QStringLiteral("BIN")));
    esphera = openRegistered<TManEdiExportacaoEsphera>(QStringLiteral("TManEdiExportacaoEsphera"));
    ASSERT_NE(esphera, nullptr);

    bool seen = false, disabled = false, waitShown = false;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!server.holding())
            return;
        seen = true;
        // Both states are read before release(), because the upload may finish right after it and
        // the form would then be enabled again.
        disabled = !esphera->isEnabled();
        waitShown = Wait.Window() && Wait.Window()->isVisible();
        server.release();
        probe.stop();
    });
    probe.start();
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    presenter->push([](QWidget &) {}); // the export's Ok box
    presenter->answer(QStringLiteral("Sim"));
    click(esphera->FConfirmButton);
    EXPECT_EQ(texts().mid(shown),
              SExportados + QStringList({QStringLiteral("Deseja enviar os dados via FTP?"),
                                         QStringLiteral("Dados enviados via FTP com sucesso!")}));
    EXPECT_TRUE(seen) << "the interface ran while the upload was held";
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(esphera->isEnabled());
    EXPECT_FALSE(server.files().empty());

    QDir::setCurrent(previous);
    QDir(own).removeRecursively();
}

// A consumer's name with the separator, double quotes or line breaks keeps its field and its
// line in the Esphera file, read as spreadsheets read it.
TEST_F(ManEdiExportacaoTest, EspheraNameKeepsItsFieldAndItsLine)
{
    const QString own = ExePath() + QStringLiteral("temp_esphera");
    QDir(own).removeRecursively();
    const QList<TDelimitedCase> cases = DelimitedCases(QLatin1Char(';'));
    // For i = 0 the sale has id 990200, number 100 and a time 100 minutes ago; for i = 1, number
    // 99 and 99 minutes ago. Case order is therefore oldest first, while the sale numbers run
    // backwards, so sorting by number would be noticed. The name is the last arg, so a percent
    // sign in it is not taken for a placeholder, and its single quotes are doubled for SQL.
    for (qsizetype i = 0; i < cases.size(); ++i)
        ShellSql(
            QStringLiteral(
                "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, "
                "numero_pdv_uk, numero_serie_impressora_uk, data_hora_transacao_uk, tipo, "
                "cancelada, doc_fidelidade, nome_consumidor, valor_liquido) VALUES "
                "(%1, 1, %2, 1, 'S1', LOCALTIMESTAMP(0) - interval '%2 minutes', 'V', 'N', "
                "'DOC;%2', '%3', 10)")
                .arg(990200 + i)
                .arg(100 - i)
                .arg(QString(cases[i].value).replace(QLatin1Char('\''), QStringLiteral("''"))));
    esphera = openRegistered<TManEdiExportacaoEsphera>(QStringLiteral("TManEdiExportacaoEsphera"));
    ASSERT_NE(esphera, nullptr);
    presenter->answer(QStringLiteral("Sim"));
    presenter->push([](QWidget &) {}); // the export's Ok box
    presenter->answer(QStringLiteral("Não"));
    click(esphera->FConfirmButton);
    const QStringList names = QDir(own).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1) << texts().join(u'|').toStdString();
    const QString text = QString::fromLatin1(readAll(own + QLatin1Char('/') + names.first()));
    // The whole text is parsed at once because a quoted name may contain line breaks; cutting it
    // into lines first would split such a record.
    const QList<QStringList> records = ReadDelimited(text, QLatin1Char(';'));
    ASSERT_EQ(records.size(), cases.size()) << text.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QStringList &r = records.at(i); // the oldest sale first
        ASSERT_EQ(r.size(), 7) << cases[i].what << ": " << text.toStdString();
        EXPECT_EQ(r.at(2), QString::number(100 - i)) << cases[i].what;
        // The document carries a separator too, so a second field depends on quoting in every
        // record.
        EXPECT_EQ(r.at(4), QStringLiteral("DOC;%1").arg(100 - i)) << cases[i].what;
        EXPECT_EQ(r.at(5), cases[i].value) << cases[i].what;
        EXPECT_EQ(r.at(6), QStringLiteral("10.00")) << cases[i].what;
    }
    QDir(own).removeRecursively();
}

// Values with the separator or line breaks in a DOTZ line, whose layout cannot quote: each
// becomes a blank, the line keeps its fields, and the log names the value.
TEST_F(ManEdiExportacaoTest, DotzLineBreaksBecomeBlanksNamedInTheLog)
{
    const QList<TDelimitedCase> cases = DelimitedCases(QLatin1Char('|'));
    // Drops the fixture's own sales, so that store 1's file holds one line for each case and
    // nothing else.
    ShellSql(QStringLiteral("DELETE FROM ttransacao WHERE id_pk >= 990000 AND id_pk < 991000"));
    // Case i gets number i + 1 and a time i + 1 minutes after 08:00, so it lands on line i + 1 of
    // the file. That lets the log check below use the same number for the line and the sale.
    for (qsizetype i = 0; i < cases.size(); ++i)
        ShellSql(
            QStringLiteral(
                "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, "
                "numero_pdv_uk, numero_serie_impressora_uk, data_hora_transacao_uk, tipo, "
                "cancelada, id_consumidor_dotz, valor_liquido) VALUES "
                "(%1, 1, %2, 1, 'S1', TIMESTAMP '2026-03-10 08:00' + interval '%2 minutes', "
                "'V', 'N', '%3', 1)")
                .arg(990300 + i)
                .arg(i + 1)
                .arg(QString(cases[i].value).replace(QLatin1Char('\''), QStringLiteral("''"))));
    const QString log =
        QDir(DM_SYSTEM->LogFolder())
            .filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                      QStringLiteral(".log"));
    QFile::remove(log);
    openDotz();
    storeFolder(folder.path());
    EXPECT_EQ(exportDotz(), SExportados);
    QStringList lines =
        QString::fromLatin1(readAll(path("DOTZ_VENDAS_0001.TXT"))).split(QStringLiteral("\r\n"));
    // The file ends with CR LF, so the split leaves an empty last piece. Taking it off checks that
    // ending and leaves only real lines to count.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), cases.size()) << lines.join(u'\n').toStdString();
    const QString notes = QString::fromUtf8(readAll(log));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('|'));
        ASSERT_EQ(fields.size(), 7) << cases[i].what << ": " << lines.at(i).toStdString();
        // Trimming comes before the replacement, so line breaks at either end vanish while inner
        // ones turn into blanks, one for each character: a CR LF pair gives two. A trailing "|" is
        // not white space, so "a|" becomes "a" and a blank.
        QString expected = cases[i].value.trimmed();
        expected.replace(QLatin1Char('|'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(fields.at(5), expected) << cases[i].what;
        // Compared with the trimmed value, so a name that merely lost blanks at its ends must not
        // be logged. The check below works both ways: a note for each altered value and none for
        // the others.
        const bool changed = expected != cases[i].value.trimmed();
        EXPECT_EQ(notes.contains(QStringLiteral("linha %1: \"|\" ou quebra de linha trocado por "
                                                "espaço em cliente Dotz da venda %2\n")
                                     .arg(i + 1)
                                     .arg(i + 1)),
                  changed)
            << cases[i].what << ": " << notes.toStdString();
    }
}
