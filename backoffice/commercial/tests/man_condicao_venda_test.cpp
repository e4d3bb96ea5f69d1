/*
 * Drives the sale condition form and the instalment plan window it opens, through keys and clicks,
 * and checks messages, form states and stored rows. The plan is edited on a working copy owned by
 * the plan window: it reaches the database only when the condition itself is applied, and only if
 * the plan was accepted and matches the number of instalments. A test queues a lambda in the
 * presenter for the plan window, then clicks the button that opens it. Conditions 1 to 5 are the
 * standing data, and anything above 5 belongs to the tests and is removed before and after each
 * one.
 */
#include "commercial/man_condicao_venda.h"
#include "commercial/man_condicao_venda_prazo.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ndbgrids.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTest>

#include <ostream>

// Readable QString values in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString SConfirm = QStringLiteral("Os dados estão corretos?");
// The condition's own refusal to apply while its plan is not accepted.
const QString SParcelamento = QStringLiteral(
    "As informações sobre o parcelamento para esta condição não estão corretamente definidas! "
    "Verifique os valores, prazos e percentuais antes de gravar a condição de venda.");
// Raised by the plan's close button when the shares do not add up to 100, as with 3 x 33,33 =
// 99,99.
const QString SSoma =
    QStringLiteral("A soma dos percentuais das parcelas é diferente de 100%. Corrija os valores "
                   "antes de liberar a condição de venda para uso.");
// Raised by the same button once the shares are right but the days do not rise from row to row.
const QString SOrdem = QStringLiteral(
    "A definição de prazos da condição de venda não está correta. Os prazos das parcelas devem "
    "ser definidos em ordem crescente (Por exemplo: 30-60-90). Corrija os valores.");
const QString SSucesso =
    QStringLiteral("O parcelamento da condição de venda foi definido com sucesso.");
// Asked when the plan window is closed directly while the plan is not valid. "Não" keeps it open,
// "Sim" leaves the plan invalid.
const QString SSair = QStringLiteral(
    "O parcelamento da condição de venda ainda não está corretamente definido! Pode ser "
    "necessário ajustar os valores dos prazos ou percentuais das parcelas. Se você sair agora, "
    "não poderá gravar a condição de venda ou liberá-la para uso. Deseja mesmo sair?");
// Raised when a single row is applied, whereas SOrdem judges the whole plan at the end.
const QString SPrazoAnterior =
    QStringLiteral("O prazo da parcela informada precisa ser maior que o prazo da parcela "
                   "anterior.");

