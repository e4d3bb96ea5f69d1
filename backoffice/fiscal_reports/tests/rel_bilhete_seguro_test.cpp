/*
 * Drives the insurance ticket form against a real test database and checks what it prints. The
 * fixture stores one valid and one cancelled sale, fixes the clock and sets up a temporary folder
 * with the ticket's texts. Each test opens the form, fills in the unit, date, register and coupon,
 * answers the confirmation question and then reads the result from the form's report object or the
 * presenter's records. Later tests export the report to PDF and CSV and measure its layout.
 * Database rows, texts and logged-in user must be changed before the step that reads them.
 */
#include "core/clock.h"
#include "core/report/nbandedreport.h"
#include "fiscal_reports/rel_bilhete_seguro.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/seguros_testutil.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Shares one form, one temporary folder and the saved working directory between the helpers and
// the tests. The tests depend on the exact rows built here: changing an item, receipt or amount
// alters the expected page counts and figures below.
class RelBilheteSeguroTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // The frozen day is two days after the sale, so the ticket shows two different dates:
        // 10/03/2026 from the sale and 12/03/2026 from the clock.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 12), QTime(9, 0)); });
        // CASCADE also empties the tables that refer to the sales, which frees the fixed ids
        // inserted below.
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        const QString day = QStringLiteral("TIMESTAMP '2026-03-10 10:00:00'");
        // Sale 1 (coupon 501): two insured devices, a cash and another receipt; sale 2
        // (coupon 502) cancelled.
        InsertSale(1, QStringLiteral("SC"), 1, day);
        // The third argument ends up as the tail of the printed ticket number: 123 becomes
        // 0171710200000123. The last one is the premium, 12,34 on paper.
        InsertItem(11, 1, 123, QStringLiteral("12.34"));
        InsertItem(12, 1, 124, QStringLiteral("50"));
        // Second receipt of sale 1, with a type that has no printable name. Two items times two
        // receipts give the four data rows expected later.
        ShellSql(QStringLiteral("INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, "
                                "numero_recebimento_uk, numero_parcela, tipo_recebimento) "
                                "VALUES (11, 1, 2, 1, 3)"));
        InsertSale(2, QStringLiteral("SC"), 1, day);
        InsertItem(21, 2, 125, QStringLiteral("1"));
        ShellSql(QStringLiteral("UPDATE ttransacao SET cancelada = 'S' WHERE id_pk = 2"));

        // The ticket's texts beside the program folder.
        previous = QDir::currentPath();
        // The working directory will be bin, with INI as its sibling, so the texts are found
        // relative to the current directory and not to the test binary.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("INI")));
        QFile ini(folder.filePath(QStringLiteral("INI/BilheteSeguro.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The authorisation text runs over two lines on purpose: the indented continuation must be
        // joined to the first with a single space. Both placeholders are filled in from the sale.
        ini.write("[Produto]\nTitulo1=SEGURO PORTATEIS\n[Textos]\nAutorizacao=Eu, {NOME}, "
                  "autorizo\n  o bilhete {BILHETE}.\n[Seguradora]\nNome=SEGURADORA EXEMPLO\n");
        // Closing flushes the text to disk before a form can read it.
        ini.close();
        QDir::setCurrent(folder.filePath(QStringLiteral("bin")));
    }
    void TearDown() override
    {
        // The form goes first, while the database, clock and folder it was opened with are still
        // in place. The working directory and the clock are process-wide, so both are put back for
        // the tests that follow.
        form.reset();
        QDir::setCurrent(previous);
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    void open()
    {
        // ASSERT macros return from the enclosing function, which is why this helper is void and
        // stores the form in a member instead of returning it.
        form = openRegistered<TRelBilheteSeguro>(QStringLiteral("TRelBilheteSeguro"));
        ASSERT_NE(form, nullptr);
    }
    // Fills the selection and confirms with "Sim".
    void print(const QString &coupon)
    {
        typeInto(form->FEditUnit, QStringLiteral("1"));
        // Typed as bare digits, day first: 10032026 stands for 10/03/2026, the day of both sales.
        typeInto(form->EDT_DATA_EMISSAO, QStringLiteral("10032026"));
        typeInto(form->EDT_NUMERO_ECF, QStringLiteral("1"));
        typeInto(form->EDT_CONSULTA_COO, coupon);
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled.
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnConfirmar);
    }
    QTemporaryDir folder;
    QString previous;
    std::unique_ptr<TRelBilheteSeguro> form;
};

} // namespace

