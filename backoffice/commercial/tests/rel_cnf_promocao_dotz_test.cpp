/*
 * Checks the listing of Dotz promotions: which ones a period lets through, how their values print,
 * and how a choice of codes combines with the period. The fixture stores four promotions placed
 * differently around March 2026 and opens the form with a capturing host. The one test works
 * through a single form, so the period typed at its start still holds for the second print.
 */
#include "commercial/rel_cnf_promocao_dotz.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

namespace {

class RelCnfPromocaoDotzTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Inside March, starting before it, ending after it, and another inside.
        ShellSql(QStringLiteral(
            "UPDATE tmer_estoque SET tmer_promocao_dotz_pk = NULL; DELETE FROM tmer_promocao_dotz; "
            "INSERT INTO tmer_promocao_dotz VALUES "
            "(5, 'MARCO INTEIRO', 1.5, 100, 2, '2026-03-01', '2026-03-31'), "
            "(6, 'DE FEVEREIRO', 2, 10, 1, '2026-02-15', '2026-03-20'), "
            "(7, 'ATE ABRIL', 2, 10, 1, '2026-03-10', '2026-04-02'), "
            "(123456, 'SEMANA', 1234.5678, 5000, 12, '2026-03-09', '2026-03-15')"));
        // Ten days after the billing date that the form proposes, so the test can tell the two
        // apart: the edits start at 02/03/2026 while the header prints 12/03/2026.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 12), QTime(8, 5, 9)); });
        host.answer = true;
        TNTextReport::setHost(&host);
        form = openRegistered<TRelCnfPromocaoDotz>(QStringLiteral("TRelCnfPromocaoDotz"));
        ASSERT_NE(form, nullptr);
        form->FReport->PrintTarget = ptPreview;
    }
    void TearDown() override
    {
        form.reset();
        TNTextReport::setHost(nullptr);
        // Removes the promotions once the form that lists them is closed, and before the base
        // fixture ends.
        ShellSql(QStringLiteral("DELETE FROM tmer_promocao_dotz"));
        CommercialFixture::TearDown();
    }
    void print()
    {
        // Keeps the pages of one print from being taken for those of the next. The answer is
        // prepared before the click because the click brings up the question.
        host.pages.clear();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
    }
    PageCaptureHost host;
    std::unique_ptr<TRelCnfPromocaoDotz> form;
};

} // namespace

TEST_F(RelCnfPromocaoDotzTest, ListsPromotionsWhollyInsideThePeriod)
{
    EXPECT_EQ(form->EDT_DATA_INICIAL->Text(), QStringLiteral("02/03/2026")) << "billing date";
    EXPECT_EQ(form->EDT_DATA_FINAL->Text(), QStringLiteral("02/03/2026"));
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01/03/2026"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("31/03/2026"));
    print();
    ASSERT_EQ(host.previews, 1);
    const QString rule(130, QLatin1Char('-'));
    // Promotion 5 runs from 01/03 to 31/03, so both limits count as inside. 6 and 7 overlap March
    // but cross one of its ends and are left out. Factors print with three decimals and no
    // thousands separator: 1.5 becomes 1,500 and 1234.5678 is rounded to 1234,568.
    const QStringList expected{
        rule,
        QString(11, QLatin1Char(' ')) +
            QStringLiteral("MATRIZ - RELATORIO DE CONFERENCIA DO CADASTRO DE PROMOCAO DOTZ - "
                           "DATA: 12/03/2026  HORA: 08:05:09  PAGINA: 1"),
        QString(),
        rule,
        QString(),
        QStringLiteral("    Código Descrição                       Fator Bonif. Bonif. Extra Qtde "
                       "Bonif. dt. Inicio  Dt. Final"),
        rule,
        QStringLiteral(
            " 5         MARCO INTEIRO                      1,500        100         2    "
            "     01/03/2026 31/03/2026"),
        QStringLiteral(
            " 123456    SEMANA                             1234,568     5000        12   "
            "     09/03/2026 15/03/2026"),
        QString(),
        QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')),
    };
    // value(0) gives an empty string when nothing was captured, so the comparison fails without an
    // index out of range.
    EXPECT_EQ(host.pages.value(0).split(QLatin1Char('\n')), expected);

    // The chosen promotions only; none chosen is refused.
    typeInto(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_PROMOCAO"), QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma Promoção foi selecionada."));
    EXPECT_EQ(form->focusWidget(), named<TNKeyEdit>(form, "EDT_PROMOCAO"));
    for (const QString &code : {QStringLiteral("123456"), QStringLiteral("6")}) {
        typeInto(named<TNKeyEdit>(form, "EDT_PROMOCAO"), code);
        QTest::keyClick(named<TNKeyEdit>(form, "EDT_PROMOCAO"), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // 6 is accepted as a choice although it lies partly outside the period: the lookup does not
    // apply the dates, the listing does.
    EXPECT_EQ(named<TNDBSelection>(form, "DBS_PROMOCAO")->GetValueList(),
              QStringLiteral("'123456','6'"));
    print();
    // The pages were cleared by print(), so this one page belongs to the second report.
    ASSERT_EQ(host.pages.size(), 1);
    EXPECT_TRUE(host.pages.first().contains(QStringLiteral(" 123456    SEMANA")));
    EXPECT_FALSE(host.pages.first().contains(QStringLiteral("MARCO INTEIRO")));
    EXPECT_FALSE(host.pages.first().contains(QStringLiteral("DE FEVEREIRO")))
        << "starts before the period";
}