class ManCondicaoVendaTest : public CommercialFixture
{
protected:
    // The rows are cleaned before the form opens, so it cannot load what an interrupted earlier
    // run has left.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        clean();
        form = openRegistered<TManCondicaoVenda>(QStringLiteral("TManCondicaoVenda"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is destroyed before the cleaning and before the base fixture is taken down.
        form.reset();
        clean();
        CommercialFixture::TearDown();
    }
    // Links and instalments are deleted before the conditions they refer to, and the promotion
    // after its link. The two UPDATEs put back the fields that tests change on conditions 1 to 5,
    // among them the days 0 and 30 of condition 3. A test that stores a change to another column
    // has to add it here. Removing the codes above 5 is also why a new condition is expected to
    // get code 6.
    static void clean()
    {
        ShellSql(QStringLiteral(
            "DELETE FROM tlnk_cliente_condicao WHERE tlnk_condicao_venda_fk_pk > 5;"
            "DELETE FROM tlnk_promocao_condicao WHERE tlnk_condicao_fk_pk > 5;"
            "DELETE FROM tped_promocao WHERE tped_promocao_pk = 91;"
            "DELETE FROM tped_condicao_venda_prazo WHERE tped_condicao_venda_fk_pk > 5;"
            "DELETE FROM tped_condicao_venda WHERE tped_condicao_venda_pk > 5;"
            "UPDATE tped_condicao_venda SET tped_tipo_prazo = 'PC', tped_senha = NULL, "
            "tped_temporaria = 'N', tped_data_vencimento = NULL, tped_desconto_geral = 0, "
            "tped_acrescimo_geral = 0, tped_item_acresce_prazo = 0, tped_valor_acresce_prazo = "
            "0, tped_quant_acresce_prazo = 0, tped_prazo_acrescimo = 0;"
            "UPDATE tped_condicao_venda_prazo SET tped_prazo_parcela = 0 "
            "WHERE tped_condicao_venda_fk_pk = 3 AND tped_numero_parcela_pk = 1;"
            "UPDATE tped_condicao_venda_prazo SET tped_prazo_parcela = 30 "
            "WHERE tped_condicao_venda_fk_pk = 3 AND tped_numero_parcela_pk = 2;"
            "TRUNCATE tsys_usuario_audit"));
    }
    // Brings a condition on screen from any state that needs no confirmation to leave. State 0 is
    // the search, 1 a condition shown and 2 one being edited; an edit must be cancelled before
    // calling this.
    void search(int code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        // The unit is filled in only when blank, so a unit already set is kept.
        if (form->FEditUnit->Text().isEmpty())
            form->FEditUnit->SetText(QStringLiteral("1"));
        form->EDT_CONSULTA_CONDICAO_VENDA->setFocus();
        form->EDT_CONSULTA_CONDICAO_VENDA->SetText(QString::number(code));
        QTest::keyClick(form->EDT_CONSULTA_CONDICAO_VENDA, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pageB() { form->FPageControl->setCurrentIndex(1); }
    void pageA() { form->FPageControl->setCurrentIndex(0); }
    // New condition of unit 1 with `count` instalments and the page-B values filled.
    void fillNew(const QString &count)
    {
        // The unit of the search page is set before New is clicked; the new condition's own unit
        // is a separate edit, typed below.
        if (form->FEditUnit->Text().isEmpty())
            form->FEditUnit->SetText(QStringLiteral("1"));
        click(form->FNewButton);
        typeInto(form->FManEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_TPED_NOME, QStringLiteral("TESTE"));
        typeInto(form->EDT_TPED_TEMPORARIA, QStringLiteral("N"));
        typeInto(form->EDT_TPED_QTDE_PARCELAS, count);
        // The remaining fields are on the second tab, which is brought to the front before they
        // are typed into. The first is shown again at the end because callers go on to change the
        // instalment count there.
        pageB();
        typeInto(form->EDT_TPED_VALOR_MINIMO_PEDIDO, QStringLiteral("100"));
        typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
        typeInto(form->EDT_TPED_TODOS_CLIENTES, QStringLiteral("N"));
        pageA();
    }
    // For an apply expected to succeed, since it queues the "Sim" for the confirmation. Where a
    // refusal or the plan window is expected, the tests click the button directly, so that no
    // unused answer waits for a later question.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // The instalment form's row under the cursor: edit, type, apply.
    void editRow(TManCondicaoVendaPrazo &p, const QString &days, const QString &share)
    {
        // Applying a row moves on to the next one already in edit, so consecutive calls fill
        // consecutive rows and only the first has to click Edit.
        if (!p.IsEditing())
            click(p.FEditButton);
        // Empty days leave the term as it is; the share is always typed.
        if (!days.isEmpty())
            typeInto(p.EDT_TPED_PRAZO_PARCELA, days);
        typeInto(p.EDT_TPED_PERCENT_PARCELA, share);
        click(p.FApplyButton);
    }
    // last() must not be called on an empty list, hence the empty string when nothing was shown.
    QString lastText() const { return texts().isEmpty() ? QString() : texts().last(); }
    QStringList textsSince(qsizetype from) const { return texts().mid(from); }
    // Gives number:days:share for each instalment in order, for example "1:0:50.00,2:30:50.00",
    // and an empty string when there is none.
    static QString rows(int code)
    {
        return ShellValue(QStringLiteral("SELECT string_agg(tped_numero_parcela_pk || ':' || "
                                         "tped_prazo_parcela || ':' || tped_percent_parcela, ',' "
                                         "ORDER BY tped_numero_parcela_pk) FROM "
                                         "tped_condicao_venda_prazo WHERE "
                                         "tped_condicao_venda_fk_pk = %1")
                              .arg(code));
    }
    // The columns text is any SQL expression, so count(*) tells whether the condition exists. One
    // NULL operand makes a whole || chain NULL, which is why callers wrap nullable columns in
    // coalesce. It must contain no marker such as %1, because the second arg() would fill that in.
    static QString condition(int code, const QString &columns)
    {
        return ShellValue(QStringLiteral("SELECT %1 FROM tped_condicao_venda WHERE "
                                         "tped_condicao_venda_pk = %2")
                              .arg(columns)
                              .arg(code));
    }
    std::unique_ptr<TManCondicaoVenda> form;
};

} // namespace

// Follows a new condition from the first apply, which opens the plan, to the second, which stores
// it. Inside the plan the close button is refused for the sum, then for the order of the days, and
// is accepted at 30/60/90.
TEST_F(ManCondicaoVendaTest, NewConditionGetsItsPlanAndIsWrittenWithItsRows)
{
    fillNew(QStringLiteral("3"));
    QString shares;
    QStringList inPlan;
    presenter->push([&](QWidget &w) {
        // A cast to a reference throws if another window comes up, so the step cannot go on with
        // the wrong one.
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        // The condition has no code until it is stored.
        EXPECT_EQ(p.LBL_CONDICAO->text(), QStringLiteral("(Nova)"));
        // The rows are generated from the instalment count, with 100 / 3 cut to 33,33 in each.
        EXPECT_EQ(p.FQD_->RecordCount(), 3);
        for (p.FQD_->First(); !p.FQD_->Eof(); p.FQD_->Next())
            shares += QString::number(
                          p.FQD_->FieldByName(QStringLiteral("TPED_PERCENT_PARCELA"))->AsFloat(),
                          'f', 4) +
                      QLatin1Char(' ');
        p.FQD_->First();
        // Messages are counted from here, so inPlan holds what the plan window has shown.
        const qsizetype from = texts().size();
        click(p.FCloseButton); // 3 x 33,33 (the column's two decimals) sum to 99,99 %
        // Row 1 as 33,34 with 0 days; rows 2 and 3 typed as 33,33 and cancelled: the working
        // copy keeps what was typed, the days stay 0.
        editRow(p, QStringLiteral("0"), QStringLiteral("33,34"));
        // Applying row 1 has moved the cursor to row 2 and kept the window in edit.
        EXPECT_TRUE(p.IsEditing());
        EXPECT_EQ(p.DBT_TPED_NUMERO_PARCELA_PK->Text(), QStringLiteral("2"));
        typeInto(p.EDT_TPED_PERCENT_PARCELA, QStringLiteral("33,33"));
        click(p.FApplyButton); // 0 days after 0
        click(p.FCancelButton);
        // The cancelled edit stays on row 2, so row 3 has to be reached by key.
        QTest::keyClick(p.FGrid, Qt::Key_Down);
        click(p.FEditButton);
        typeInto(p.EDT_TPED_PERCENT_PARCELA, QStringLiteral("33,33"));
        click(p.FCancelButton);
        // The shares are now 33,34 + 33,33 + 33,33 = 100, so the sum passes and the days 0, 0, 0
        // are refused.
        click(p.FCloseButton);
        // 30/60/90.
        p.FQD_->First();
        editRow(p, QStringLiteral("30"), QStringLiteral("33,34"));
        editRow(p, QStringLiteral("60"), QStringLiteral("33,33"));
        editRow(p, QStringLiteral("90"), QStringLiteral("33,33"));
        // After the last row there is no next one: the edit ends and the cursor returns to row 1.
        EXPECT_FALSE(p.IsEditing());
        EXPECT_EQ(p.FQD_->RecNo(), 1);
        click(p.FCloseButton);
        inPlan = textsSince(from);
        EXPECT_FALSE(p.isVisible());
    });
    click(form->FApplyButton); // no rows yet: the plan opens instead
    EXPECT_EQ(shares, QStringLiteral("33.3300 33.3300 33.3300 "));
    // The days check of row 2 comes back on each exit of its edit while rows 2 and 3 are edited.
    ASSERT_GE(inPlan.size(), 4);
    // Only the first two and the last two messages are fixed, since the number of repeats between
    // them is not part of what is tested.
    EXPECT_EQ(inPlan.first(), SSoma);
    EXPECT_EQ(inPlan.at(1), SPrazoAnterior);
    EXPECT_EQ(inPlan.mid(inPlan.size() - 2), (QStringList{SOrdem, SSucesso}));
    // Accepting the plan writes nothing: even the condition is still absent.
    EXPECT_EQ(condition(6, QStringLiteral("count(*)")), QStringLiteral("0"));
    EXPECT_TRUE(form->FPrazo->PlanValid());
    apply();
    // PC, E and 3 were never typed by fillNew(), so they are the defaults of a new condition; the
    // dash stands for a NULL password.
    EXPECT_EQ(condition(6, QStringLiteral("tped_nome || ':' || tped_qtde_parcelas || ':' || "
                                          "tped_tipo_prazo || ':' || tped_conceito_cliente || "
                                          "':' || tped_pagto_icms_retido || ':' || "
                                          "coalesce(tped_senha, '-')")),
              QStringLiteral("TESTE:3:PC:E:3:-"));
    EXPECT_EQ(rows(6), QStringLiteral("1:30:33.34,2:60:33.33,3:90:33.33"));
    // A single audit row covers the condition and its instalments, and the apply that only opened
    // the plan left none.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || ',' || tsys_codigo || "
                                        "',' || tsys_objeto || ',' || tsys_modulo, ';') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("I,6,CONDICAO VENDA,Faturamento"));
}

// A share takes no more decimals than its column keeps, so the plan checked is the plan stored:
// 33,3334 + 33,3333 + 33,3333 is taken as 3 x 33,33, which is not 100 %; the shares accepted
// after it are the shares stored.
TEST_F(ManCondicaoVendaTest, SharesAreCheckedAsTheyAreStored)
{
    // Three instalments again, because thirds are the shares that two decimals cannot hold.
    fillNew(QStringLiteral("3"));
    QStringList typed, inPlan;
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        p.FQD_->First();
        const qsizetype from = texts().size();
        for (const char *share : {"33,3334", "33,3333", "33,3333"}) {
            if (!p.IsEditing())
                click(p.FEditButton);
            // typed grows by one per turn, giving 30, 60 and 90 days. The days are in order from
            // the start, so only the sum can be refused.
            typeInto(p.EDT_TPED_PRAZO_PARCELA, QString::number(30 * (typed.size() + 1)));
            typeInto(p.EDT_TPED_PERCENT_PARCELA, QLatin1String(share));
            // Read back before the row is applied: the edit itself has already dropped the extra
            // decimals.
            typed << p.EDT_TPED_PERCENT_PARCELA->Text();
            click(p.FApplyButton);
        }
        // 3 x 33,33 = 99,99, so the window stays open although the figures as typed would add up
        // to about 100.
        click(p.FCloseButton);
        EXPECT_TRUE(p.isVisible());
        // Correction starts at the first row, since editRow() works on the row under the cursor.
        p.FQD_->First();
        editRow(p, QStringLiteral("30"), QStringLiteral("33,34"));
        editRow(p, QStringLiteral("60"), QStringLiteral("33,33"));
        editRow(p, QStringLiteral("90"), QStringLiteral("33,33"));
        click(p.FCloseButton);
        inPlan = textsSince(from);
        EXPECT_FALSE(p.isVisible());
    });
    click(form->FApplyButton);
    EXPECT_EQ(typed, (QStringList{QStringLiteral("33,33"), QStringLiteral("33,33"),
                                  QStringLiteral("33,33")}));
    // The complete list: one refusal for the sum, then success, with no complaint about the days.
    EXPECT_EQ(inPlan, (QStringList{SSoma, SSucesso}));
    apply();
    EXPECT_EQ(rows(6), QStringLiteral("1:30:33.34,2:60:33.33,3:90:33.33"));
}

