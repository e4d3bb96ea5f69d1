/*
 * Checks the sales period listing, its choices and its page layout. The fixture loads two periods
 * for unit 1 and one for unit 2, fixes the clock that the page header shows, and opens the form
 * with a host that captures previews. Tests fill edits through leave(), which types and tabs out,
 * then call print(), which confirms and hands back the first page as lines. Rows are compared with
 * detail(), so the column positions are part of what is checked.
 */
#include "commercial/rel_cnf_periodo_venda.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

#include <memory>
#include <ostream>

// GoogleTest finds this through the argument type and uses it to show a QString when a comparison
// fails. It has to be declared ahead of the tests that compare strings.
void PrintTo(const QString &text, std::ostream *os);

namespace {

// A detail line as the columns place it: unit at 0, title at 4, days at 25 and 38, message at 50.
QString detail(const QString &unit, const QString &title, const QString &first, const QString &last,
               const QString &message)
{
    // The widths 4, 21, 13 and 12 add up to 50, where the message starts. leftJustified pads but
    // does not cut, so a text longer than its column would push the rest to the right.
    return unit.leftJustified(4) + title.leftJustified(21) + first.leftJustified(13) +
           last.leftJustified(12) + message;
}

class RelCnfPeriodoVendaTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The table is emptied first, so these three rows are its whole content. NOVEMBRO is
        // stored before NATAL and starts earlier, which makes a listing by title differ from one
        // by insertion or date. The doubled quotes are SQL for a single one.
        ShellSql(QStringLiteral(
            "DELETE FROM tvnd_periodo_venda; INSERT INTO tvnd_periodo_venda VALUES "
            "(1, 'NOVEMBRO', DATE '2026-11-01', DATE '2026-11-30', 'Black', 100), "
            "(1, 'NATAL', DATE '2026-12-01', DATE '2026-12-31', 'Promoção d''água', 5000), "
            "(2, 'VERAO', DATE '2026-12-21', DATE '2027-03-20', 'Sol', 10)"));
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 5, 9)); });
        host.answer = true;
        TNTextReport::setHost(&host);
        form = openRegistered<TRelCnfPeriodoVenda>(QStringLiteral("TRelCnfPeriodoVenda"));
        ASSERT_NE(form, nullptr);
        form->FReport->PrintTarget = ptPreview;
    }
    void TearDown() override
    {
        form.reset();
        TNTextReport::setHost(nullptr);
        // An empty source takes the fixed time away, so that it does not carry over to later
        // tests.
        Clock::setSource({});
        CommercialFixture::TearDown();
    }
    void leave(QWidget *edit, const QString &text)
    {
        // The window is made active before typing because the Tab that follows has to move the
        // focus for the edit to be left.
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QStringList print()
    {
        // Old pages are dropped first, so a refused print returns an empty list and not the page
        // of the print before. Callers check the number of lines before they index into it.
        host.pages.clear();
        showActive(*form);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
        return host.pages.isEmpty() ? QStringList() : host.pages.first().split(QLatin1Char('\n'));
    }
    PageCaptureHost host;
    std::unique_ptr<TRelCnfPeriodoVenda> form;
};

} // namespace

// Without a choice every period of the current unit is listed by title, under the header the
// layout prescribes (accents removed).
TEST_F(RelCnfPeriodoVendaTest, EveryPeriodOfTheCurrentUnitByTitle)
{
    EXPECT_EQ(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_PERIODO")->Text(), QStringLiteral("T"));
    EXPECT_EQ(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_UNIDADE")->Text(), QStringLiteral("T"));
    EXPECT_EQ(form->EDT_ORDEM->Text(), QStringLiteral("B"));
    EXPECT_TRUE(form->PNL_TIPO_SELECAO_UNIDADE->isVisible()) << "the user reaches two units";
    const QStringList lines = print();
    const QString rule(132, QLatin1Char('-'));
    const QString title = QStringLiteral(
        "MATRIZ - RELATORIO DE CONFERENCIA DO CADASTRO DE PERIODO DE VENDAS - DATA: 12/12/2026  "
        "HORA: 10:05:09  PAGINA: 1");
    const QString order = QStringLiteral("Ordem: Codigo do Periodo de  Venda");
    // The title has 112 characters, so (132 - 112) / 2 puts 10 blanks before it; the order line
    // has 34 and gets 49. VERAO is absent although the unit type is "T", since it belongs to unit
    // 2.
    const QStringList expected{
        rule,
        QString((132 - title.size()) / 2, QLatin1Char(' ')) + title,
        QString((132 - order.size()) / 2, QLatin1Char(' ')) + order,
        QString(),
        QStringLiteral(" Unidade = 1").leftJustified(60) + QStringLiteral("Periodo Venda  = Todos"),
        rule,
        QString(),
        QStringLiteral("UN  Titulo               Data Inicial Data Final  Mensagem"),
        rule,
        detail("1", "NATAL", "01/12/26", "31/12/26", "Promocao d'agua"),
        detail("1", "NOVEMBRO", "01/11/26", "30/11/26", "Black"),
        QString(),
        QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')),
    };
    EXPECT_EQ(lines, expected);
}

// An "S" with an empty list is refused for units and for periods; chosen periods narrow the
// listing and are named in the header; chosen units replace the current one (the header still
// names it) and empty the period list.
TEST_F(RelCnfPeriodoVendaTest, ChoicesNarrowTheListing)
{
    leave(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_PERIODO"), QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum período de venda foi selecionado."));
    leave(named<TNKeyEdit>(form, "EDT_PERIODO"), QStringLiteral("natal"));
    // Typed in lower case, the title joins the list in upper case.
    EXPECT_EQ(named<TNDBSelection>(form, "DBS_PERIODO")->GetValueList(), QStringLiteral("'NATAL'"));
    QStringList lines = print();
    // Nine heading lines, one row, a blank and the closing line make 12, the least needed for the
    // indexes below.
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines.at(4).endsWith(QStringLiteral("Periodo Venda Selecionado = 'NATAL'")))
        << lines.at(4).toStdString();
    // Index 9 is the first row. The empty line right after it shows that no second row was
    // printed.
    EXPECT_EQ(
        lines.mid(9, 2),
        QStringList({detail("1", "NATAL", "01/12/26", "31/12/26", "Promocao d'agua"), QString()}));

    // Periods go back to "T" because choosing a unit below empties the period list, and "S" with
    // an empty list is refused.
    leave(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_PERIODO"), QStringLiteral("T"));
    leave(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_UNIDADE"), QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."));
    leave(named<TNKeyEdit>(form, "EDT_UNIDADE"), QStringLiteral("2"));
    showActive(*form);
    typeInto(form->EDT_ORDEM, QStringLiteral("A")); // default panel, not shown: set directly
    lines = print();
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral(" Unidade = 1 ")))
        << lines.at(4).toStdString();
    EXPECT_EQ(lines.mid(9, 2),
              QStringList({detail("2", "VERAO", "21/12/26", "20/03/27", "Sol"), QString()}));
    EXPECT_TRUE(named<TNDBSelection>(form, "DBS_PERIODO")->IsEmpty());
}
