/*
 * Exercises the form that lists integrated point-of-sale orders by unit, period and processing
 * state. Five sales, placed around day boundaries and spread over three units, are inserted;
 * select() types the filter, Confirm() or its button runs the query, and rows() reads the outcome
 * from the form's dataset. The tests cover the filter, the refusals, sorting by title and recovery
 * from a database error. The wait window is shared by the whole program, so teardown hides it as
 * well.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_monitoracao_integracao_pos_controle.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

namespace {

class ManMonitoracaoIntegracaoPosControleTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // V2 at 23:59 and V4 at 00:00 sit on either side of a day boundary. Statuses 1, 3 and 9
        // give the natures VENDA, CANCELAMENTO and OUTRO; 'S' or 'N' marks a sale as integrated or
        // not.
        ShellSql(QStringLiteral(
            "INSERT INTO tedi_pos_ctr_sale (tedi_unidade_fk, tedi_sale_id, tedi_date_time_sale, "
            "tedi_sales_status, tedi_processado, tedi_mensagem_processado) VALUES "
            "(1, 'V1', '2026-03-01 08:00', '1', 'S', 'ok'),"
            "(2, 'V2', '2026-03-02 23:59', '3', 'N', 'pendente'),"
            "(1, 'V3', '2026-03-02 12:00', '9', 'N', NULL),"
            "(2, 'V4', '2026-03-03 00:00', '1', 'S', NULL),"
            "(3, 'V5', '2026-03-01 10:00', '1', 'N', NULL)"));
        form = openRegistered<TManMonitoracaoIntegracaoPosControle>(
            QStringLiteral("TManMonitoracaoIntegracaoPosControle"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // Wait outlives the form, so a test that ended with the window open would otherwise leave
        // it to the next one.
        Wait.Hide();
        ShellSql(QStringLiteral("DELETE FROM tedi_pos_ctr_sale"));
        StoresPosFixture::TearDown();
    }
    void select(const QString &units, const QString &from, const QString &to, const QString &state)
    {
        // The form has to be active for the typed keys and focus changes to reach its edits.
        showActive(*form);
        typeInto(form->EDT_TIPO_SELECAO_UNIDADE, units);
        typeInto(form->EDT_DATA_INI, from);
        typeInto(form->EDT_DATA_FIM, to);
        typeInto(form->EDT_TIPO_SELECAO, state);
        // Leaves the last edit so that its checks run. The query is not run here; that is up to
        // the caller.
        QTest::keyClick(form->EDT_TIPO_SELECAO, Qt::Key_Tab);
    }
    // The grid's rows: code and nature, in the grid's order.
    QStringList rows() const
    {
        QStringList list;
        TNQuery *q = form->FQS_;
        // No query has run yet, or it was refused: there is no result to walk through.
        if (!q->Active())
            return list;
        // Moves the form's own cursor and leaves it past the last row.
        for (q->First(); !q->Eof(); q->Next())
            list << q->FieldByName(QStringLiteral("TEDI_SALE_ID"))->AsString() + QLatin1Char(':') +
                        q->FieldByName(QStringLiteral("TIPO"))->AsString();
        return list;
    }
    std::unique_ptr<TManMonitoracaoIntegracaoPosControle> form;
};

} // namespace

TEST_F(ManMonitoracaoIntegracaoPosControleTest, SalesByPeriodAndState)
{
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Monitoração de Pedidos Integrados - POS CONTROLE"));
    EXPECT_EQ(form->EDT_TIPO_SELECAO_UNIDADE->Text(), QStringLiteral("T"));
    EXPECT_EQ(form->EDT_TIPO_SELECAO->Text(), QStringLiteral("2"));
    struct Case
    {
        const char *name, *from, *to, *state;
        QStringList rows; // sorted
    };
    // State 2 means not integrated, 1 integrated and 3 both. In the first case V2 is in although
    // the period ends that day, so the end date covers its whole day. In the third, V1 and V5 of 1
    // March fall before the period, leaving V2, V3 and V4.
    const Case cases[] = {
        {"not integrated, 23:59 of the end day",
         "01/03/2026",
         "02/03/2026",
         "2",
         {"V2:CANCELAMENTO", "V3:OUTRO", "V5:VENDA"}},
        {"integrated only", "01/03/2026", "03/03/2026", "1", {"V1:VENDA", "V4:VENDA"}},
        {"both", "02/03/2026", "03/03/2026", "3", {"V2:CANCELAMENTO", "V3:OUTRO", "V4:VENDA"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(QStringLiteral("T"), QLatin1String(c.from), QLatin1String(c.to),
               QLatin1String(c.state));
        // Counted before the call, because the presenter's records pile up over the loop.
        const qsizetype shown = presenter->records().size();
        EXPECT_TRUE(form->Confirm());
        EXPECT_EQ(presenter->records().size(), shown) << "neither question nor report";
        QStringList found = rows();
        // This test is about which sales are found, not their order.
        found.sort();
        EXPECT_EQ(found, c.rows);
    }

    // The grid's titles, in order.
    QStringList titles;
    // Walks the model's real column count, so an extra or a missing column fails too.
    for (int c = 0; c < form->DBG_VENDAS->model()->columnCount(); ++c)
        titles << form->DBG_VENDAS->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              (QStringList{"Unidade", "Código", "Natureza", "Data/Hora Venda", "Número Documento",
                           "Número NF", "Série", "Chave de Acesso", "Data/Hora NF-e",
                           "Valor Tributos", "PDV (POS CONTROLE)", "Motivo Desconto",
                           "Motivo Cancelamento", "Retorno Processamento"}));

    // Nothing found: an empty grid, no message.
    select(QStringLiteral("T"), QStringLiteral("01/01/2026"), QStringLiteral("02/01/2026"),
           QStringLiteral("3"));
    const qsizetype shown = presenter->records().size();
    // False tells the caller that no sale matched, although nothing went wrong.
    EXPECT_FALSE(form->Confirm());
    EXPECT_EQ(presenter->records().size(), shown);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ManMonitoracaoIntegracaoPosControleTest, ChecksAndChosenUnits)
{
    // Unit type "S" without units: nothing runs.
    select(QStringLiteral("S"), QStringLiteral("01/03/2026"), QStringLiteral("03/03/2026"),
           QStringLiteral("3"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade foi selecionada."));
    EXPECT_EQ(form->focusWidget(), form->EDT_UNIDADE);
    // The refusal comes before the query is opened.
    EXPECT_FALSE(form->FQS_->Active());

    // Unit 2 typed; unit 3 is not the user's.
    showActive(*form);
    typeInto(form->EDT_UNIDADE, QStringLiteral("3"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Tab);
    // An existing unit is still refused when the user has no link to it. The edit then has to be
    // activated and typed again.
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    showActive(*form);
    typeInto(form->EDT_UNIDADE, QStringLiteral("2"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Tab);
    // Unit codes are listed without quotes.
    EXPECT_EQ(form->DBS_UNIDADE->GetValueList(), QStringLiteral("2"));
    EXPECT_TRUE(form->Confirm());
    QStringList found = rows();
    found.sort();
    // Unit 2 has V2 and V4, and state 3 accepts both the pending and the integrated one.
    EXPECT_EQ(found, (QStringList{"V2:CANCELAMENTO", "V4:VENDA"}));

    // Back to "T": the units are forgotten.
    showActive(*form);
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("T"));
    // Typing "T" is enough to empty the list, without leaving the edit.
    EXPECT_TRUE(form->DBS_UNIDADE->IsEmpty());
    EXPECT_TRUE(form->Confirm());
    // The sale of unit 3 counts as well: "T" does not filter by unit.
    EXPECT_EQ(rows().size(), 5);

    // An end before the start, on leaving it and on confirming.
    showActive(*form);
    typeInto(form->EDT_DATA_FIM, QStringLiteral("28/02/2026"));
    QTest::keyClick(form->EDT_DATA_FIM, Qt::Key_Tab);
    const QString range =
        QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial.");
    EXPECT_EQ(texts().last(), range);
    EXPECT_EQ(form->focusWidget(), form->EDT_DATA_FIM);
    // The same message is expected twice, so the last text alone could not tell a new one from the
    // old. The count must grow.
    const qsizetype shown = texts().size();
    click(form->FConfirmButton);
    ASSERT_GT(texts().size(), shown);
    EXPECT_EQ(texts().last(), range);
    // The refused range did not rerun or close the query.
    EXPECT_EQ(rows().size(), 5) << "the previous result stays";
}

TEST_F(ManMonitoracaoIntegracaoPosControleTest, TitleClickAlternatesTheDirection)
{
    select(QStringLiteral("T"), QStringLiteral("01/03/2026"), QStringLiteral("03/03/2026"),
           QStringLiteral("3"));
    ASSERT_TRUE(form->Confirm());
    QHeaderView *header = form->DBG_VENDAS->horizontalHeader();
    // Mouse events of a header are handled by its viewport, and sectionViewportPosition() gives
    // coordinates in it. The point lies just inside the left edge of the title.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // The direction is shared by the titles instead of being kept per column: the first click
    // gives DESC, the next one ASC even on another column, the third DESC again.
    clickTitle(0); // "Unidade": descending
    EXPECT_EQ(form->FQS_->IndexFieldNames(), QStringLiteral("TEDI_UNIDADE_FK DESC"));
    // V5 is the single sale of unit 3, so it must lead. The sales within units 2 and 1 tie, and
    // their order is not checked.
    EXPECT_EQ(rows().first().left(2), QStringLiteral("V5"));
    clickTitle(1); // "Código": ascending
    EXPECT_EQ(form->FQS_->IndexFieldNames(), QStringLiteral("TEDI_SALE_ID ASC"));
    EXPECT_EQ(rows(),
              (QStringList{"V1:VENDA", "V2:CANCELAMENTO", "V3:OUTRO", "V4:VENDA", "V5:VENDA"}));
    clickTitle(1); // descending again
    EXPECT_EQ(rows().first().left(2), QStringLiteral("V5"));
    EXPECT_EQ(rows().last().left(2), QStringLiteral("V1"));
}

TEST_F(ManMonitoracaoIntegracaoPosControleTest, DatabaseErrorClosesTheWaitWindow)
{
    select(QStringLiteral("T"), QStringLiteral("01/03/2026"), QStringLiteral("03/03/2026"),
           QStringLiteral("3"));
    // With the table renamed, the query fails inside Confirm() after the filter has passed its
    // checks.
    ShellSql(QStringLiteral("ALTER TABLE tedi_pos_ctr_sale RENAME TO tedi_pos_ctr_sale_fora"));
    EXPECT_ANY_THROW(form->Confirm());
    // Renamed back before the ASSERT below, which could end the test early and leave teardown
    // without its table.
    ShellSql(QStringLiteral("ALTER TABLE tedi_pos_ctr_sale_fora RENAME TO tedi_pos_ctr_sale"));
    // The window must exist, which shows that it was used, and be hidden again despite the
    // exception.
    ASSERT_NE(Wait.Window(), nullptr);
    EXPECT_FALSE(Wait.Window()->isVisible());
    // The failure leaves the form usable: the same filter now finds the five sales.
    EXPECT_TRUE(form->Confirm());
    EXPECT_EQ(rows().size(), 5);
}