// The verdict on the plan is kept by the plan window, not per condition. Left invalid for
// condition 2, it also blocks condition 1, whose plan was never touched.
TEST_F(ManCondicaoVendaTest, PlanLeftInvalidRefusesEveryApplyUntilTheFormCloses)
{
    search(2);
    ASSERT_EQ(form->GetState(), 1);
    bool stayedOpen = false;
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        EXPECT_EQ(p.LBL_CONDICAO->text(), QStringLiteral("2"));
        editRow(p, QStringLiteral("30"), QStringLiteral("23,34")); // 90 %
        // The first row's apply has opened row 2 for editing; that edit is dropped so the close
        // meets a window at rest.
        click(p.FCancelButton);
        // Each answer is queued just before the close that asks for it, because the two closes
        // need opposite ones.
        presenter->answer(QStringLiteral("Não"));
        w.close();
        stayedOpen = w.isVisible();
        EXPECT_EQ(lastText(), SSair);
        presenter->answer(QStringLiteral("Sim"));
        w.close();
    });
    click(form->BtnPrazo);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(form->FPrazo->isVisible());
    EXPECT_FALSE(form->FPrazo->PlanValid());
    ASSERT_EQ(form->GetState(), 2); // the row edit put the condition in edit
    // No confirmation is answered here, as the refusal comes first.
    click(form->FApplyButton);
    EXPECT_EQ(lastText(), SParcelamento);
    // 23,34 never reached the table: the changed row lived in the working copy alone.
    EXPECT_EQ(rows(2), QStringLiteral("1:30:33.34,2:60:33.33,3:90:33.33"));
    // Cancelling a condition in edit asks for confirmation.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // Another condition, its plan never opened: still refused.
    search(1);
    click(form->FEditButton);
    typeInto(form->EDT_TPED_NOME, QStringLiteral("A VISTA 2"));
    // The expected text is the same as before, so only messages from here on are compared.
    const qsizetype before = texts().size();
    click(form->FApplyButton);
    EXPECT_EQ(texts().mid(before), QStringList{SParcelamento});
    EXPECT_EQ(condition(1, QStringLiteral("tped_nome")), QStringLiteral("A VISTA"));
}

