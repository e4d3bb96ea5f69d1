/*
 * Drives the phone-insurance export form against a test database and checks the fixed-width files
 * it writes. SetUp freezes the clock, seeds seven sales of which two qualify, opens the form and
 * points it at a temporary folder. A test then confirms a selection, which counts the insured
 * items, exports, and reads back bytes, messages, sent stamps or audit rows. Later tests repeat
 * that path with an unwritable name, a file size limit, line breaks, characters outside the code
 * page and amounts too wide for their fields. Throughout, a centre's file and the stamps of its
 * sales must stand or fall together.
 */
#include "core/clock.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "fiscal_reports/man_exporta_segcel.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/seguros_testutil.h"
#include "testsupport/delimitedcases.h"
#include "testsupport/filesizelimit.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString SNoData = QStringLiteral("Não existem dados para a seleção atual.");

// GoogleTest builds a new object of this fixture for each test, so the queue of draws, the
// temporary folder and the form start afresh every time.
class ManExportaSegCelTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // The frozen time shows up in the files: header and trailer carry it as 20260310140509,
        // and the default start date of the form becomes 10/03/2026, the day of the seeded sales.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9)); });
        // The files' sequences; other draws (of the framework) get 0.
        Clock::setRandomSource([this](quint32 bound) {
            // A request with bound 1000 takes the next queued number, so the first file gets 42
            // (written 0042) and the second 7 (0007). Once the queue is empty the draw is 0, which
            // is why tests that export repeatedly don't check the sequence.
            return bound != 1000 || draws.isEmpty() ? 0u : draws.takeFirst();
        });
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE; TRUNCATE tsys_usuario_audit"));
        const QString day = QStringLiteral("TIMESTAMP '2026-03-10 10:00:00'");
        // Store 1 (centre 1001): sale 1 with two items; store 2 (centre 1002): sale 2.
        InsertSale(1, QStringLiteral("SC"), 1, day);
        InsertItem(11, 1, 123, QStringLiteral("12.34"));
        InsertItem(12, 1, 124, QStringLiteral("0.29"));
        // One item here against two for store 1 makes the files differ in length: a header, the
        // items and a trailer give three lines for centre 1002 and four for centre 1001.
        InsertSale(2, QStringLiteral("SC"), 2, day);
        InsertItem(21, 2, 7, QStringLiteral("50"));
        // These values probe the limits of the layout: a name of 35 characters for 30 columns, a
        // document of 16 digits for 15, and a missing house number. The expected record of centre
        // 1002 shows what becomes of each.
        ShellSql(QStringLiteral(
            "UPDATE ttransacao_cliente_segcel SET nome = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789', "
            "num_documento = '1234567890123456', numero = NULL, tipo_pessoa = 'J' "
            "WHERE transacao_fk_uk = 2"));
        // Never exported: cancelled, not integrated, a warranty sale, a store without SAP
        // centre, another day.
        const QString others[][4] = {{"3", "SC", "1", "cancelada = 'N'"},
                                     {"4", "SC", "1", "integrada = 'N'"},
                                     {"5", "GE", "1", "tipo = 'GE'"},
                                     {"6", "SC", "3", "tipo = 'SC'"}};
        for (const auto &o : others) {
            // The columns read are sale, type and store. The item's id is the sale's times ten
            // plus one, so sale 3 gets item 31 and no id collides with items 11, 12 and 21.
            InsertSale(o[0].toLongLong(), o[1], o[2].toInt(), day);
            InsertItem(o[0].toLongLong() * 10 + 1, o[0].toLongLong(), 1, QStringLiteral("1"));
        }
        // Sales 3 and 4 are inserted like valid ones and differ from sale 1's kind only through
        // these two flags, so each flag alone must keep its sale out.
        ShellSql(QStringLiteral("UPDATE ttransacao SET cancelada = 'S' WHERE id_pk = 3;"
                                "UPDATE ttransacao SET integrada = 'N' WHERE id_pk = 4;"));
        // One second before midnight tests the lower edge of the date range, which starts on
        // 10/03/2026.
        InsertSale(7, QStringLiteral("SC"), 1, QStringLiteral("TIMESTAMP '2026-03-09 23:59:59'"));
        InsertItem(71, 7, 1, QStringLiteral("1"));

        form = openRegistered<TManExportaSegCel>(QStringLiteral("TManExportaSegCel"));
        ASSERT_NE(form, nullptr);
        // No local parameters yet: the form starts on their panel.
        ASSERT_EQ(form->CurrentPanel(), 2);
        // The path is typed without a final slash; the first test later expects the form to show
        // it with one.
        typeInto(form->EDT_DESTINO_ARQUIVO, files.path());
        // The reply is put in place before the click, because the click itself runs the code that
        // asks. Panel 0 afterwards shows that the parameters were accepted.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FSelectButton);
        ASSERT_EQ(form->CurrentPanel(), 0);
    }
    void TearDown() override
    {
        // The form goes first, while the clock sources and the base fixture it was opened under
        // still exist. The random source captures this object, so it must be replaced before
        // GoogleTest destroys the fixture, or a later draw would use a dangling pointer.
        form.reset();
        Clock::setSource({});
        Clock::setRandomSource({});
        FiscalReportsFixture::TearDown();
    }
    void confirm(const QString &type)
    {
        typeInto(form->EDT_TIPO, type);
        click(form->FConfirmButton);
    }
    QByteArray file(const QString &centre) const
    {
        QFile f(files.filePath(QStringLiteral("SEGURO_CELULAR_%1.TXT").arg(centre)));
        // A file that can't be opened reads as empty, so a size check fails cleanly on it and an
        // emptiness check also covers a file that was never created.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString stamps() const
    {
        // Yields one id:true or id:false pair per sale in id order, the excluded ones too, so a
        // single comparison also proves that sales 3 to 7 were left alone.
        return ShellValue(QStringLiteral("SELECT string_agg(id_pk || ':' || (segcel_data_exp IS "
                                         "NOT NULL), ',' ORDER BY id_pk) FROM ttransacao"));
    }

    QList<quint32> draws{42, 7};
    QTemporaryDir files;
    std::unique_ptr<TManExportaSegCel> form;
};

