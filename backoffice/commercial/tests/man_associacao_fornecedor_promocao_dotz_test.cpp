/*
 * Drives the form that links stock rows to a main supplier and a Dotz promotion, through its
 * widgets, and judges it by what ends up in TMER_ESTOQUE. A run marks units, filters goods,
 * presses the select button to build the selection, and then associates or disassociates that
 * selection. Answers to message boxes are queued on `presenter` before the click that raises them.
 * The fixture saves the suppliers of the stock rows before the form opens and writes them back at
 * the end, because the tests change rows shared with other tests.
 */
#include "commercial/man_associacao_fornecedor_promocao_dotz.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QTest>

namespace {

using Form = TManAssociacaoFornecedorPromocaoDOTZ;

class ManAssociacaoDotzTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The stock rows lose their promotion before the promotions are deleted, so no row is left
        // pointing at a deleted one. Promotion 31 is then the single one the form can find.
        ShellSql(QStringLiteral(
            "UPDATE tmer_estoque SET tmer_promocao_dotz_pk = NULL; DELETE FROM tmer_promocao_dotz; "
            "INSERT INTO tmer_promocao_dotz VALUES (31, 'TRIPLO', 3, 1, 1, '2026-01-01', "
            "'2026-12-31')"));
        // The stock rows' suppliers, put back afterwards.
        savedSuppliers = ShellValue(QStringLiteral(
            "SELECT string_agg(format('(%s,%s,%s,%s)', tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk, "
            "tmer_codigo_sec_fk_pk, coalesce(tmer_fornecedor_principal_fk::text, 'NULL')), ',') "
            "FROM tmer_estoque"));
        form = openRegistered<Form>(QStringLiteral("TManAssociacaoFornecedorPromocaoDOTZ"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // The saved text is spliced in as a VALUES list, one tuple per stock row, such as
        // (1,1001,0,200) for unit 1, goods 1001-0 and supplier 200. A missing supplier was saved
        // as the bare word NULL, so it comes back as SQL NULL and not as text.
        ShellSql(
            QStringLiteral(
                "UPDATE tmer_estoque e SET tmer_fornecedor_principal_fk = v.f FROM (VALUES %1) "
                "v(u, p, s, f) WHERE e.tmer_unidade_fk_pk = v.u AND e.tmer_codigo_pri_fk_pk = v.p "
                "AND "
                "e.tmer_codigo_sec_fk_pk = v.s; UPDATE tmer_estoque SET tmer_promocao_dotz_pk = "
                "NULL; DELETE FROM tmer_promocao_dotz")
                .arg(savedSuppliers));
        CommercialFixture::TearDown();
    }
    // Types into an editor and tabs out of it, so that the work done on leaving the field has run
    // before the next step. The form must be active first, or the key events would not move the
    // focus.
    void leave(QWidget *edit, const QString &text)
    {
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Units of the client's own REST_SELE_UNID (its session's copy).
    QString chosenUnits()
    {
        TNQuery q(&DM_SYSTEM->DBSession,
                  QStringLiteral("SELECT string_agg(rest_unidade_fk_pk::text, "
                                 "',' ORDER BY 1) FROM rest_sele_unid"));
        q.Open();
        return q.Fields(0)->AsString();
    }
    // Gives one `column` of the stock rows for goods 1001 and 1003, ordered by unit and goods,
    // with "-" for null: supplier 200 on unit 1 reads "1:1001=200". The name is pasted into the
    // SQL as an identifier, so it must be a real column.
    QString stock(const QString &column)
    {
        return ShellValue(
            QStringLiteral(
                "SELECT string_agg(tmer_unidade_fk_pk || ':' || "
                "tmer_codigo_pri_fk_pk || '=' || coalesce(%1::text, '-'), "
                "',' ORDER BY tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk) FROM tmer_estoque WHERE "
                "tmer_codigo_sec_fk_pk = 0 AND tmer_codigo_pri_fk_pk IN "
                "(1001, 1003)")
                .arg(column));
    }
    std::unique_ptr<Form> form;
    QString savedSuppliers;
};

} // namespace