// A sum above 100 cannot be left by closing the window, unlike a sum below it, which only brings a
// question. The second half shows what a fixed-day plan is spared.
TEST_F(ManCondicaoVendaTest, ClosingChecksOfThePlan)
{
    const QString SExcede =
        QStringLiteral("A soma dos percentuais das parcelas não pode exceder 100%.");
    search(3); // 50 % at 0 days, 50 % at 30 days
    bool refused = false;
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        // 60 + 50 = 110.
        editRow(p, QStringLiteral("0"), QStringLiteral("60"));
        EXPECT_TRUE(p.IsEditing()); // row 2
        // Closing is refused outright, with no question to answer.
        w.close();
        refused = w.isVisible();
        EXPECT_EQ(lastText(), SExcede);
        // Row 2 is in edit, so the cursor goes back up to repair row 1, which makes 50 + 50 = 100
        // again.
        QTest::keyClick(p.FGrid, Qt::Key_Up);
        editRow(p, QStringLiteral("0"), QStringLiteral("50"));
        // Applying row 1 has put row 2 in edit once more.
        click(p.FCancelButton);
        const qsizetype before = texts().size();
        w.close(); // a valid plan closes without a question
        EXPECT_EQ(texts().size(), before);
    });
    click(form->BtnPrazo);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(form->FPrazo->isVisible());
    EXPECT_TRUE(form->FPrazo->PlanValid());
    // The row edits have put the condition itself in edit, and that has to end before the next
    // search().
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // A fixed-day plan: 100 % with 0 and 0 days passes "Concluir"; no day edits.
    ShellSql(QStringLiteral(
        "UPDATE tped_condicao_venda SET tped_tipo_prazo = 'PD' WHERE tped_condicao_venda_pk = 3;"
        "UPDATE tped_condicao_venda_prazo SET tped_prazo_parcela = 0 WHERE "
        "tped_condicao_venda_fk_pk = 3"));
    // Searching again loads the values just changed by SQL.
    search(3);
    QStringList shown;
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        // The day and fixed due date panels are folded to at most one pixel, not hidden.
        EXPECT_LE(p.PNL_TPED_PRAZO_PARCELA->height(), 1);
        EXPECT_LE(p.PNL_TPED_VENCIMENTO_FIXO_PARCELA->height(), 1);
        const qsizetype before = texts().size();
        // Equal days, which a 'PC' plan is refused for, pass here. The list stays empty, so not
        // even the success message is shown.
        click(p.FCloseButton);
        shown = texts().mid(before);
    });
    click(form->BtnPrazo);
    EXPECT_EQ(shown, QStringList());
    EXPECT_TRUE(form->FPrazo->PlanValid());
}