struct Field
{
    // Counted from 1 as in a layout table; expectFields takes one off to index the string.
    int position;
    QString text;
};

// Compares `line` with the fields listed, in positions 1-based, and checks the record width.
void expectFields(const QString &line, const QList<Field> &fields)
{
    // The width is without CR LF, which the callers have already split away; with the two bytes a
    // line takes 724 in the file.
    EXPECT_EQ(line.size(), 722);
    for (const Field &f : fields)
        EXPECT_EQ(line.mid(f.position - 1, f.text.size()), f.text) << "position " << f.position;
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

TEST_F(ManExportaSegCelTest, FilesPerCentreStampedAndAudited)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Exportação de Seguro de Celular"));
    EXPECT_EQ(form->EDT_DATA_INICIAL->Text(), QStringLiteral("10/03/2026"));
    EXPECT_FALSE(form->BTN_EXPORTAR->isEnabled());
    confirm(QStringLiteral("A"));
    // The count is of items, not sales: two from sale 1 and one from sale 2.
    ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
    EXPECT_EQ(form->EDT_DESTINO_ARQUIVO->Text(), files.path() + QLatin1Char('/'));
    ASSERT_TRUE(form->BTN_EXPORTAR->isEnabled());
    // Moves to the local parameters panel and back. Export must be disabled there and enabled
    // again on return, without a second confirmation.
    click(form->FCustomButton);
    EXPECT_FALSE(form->BTN_EXPORTAR->isEnabled()) << "not on the local parameters";
    click(form->FSelectButton);
    ASSERT_TRUE(form->BTN_EXPORTAR->isEnabled());

    click(form->BTN_EXPORTAR);
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo(s) de exportação gerado. Salvo(s) em: \n") +
                                  files.path() + QLatin1Char('/'));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Aviso"));

    const QByteArray first = file(QStringLiteral("1001"));
    const QByteArray second = file(QStringLiteral("1002"));
    ASSERT_EQ(first.size(), 4 * 724);
    ASSERT_EQ(second.size(), 3 * 724);
    // The hex escape stops at the letter O, which is no hex digit, so the literal holds the single
    // byte C3, as Windows-1252 writes the letter; UTF-8 would take two bytes.
    EXPECT_TRUE(first.contains("JO\xC3O DA SILVA")) << "Windows-1252";
    // Latin-1 reads Windows-1252's letters of these texts as the same characters.
    const QStringList lines = QString::fromLatin1(first).split(QStringLiteral("\r\n"));
    // Four lines that each end in CR LF split into five parts, the last one empty.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.last(), QString()) << "every line ends in CR LF";
    // The parts add up to the record width: 21 characters of tag, sequence and time, 3 of PAN, 29
    // zeros, a 1 and 668 blanks make 722.
    EXPECT_EQ(lines[0], QStringLiteral("HDR004220260310140509") + QStringLiteral("PAN") +
                            QString(29, QLatin1Char('0')) + QStringLiteral("1") + blanks(668));
    // The last nine digits count the item records only, hence 2 in a file of four lines.
    EXPECT_EQ(lines[3], QStringLiteral("TRR004220260310140509000000002") + blanks(692));
    // The listed texts join without gaps from column 1 to 722 (the first has 54 characters and the
    // next starts at 55), so together they pin the whole record. At 405 stand five ten-digit
    // amounts in hundredths: premium 1234, net 1149 (12.34 / 1.0738), tax 85, which is the rest of
    // the premium, and 517 twice, from 1149 x 0.45 = 517.05.
    expectFields(
        lines[1],
        {{1, QStringLiteral("DTE10171000000000001001MORVANE SA     0171710200000123")},
         {55, QStringLiteral("9001      000000077") + QString(11, QLatin1Char('0')) + blanks(30)},
         {115, QStringLiteral("JO\u00C3O DA SILVA") + blanks(17)},
         {145, QStringLiteral("0011033334444") + blanks(38)},
         {196,
          QStringLiteral("RUA DAS FLORES") + blanks(31) + QStringLiteral("00010") + blanks(15)},
         {261, QStringLiteral("CENTRO") + blanks(24) + QStringLiteral("SAO PAULO") + blanks(21) +
                   QStringLiteral("SP01310100") + blanks(40)},
         {371, QStringLiteral("PF000012345678909") + QString(17, QLatin1Char('0'))},
         {405, QStringLiteral("00000012340000001149000000008500000005170000000517")},
         {455, blanks(66) + QStringLiteral("007890000020019SMARTPHONE 128GB") + blanks(19)},
         {571, QStringLiteral("SN11") + blanks(11) +
                   QStringLiteral("20260310202603102026031020270311") +
                   QStringLiteral("00000150000") + blanks(94)}});
    // 0,29: net 0,27 (0,29 ÷ 1,0738 = 0,2700...), tax 0,02, 0,45 % of the net 0,12.
    EXPECT_EQ(lines[2].mid(404, 50),
              QStringLiteral("00000000290000000027000000000200000000120000000012"));
    // Columns 39 to 54 end in the item's own number, 124 here against 123 in the record before.
    EXPECT_EQ(lines[2].mid(38, 16), QStringLiteral("0171710200000124"));

    const QStringList other = QString::fromLatin1(second).split(QStringLiteral("\r\n"));
    ASSERT_EQ(other.size(), 4);
    EXPECT_TRUE(other[0].startsWith(QStringLiteral("HDR0007"))) << "a sequence per file";
    EXPECT_EQ(other[2], QStringLiteral("TRR000720260310140509000000001") + blanks(692));
    // Shows the cuts: the name keeps its first 30 characters, while the document keeps its last 15
    // digits and so loses the leading 1. The null house number becomes five zeros, and a premium
    // of 50 is 5000 hundredths.
    expectFields(other[1], {{9, QStringLiteral("000000000001002")},
                            {115, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234")},
                            {241, QStringLiteral("00000")},
                            {371, QStringLiteral("PJ234567890123456")},
                            {405, QStringLiteral("0000005000")}});

    EXPECT_EQ(stamps(), QStringLiteral("1:true,2:true,3:false,4:false,5:false,6:false,7:false"));
    // One audit row per file is expected, with the centre as its code; ordering by that code makes
    // the joined text predictable.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tsys_tipo || '|' || tsys_objeto || '|' || tsys_codigo || '|' "
                  "|| tsys_modulo || '|' || tsys_instancia, ';' ORDER BY tsys_codigo) FROM "
                  "tsys_usuario_audit")),
              QStringLiteral("I|Arquivo de Seguro de Celular|1001|Gerencia|Exportação de Seguro "
                             "de Celular;I|Arquivo de Seguro de Celular|1002|Gerencia|Exportação "
                             "de Seguro de Celular"));

    // Stamped sales are no longer "not sent", and are "already sent".
    confirm(QStringLiteral("B"));
    EXPECT_EQ(texts().last(), SNoData);
    EXPECT_FALSE(form->BTN_EXPORTAR->isEnabled());
    EXPECT_EQ(form->LBL_QTDE_SEGURO->text(), QString());
    confirm(QStringLiteral("C"));
    EXPECT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
}

