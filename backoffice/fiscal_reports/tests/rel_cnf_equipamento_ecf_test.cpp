/*
 * Checks the listing of ECF printers and their totalizers from the form to the printed text. The
 * form is driven by keys and clicks, and the report goes to a file whose content is compared. The
 * fixture fixes the clock and replaces the table rows before it opens the form, and takes these
 * down in reverse order after each test. One test compares the whole listing with a stored text;
 * the other narrows it by brand, passing through a refusal and an empty result first.
 */
#include "core/clock.h"
#include "fiscal_reports/rel_cnf_equipamento_ecf.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/listingcapture.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RelCnfEquipamentoECFTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // The clock stands still at 02/04/2024 09:08:07, so a date or time in the printed text
        // cannot differ between runs.
        Clock::setSource([] { return QDateTime(QDate(2024, 4, 2), QTime(9, 8, 7)); });
        // Printer 900 (brand BEMAR) with seven totalizers, 901 (DARUMI) without any.
        ShellSql(QStringLiteral(
            "DELETE FROM tfis_equipamento_ecf_tot; DELETE FROM tfis_equipamento_ecf; "
            "INSERT INTO tfis_equipamento_ecf VALUES (901, 'DA0901', NULL, 'ECF-PDV', 3, NULL, "
            "'02.00', DATE '2023-01-03', '11:00:00', 'S', NULL, 12, DATE '2023-02-04', "
            "'09:00:00'), (900, 'BE0900', 'A', 'ECF-IF', 1, 1234, '01.00', DATE '2023-01-02', "
            "'10:00:00', 'N', '01.02.03', 5, DATE '2023-02-01', '08:00:00'); "
            "INSERT INTO tfis_equipamento_ecf_tot SELECT 900, i, i + 10, 0 FROM "
            "generate_series(1, 6) i; INSERT INTO tfis_equipamento_ecf_tot VALUES (900, 7, 0, 5)"));
        form = openRegistered<TRelCnfEquipamentoECF>(QStringLiteral("TRelCnfEquipamentoECF"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral(
            "DELETE FROM tfis_equipamento_ecf_tot; DELETE FROM tfis_equipamento_ecf"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // The answer is queued before the click because the click itself raises the question that
    // takes it. The text returned is empty when nothing was printed.
    QString print()
    {
        return PrintedToFile(*form->FReport, files.filePath(QStringLiteral("ecf.prn")), [this] {
            presenter->answer(QStringLiteral("Sim"));
            click(form->FConfirmButton);
        });
    }

    QTemporaryDir files;
    std::unique_ptr<TRelCnfEquipamentoECF> form;
};

} // namespace

TEST_F(RelCnfEquipamentoECFTest, EveryPrinterWithItsTotalizers)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório de Equipamentos ECFs"));
    EXPECT_EQ(named<TNTagEdit>(form, "EDT_SELECAO_MARCA")->Text(), QStringLiteral("N"));
    EXPECT_EQ(print(), GoldenText(QStringLiteral("rel_cnf_equipamento_ecf.txt")));
}

TEST_F(RelCnfEquipamentoECFTest, ChosenBrandsOnly)
{
    typeInto(named<TNTagEdit>(form, "EDT_SELECAO_MARCA"), QStringLiteral("s"));
    QTest::keyClick(named<TNTagEdit>(form, "EDT_SELECAO_MARCA"), Qt::Key_Tab);
    EXPECT_TRUE(named<TNPanel>(form, "PNL_MARCA")->isEnabled());
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma marca de equipamento ECF foi selecionada."));
    EXPECT_EQ(form->focusWidget(), named<TNKeyEdit>(form, "EDT_MARCA"));

    // A brand without printers: nothing to print.
    typeInto(named<TNKeyEdit>(form, "EDT_MARCA"), QStringLiteral("el"));
    QTest::keyClick(named<TNKeyEdit>(form, "EDT_MARCA"), Qt::Key_Tab);
    // Pending events run first, so that work queued on leaving the edit is done before the listing
    // starts.
    QCoreApplication::processEvents();
    EXPECT_EQ(print(), QString());
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados para a seleção atual."));

    typeInto(named<TNKeyEdit>(form, "EDT_MARCA"), QStringLiteral("DA"));
    QTest::keyClick(named<TNKeyEdit>(form, "EDT_MARCA"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    const QString text = print();
    // The line break and the padding tie the match to the start of a line: 901 has to stand in the
    // first column, not just somewhere in the text.
    EXPECT_TRUE(text.contains(QStringLiteral("\n   901 DA0901"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("BE0900")));
}