TEST_F(ManCondicaoVendaTest, DeleteIsRefusedForAnActiveConditionAndTakesTheRowsOfAnInactiveOne)
{
    const QString SAtiva =
        QStringLiteral("Esta condição de venda está ativa e não pode ser excluída.");
    // Condition 1 is active. The refusal comes without a confirmation and leaves the form showing
    // it, in state 1.
    search(1);
    click(form->FDeleteButton);
    EXPECT_EQ(lastText(), SAtiva);
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_EQ(condition(1, QStringLiteral("count(*)")), QStringLiteral("1"));

    // Code 90 is above 5, so clean() removes the rows if the deletion fails. Its tped_ativa of 'N'
    // is what allows the deletion.
    ShellSql(QStringLiteral(
        "INSERT INTO tped_condicao_venda (tped_condicao_venda_pk, tped_unidade_fk, tped_nome, "
        "tped_temporaria, tped_qtde_parcelas, tped_valor_minimo_pedido, tped_ativa, "
        "tped_todos_clientes, tped_tipo_prazo) VALUES (90, 1, 'VELHA', 'N', 2, 0, 'N', 'N', "
        "'PC');"
        "INSERT INTO tped_condicao_venda_prazo (tped_condicao_venda_fk_pk, "
        "tped_numero_parcela_pk, tped_prazo_parcela, tped_percent_parcela) VALUES (90, 1, 0, "
        "50), (90, 2, 30, 50)"));
    search(90);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(condition(90, QStringLiteral("count(*)")), QStringLiteral("0"));
    // The instalments go along with the condition, without a step of their own.
    EXPECT_EQ(rows(90), QString());
    // One row in all: the refused deletion of condition 1 is not audited.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || ',' || tsys_codigo, ';') "
                                        "FROM tsys_usuario_audit")),
              QStringLiteral("E,90"));
}