TEST_F(ManExportaSegCelTest, SelectedUnitsAndAFileThatCannotBeWritten)
{
    typeInto(form->EDT_SELECAO_UNIDADES, QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."));
    // Naming store 2 narrows the selection to the one item of sale 2; going back to T brings all
    // three items in again, as the export below needs both centres.
    typeInto(form->EDT_UNIDADE, QStringLiteral("2"));
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("10/03/2026"));
    click(form->FConfirmButton);
    EXPECT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 1"));
    typeInto(form->EDT_SELECAO_UNIDADES, QStringLiteral("T"));
    click(form->FConfirmButton);
    ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));

    // The second centre's file name is taken by a folder: its sales stay unsent, the first
    // file and its stamps stand, and no notice follows the failed last file.
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("SEGURO_CELULAR_1002.TXT")));
    const qsizetype shown = texts().size();
    click(form->BTN_EXPORTAR);
    const QStringList shownNow = texts().mid(shown);
    ASSERT_EQ(shownNow.size(), 1);
    EXPECT_TRUE(
        shownNow[0].startsWith(QStringLiteral("Erro ao executar a exportação do seguro: Erro:")))
        << shownNow[0].toStdString();
    // Stamps and audit follow each centre's file: sale 1 keeps its stamp and the audit holds just
    // 1001, although the same click also ended in an error.
    EXPECT_EQ(file(QStringLiteral("1001")).size(), 4 * 724);
    EXPECT_EQ(stamps(), QStringLiteral("1:true,2:false,3:false,4:false,5:false,6:false,7:false"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_codigo, ',') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("1001"));

    // An empty start date selects nothing.
    typeInto(form->EDT_DATA_INICIAL, QString());
    QTest::keyClick(form->EDT_DATA_INICIAL, Qt::Key_Backspace);
    // Makes sure the edit is really blank; with a date left in it, the message below would say
    // nothing about the empty case.
    ASSERT_TRUE(form->EDT_DATA_INICIAL->IsEmptyText());
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), SNoData);
}

