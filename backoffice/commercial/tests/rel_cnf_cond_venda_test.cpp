/*
 * Checks the listing of sale conditions: its five layouts against stored texts, the SQL filter
 * built from the selections, and how a change of layout or units affects what was chosen. SetUp
 * fixes the clock, installs the capturing host and opens the form; choose() fills a selection and
 * print() runs the report and returns its text. Some tests change rows of the conditions table,
 * and TearDown puts these back, along with the clock and the host.
 */
#include "commercial/rel_cnf_cond_venda.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <ostream>

// Readable QString values in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class RelCnfCondVendaTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The report text is compared with stored files, so the time it can take from the clock
        // must not vary.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
        host.answer = true; // no printer installed: go on
        TNTextReport::setHost(&host);
        form = openRegistered<TRelCnfCondVenda>(QStringLiteral("TRelCnfCondVenda"));
        ASSERT_NE(form, nullptr);
        form->FReport->PrintTarget = ptPreview;
    }
    void TearDown() override
    {
        // The form is destroyed while the host is still registered; the host itself is a member of
        // the fixture and must not stay registered beyond it.
        form.reset();
        TNTextReport::setHost(nullptr);
        Clock::setSource({});
        // Undoes the changes the tests make to conditions 4 and 5. It stands here and not in the
        // tests because TearDown also runs after a failed ASSERT has ended a test early.
        ShellSql(
            QStringLiteral("UPDATE tped_condicao_venda SET tped_desconto_geral = 0, "
                           "tped_tipo_prazo = 'PC' WHERE tped_condicao_venda_pk IN (2, 4, 5)"));
        CommercialFixture::TearDown();
    }
    // Types `code` into a value edit and leaves it, so that it joins the selection.
    void choose(TNKeyEdit *edit, const QString &code)
    {
        typeInto(edit, code);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString print()
    {
        // Without this the returned text would still hold the pages of an earlier run, which
        // matters where one test prints several times.
        host.pages.clear();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
        return host.text();
    }
    static QString golden(const QString &name)
    {
        QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
        // Without the variable the root is found from this source file: its folder is
        // backoffice/commercial/tests, and three steps up lead to the root.
        if (root.isEmpty())
            root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../..");
        QFile file(root + QStringLiteral("/backoffice/commercial/tests/golden/") + name);
        // A file that cannot be opened gives an empty text, so a caller has to check for that
        // before comparing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared before the form and so destroyed after it.
    PageCaptureHost host;
    std::unique_ptr<TRelCnfCondVenda> form;
};

} // namespace