// Goes through the field rules in one edit of condition 1, then saves and reads back their
// combined effect.
TEST_F(ManCondicaoVendaTest, FieldRules)
{
    const QString SVencimento = QStringLiteral(
        "A data de vencimento da condição de venda não pode ser menor que a data do faturamento "
        "da unidade de negócio informada.");
    const QString SSenha = QStringLiteral("Uma senha precisa conter entre 4 e 10 caracteres.");
    // The sevens and the 5 are planted so the final check can tell a value reset to 0 from one
    // that was 0 all along.
    ShellSql(QStringLiteral("UPDATE tped_condicao_venda SET tped_item_acresce_prazo = 7, "
                            "tped_valor_acresce_prazo = 7, tped_quant_acresce_prazo = 7, "
                            "tped_prazo_acrescimo = 7, tped_acrescimo_geral = 5 WHERE "
                            "tped_condicao_venda_pk = 1"));
    search(1);
    click(form->FEditButton);
    // Expiry: not before the billing date of unit 1 (02/03/2026).
    typeInto(form->EDT_TPED_TEMPORARIA, QStringLiteral("S"));
    EXPECT_GT(form->PNL_TPED_DATA_VENCIMENTO->height(), 0);
    typeInto(form->EDT_TPED_DATA_VENCIMENTO, QStringLiteral("01/03/2026"));
    // The date is checked when the focus leaves it, so another field is typed into, and the events
    // are processed to let the message come.
    typeInto(form->EDT_TPED_NOME, QStringLiteral("A VISTA"));
    QCoreApplication::processEvents();
    EXPECT_EQ(lastText(), SVencimento);
    showActive(*form); // back from the alert
    // The billing date itself is accepted: only an earlier day is refused.
    typeInto(form->EDT_TPED_DATA_VENCIMENTO, QStringLiteral("02/03/2026"));
    // Turning "temporária" off folds the date panel, and the date just typed is stored as NULL.
    typeInto(form->EDT_TPED_TEMPORARIA, QStringLiteral("N"));
    QCoreApplication::processEvents();
    EXPECT_LE(form->PNL_TPED_DATA_VENCIMENTO->height(), 1);
    EXPECT_FALSE(form->EDT_TPED_QTDE_PARCELAS->isEnabled()); // fixed once saved

    pageB();
    showActive(*form);
    // A discount rounding to more than 0 zeroes the surcharge.
    typeInto(form->EDT_TPED_DESCONTO_GERAL, QStringLiteral("0,4"));
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TPED_ACRESCIMO_GERAL"))->AsFloat(), 5.0);
    typeInto(form->EDT_TPED_DESCONTO_GERAL, QStringLiteral("0,6"));
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TPED_ACRESCIMO_GERAL"))->AsFloat(), 0.0);
    // Passwords of 1 to 3 characters are refused.
    const qsizetype before = texts().size();
    typeInto(form->EDT_SENHA_1, QStringLiteral("abc"));
    // Moving to another field triggers the password check, as with the date.
    typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().mid(before), QStringList{SSenha});
    showActive(*form);
    // An emptied password means none and passes without a message; it ends up NULL in the table.
    typeInto(form->EDT_SENHA_1, QString());
    QTest::keyClick(form->EDT_SENHA_1, Qt::Key_Backspace);
    typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().size(), before + 1);
    // One refusal in the whole test shows that neither the billing date itself nor the folded
    // field brought the message back.
    EXPECT_EQ(texts().count(SVencimento), 1);
    apply();
    EXPECT_EQ(form->GetState(), 1);
    // Reads as not temporary, no date, discount 0.60, surcharge 0.00 and no password; the four
    // values planted as 7 are all 0 after the save.
    EXPECT_EQ(condition(1, QStringLiteral("tped_temporaria || ':' || coalesce(tped_data_vencimento"
                                          "::text, '-') || ':' || tped_desconto_geral || ':' || "
                                          "tped_acrescimo_geral || ':' || coalesce(tped_senha, "
                                          "'-') || ':' || tped_item_acresce_prazo || ':' || "
                                          "tped_valor_acresce_prazo || ':' || "
                                          "tped_quant_acresce_prazo || ':' || "
                                          "tped_prazo_acrescimo")),
              QStringLiteral("N:-:0.60:0.00:-:0:0.00:0.000:0"));
}