// The disk fills up while the files are written: no file is left cut short and no sale is
// stamped as sent.
TEST_F(ManExportaSegCelTest, AFullDiskLeavesNoPartialFileAndNoStamp)
{
    typeInto(form->EDT_SELECAO_UNIDADES, QStringLiteral("T"));
    click(form->FConfirmButton);
    ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
    const qsizetype shown = texts().size();
    {
        // The inner block ends the limit's life right after the export, so the checks and queries
        // below run without it. A header and one record need 2 x 724 = 1448 bytes, so neither
        // centre's file can be completed.
        FileSizeLimit full(1000); // less than one file's header and first record
        click(form->BTN_EXPORTAR);
    }
    const QStringList shownNow = texts().mid(shown);
    ASSERT_FALSE(shownNow.isEmpty());
    // The number of messages is left open, but each must be an export error; a success notice
    // would fail here.
    for (const QString &text : shownNow)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Erro ao executar a exportação do seguro: ")))
            << text.toStdString();
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(stamps(), QStringLiteral("1:false,2:false,3:false,4:false,5:false,6:false,7:false"));
}

// A record is one line of the fixed layout, which cannot quote: a line break in a value becomes a
// blank, and the client's log names each line where one did, with the value and its record.
TEST_F(ManExportaSegCelTest, LineBreaksBecomeBlanksNamedInTheLog)
{
    const QString log = ClientLogFile();
    const QString name = files.filePath(QStringLiteral("SEGURO_CELULAR_1001.TXT"));
    for (const TDelimitedCase &c : DelimitedCases(QLatin1Char(';'))) {
        SCOPED_TRACE(c.what);
        // Clearing the log and the file makes the notes counted below belong to this pass alone.
        // The stamps are reset too, so each pass exports the same unsent sales.
        QFile::remove(log);
        QFile::remove(name);
        ShellSql(QStringLiteral("UPDATE ttransacao SET segcel_data_exp = NULL; UPDATE "
                                "ttransacao_cliente_segcel SET nome = %1 WHERE transacao_fk_uk = 1")
                     .arg(QuoteSQL(c.value)));
        confirm(QStringLiteral("A"));
        ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
        click(form->BTN_EXPORTAR);
        const QByteArray bytes = file(QStringLiteral("1001"));
        ASSERT_EQ(bytes.size(), 4 * 724) << "four lines of 722 characters and CR LF";
        const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5);
        // Sale 1 has two items and its customer's name stands in both records, at indexes 1 and 2.
        // The expected text is padded to 30 columns but not cut, so a case value may have no more
        // than 30 characters.
        for (const int line : {1, 2})
            EXPECT_EQ(lines[line].mid(114, 30), OneLineValue(c.value).leftJustified(30))
                << "line " << line + 1;
        QFile in(log);
        const QString notes =
            in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
        const bool breaks = OneLineValue(c.value) != c.value;
        for (const int line : {2, 3}) {
            const QString note = QStringLiteral("Exportação de Seguro de Celular: %1, linha %2: "
                                                "quebra de linha trocada por espaço em nome do "
                                                "cliente do pedido ")
                                     .arg(name)
                                     .arg(line);
            EXPECT_EQ(notes.contains(note), breaks)
                << "line " << line << ": " << notes.toStdString();
        }
        // Exactly two notes, since the name of sale 2 has no break; with nothing replaced, the log
        // may be absent or hold no note of this export.
        EXPECT_EQ(notes.count(QStringLiteral("Exportação de Seguro de Celular: ")), breaks ? 2 : 0)
            << notes.toStdString();
        EXPECT_EQ(stamps(),
                  QStringLiteral("1:true,2:true,3:false,4:false,5:false,6:false,7:false"));
    }
}