TEST_F(RelBilheteSeguroTest, OnePagePerItemAndABlockPerReceipt)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Emissão de Bilhete de Seguro"));
    EXPECT_TRUE(form->FUnitPanel->isVisible());
    EXPECT_EQ(form->FEditUnit->Text(), QStringLiteral("1"));
    print(QStringLiteral("501"));
    ASSERT_GE(texts().size(), 2);
    // The question is read one from the end because the preview that opens after it is recorded
    // last.
    EXPECT_EQ(texts()[texts().size() - 2],
              QStringLiteral("Deseja realizar a impressão do Bilhete de Seguro para Celular?"));
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));

    // Each item's pages: its title first, a data block per receipt, no other item's data.
    const TNBandedReport &r = *form->frSeguro;
    QStringList items; // per page: the ticket numbers on it
    QList<int> starts; // pages that open with the title
    for (int p = 0; p < r.PageCount(); ++p) {
        const QStringList page = r.PageTexts(p);
        QStringList numbers;
        // Counts texts that equal the number exactly, so the number inside the authorisation
        // sentence is not included. A first page with two blocks of item 123 gives "2/0", and a
        // page with conditions alone gives "0/0".
        for (const QString &n :
             {QStringLiteral("0171710200000123"), QStringLiteral("0171710200000124")})
            numbers << QString::number(page.count(n));
        items << numbers.join(QLatin1Char('/'));
        // The title may be the first or second text of a page. value() returns an empty string
        // past the end, so a nearly empty page is simply not a start.
        if (page.value(0) == QStringLiteral("SEGURO PORTATEIS") ||
            page.value(1) == QStringLiteral("SEGURO PORTATEIS"))
            starts << p;
    }
    // Stops the test here, since starts[1] is used as an index below.
    ASSERT_EQ(starts.size(), 2) << items.join(QLatin1Char(' ')).toStdString();
    // One side of the pair has to be zero: "2/0", "0/2" and "0/0" pass, while "1/1" would mean
    // that two items share a page.
    for (int p = 0; p < r.PageCount(); ++p)
        EXPECT_TRUE(items[p].startsWith(QLatin1String("0/")) ||
                    items[p].endsWith(QLatin1String("/0")))
            << "one item per page";
    EXPECT_EQ(items[0], QStringLiteral("2/0")) << "a block per receipt";
    EXPECT_EQ(items[starts[1]], QStringLiteral("0/2"));
    // The premium of 12,34 is split by 1,0738: 12,34 ÷ 1,0738 rounds to 11,49, and the remaining
    // 0,85 is the second part, so the two always add up to the total.
    const QStringList first = r.PageTexts(0);
    for (const QString &t :
         {QStringLiteral("11,49"), QStringLiteral("0,85"), QStringLiteral("12,34"),
          QStringLiteral("123.456.789-09"), QStringLiteral("01.310-100"),
          QStringLiteral("JOÃO DA SILVA"), QStringLiteral("SMARTPHONE 128GB"),
          QStringLiteral("10/03/2026"), QStringLiteral("12/03/2026"), QStringLiteral("1.500,00"),
          QStringLiteral("SEGURO PORTATEIS"), QStringLiteral("ESPÉCIE")})
        EXPECT_TRUE(first.contains(t)) << t.toStdString();
    QStringList firstItem; // every page of the first item: the conditions follow its data
    for (int p = 0; p < starts[1]; ++p)
        firstItem += r.PageTexts(p);
    EXPECT_TRUE(firstItem.contains(
        QStringLiteral("Eu, JOÃO DA SILVA, autorizo o bilhete 0171710200000123.")));
    // The payment form of each block: cash, then a receipt type without a name.
    int cash = first.count(QStringLiteral("ESPÉCIE"));
    EXPECT_EQ(cash, 1);
    EXPECT_EQ(r.DataRows().size(), 4);
    // A data row is a flat list in which each caption is followed by its value, so the payment
    // form sits one position after its caption. An unnamed type leaves that value empty but keeps
    // its block.
    const qsizetype paymentColumn = r.DataRows()[0].indexOf(QStringLiteral("FORMA DE PAGAMENTO"));
    ASSERT_GE(paymentColumn, 0);
    EXPECT_EQ(r.DataRows()[0][paymentColumn + 1], QStringLiteral("ESPÉCIE"));
    EXPECT_EQ(r.DataRows()[1][paymentColumn + 1], QString());
}