TEST_F(RelCnfCondVendaTest, LayoutsPrintAsTheirGoldenFiles)
{
    // Condition 5 as a merchandise-group kind with a discount: group lines and non-zero values.
    ShellSql(QStringLiteral("UPDATE tped_condicao_venda SET tped_desconto_geral = 1.5, "
                            "tped_tipo_prazo = 'PG' WHERE tped_condicao_venda_pk = 5"));
    // An empty terms value means that the payment terms edit is left alone. Layout A is printed
    // twice, once without and once with the terms.
    struct Case
    {
        const char *layout, *terms, *file;
    };
    const Case cases[] = {
        {"A", "N", "rel_cnf_cond_venda_a.txt"}, {"A", "S", "rel_cnf_cond_venda_a_prazos.txt"},
        {"B", "", "rel_cnf_cond_venda_b.txt"},  {"C", "", "rel_cnf_cond_venda_c.txt"},
        {"D", "", "rel_cnf_cond_venda_d.txt"},  {"E", "", "rel_cnf_cond_venda_e.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        typeInto(form->EDT_LAYOUT, QLatin1String(c.layout));
        // The layout takes effect when its edit is left, so the Tab must come before the terms are
        // typed and the report is run.
        QTest::keyClick(form->EDT_LAYOUT, Qt::Key_Tab);
        if (*c.terms)
            typeInto(form->EDT_SELECIONA_PRAZO, QLatin1String(c.terms));
        const QString expected = golden(QLatin1String(c.file));
        // Tells a missing stored file apart from a wrong print. It ends the test, while a
        // differing text below lets the remaining layouts run.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(print(), expected);
    }
}

TEST_F(RelCnfCondVendaTest, FilterOfEachLayout)
{
    typeInto(form->EDT_SELECAO_COND_VENDA, QStringLiteral("S"));
    choose(form->EDT_COND_VENDA, QStringLiteral("2"));
    choose(form->EDT_COND_VENDA, QStringLiteral("1"));
    // The order of choosing is kept, and it appears again as IN (2,1) in the filter below.
    ASSERT_EQ(form->DBS_COND_VENDA->GetValueList(), QStringLiteral("2,1"));
    QString filter;
    form->GetProcFilter(filter);
    // No unit has been chosen, yet the filter names units 1 and 2, so the listing is limited to
    // units in that case too.
    EXPECT_EQ(filter, QStringLiteral(" TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (2,1) AND "
                                     "(TPED_CONDICAO_VENDA.TPED_UNIDADE_FK IN (1,2))"));

    // Another layout empties the chosen conditions.
    typeInto(form->EDT_LAYOUT, QStringLiteral("B"));
    QTest::keyClick(form->EDT_LAYOUT, Qt::Key_Tab);
    EXPECT_TRUE(form->DBS_COND_VENDA->IsEmpty());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma Condição de Venda foi selecionado."));
    // The run was stopped by the check, so no page has reached the host.
    EXPECT_EQ(host.previews, 0);
    showActive(*form);
    choose(form->EDT_COND_VENDA, QStringLiteral("4"));
    typeInto(form->EDT_SELECAO_CLIENTE, QStringLiteral("S"));
    choose(form->EDT_CLIENTE, QStringLiteral("10035"));
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    // Conditions and customers are offered by unit, so both selections are emptied as soon as the
    // units are to be chosen, even before one is named.
    EXPECT_TRUE(form->DBS_COND_VENDA->IsEmpty()) << "units chosen: choices emptied";
    EXPECT_TRUE(form->DBS_CLIENTE->IsEmpty());
    choose(form->EDT_UNIDADE, QStringLiteral("2"));
    choose(form->EDT_COND_VENDA, QStringLiteral("4"));
    choose(form->EDT_COND_VENDA, QStringLiteral("1")); // unit 1's: not offered
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    showActive(*form);
    // Empties the edit after the refused code, so that it is not looked up again when the focus
    // moves on.
    typeInto(form->EDT_COND_VENDA, QString());
    QTest::keyClick(form->EDT_COND_VENDA, Qt::Key_Backspace);
    choose(form->EDT_CLIENTE, QStringLiteral("10035"));
    form->GetProcFilter(filter);
    // For layout B the text starts with " AND" and gains a part for the customers. The variable
    // still held the filter of the first layout, and none of it is left, so GetProcFilter replaces
    // the content and does not append.
    EXPECT_EQ(filter, QStringLiteral(" AND  TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (4) AND "
                                     "(TPED_CONDICAO_VENDA.TPED_UNIDADE_FK IN (2)) AND ( "
                                     "TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK IN (10035))"));
    const QString printed = print();
    // A short unit list is filled up with blanks, which puts the layout title at a fixed column.
    // The next test covers a list too long for that.
    EXPECT_TRUE(printed.contains(QStringLiteral("Unidade(s):2                             "
                                                "Layout: Condicao por Cliente")));
    EXPECT_TRUE(
        printed.contains(QStringLiteral("Total de Condicoes Associadas ao Cliente (10035)...: 1")));
}

TEST_F(RelCnfCondVendaTest, ALongUnitListIsFollowedByThreeBlanks)
{
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE(form->DBS_UNIDADE->AddValues({QString::number(i)}));
    const QString list = form->DBS_UNIDADE->GetValueList();
    ASSERT_GE(list.size(), 30);
    // With no room left for filling up, three blanks still separate the list from the title. The
    // layout was not touched, so the title is that of the starting one.
    EXPECT_TRUE(print().contains(QStringLiteral("Unidade(s):") + list +
                                 QStringLiteral("   Layout: Geral\n")));
}

TEST_F(RelCnfCondVendaTest, AKindOffTheListPrintsItsCode)
{
    ShellSql(QStringLiteral(
        "UPDATE tped_condicao_venda SET tped_tipo_prazo = 'PD' WHERE tped_condicao_venda_pk = 4"));
    // The leading line break ties the match to the start of a line. The code "PD" stands where a
    // known kind would have its description, and the blanks after it show that the column keeps
    // its width.
    EXPECT_TRUE(print().contains(QStringLiteral("\n 2       4   A VISTA             PD     ")));
}

TEST_F(RelCnfCondVendaTest, LeavingTheLayoutKeepsChosenCustomers)
{
    typeInto(form->EDT_LAYOUT, QStringLiteral("B"));
    QTest::keyClick(form->EDT_LAYOUT, Qt::Key_Tab);
    typeInto(form->EDT_SELECAO_CLIENTE, QStringLiteral("S"));
    choose(form->EDT_CLIENTE, QStringLiteral("10017"));
    // An edit that is empty again shows that the code was accepted; a refused one would make the
    // checks below meaningless.
    ASSERT_TRUE(form->EDT_CLIENTE->Text().isEmpty()); // taken into the selection
    // Through the layout edit again, unchanged: the choice stands.
    form->EDT_LAYOUT->setFocus();
    // Leaving the edit with the same layout must not count as a change. A real change of layout
    // empties the selections, as the filter test shows for the conditions.
    QTest::keyClick(form->EDT_LAYOUT, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->EDT_SELECAO_CLIENTE->Text(), QStringLiteral("S"));
    EXPECT_EQ(form->DBS_CLIENTE->GetValueList(), QStringLiteral("10017"));
    // With nothing chosen the type goes back to "T".
    form->DBS_CLIENTE->Clear();
    // The type still says "S" while the selection is now empty. Passing through the layout edit
    // once more makes the form notice this and fall back to "T".
    form->EDT_LAYOUT->setFocus();
    QTest::keyClick(form->EDT_LAYOUT, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->EDT_SELECAO_CLIENTE->Text(), QStringLiteral("T"));
}