// Characters Windows-1252 lacks, one outside the BMP among them, keep every record at its width.
TEST_F(ManExportaSegCelTest, RecordsKeepTheirWidthWithCharactersOutsideTheCodePage)
{
    // chr(128512) takes two UTF-16 units in a QString but must come out as a single question mark,
    // just like chr(20013). The address has 50 such pairs for the 45 columns before the house
    // number, an odd width, so a cut by units would split a pair.
    ShellSql(QStringLiteral("UPDATE ttransacao_cliente_segcel SET nome = 'Jo' || chr(227) || "
                            "'o ' || chr(128512) || ' ' || chr(20013) || ' Silva', "
                            "endereco = repeat(chr(128077), 50) WHERE transacao_fk_uk = 1"));
    typeInto(form->EDT_SELECAO_UNIDADES, QStringLiteral("T"));
    click(form->FConfirmButton);
    ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
    click(form->BTN_EXPORTAR);
    const QByteArray bytes = file(QStringLiteral("1001"));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5) << "header, two items, trailer and the rest after the last LF";
    // Splitting at LF alone leaves the CR on each line.
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i].size(), 723) << "line " << i; // 722 and the CR
    EXPECT_TRUE(bytes.contains(QByteArray("Jo\xE3o ? ? Silva"))) << bytes.toStdString();
}