TEST_F(RelBilheteSeguroTest, DocumentAndPostalCodeAsStoredOtherwise)
{
    // Leaves one item and one receipt, hence a single page. Fourteen digits are printed with the
    // company mask, and the missing postal code must not stop the ticket.
    ShellSql(QStringLiteral("UPDATE ttransacao_cliente_segcel SET num_documento = "
                            "'11444777000161', cep = NULL; DELETE FROM ttransacao_item WHERE "
                            "id_pk = 12; DELETE FROM ttransacao_recebimentos WHERE id_pk = 11"));
    open();
    print(QStringLiteral("501"));
    ASSERT_EQ(form->frSeguro->PageCount(), 1);
    const QStringList page = form->frSeguro->PageTexts(0);
    EXPECT_TRUE(page.contains(QStringLiteral("11.444.777/0001-61")));
    // Seven digits fit no document mask and come out as stored. The same form prints again, which
    // shows that each confirmation reads the database afresh.
    ShellSql(QStringLiteral("UPDATE ttransacao_cliente_segcel SET num_documento = '1234567'"));
    print(QStringLiteral("501"));
    EXPECT_TRUE(form->frSeguro->PageTexts(0).contains(QStringLiteral("1234567")));
}

TEST_F(RelBilheteSeguroTest, CancelledSaleAndSingleUnitUser)
{
    open();
    // Enter on the last field confirms too; "Não" prints nothing.
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_DATA_EMISSAO, QStringLiteral("10032026"));
    typeInto(form->EDT_NUMERO_ECF, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_COO, QStringLiteral("501"));
    // Filled in by hand rather than through print(), which answers "Sim" and clicks the button.
    presenter->answer(QStringLiteral("Não"));
    QTest::keyClick(form->EDT_CONSULTA_COO, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral(
                           "Deseja realizar a impressão do Bilhete de Seguro para Celular?")});
    // No pages at all: after a refusal the report is not even prepared.
    EXPECT_EQ(form->frSeguro->PageCount(), 0);

    // The coupon exists, but its sale is cancelled, so it is reported as not found and focus
    // returns to the coupon field for another try.
    print(QStringLiteral("502"));
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não foram encontrados dados de Seguro de Celular para o cupom "
                             "Informado. Por favor, revise os dados e caso necessário, acione o "
                             "Administrador do sistema!"));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_COO);
    form.reset();

    // A user with a single unit has nothing to choose: the unit panel is hidden and focus starts
    // on the date. The earlier form is dropped first so that a new one opens under this login.
    MakeShellUser(702, QStringLiteral("senha"), {1});
    ASSERT_TRUE(LoginAs(702, 1));
    open();
    EXPECT_FALSE(form->FUnitPanel->isVisible());
    EXPECT_EQ(form->focusWidget(), form->EDT_DATA_EMISSAO);
}

// The printed ticket: its captions and, inside the authorisation, the customer's name and the
// ticket number in a bold face.
TEST_F(RelBilheteSeguroTest, TicketPdfHasItsBoldTexts)
{
    open();
    print(QStringLiteral("501"));
    ASSERT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));
    const TNBandedReport &r = *form->frSeguro;
    bool boldCaption = false, boldName = false;
    // Bold comes in two ways: the caption has a bold font for its whole text, while the name is a
    // start and length range inside a longer, otherwise plain text.
    for (const TPageItem &item : r.Pages().value(0).items) {
        boldCaption |= item.text == QStringLiteral("NÚMERO DO BILHETE") && item.font.bold;
        for (const auto &[start, length] : item.boldRanges)
            boldName |= item.text.mid(start, length) == QStringLiteral("JOÃO DA SILVA");
    }
    // The authorisation may flow onto a later page, so the search goes on until the name is found.
    for (int p = 1; p < r.PageCount() && !boldName; ++p)
        for (const TPageItem &item : r.Pages()[p].items)
            for (const auto &[start, length] : item.boldRanges)
                boldName |= item.text.mid(start, length) == QStringLiteral("JOÃO DA SILVA");
    EXPECT_TRUE(boldCaption);
    EXPECT_TRUE(boldName);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bilhete.pdf"));
    ASSERT_TRUE(ExportBandedPDF(r, file, form->windowTitle()));
    QProcess text, fonts;
    // Needs the pdftotext and pdffonts programs on the path; the dash sends the text to standard
    // output. If either cannot start, waiting for it returns false and the test fails.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    fonts.start(QStringLiteral("pdffonts"), {file});
    ASSERT_TRUE(text.waitForFinished(30000) && fonts.waitForFinished(30000));
    // Collapses line breaks and repeated spaces, so a caption broken over two lines in the PDF
    // still matches.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("NÚMERO DO BILHETE")));
    EXPECT_TRUE(words.contains(QStringLiteral("JOÃO DA SILVA")));
    EXPECT_TRUE(QString::fromUtf8(fonts.readAllStandardOutput()).contains(QStringLiteral("Bold")));
}

