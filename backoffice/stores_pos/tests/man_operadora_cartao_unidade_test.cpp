/*
 * Checks the links between a business unit and its card operators: adding one, refusing a second
 * for the same operator, and copying a link to other units. Unit 1 starts out linked to operator 7
 * while operator 3 exists without a link, which gives the tests both a taken and a free operator.
 * The copy runs in a second window, so the tests hand the presenter a handler for it before
 * clicking the button that opens it. Results are read back from the link table in unit and
 * operator order.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_duplica_operadora_cartao.h"
#include "stores_pos/man_operadora_cartao_unidade.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

namespace {

// Expected in two places: on leaving the operator field and again on saving.
const QString SJaCadastrada = QStringLiteral("Já cadastrada Operadora de Cartão para essa unidade");

class ManOperadoraCartaoUnidadeTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The link row is unit 1, operator 7, network 0991, brand code 07; links() shows it as
        // 1:7:0991:07.
        ShellSql(clear() +
                 QStringLiteral("INSERT INTO ttes_operadora_cartao VALUES (3, 'VISA', NULL), "
                                "(7, 'MASTER', NULL);"
                                "INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) "
                                "VALUES ('0991', 'REDE TESTE');"
                                "INSERT INTO tlnk_operadora_cartao_unid VALUES (1, 7, '0991', "
                                "'07');"));
        form = openRegistered<TManOperadoraCartaoUnidade>(
            QStringLiteral("TManOperadoraCartaoUnidade"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // The trigger and its function exist only in the failing copy test, but are dropped here
        // so that they go even if that test stops early. The trigger goes first because PostgreSQL
        // refuses to drop a function that a trigger still uses. Links are deleted before the
        // operators and the network whose keys they hold.
        return QStringLiteral(
            "DROP TRIGGER IF EXISTS trg_falha_duplica ON tlnk_operadora_cartao_unid;"
            "DROP FUNCTION IF EXISTS falha_duplica();"
            "DELETE FROM tlnk_operadora_cartao_unid;"
            "DELETE FROM ttes_operadora_cartao;"
            "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk = '0991';"
            "DELETE FROM tsys_usuario_audit WHERE tsys_modulo = 'Controle do Sistema';");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_OPERADORA, code);
        QTest::keyClick(form->EDT_CONSULTA_OPERADORA, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static QString links()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tlnk_unidade_fk_pk || ':' || tlnk_oper_cartao_fk_pk || ':' || "
            "tlnk_rede_cartao_fk_pk || ':' || tlnk_codigo_bandeira_pk, ',' ORDER BY "
            "tlnk_unidade_fk_pk, "
            "tlnk_oper_cartao_fk_pk) FROM tlnk_operadora_cartao_unid"));
    }
    std::unique_ptr<TManOperadoraCartaoUnidade> form;
};

} // namespace

TEST_F(ManOperadoraCartaoUnidadeTest, AnOperatorIsLinkedOncePerUnit)
{
    // Only the unit's own operators can be searched.
    search(QStringLiteral("3"));
    // Operator 3 is in the operator table, yet it counts as not registered here because unit 1 has
    // no link to it.
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    click(form->FSearchButton);
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->BtnDuplica->isEnabled());
    typeInto(form->EDT_TLNK_OPERADORA_CARTAO_FK_PK, QStringLiteral("7"));
    // Tab moves the focus out of the field, which is what brings up the duplicate check before any
    // save.
    QTest::keyClick(form->EDT_TLNK_OPERADORA_CARTAO_FK_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), SJaCadastrada);
    typeInto(form->EDT_TLNK_REDE_CARTAO_FK_PK, QStringLiteral("0991"));
    typeInto(form->EDT_CODIGO_BANDEIRA_PK, QStringLiteral("09"));
    // Remembering the count lets the check below look only at what the save adds, since the same
    // message was already shown once on leaving the field.
    const qsizetype shown = texts().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The refusal is the only new text, so the save stops at the duplicate before asking for
    // confirmation.
    EXPECT_EQ(texts().mid(shown), QStringList{SJaCadastrada});
    EXPECT_EQ(form->focusWidget(), form->EDT_TLNK_OPERADORA_CARTAO_FK_PK);

    // Only the operator is typed again. The stored row 1:3:0991:09 shows that the network and
    // brand code entered before the refusal were kept.
    typeInto(form->EDT_TLNK_OPERADORA_CARTAO_FK_PK, QStringLiteral("3"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_TRUE(form->BtnDuplica->isEnabled());
    EXPECT_EQ(links(), QStringLiteral("1:3:0991:09,1:7:0991:07"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_objeto FROM "
                                        "tsys_usuario_audit WHERE tsys_modulo = "
                                        "'Controle do Sistema'")),
              QStringLiteral("I|dados da operadora de Cartão 3 Rede - 0991 Bandeira 09"));
}

TEST_F(ManOperadoraCartaoUnidadeTest, DuplicaCopiesTheLinkToTheMarkedUnits)
{
    // Units are not seeded here, so the number is read from the database. At least two besides
    // unit 1 are needed because two get marked below.
    const int others = ShellValue(QStringLiteral("SELECT count(*) FROM tund_unidade WHERE "
                                                 "tund_unidade_pk <> 1"))
                           .toInt();
    ASSERT_GE(others, 2);
    search(QStringLiteral("7"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    QStringList seen;
    // The handler works on the copy window while the click on BtnDuplica is still running, so it
    // must be pushed first and must close the window itself. It only collects values; they are
    // checked once the click has returned.
    presenter->push([&](QWidget &w) {
        showActive(w);
        auto &d = static_cast<TManDuplicaOperCartao &>(w);
        seen << d.LBL_CABECALHO->text() << QString::number(d.CDS_UNIDADES->RecordCount());
        // Space marks and moves on; the two first units are marked.
        QTest::keyClick(d.GRD_UNIDADES, Qt::Key_Space);
        QTest::keyClick(d.GRD_UNIDADES, Qt::Key_Space);
        presenter->answer(QStringLiteral("Sim"));
        click(d.BTN_CONFIRMAR);
        seen << QString::number(d.CDS_UNIDADES->RecordCount());
        d.close();
    });
    click(form->BtnDuplica);
    // Three entries prove that the handler ran to its end: the heading, the number of units before
    // the copy and the number after it.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.value(0), QStringLiteral("Unidade: 1  -  OPERADORA: (7) MASTER"));
    EXPECT_EQ(seen.value(1), QString::number(others));
    // Units that received the link leave the list: with 5 other units it would go from 5 to 3.
    EXPECT_EQ(seen.value(2), QString::number(others - 2));
    // The two marked rows were units 2 and 3. They get the operator, network and brand code of
    // unit 1, whose own link stays as it was.
    EXPECT_EQ(links(), QStringLiteral("1:7:0991:07,2:7:0991:07,3:7:0991:07"));
}

TEST_F(ManOperadoraCartaoUnidadeTest, DuplicaRefusedWhenEveryUnitHasTheOperator)
{
    // Gives the operator to each remaining unit, so there is none left to copy to. No handler is
    // pushed, because the click should end in a message.
    ShellSql(QStringLiteral("INSERT INTO tlnk_operadora_cartao_unid SELECT tund_unidade_pk, 7, "
                            "'0991', '07' FROM tund_unidade WHERE tund_unidade_pk <> 1"));
    search(QStringLiteral("7"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    const qsizetype shown = presenter->records().size();
    click(form->BtnDuplica);
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("A operadora de cartão selecionada encontra-se duplicada para "
                             "todas as unidades de negócios. Não será possível realizar a "
                             "duplicação !"));
}

TEST_F(ManOperadoraCartaoUnidadeTest, AFailingCopyKeepsTheUnitsBeforeIt)
{
    // Raises an error for unit 3 only. As unit 2 is copied before it, the failure strikes after
    // one copy has already succeeded.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION falha_duplica() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.tlnk_unidade_fk_pk = 3 THEN RAISE EXCEPTION 'unidade 3 recusada'; END IF; "
        "RETURN NEW; END; $$;"
        "CREATE TRIGGER trg_falha_duplica BEFORE INSERT ON tlnk_operadora_cartao_unid FOR EACH "
        "ROW EXECUTE FUNCTION falha_duplica();"));
    search(QStringLiteral("7"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    QStringList headers;
    presenter->push([&](QWidget &w) {
        showActive(w);
        auto &d = static_cast<TManDuplicaOperCartao &>(w);
        QTest::keyClick(d.GRD_UNIDADES, Qt::Key_Space);
        QTest::keyClick(d.GRD_UNIDADES, Qt::Key_Space);
        presenter->answer(QStringLiteral("Sim"));
        // Counted just before confirming, so that only the messages of the copy itself are
        // collected.
        const qsizetype shown = presenter->records().size();
        click(d.BTN_CONFIRMAR);
        // The confirmation question may be recorded as well, so all new headers are gathered and
        // the error is looked for among them, wherever it stands.
        for (qsizetype i = shown; i < presenter->records().size(); ++i)
            headers << presenter->records().at(i).header;
        d.close();
    });
    click(form->BtnDuplica);
    EXPECT_TRUE(headers.contains(QStringLiteral("CONDIÇÃO INESPERADA")))
        << headers.join('|').toStdString();
    // Unit 2 keeps its link although unit 3 failed, so the copies are not undone together. A
    // change that put them all into one transaction would break this.
    EXPECT_EQ(links(), QStringLiteral("1:7:0991:07,2:7:0991:07"));
}