// Tab out of a typed password goes into its confirmation, shown where the focus goes: the user
// sees what he types, and the pair is saved.
TEST_F(ManCondicaoVendaTest, TabFromThePasswordShowsItsConfirmation)
{
    search(1);
    click(form->FEditButton);
    pageB();
    showActive(*form);
    // Real mouse and key events are used instead of typeInto(), because the path of the focus is
    // what is under test.
    QTest::mouseClick(form->EDT_SENHA_1, Qt::LeftButton);
    QTest::keyClicks(form->EDT_SENHA_1, QStringLiteral("abcd"));
    const qsizetype before = texts().size();
    QTest::keyClick(form->EDT_SENHA_1, Qt::Key_Tab);
    // The focus may arrive only after posted events have run, so this keeps processing them until
    // it does, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(form->EDT_SENHA_2->hasFocus(), 30000);
    QCoreApplication::processEvents(); // what the exit posted, as before the next key
    // Having the focus is not enough, as the edit could sit inside a folded panel. The panel must
    // be taller than the edit, and the visible part of the edit as high as the edit itself.
    EXPECT_GT(form->PNL_SENHA_2->height(), form->EDT_SENHA_2->height());
    EXPECT_EQ(form->EDT_SENHA_2->visibleRegion().boundingRect().height(),
              form->EDT_SENHA_2->height());
    QTest::keyClicks(form->EDT_SENHA_2, QStringLiteral("abcd"));
    QTest::keyClick(form->EDT_SENHA_2, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Four characters is the shortest length allowed, and the two entries match, so neither
    // leaving the first nor the second gives a message.
    EXPECT_EQ(texts().mid(before), QStringList());
    EXPECT_FALSE(form->EDT_SENHA_2->hasFocus());
    apply();
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_EQ(condition(1, QStringLiteral("tped_senha")), QStringLiteral("abcd"));
}

// An accepted plan is not enough by itself: its rows must also agree with the instalment count at
// the moment of applying.
TEST_F(ManCondicaoVendaTest, NewConditionWhoseCountChangedAfterThePlanIsRefused)
{
    fillNew(QStringLiteral("2"));
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        // Row 1 can stay at 0 days with its generated 50 %, so only row 2 needs a term.
        QTest::keyClick(p.FGrid, Qt::Key_Down);
        editRow(p, QStringLiteral("30"), QStringLiteral("50"));
        click(p.FCloseButton);
    });
    click(form->FApplyButton);
    EXPECT_EQ(lastText(),
              QStringLiteral("O parcelamento da condição de venda foi definido com sucesso."));
    // Three instalments against a plan of two rows.
    typeInto(form->EDT_TPED_QTDE_PARCELAS, QStringLiteral("3"));
    const qsizetype before = texts().size();
    click(form->FApplyButton);
    EXPECT_EQ(texts().mid(before), QStringList{SParcelamento});
    EXPECT_EQ(condition(6, QStringLiteral("count(*)")), QStringLiteral("0"));
    // Going back to 2 makes the plan fit again, so it is stored without being reopened.
    typeInto(form->EDT_TPED_QTDE_PARCELAS, QStringLiteral("2"));
    apply();
    EXPECT_EQ(rows(6), QStringLiteral("1:0:50.00,2:30:50.00"));
}

// Covers the checks and enabling rules within one instalment; the edit is cancelled at the end, so
// the plan stays as loaded.
TEST_F(ManCondicaoVendaTest, RowChecksOfAnInstalment)
{
    const QString SAntecipacao =
        QStringLiteral("O número de dias de antecipação para o pagamento da parcela não pode ser "
                       "maior que o prazo da parcela.");
    search(3); // 50 % at 0 days, 50 % at 30 days
    QStringList shown;
    presenter->push([&](QWidget &w) {
        auto &p = dynamic_cast<TManCondicaoVendaPrazo &>(w);
        // Reads the palette afresh on each call, because the colour of the instalment number
        // changes when the row goes into edit.
        auto colour = [&p] {
            return p.DBT_TPED_NUMERO_PARCELA_PK->palette().color(QPalette::Text);
        };
        EXPECT_EQ(colour(), TColorToQColor(12615808));
        // Row 2 is used because its term of 30 days gives the anticipation a limit to exceed.
        QTest::keyClick(p.FGrid, Qt::Key_Down);
        click(p.FEditButton);
        EXPECT_EQ(colour(), TColorToQColor(255));
        const qsizetype before = texts().size();
        // The anticipation days can be entered only while there is a financial discount.
        typeInto(p.EDT_TPED_DESC_FINANC_PARCELA, QStringLiteral("2"));
        EXPECT_TRUE(p.EDT_TPED_ANTEC_DESC_PARCELA->isEnabled());
        // 40 days ahead of a 30 day term is refused when the row is applied, and the row stays in
        // edit.
        typeInto(p.EDT_TPED_ANTEC_DESC_PARCELA, QStringLiteral("40"));
        click(p.FApplyButton);
        shown = texts().mid(before);
        showActive(p);
        // A discount of 0 both disables the field and sets its value to 0, so the refused 40
        // cannot linger unseen.
        typeInto(p.EDT_TPED_DESC_FINANC_PARCELA, QStringLiteral("0"));
        EXPECT_FALSE(p.EDT_TPED_ANTEC_DESC_PARCELA->isEnabled());
        EXPECT_EQ(p.FQD_->FieldByName(QStringLiteral("TPED_ANTEC_DESC_PARCELA"))->AsInteger(), 0);
        click(p.FCancelButton);
        // With the edit cancelled the shares are still 50 + 50, so the window closes without a
        // question.
        w.close();
    });
    click(form->BtnPrazo);
    EXPECT_EQ(shown, QStringList{SAntecipacao});
    EXPECT_FALSE(form->FPrazo->isVisible());
}