// The ticket with the texts the program ships, a name of the longest the sale holds and the
// widest amounts: every fixed text inside its box (both franchise clauses, the contact labels
// apart), every figure whole.
TEST_F(RelBilheteSeguroTest, ShippedTextsAndWidestValuesInsideTheirBoxes)
{
    const QString shipped = qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                            QStringLiteral("/backoffice/fiscal_reports/INI/BilheteSeguro.ini");
    const QString ini = folder.filePath(QStringLiteral("INI/BilheteSeguro.ini"));
    // QFile::copy does not overwrite, so the fixture's short text has to be removed first.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QFile::copy(shipped, ini));
    // The widest address, city and district the columns hold: the flat and block at the end.
    const QString address = QStringLiteral("AVENIDA DOUTOR PEDRO DE ALCÂNTARA MACHADO "
                                           "CONJUNTO RESIDENCIAL JARDIM DAS ACÁCIAS APTO 1001 "
                                           "BLOCO B")
                                .rightJustified(100, QLatin1Char('X'));
    // The address is 99 characters, so one X in front brings it to 100 and its end stays in the
    // last columns, where a cut would show. The city has 45 with its final space and gets 15 Z
    // behind it.
    const QString city = QStringLiteral("SÃO JOSÉ DOS CAMPOS DO ALTO PARAÍSO DA SERRA ")
                             .leftJustified(60, QLatin1Char('Z'));
    ShellSql(
        QStringLiteral(
            "UPDATE ttransacao_cliente_segcel SET nome = 'MARIA JOSÉ DA CONCEIÇÃO ÂNGELO BRAGANÇA "
            "DE ASSU', endereco = '%1', cidade = '%2' "
            "WHERE transacao_fk_uk = 1;"
            "UPDATE ttransacao_item SET segcel_valor_produto = 99999999999.99, "
            "valor_total = 99999999999.99 WHERE transacao_fk_uk = 1")
            .arg(address, city));
    open();
    print(QStringLiteral("501"));
    ASSERT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));
    const TNBandedReport &r = *form->frSeguro;
    ASSERT_GE(r.PageCount(), 1);
    const QStringList first = r.PageTexts(0);
    EXPECT_TRUE(first.contains(QStringLiteral("99.999.999.999,99")));
    // The widest premium split without wrapping: 99.999.999.999,99 ÷ 1,0738 and the rest.
    EXPECT_TRUE(first.contains(QStringLiteral("93.127.211.771,27")))
        << first.join(u'|').toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("6.872.788.228,72")));
    // filter() matches inside longer texts, so a clause counts even when it is part of a bigger
    // paragraph.
    EXPECT_EQ(first
                  .filter(QStringLiteral("• Roubo e Furto Qualificado: 20% do valor do bem "
                                         "segurado."))
                  .size(),
              2);
    // The values read whole: wrapped or shrunk, never cut.
    EXPECT_TRUE(first.contains(address)) << first.join(u'|').toStdString();
    EXPECT_TRUE(first.contains(city));
    const QStringList cut = BandedCutTexts(r);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    // The CSV reads under the ticket's heading, with the address whole.
    const QString csv = folder.filePath(QStringLiteral("bilhete.csv"));
    ASSERT_TRUE(r.ExportCSV(csv)) << r.ExportError().toStdString();
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The export is Latin-1 with CRLF line ends; in UTF-8 the accented heading would not match
    // after this decoding.
    const QStringList lines = QString::fromLatin1(in.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("SEGURO DE EQUIPAMENTOS PORTÁTEIS"));
    EXPECT_TRUE(lines.join(u'\n').contains(address));
    // These helpers return one description per problem, so an empty list is a pass and a failure
    // prints every entry.
    const QStringList faults = BandedFitFaults(r);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QStringList layoutFaults = BandedLayoutFaults(r);
    EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();
}