TEST_F(ManAssociacaoDotzTest, SelectsMarkedUnitsThenAssociatesAndDisassociates)
{
    EXPECT_EQ(form->PNL_INFO_SELECAO->text(), QStringLiteral("Total da Seleção: 0 Registro(s)"));
    EXPECT_FALSE(form->BtnAssociar->isEnabled());
    // Units 1 and 2 have a signature.
    ASSERT_EQ(form->CDS_UNIDADES->RecordCount(), 2);
    EXPECT_EQ(form->CDS_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[   ]"));

    // Nothing marked: stops before the work table.
    DM_SYSTEM->DBSession.ExecSQL(
        QStringLiteral("DELETE FROM rest_sele_unid; INSERT INTO rest_sele_unid VALUES (3)"));
    // The commit keeps the row for unit 3 out of the form's later transaction. Were it still
    // pending, a rollback by the form would remove it and the check below could not tell a refused
    // selection from a cleared table.
    DM_SYSTEM->DBSession.Commit();
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnSelecionar);
    EXPECT_EQ(texts().last(), QStringLiteral("Selecione uma unidade."));
    EXPECT_EQ(chosenUnits(), QStringLiteral("3"));

    // A filter "S" without codes.
    leave(form->Grupo.Choice, QStringLiteral("S"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnSelecionar);
    EXPECT_EQ(texts().last(), QStringLiteral("Seleciona um Grupo de Mercadoria."));
    leave(form->Grupo.Edit, QStringLiteral("ELE"));
    leave(form->Mercadoria.Choice, QStringLiteral("S"));
    // Each pass through the editor adds one code to the list, so the two codes end up together in
    // the IN (...) part of the filter.
    for (const QString &code : {QStringLiteral("1001"), QStringLiteral("1003")})
        leave(form->Mercadoria.Edit, code);
    EXPECT_EQ(form->FilterText(),
              QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN ('ELE') AND "
                             "TMER_MERCADORIA.TMER_CODIGO_PRI_PK IN ('1001','1003')"));

    // Enter marks the current unit, "&Marcar Todos" every unit.
    form->GRD_UNIDADES->setFocus();
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Return);
    // Unit 1 already carries the mark set by Enter, and it is still among the chosen units below.
    // Marking all therefore sets the marks and does not flip them.
    click(form->BtnMarcarTodos);
    EXPECT_EQ(form->CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger(), 1)
        << "the current row kept";
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnSelecionar);
    EXPECT_EQ(chosenUnits(), QStringLiteral("1,2"));
    // Two units times the two goods that pass the filter give four stock rows.
    EXPECT_EQ(form->PNL_INFO_SELECAO->text(), QStringLiteral("Total da Seleção: 4 Registro(s)"));
    EXPECT_TRUE(form->BtnAssociar->isEnabled());
    EXPECT_TRUE(form->BtnDesassociar->isEnabled());

    // Neither target: refused; a supplier alone leaves the promotions.
    click(form->BtnAssociar);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Informe pelo menos um dos dados: fornecedor e/ou promoção Dotz."));
    leave(form->EDT_FORNECEDOR, QStringLiteral("200"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnAssociar);
    EXPECT_EQ(texts().last(), QStringLiteral("Processo executado com sucesso!"));
    EXPECT_EQ(stock(QStringLiteral("tmer_fornecedor_principal_fk")),
              QStringLiteral("1:1001=200,1:1003=200,2:1001=200,2:1003=200"));
    // An empty promotion field must leave the column as it was and not write null over it; the
    // supplier gets the same check at the end, after the promotion steps.
    EXPECT_EQ(stock(QStringLiteral("tmer_promocao_dotz_pk")),
              QStringLiteral("1:1001=-,1:1003=-,2:1001=-,2:1003=-"));

    leave(form->EDT_FORNECEDOR, QString());
    leave(form->EDT_PROMOCAO_DOTZ, QStringLiteral("31"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnAssociar);
    EXPECT_EQ(stock(QStringLiteral("tmer_promocao_dotz_pk")),
              QStringLiteral("1:1001=31,1:1003=31,2:1001=31,2:1003=31"));
    // stock() looks at goods 1001 and 1003 alone, so this count over the whole table is what would
    // reveal a promotion written to other goods.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tmer_estoque WHERE "
                                        "tmer_promocao_dotz_pk IS NOT NULL")),
              QStringLiteral("4"))
        << "only the selected goods";

    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnDesassociar);
    EXPECT_EQ(texts().last(), QStringLiteral("Processo executado com sucesso!"));
    EXPECT_EQ(stock(QStringLiteral("tmer_promocao_dotz_pk")),
              QStringLiteral("1:1001=-,1:1003=-,2:1001=-,2:1003=-"));
    EXPECT_EQ(stock(QStringLiteral("tmer_fornecedor_principal_fk")),
              QStringLiteral("1:1001=200,1:1003=200,2:1001=200,2:1003=200"));
}