// Customer links do not hold an inactive condition back and are deleted with it, but use by a
// promotion does. The deletion is all or nothing: when it is refused, links and instalments are
// still there.
TEST_F(ManCondicaoVendaTest, DeleteTakesTheCustomerLinksOfAnInactiveCondition)
{
    const QString SUsado =
        QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
    struct Case
    {
        const char *what;
        const char *use; // besides the customers' links
        // The three counts joined by slashes: 0/0/0 is a full deletion, 1/2/2 everything kept.
        QString after;   // condition, instalments, customer links
        // Empty when no refusal is expected; only that is looked at below.
        QString message;
    };
    const Case cases[] = {
        {"linked to customers only", "", QStringLiteral("0/0/0"), QString()},
        {"used by a promotion",
         "INSERT INTO tped_promocao VALUES (1, 91, 'PROMO', DATE '2026-01-01', DATE '2026-12-31', "
         "1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
         "'N', 'N'); INSERT INTO tlnk_promocao_condicao VALUES (91, 90)",
         QStringLiteral("1/2/2"), SUsado},
    };
    for (const Case &c : cases) {
        // Names the case in the output of a failure, since both run the same assertions.
        SCOPED_TRACE(c.what);
        // Both cases use code 90, so the rows left by the one before must go or the INSERT would
        // collide.
        clean();
        ShellSql(QStringLiteral(
            "INSERT INTO tped_condicao_venda (tped_condicao_venda_pk, tped_unidade_fk, tped_nome, "
            "tped_temporaria, tped_qtde_parcelas, tped_valor_minimo_pedido, tped_ativa, "
            "tped_todos_clientes, tped_tipo_prazo) VALUES (90, 1, 'VELHA', 'N', 2, 0, 'N', 'N', "
            "'PC');"
            "INSERT INTO tped_condicao_venda_prazo (tped_condicao_venda_fk_pk, "
            "tped_numero_parcela_pk, tped_prazo_parcela, tped_percent_parcela) VALUES (90, 1, 0, "
            "50), (90, 2, 30, 50);"
            "INSERT INTO tlnk_cliente_condicao (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk, "
            "tlnk_condicao_venda_fk_pk) VALUES (1, 10017, 90), (1, 10026, 90)"));
        if (*c.use)
            ShellSql(QLatin1String(c.use));
        search(90);
        const qsizetype shown = texts().size();
        // The confirmation comes in both cases; the refusal for a used record follows it.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        EXPECT_EQ(ShellValue(QStringLiteral(
                      "SELECT (SELECT count(*) FROM tped_condicao_venda WHERE "
                      "tped_condicao_venda_pk = 90) || '/' || (SELECT count(*) FROM "
                      "tped_condicao_venda_prazo WHERE tped_condicao_venda_fk_pk = 90) || '/' || "
                      "(SELECT count(*) FROM tlnk_cliente_condicao WHERE "
                      "tlnk_condicao_venda_fk_pk = 90)")),
                  c.after);
        // The two sides must agree, so the message is required in the promotion case and forbidden
        // in the other.
        EXPECT_EQ(texts().mid(shown).contains(SUsado), !c.message.isEmpty());
        // Takes the form out of whatever state the deletion left it in, so the next search() or
        // the tear-down does not meet an open edit.
        if (form->GetState() != 1)
            click(form->FCancelButton);
    }
}