// The amount fields hold ten digits of hundredths (the device's eleven): the widest premium that
// fits is written whole; one wider, or below zero, refuses its centre's file with the record
// named, leaving no file and no stamp, while the other centre's file is written.
TEST_F(ManExportaSegCelTest, AnAmountWiderThanItsFieldIsRefused)
{
    struct Case
    {
        // Both amounts go into the SQL as text, so no floating-point rounding touches them. A null
        // third member means that the file must be written.
        const char *premium, *device, *refused;
    };
    const Case cases[] = {
        {"99999999.99", "999999999.99", nullptr},
        {"100000000.00", "1500",
         "O valor do seguro 100.000.000,00 do pedido 502 da loja 2 (item 7)"},
        {"50", "1000000000.00",
         "O valor do produto 1.000.000.000,00 do pedido 502 da loja 2 "
         "(item 7)"},
        {"-0.01", "1500", "O valor do seguro -0,01 do pedido 502 da loja 2 (item 7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.premium);
        ShellSql(QStringLiteral("UPDATE ttransacao SET segcel_data_exp = NULL;"
                                "UPDATE ttransacao_item SET valor_total = %1, "
                                "segcel_valor_produto = %2 WHERE id_pk = 21")
                     .arg(QLatin1String(c.premium), QLatin1String(c.device)));
        // A file left by the pass before would hide a refusal, since centre 1002 must end up
        // without one.
        for (const QString &name : QDir(files.path()).entryList(QDir::Files))
            QFile::remove(files.filePath(name));
        confirm(QStringLiteral("A"));
        ASSERT_EQ(form->LBL_QTDE_SEGURO->text(), QStringLiteral("Total de Seguros: 3"));
        const qsizetype shown = texts().size();
        click(form->BTN_EXPORTAR);
        const QStringList shownNow = texts().mid(shown);
        EXPECT_EQ(file(QStringLiteral("1001")).size(), 4 * 724);
        if (!c.refused) {
            const QStringList lines =
                QString::fromLatin1(file(QStringLiteral("1002"))).split(QStringLiteral("\r\n"));
            ASSERT_EQ(lines.size(), 4);
            // 99.999.999,99 ÷ 1,0738 = 93.127.211,76; the tax 6.872.788,23; field 29 of the net's
            // hundredths × 0,0045.
            EXPECT_EQ(lines[1].mid(404, 50),
                      QStringLiteral("99999999999312721176068727882341907245294190724529"));
            // Columns 618 to 628 hold the device's value, here 999,999,999.99 filling all eleven
            // digits.
            EXPECT_EQ(lines[1].mid(617, 11), QStringLiteral("99999999999"));
            EXPECT_EQ(stamps(),
                      QStringLiteral("1:true,2:true,3:false,4:false,5:false,6:false,7:false"));
            continue;
        }
        ASSERT_EQ(shownNow.size(), 1);
        const QString expected = QStringLiteral("Erro ao executar a exportação do seguro: Erro:") +
                                 QLatin1String(c.refused) +
                                 QStringLiteral(" não cabe no campo de %1 dígitos do arquivo.")
                                     .arg(QByteArray(c.refused).contains("produto") ? 11 : 10);
        EXPECT_EQ(shownNow[0].toStdString(), expected.toStdString());
        EXPECT_TRUE(file(QStringLiteral("1002")).isEmpty());
        EXPECT_EQ(stamps(),
                  QStringLiteral("1:true,2:false,3:false,4:false,5:false,6:false,7:false"));
    }
}