TEST_F(ManAssociacaoDotzTest, FailedStepsLeaveThePreviousState)
{
    leave(form->Mercadoria.Choice, QStringLiteral("S"));
    for (const QString &code : {QStringLiteral("1001"), QStringLiteral("1003")})
        leave(form->Mercadoria.Edit, code);
    click(form->BtnMarcarTodos);
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnSelecionar);
    ASSERT_EQ(form->PNL_INFO_SELECAO->text(), QStringLiteral("Total da Seleção: 4 Registro(s)"));

    // Unit 2 refused by the session's work table: the selection stops with the error and the
    // previous one stays, units and total.
    TNSession &session = DM_SYSTEM->DBSession;
    // NOT VALID makes PostgreSQL skip the rows already in the table while still checking new ones.
    // The first selection has stored unit 2, so without it the ALTER itself would fail.
    session.ExecSQL(QStringLiteral("ALTER TABLE rest_sele_unid ADD CONSTRAINT ck_sem_unidade_2 "
                                   "CHECK (rest_unidade_fk_pk <> 2) NOT VALID"));
    const qsizetype shown = texts().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnSelecionar);
    // Dropped before the assertions, because a failing ASSERT returns at once and would leave the
    // constraint on the session's table.
    session.ExecSQL(QStringLiteral("ALTER TABLE rest_sele_unid DROP CONSTRAINT ck_sem_unidade_2"));
    ASSERT_EQ(texts().size(), shown + 2) << "the question and the error";
    EXPECT_EQ(chosenUnits(), QStringLiteral("1,2"));
    EXPECT_EQ(form->PNL_INFO_SELECAO->text(), QStringLiteral("Total da Seleção: 4 Registro(s)"));
    EXPECT_FALSE(session.InTransaction());

    // The association writes, then reports an error: nothing stays.
    const ReplacedProcedure failing(
        QStringLiteral("pest_associa_fornecedor_dotz"),
        QStringLiteral("CREATE OR REPLACE PROCEDURE pest_associa_fornecedor_dotz(pi_fornecedor "
                       "bigint, pi_promocao_dotz integer, pi_acao varchar, INOUT po_message "
                       "varchar) LANGUAGE plpgsql AS $$ BEGIN UPDATE tmer_estoque SET "
                       "tmer_promocao_dotz_pk = pi_promocao_dotz WHERE tmer_codigo_pri_fk_pk = "
                       "1001; po_message := 'Falha no meio.'; END $$"));
    leave(form->EDT_PROMOCAO_DOTZ, QStringLiteral("31"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnAssociar);
    // The replaced procedure raises no exception: it updates goods 1001 and then returns a text in
    // po_message. The form has to take a filled message as a failure and undo the update itself,
    // which the "-" values below confirm.
    EXPECT_EQ(texts().last(), QStringLiteral("Falha no meio."));
    EXPECT_EQ(stock(QStringLiteral("tmer_promocao_dotz_pk")),
              QStringLiteral("1:1001=-,1:1003=-,2:1001=-,2:1003=-"));
    EXPECT_FALSE(session.InTransaction());
}
