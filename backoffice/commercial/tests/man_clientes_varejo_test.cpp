/*
 * Tests the retail customer form together with its code, activation and units dialogs, from typed
 * input to the stored rows. A new customer spans several tables: the customer itself, a link row
 * per unit with the commercial terms, and a sales condition row, plus an audit entry. fill() types
 * a valid customer and apply() saves it, answering the question and then running the code dialog.
 * Several tests install a trigger that refuses link rows, to see what survives a failure halfway.
 * cleanUp() runs before and after each test and brings the shared customers back to their known
 * values.
 */
#include "commercial/man_cliente_ativacao.h"
#include "commercial/man_clientes_codigo.h"
#include "commercial/man_clientes_varejo.h"
#include "commercial/man_clientes_varejo_unidade.h"
#include "commercial/tests/commercialfixture.h"
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "shell/utils/checkdigit.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/edits/tests/cutinfotexts.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ntagselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Keys of the customers that cleanUp() keeps; it deletes the others. The text goes into NOT IN
// (...) lists, so it must stay a valid comma-separated list of numbers.
const QString Catalogue = QStringLiteral("10017, 10026, 10035, 1234567893, 10053");
const QString SCorretos = QStringLiteral("Os dados estão corretos?");

// The input of fill(). The defaults describe a company that passes the form's checks, so a test
// sets just the fields it is about.
struct Customer
{
    QString type = QStringLiteral("J");
    QString document = QStringLiteral("33000167000101");
    QString name = QStringLiteral("SUPERMERCADO OMEGA LTDA");
    QString registration = QStringLiteral("ISENTO");
};

class ManClientesVarejoTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The clock is fixed because the registration date is part of the stored row that the
        // first test compares, as 2026-11-20.
        Clock::setSource([] { return QDateTime(QDate(2026, 11, 20), QTime(14, 5, 0)); });
        // Cleaning comes before opening as well as in TearDown, so rows or a trigger left by an
        // interrupted run can't disturb this one.
        cleanUp();
        open();
    }
    void TearDown() override
    {
        form.reset();
        cleanUp();
        CommercialFixture::TearDown();
    }
    // Can be run at any time, whatever a test has left behind. The trigger goes first, since it
    // would refuse the updates of link rows that follow, and the rows that refer to a customer go
    // before the customer.
    void cleanUp()
    {
        ShellSql(QStringLiteral("DROP TRIGGER IF EXISTS trg_test_falha ON tlnk_cliente_unidade;"
                                "DELETE FROM tlnk_unidade_grupo WHERE tlnk_grupo_unidade_fk_pk = 9;"
                                "DELETE FROM tund_grupos_unidade WHERE tund_grupo_unidade_pk = 9;"
                                "UPDATE tlnk_cliente_unidade SET tlnk_ativo = 'S' WHERE "
                                "tlnk_cliente_fk_pk = 10017;"
                                "UPDATE tcli_cliente SET tcli_inscricao_estadual = 'ISENTO', "
                                "tcli_nome_razao = 'MERCADO BOM PRECO LTDA', tcli_bairro = "
                                "'CENTRO' WHERE tcli_cliente_pk = 10026;"
                                "UPDATE tlnk_cliente_unidade SET tlnk_tipo_pagamento = "
                                "'''BO'', ''DN''', tlnk_data_ultima_compra = NULL, "
                                "tlnk_valor_maior_compra = NULL, tlnk_hora_alt_limite = NULL "
                                "WHERE tlnk_cliente_fk_pk = 10026 AND tlnk_unidade_fk_pk = 1;"
                                "DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = "
                                "10026 AND tlnk_unidade_fk_pk = 2;"
                                "UPDATE tpar_geral_empresa SET tpar_faixa_ini_codcli = NULL, "
                                "tpar_faixa_fim_codcli = NULL;"
                                "DELETE FROM tlnk_cliente_condicao WHERE tlnk_cliente_fk_pk NOT IN "
                                "(%1);"
                                "DELETE FROM tlnk_cliente_vendedor WHERE tlnk_cliente_fk_pk NOT IN "
                                "(%1);"
                                "DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk NOT IN "
                                "(%1);"
                                "DELETE FROM tcli_cliente WHERE tcli_cliente_pk NOT IN (%1);"
                                "TRUNCATE tsys_usuario_audit")
                     .arg(Catalogue));
    }
    void open()
    {
        form.reset();
        form = openRegistered<TManClientesVarejo>(QStringLiteral("TManClientesVarejo"));
        ASSERT_NE(form, nullptr);
        // Panel 2 asks for the local parameters and panel 0 is the search. Once the parameters are
        // saved, a second opening starts at the search, which the tests take as their starting
        // point.
        if (form->CurrentPanel() == 2) { // first use: the local parameters' defaults are kept
            EXPECT_EQ(form->EDT_CUSTOM_TELEFONE_SEC->Text(), QStringLiteral("S"));
            EXPECT_EQ(form->EDT_CUSTOM_EMAIL->Text(), QStringLiteral("S"));
            form->FLG_->SaveValues();
            form.reset();
            form = openRegistered<TManClientesVarejo>(QStringLiteral("TManClientesVarejo"));
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
    }
    // A trigger that refuses link rows of `unit`.
    static void failLinksOf(int unit)
    {
        // The function is replaced on each call, but CREATE TRIGGER fails if the trigger exists,
        // so a test has to drop it before calling this for another unit. Rows of other units pass
        // unchanged, and deletes aren't affected.
        ShellSql(
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION trg_test_falha() RETURNS trigger LANGUAGE plpgsql "
                "AS $$ BEGIN IF NEW.tlnk_unidade_fk_pk = %1 THEN RAISE EXCEPTION 'recusado'; "
                "END IF; RETURN NEW; END $$;"
                "CREATE TRIGGER trg_test_falha BEFORE INSERT OR UPDATE ON tlnk_cliente_unidade "
                "FOR EACH ROW EXECUTE FUNCTION trg_test_falha()")
                .arg(unit));
    }
    void fill(const Customer &c)
    {
        // The person type is typed first because it changes how the form treats the rest: "F"
        // turns the document label into CPF and the foundation date into a date of birth.
        typeInto(form->EDT_TCLI_TIPO_PESSOA, c.type);
        typeInto(form->EDT_TCLI_NUM_DOCUMENTO, c.document);
        typeInto(form->EDT_TCLI_NOME_RAZAO, c.name);
        typeInto(form->EDT_TCLI_NOME_FANTASIA, QStringLiteral("OMEGA"));
        typeInto(form->EDT_TCLI_ENDERECO, QStringLiteral("RUA B 20"));
        typeInto(form->EDT_TCLI_BAIRRO, QStringLiteral("CENTRO"));
        typeInto(form->EDT_TCLI_CEP, QStringLiteral("01000000"));
        // With "S" the billing address is taken from the main one: the stored row later shows RUA
        // B 20 and 01000000 in the billing columns, though neither was typed there.
        typeInto(form->EDT_ENDERECO_COBRANCA, QStringLiteral("S"));
        typeInto(form->EDT_TCLI_FONE1_DDD, QStringLiteral("11"));
        typeInto(form->EDT_TCLI_FONE1_PREFIXO, QStringLiteral("5555"));
        typeInto(form->EDT_TCLI_FONE1_FINAL, QStringLiteral("1234"));
        // The remaining fields are on the second page, which has to be current before they can
        // take keys. The form is left there, so a test that goes on with the document must switch
        // back to page 0.
        form->FPageControl->setCurrentIndex(1);
        typeInto(form->EDT_TCLI_INSCRICAO_ESTADUAL, c.registration);
        // Day, month and year without separators: 10012000 is stored as 2000-01-10.
        typeInto(form->EDT_TCLI_DATA_FUNDACAO, QStringLiteral("10012000"));
    }
    // "Gr&avar" answered "Sim", the code dialog run by `code` (suggestion when empty).
    void apply(const QString &code = {})
    {
        // The order of these two calls is the order in which the windows appear: first the
        // question, then the code dialog.
        presenter->answer(QStringLiteral("Sim"));
        presenter->push([code](QWidget &w) {
            // A cast to a reference throws if the window is of another type, so an unexpected
            // dialog fails the test at this point.
            auto &dialog = dynamic_cast<TManClientesCodigo &>(w);
            if (code.isEmpty()) {
                click(dialog.FAutoButton);
                // When the code range is full, the suggestion leaves the field empty and the form
                // reports it. Pressing OK would then add nothing to the case.
                if (dialog.EDT_BASE->Text().isEmpty())
                    return; // nothing suggested: the dialog is left open and closed
            } else {
                dialog.EDT_BASE->setFocus();
                // Selecting the whole text makes the typed code replace whatever base the dialog
                // offers.
                dialog.EDT_BASE->selectAll();
                QTest::keyClicks(dialog.EDT_BASE, code);
            }
            click(dialog.FOkButton);
        });
        click(form->FApplyButton);
    }
    // The messages shown since `from`, without the apply question and the code dialog.
    QStringList messagesFrom(qsizetype from) const
    {
        QStringList list;
        const auto &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            if (records.at(i).text != SCorretos && !records.at(i).text.isEmpty())
                list << records.at(i).text;
        return list;
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    static QString value(const QString &sql) { return ShellValue(sql); }
    std::unique_ptr<TManClientesVarejo> form;
};

} // namespace

TEST_F(ManClientesVarejoTest, NewCompanyGetsSuggestedCodeDefaultsAndDefaultRows)
{
    // The customer is typed with few values, so most of what the comparisons below expect are
    // defaults set by the form.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Cliente"));
    EXPECT_TRUE(form->FManUnitPanel->isHidden());
    click(form->FNewButton);
    EXPECT_FALSE(form->btnUnidade->isEnabled());
    fill(Customer());
    const int ct = 0, pi = 21; // "CT" and "PI" of the payment types
    form->EDT_TLNK_TIPO_PAGAMENTO->SetChecked(ct, true);
    form->EDT_TLNK_TIPO_PAGAMENTO->SetChecked(pi, true);
    const qsizetype shown = presenter->records().size();
    apply();
    EXPECT_EQ(messagesFrom(shown), QStringList());
    EXPECT_EQ(status(), QStringLiteral("Consultando"));

    // Base 1 is the lowest free one; the code ends in its check digit.
    const QString code = QStringLiteral("1") + QString::number(CalcCheckDigit(1));
    EXPECT_EQ(form->EDT_TCLI_CLIENTE_PK->Text(), code);
    // concat_ws leaves out nulls together with their separator, so a null where a value is
    // expected shifts the rest and fails the comparison. The number of checkouts is expected to be
    // null, and coalesce keeps its place visible.
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT concat_ws('|', tcli_nome_razao, tcli_tipo_pessoa, tcli_num_documento, "
                  "tcli_inscricao_estadual, tcli_classe, tcli_conceito, tcli_situacao, "
                  "tcli_emite_duplicata, tcli_coligado, tcli_classificacao_fiscal, "
                  "tcli_alvara_permite_controlado, tcli_inscricao_anvisa, tcli_emite_promissoria, "
                  "tcli_cliente_grupo_fk, tcli_tipo_cliente_fk, "
                  "coalesce(tcli_numero_checkouts::text, 'null'), tcli_endereco_cobranca, "
                  "tcli_cidade_cep_cobr_fk, tcli_data_cadastramento, tcli_data_fundacao) FROM "
                  "tcli_cliente WHERE tcli_cliente_pk = %1")
                  .arg(code)),
        QStringLiteral("SUPERMERCADO OMEGA LTDA|J|33000167000101|ISENTO|C|C|N|N|N|CO|N|N|N|"
                       "CAD|CAD|null|RUA B 20|01000000|2026-11-20|2000-01-10"));
    // string_agg would join a second row after a ";", so this also proves that the customer was
    // linked to a single unit. The payment types are stored as a quoted list, 'CT', 'PI', in one
    // text column.
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT string_agg(concat_ws('|', tlnk_unidade_fk_pk, tlnk_regiao_fk, "
                  "tlnk_grupo_comissao_fk, tlnk_tipo_cobranca, tlnk_portador_carteira_fkn, "
                  "tlnk_vendedor_padrao_fk, tlnk_natureza_movimentacao, tlnk_tipo_venda_padrao, "
                  "tlnk_ativo, tlnk_bloqueio_venda, tlnk_cliente_especial, "
                  "tlnk_desc_cond_venda_loja_entr, tlnk_posicao_abc, tlnk_limite_credito, "
                  "tlnk_classe_abc, tlnk_rota_padrao_fkn, tlnk_tipo_entrega_padrao, "
                  "tlnk_tipo_pagamento), ';') FROM tlnk_cliente_unidade WHERE "
                  "tlnk_cliente_fk_pk = %1")
                  .arg(code)),
        QStringLiteral("1|001|1|CA|1|1|VM|P|S|C|N|S|999999|0.00|C|1|A|'CT', 'PI'"));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(tlnk_unidade_fk_pk || ':' || "
                                   "tlnk_condicao_venda_fk_pk, ';') FROM tlnk_cliente_condicao "
                                   "WHERE tlnk_cliente_fk_pk = %1")
                        .arg(code)),
              QStringLiteral("1:1"));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || "
                                   "tsys_objeto || ',' || tsys_modulo, ';') FROM "
                                   "tsys_usuario_audit")),
              QStringLiteral("I,%1,CLIENTE VAREJO,Faturamento").arg(code));
    EXPECT_TRUE(form->btnUnidade->isEnabled());
    EXPECT_TRUE(form->BTNATIVAR_DESATIVAR->isEnabled());

    // Found again through its link row; the payment types are ticked back.
    click(form->FSearchButton);
    // The ticks are removed before the search, so those found afterwards must come from the stored
    // row and can't be left over from the insert.
    form->EDT_TLNK_TIPO_PAGAMENTO->SetAllChecked(false);
    showActive(*form);
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, code);
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TLNK_TIPO_PAGAMENTO->GetValueList(), QStringLiteral("'CT', 'PI'"));
    EXPECT_EQ(form->EDT_ENDERECO_COBRANCA->Text(), QStringLiteral("S"));
}

// The layout step shows page B (its tab) and leaves the current page and the focus where the user
// types, on every person-type keystroke.
TEST_F(ManClientesVarejoTest, PersonTypeShowsPageBAndKeepsTheUserOnPageA)
{
    click(form->FNewButton);
    QTabWidget &pages = *form->FPageControl;
    const int b = pages.indexOf(form->TAB_SECAO_B);
    ASSERT_EQ(pages.currentIndex(), 0);
    // The tab is hidden on purpose. If the layout step did nothing, the page would otherwise still
    // be visible and the check would pass without it.
    pages.setTabVisible(b, false);
    const struct
    {
        QString type, dateLabel;
    } cases[] = {{QStringLiteral("F"), QStringLiteral("Data de Nascimento")},
                 {QStringLiteral("J"), QStringLiteral("Data de Fundação")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        typeInto(form->EDT_TCLI_TIPO_PESSOA, c.type);
        EXPECT_TRUE(pages.isTabVisible(b));
        EXPECT_EQ(pages.currentIndex(), 0);
        // Showing a tab could pull the focus over to the new page, and the user would then go on
        // typing into the wrong field.
        EXPECT_TRUE(pages.widget(0)->isAncestorOf(form->focusWidget()));
        EXPECT_EQ(form->LBL_TCLI_DATA_FUNDACAO->text(), c.dateLabel);
    }
    // Two pages: the next-page button reaches page B.
    ASSERT_TRUE(form->FNextButton->isEnabled());
    click(form->FNextButton);
    EXPECT_EQ(pages.currentIndex(), b);
}

TEST_F(ManClientesVarejoTest, ReplicationFailureWarnsAndLinkFailureWritesNothing)
{
    // Unit 1 in a group of kind A with unit 2, whose link rows are refused: the replication fails
    // after the customer was written.
    ShellSql(QStringLiteral("INSERT INTO tund_grupos_unidade (tund_grupo_unidade_pk, "
                            "tund_descricao, tund_tipo_grupo) VALUES (9, 'REPLICA', 'A');"
                            "INSERT INTO tlnk_unidade_grupo VALUES (9, 1), (9, 2)"));
    failLinksOf(2);
    click(form->FNewButton);
    fill(Customer());
    qsizetype shown = presenter->records().size();
    apply(QStringLiteral("7"));
    const QString code = QStringLiteral("7") + QString::number(CalcCheckDigit(7));
    // The list holds the warning and nothing else, so the database error behind it isn't shown as
    // a second message.
    EXPECT_EQ(messagesFrom(shown),
              QStringList{QStringLiteral("Atenção: O cliente foi gravado com sucesso, mas não foi "
                                         "possível replicar para outras unidades.")});
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The link row of unit 1 is kept although the copy for unit 2 was refused: a failed
    // replication doesn't undo the customer.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(tlnk_unidade_fk_pk::text, ',') FROM "
                                   "tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = %1")
                        .arg(code)),
              QStringLiteral("1"));

    // Without the refusal the group's other unit gets a copy of the link row.
    ShellSql(QStringLiteral("DROP TRIGGER trg_test_falha ON tlnk_cliente_unidade"));
    showActive(*form);
    click(form->FNewButton);
    Customer other;
    // A document of its own for each customer, or the form would stop to ask about the duplicate
    // and the queued answers would go to the wrong question.
    other.document = QStringLiteral("11444777000161");
    fill(other);
    shown = presenter->records().size();
    apply(QStringLiteral("8"));
    EXPECT_EQ(messagesFrom(shown), QStringList());
    const QString second = QStringLiteral("8") + QString::number(CalcCheckDigit(8));
    // The ABC position 999999 is a default given to the row of unit 1, so finding it on unit 2
    // shows that the values were copied along with the link.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(tlnk_unidade_fk_pk || ':' || "
                                   "tlnk_posicao_abc, ',' ORDER BY 1) FROM tlnk_cliente_unidade "
                                   "WHERE tlnk_cliente_fk_pk = %1")
                        .arg(second)),
              QStringLiteral("1:999999,2:999999"));

    // A refused link row of the login's unit leaves neither customer nor condition row.
    failLinksOf(1);
    showActive(*form);
    click(form->FNewButton);
    Customer third;
    third.document = QStringLiteral("45997418000153");
    fill(third);
    apply(QStringLiteral("9"));
    EXPECT_EQ(status(), QStringLiteral("Incluindo")); // the row is not stored: still an insert
    // Dividing by 10 drops the check digit, so base 9 is found without working the digit out.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tcli_cliente WHERE tcli_cliente_pk / 10 "
                                   "= 9 AND tcli_cliente_pk < 100")),
              QStringLiteral("0"));
    // The two rows belong to the customers with bases 7 and 8. The catalogue customers have codes
    // above 100 and stay out of the count.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tlnk_cliente_condicao WHERE "
                                   "tlnk_cliente_fk_pk < 100")),
              QStringLiteral("2"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
}

TEST_F(ManClientesVarejoTest, DocumentChecks)
{
    click(form->FNewButton);
    Customer person;
    person.type = QStringLiteral("F");
    person.document = QStringLiteral("39053344705");
    person.name = QStringLiteral("JOSE DA SILVA");
    fill(person);
    EXPECT_EQ(form->LBL_TCLI_NUM_DOCUMENTO->text(), QStringLiteral("CPF"));
    EXPECT_EQ(form->LBL_TCLI_DATA_FUNDACAO->text(), QStringLiteral("Data de Nascimento"));
    // fill() ended on the second page, and the document is on the first.
    form->FPageControl->setCurrentIndex(0);
    qsizetype shown = presenter->records().size();
    // The last digit is a check digit: changing the valid 39053344705 to end in 4 is enough to
    // make it fail.
    typeInto(form->EDT_TCLI_NUM_DOCUMENTO, QStringLiteral("39053344704"));
    QTest::keyClick(form->EDT_TCLI_NUM_DOCUMENTO, Qt::Key_Tab);
    EXPECT_EQ(
        messagesFrom(shown),
        QStringList{QStringLiteral("CPF Inválido. Verifique suas anotações e tente novamente.")});
    EXPECT_EQ(form->focusWidget(), form->EDT_TCLI_NUM_DOCUMENTO);

    // The document of customer 10017: "Não" refuses it, "Sim" saves without a second question.
    typeInto(form->EDT_TCLI_NUM_DOCUMENTO, QStringLiteral("52998224725"));
    shown = presenter->records().size();
    // "Não" brings up a second message and keeps the user from going on with that number, so two
    // texts are expected, the question first.
    presenter->answer(QStringLiteral("Não"));
    QTest::keyClick(form->EDT_TCLI_NUM_DOCUMENTO, Qt::Key_Tab);
    EXPECT_EQ(
        messagesFrom(shown),
        (QStringList{QStringLiteral("Já existe um cliente com esse documento. Deseja continuar?"),
                     QStringLiteral("Altere o número do documento.")}));
    EXPECT_EQ(presenter->records().at(shown).header, QStringLiteral("Responda"));
    shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_TCLI_NUM_DOCUMENTO, Qt::Key_Tab);
    apply(QStringLiteral("7")); // the page check does not ask again
    EXPECT_EQ(
        messagesFrom(shown),
        QStringList{QStringLiteral("Já existe um cliente com esse documento. Deseja continuar?")});
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // Customer 10017 and the new one now share the document: a duplicate is allowed once the user
    // has agreed to it.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tcli_cliente WHERE tcli_num_documento = "
                                   "'52998224725'")),
              QStringLiteral("2"));
}

TEST_F(ManClientesVarejoTest, CodeRange)
{
    // One save attempt under a given code range. `saved` is the base without its check digit, and
    // 0 says that the attempt must be refused with `message`.
    struct Case
    {
        const char *range; // "low,high" of unit 1; empty: none
        const char *typed; // empty: the suggestion
        const char *message;
        int saved; // base code saved, 0 when none
    };
    // The catalogue codes 10017, 10026 and 10035 are the bases 1001, 1002 and 1003 with a check
    // digit. A range of 1001 to 1003 is therefore full, and in 1001 to 1010 the first free base is
    // 1004. Both limits belong to the range: 1010 is accepted, while 1000 and 1011 fall outside.
    // The last case has no range and uses nine digits, so its full code has ten.
    const Case cases[] = {
        {"1001,1003", "", "A faixa para código de cliente está completa.", 0},
        {"1001,1010", "1011", "Código fora da faixa.", 0},
        {"1001,1010", "1000", "Código fora da faixa.", 0},
        {"1001,1010", "1001",
         "O código informado já está sendo utilizado por outro cliente. Digite "
         "um código válido ou utilize a opção \"Sugerir Código\" para que o "
         "sistema gere um código automaticamente. ",
         0},
        {"1001,1010", "", "", 1004},
        {"1001,1010", "1010", "", 1010},
        {"", "999999999", "", 999999999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.range) + " " + c.typed);
        // Splitting an empty text gives one empty element and not an empty list, so a size of 2 is
        // what tells a range from no range.
        const QStringList range = QString::fromLatin1(c.range).split(QLatin1Char(','));
        ShellSql(range.size() == 2
                     ? QStringLiteral("UPDATE tpar_geral_empresa SET tpar_faixa_ini_codcli = %1, "
                                      "tpar_faixa_fim_codcli = %2 WHERE tpar_unidade_fk_pk = 1")
                           .arg(range.at(0), range.at(1))
                     : QStringLiteral("UPDATE tpar_geral_empresa SET tpar_faixa_ini_codcli = NULL, "
                                      "tpar_faixa_fim_codcli = NULL"));
        showActive(*form);
        click(form->FNewButton);
        fill(Customer());
        const qsizetype shown = presenter->records().size();
        apply(QString::fromLatin1(c.typed));
        // The messages contain accented letters and are read as UTF-8; the ranges and codes are
        // plain digits.
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(messagesFrom(shown), message.isEmpty() ? QStringList() : QStringList{message});
        if (!c.saved) {
            EXPECT_EQ(status(), QStringLiteral("Incluindo"));
            // A refused code leaves the form inserting, and the next case has to begin from a form
            // where a new customer can be started.
            presenter->answer(QStringLiteral("Sim"));
            click(form->FCancelButton);
            continue;
        }
        const QString saved = QString::number(c.saved) + QString::number(CalcCheckDigit(c.saved));
        EXPECT_EQ(form->EDT_TCLI_CLIENTE_PK->Text(), saved);
        // Found by the search of unit 1.
        click(form->FSearchButton);
        showActive(*form);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_CONSULTA_CLIENTE, saved);
        QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(form->EDT_TCLI_CLIENTE_PK->Text(), saved);
        // The customer is removed so that the base is free again and the same document raises no
        // duplicate question in the next case. The link and condition rows go first because they
        // refer to it.
        ShellSql(QStringLiteral("DELETE FROM tlnk_cliente_condicao WHERE tlnk_cliente_fk_pk = %1;"
                                "DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = %1;"
                                "DELETE FROM tcli_cliente WHERE tcli_cliente_pk = %1")
                     .arg(saved));
        // Leaves the display of the customer that was just deleted behind the form's back.
        click(form->FSearchButton);
    }
}

TEST_F(ManClientesVarejoTest, EditWritesOnlyChangedColumnsAndPaymentTypes)
{
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("10026"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Both types come from the stored list 'BO', 'DN', and they can't be changed until the edit
    // button is pressed.
    EXPECT_EQ(form->EDT_TLNK_TIPO_PAGAMENTO->GetValueList(), QStringLiteral("'BO', 'DN'"));
    EXPECT_FALSE(form->EDT_TLNK_TIPO_PAGAMENTO->isEnabled());
    EXPECT_EQ(form->LBL_TCLI_NOME_RAZAO->text(), QStringLiteral("Razão Social"));

    click(form->FEditButton);
    // Another session changes the district meanwhile.
    ShellSql(QStringLiteral("UPDATE tcli_cliente SET tcli_bairro = 'OUTRO' WHERE "
                            "tcli_cliente_pk = 10026"));
    typeInto(form->EDT_TCLI_NOME_RAZAO, QStringLiteral("MERCADO BOM PRECO SA"));
    form->EDT_TLNK_TIPO_PAGAMENTO->SetAllChecked(false);
    form->EDT_TLNK_TIPO_PAGAMENTO->SetChecked(21, true);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The form read the district as CENTRO, yet the value OUTRO set by the other session survives.
    // A save that wrote back every column would have overwritten it.
    EXPECT_EQ(value(QStringLiteral("SELECT tcli_nome_razao || '|' || tcli_bairro FROM "
                                   "tcli_cliente WHERE tcli_cliente_pk = 10026")),
              QStringLiteral("MERCADO BOM PRECO SA|OUTRO"));
    // The list is replaced as a whole: the two earlier types are gone and not merged with the new
    // one.
    EXPECT_EQ(value(QStringLiteral("SELECT tlnk_tipo_pagamento FROM tlnk_cliente_unidade WHERE "
                                   "tlnk_cliente_fk_pk = 10026 AND tlnk_unidade_fk_pk = 1")),
              QStringLiteral("'PI'"));
    ShellSql(QStringLiteral("UPDATE tcli_cliente SET tcli_nome_razao = 'MERCADO BOM PRECO LTDA', "
                            "tcli_bairro = 'CENTRO' WHERE tcli_cliente_pk = 10026;"
                            "UPDATE tlnk_cliente_unidade SET tlnk_tipo_pagamento = '''BO'', "
                            "''DN''' WHERE tlnk_cliente_fk_pk = 10026 AND tlnk_unidade_fk_pk = 1"));
}

TEST_F(ManClientesVarejoTest, ActivationDialog)
{
    // active() reads the stored flags and grid() the dialog's own rows, both in the form "1S,2S".
    // Comparing the two tells a toggle that is merely shown from one that was saved.
    auto active = [] {
        return ShellValue(QStringLiteral("SELECT string_agg(tlnk_unidade_fk_pk || tlnk_ativo, ',' "
                                         "ORDER BY 1) FROM tlnk_cliente_unidade WHERE "
                                         "tlnk_cliente_fk_pk = 10017"));
    };
    auto grid = [](TManClienteAtivacao &d) {
        QStringList rows;
        for (int r = 0; r < d.CDS_ATIVO_->RecordCount(); ++r)
            rows << d.CDS_ATIVO_->RowValue(r, 1).toString() +
                        d.CDS_ATIVO_->RowValue(r, 0).toString();
        return rows.join(QLatin1Char(','));
    };
    // Without link rows only the message.
    ShellSql(QStringLiteral("INSERT INTO tcli_cliente (tcli_cliente_pk, tcli_nome_razao) VALUES "
                            "(77, 'SEM UNIDADE')"));
    qsizetype shown = presenter->records().size();
    // No window handler is queued, since the message is expected in place of the dialog.
    ExecuteClienteAtivacao(QStringLiteral("77"), form.get());
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("Cliente não relacionado a nenhuma unidade !"));

    showActive(*form);
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("10017"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->BTNATIVAR_DESATIVAR->isEnabled());

    // Updates of unit 2 are refused: a toggle twice sends nothing and closes.
    failLinksOf(2);
    bool closed = false;
    presenter->push([&](QWidget &w) {
        auto &d = dynamic_cast<TManClienteAtivacao &>(w);
        EXPECT_EQ(d.LBL_CLIENTE_CODIGO_B->text(), QStringLiteral("10017"));
        EXPECT_EQ(d.LBL_CLIENTE_RAZAO_B->text(), QStringLiteral("ANA PAULA FERREIRA"));
        EXPECT_EQ(grid(d), QStringLiteral("1S,2S"));
        d.GRID_ATIVACAO_->setFocus();
        // Record 2 is the row of unit 2, the unit whose updates the trigger refuses.
        d.CDS_ATIVO_->SetRecNo(2);
        QTest::keyClick(d.GRID_ATIVACAO_, Qt::Key_Space);
        EXPECT_EQ(grid(d), QStringLiteral("1S,2N"));
        QTest::keyClick(d.GRID_ATIVACAO_, Qt::Key_Space);
        // The second toggle has brought unit 2 back to "S". An update sent all the same would hit
        // the trigger and keep the dialog open, so its closing shows that unchanged rows aren't
        // sent.
        click(d.BtnGravar);
        closed = !w.isVisible();
    });
    click(form->BTNATIVAR_DESATIVAR);
    EXPECT_TRUE(closed);
    EXPECT_EQ(active(), QStringLiteral("1S,2S"));

    // A refused update writes no row and keeps the dialog and its toggles; closing unsaved asks.
    QStringList seen;
    presenter->push([&](QWidget &w) {
        auto &d = dynamic_cast<TManClienteAtivacao &>(w);
        click(d.BtnDesativarTodos);
        // Both rows have changed and unit 2 is refused. The update of unit 1 must be undone with
        // it, so the database still reads "1S,2S" while the dialog goes on showing "1N,2N".
        click(d.BtnGravar);
        seen << grid(d) << active() << QString::number(w.isVisible());
        presenter->answer(QStringLiteral("Não"));
        w.close();
        seen << QString::number(w.isVisible());
        // With the trigger gone, the toggles still held by the dialog can be saved without
        // entering them again.
        ShellSql(QStringLiteral("DROP TRIGGER trg_test_falha ON tlnk_cliente_unidade"));
        click(d.BtnGravar);
        seen << QString::number(w.isVisible());
    });
    shown = presenter->records().size();
    click(form->BTNATIVAR_DESATIVAR);
    // In order: the rows shown after the refusal, the rows stored, still open after the refusal,
    // still open after answering "Não" to closing, and closed after the second save.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1N,2N"), QStringLiteral("1S,2S"),
                                 QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
    // The record at `shown` is the dialog itself, the next is the database error and the one after
    // it the question about unsaved data.
    ASSERT_GE(presenter->records().size(), shown + 3);
    EXPECT_TRUE(presenter->records().at(shown + 1).text.contains(QStringLiteral("recusado")));
    EXPECT_EQ(presenter->records().at(shown + 2).text,
              QStringLiteral("Os dados não foram salvos ainda. Deseja prosseguir "));
    EXPECT_EQ(presenter->records().at(shown + 2).header, QStringLiteral("Confirma"));
    EXPECT_EQ(active(), QStringLiteral("1N,2N"));
    ShellSql(QStringLiteral("UPDATE tlnk_cliente_unidade SET tlnk_ativo = 'S' WHERE "
                            "tlnk_cliente_fk_pk = 10017"));
}

TEST_F(ManClientesVarejoTest, UnitsDialogCopiesTheLinkRowOfTheLoginUnit)
{
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("10026"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // These columns are normally empty in this row. Giving them values makes a column forgotten by
    // the copy show up as a difference.
    ShellSql(QStringLiteral("UPDATE tlnk_cliente_unidade SET tlnk_data_ultima_compra = "
                            "DATE '2026-10-01', tlnk_valor_maior_compra = 1234.56, "
                            "tlnk_hora_alt_limite = '10:00:00' WHERE tlnk_cliente_fk_pk = 10026"));
    QStringList seen;
    presenter->push([&](QWidget &w) {
        auto &d = dynamic_cast<TManClientesVarejoUnidade &>(w);
        seen << d.LBL_CODIGO_A->text() + QLatin1Char('|') + d.LBL_NOME_A->text();
        seen << QString::number(d.FEditButton->isEnabled());
        // Unit 1 is already linked, so the first attempt is refused with the message checked
        // below. Unit 2 is new and is stored, which makes the two rows counted after the loop.
        for (const char *unit : {"1", "2"}) {
            click(d.FNewButton);
            typeInto(d.FManEditUnit, QLatin1String(unit));
            presenter->answer(QStringLiteral("Sim"));
            click(d.FApplyButton);
        }
        seen << QString::number(d.FQD_->RecordCount());
        presenter->answer(QStringLiteral("Sim"));
        click(d.FCancelButton);
        w.close();
    });
    const qsizetype shown = presenter->records().size();
    click(form->btnUnidade);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("10026|MERCADO BOM PRECO LTDA"),
                                 QStringLiteral("0"), QStringLiteral("2")}));
    EXPECT_TRUE(messagesFrom(shown).contains(
        QStringLiteral("O código que você está tentando inserir na seleção já existe.")));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // Every column but the unit (and the route, not copied) equals the login unit's row.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT (to_jsonb(a) - 'tlnk_unidade_fk_pk' - 'tlnk_rota_padrao_fkn') = "
                  "(to_jsonb(b) - 'tlnk_unidade_fk_pk' - 'tlnk_rota_padrao_fkn') AND "
                  "b.tlnk_rota_padrao_fkn IS NULL FROM tlnk_cliente_unidade a, "
                  "tlnk_cliente_unidade b WHERE a.tlnk_cliente_fk_pk = 10026 AND "
                  "a.tlnk_unidade_fk_pk = 1 AND b.tlnk_cliente_fk_pk = 10026 AND "
                  "b.tlnk_unidade_fk_pk = 2")),
              QStringLiteral("t"));
    ShellSql(QStringLiteral("DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = 10026 AND "
                            "tlnk_unidade_fk_pk = 2;"
                            "UPDATE tlnk_cliente_unidade SET tlnk_data_ultima_compra = NULL, "
                            "tlnk_valor_maior_compra = NULL, tlnk_hora_alt_limite = NULL WHERE "
                            "tlnk_cliente_fk_pk = 10026"));
}

// The units dialog at its size shows the unit's name whole beside its code.
TEST_F(ManClientesVarejoTest, UnitsDialogShowsTheUnitNameWhole)
{
    // The name is read from the database, so the test doesn't depend on how the unit is called.
    const QString stored = value(
        QStringLiteral("SELECT tund_razao_social FROM tund_unidade WHERE tund_unidade_pk = 1"));
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("10026"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    QStringList info, cut;
    presenter->push([&](QWidget &w) {
        auto &d = dynamic_cast<TManClientesVarejoUnidade &>(w);
        // The login unit's link, as the dialog opens on it.
        QCoreApplication::processEvents();
        info << d.FManEditUnit->Text() + QLatin1Char('|') + d.FManEditUnit->GetInfoText();
        // Texts can be measured while the dialog is laid out on screen, so this is collected in
        // the handler and checked after it has closed. The texts found are printed if the check
        // fails.
        cut = CutInfoTexts(&d);
        w.close();
    });
    click(form->btnUnidade);
    EXPECT_EQ(info, QStringList{QStringLiteral("1|") + stored});
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
}

TEST_F(ManClientesVarejoTest, StateRegistrationAndDelete)
{
    ShellSql(QStringLiteral("UPDATE tcli_cliente SET tcli_inscricao_estadual = '111222333' WHERE "
                            "tcli_cliente_pk = 10026"));
    const QString SExiste = QStringLiteral("O código informado já existe. Informe outro código.");
    // On insert a registration of another customer is refused; "ISENTO" always passes.
    click(form->FNewButton);
    Customer c;
    c.registration = QStringLiteral("111222333");
    fill(c);
    // fill() goes on to the foundation date after the registration, so the field has already been
    // left and checked by the time it returns.
    EXPECT_EQ(texts().last(), SExiste);
    EXPECT_EQ(form->focusWidget(), form->EDT_TCLI_INSCRICAO_ESTADUAL);
    typeInto(form->EDT_TCLI_INSCRICAO_ESTADUAL, QStringLiteral("isento"));
    // Typed in small letters and turned into capitals by the editor, so it matches the exempt
    // word.
    EXPECT_EQ(form->EDT_TCLI_INSCRICAO_ESTADUAL->Text(), QStringLiteral("ISENTO"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // On edit too; the customer's own registration passes.
    showActive(*form);
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("1234567893"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    click(form->FEditButton);
    form->FPageControl->setCurrentIndex(1);
    // The number belongs to customer 10026, while the one being edited is 1234567893, so it counts
    // as taken.
    typeInto(form->EDT_TCLI_INSCRICAO_ESTADUAL, QStringLiteral("111222333"));
    QTest::keyClick(form->EDT_TCLI_INSCRICAO_ESTADUAL, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), SExiste);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    ShellSql(QStringLiteral("UPDATE tcli_cliente SET tcli_inscricao_estadual = 'ISENTO' WHERE "
                            "tcli_cliente_pk = 10026"));

    // A delete takes the customer's link row of the unit with it.
    ShellSql(QStringLiteral("INSERT INTO tcli_cliente (tcli_cliente_pk, tcli_nome_razao, "
                            "tcli_tipo_pessoa) VALUES (88, 'APAGAR', 'J');"
                            "INSERT INTO tlnk_cliente_unidade (tlnk_cliente_fk_pk, "
                            "tlnk_unidade_fk_pk, tlnk_ativo) VALUES (88, 1, 'S')"));
    showActive(*form);
    // Goes back to the search panel, since the edit cancelled above has left the form on a
    // customer.
    click(form->FSearchButton);
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_CLIENTE, QStringLiteral("88"));
    QTest::keyClick(form->EDT_CONSULTA_CLIENTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->EDT_TCLI_CLIENTE_PK->Text(), QStringLiteral("88"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // Counts can't be negative, so a sum of 0 means that both the customer and its link row are
    // gone.
    EXPECT_EQ(value(QStringLiteral("SELECT (SELECT count(*) FROM tcli_cliente WHERE "
                                   "tcli_cliente_pk = 88) + (SELECT count(*) FROM "
                                   "tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = 88)")),
              QStringLiteral("0"));
    // The customer was inserted by SQL and the edits above were cancelled, so the delete is the
    // one action that leaves an audit entry.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(tsys_tipo || ',' || tsys_codigo, ';') FROM "
                                   "tsys_usuario_audit")),
              QStringLiteral("E,88"));
}

TEST_F(ManClientesVarejoTest, DeleteOfACustomerTheFormCreated)
{
    const QString SUsado =
        QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
    // Counts the rows of a customer as customers/links/conditions: "1/1/1" after a normal save and
    // "0/0/0" after a full delete.
    const auto rows = [](const QString &code) {
        return value(QStringLiteral("SELECT (SELECT count(*) FROM tcli_cliente WHERE "
                                    "tcli_cliente_pk = %1) || '/' || (SELECT count(*) FROM "
                                    "tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = %1) || '/' || "
                                    "(SELECT count(*) FROM tlnk_cliente_condicao WHERE "
                                    "tlnk_cliente_fk_pk = %1)")
                         .arg(code));
    };
    struct Case
    {
        const char *what;
        bool sold; // linked to a seller: another register uses the customer
        QString after;
        QString message;
    };
    const Case cases[] = {
        {"only its own rows", false, QStringLiteral("0/0/0"), QString()},
        {"used by the seller register", true, QStringLiteral("1/1/1"), SUsado},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with a clean database and a newly opened form, so the customer is one
        // that this same form has just created. A form that kept outdated data about its own
        // insert would fail here.
        cleanUp();
        open();
        click(form->FNewButton);
        fill(Customer());
        apply();
        const QString code = form->EDT_TCLI_CLIENTE_PK->Text();
        ASSERT_EQ(rows(code), QStringLiteral("1/1/1"));
        // The row in TLNK_CLIENTE_VENDEDOR isn't written by this form, so the form can't remove it
        // along with the customer. The lowest seller code is taken because the test needs some
        // existing seller, whichever it is.
        if (c.sold)
            ShellSql(QStringLiteral("INSERT INTO tlnk_cliente_vendedor (tlnk_vendedor_fk_pk, "
                                    "tlnk_cliente_fk_pk, tlnk_unidade_fk_pk) SELECT "
                                    "min(tvnd_vendedor_pk), %1, 1 FROM tvnd_vendedor")
                         .arg(code));
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        // In the refused case the result stays "1/1/1": the link and condition rows must still be
        // there too, so a delete that fails on the customer can't leave it half removed.
        EXPECT_EQ(rows(code), c.after);
        EXPECT_EQ(messagesFrom(shown).contains(SUsado), !c.message.isEmpty());
        // After a successful delete there is no customer left to edit, so the rest concerns the
        // refused case.
        if (!c.sold)
            continue;
        // Refused: the customer just saved is still shown, and Editar + Gravar writes it.
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(form->EDT_TCLI_CLIENTE_PK->Text(), code);
        const qsizetype edited = presenter->records().size();
        // Editing after the refusal shows that the form still holds a usable row: the failed
        // delete must not leave it in a state where a later save finds nothing to update.
        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando"))
            << messagesFrom(edited).join(u'|').toStdString();
        typeInto(form->EDT_TCLI_NOME_FANTASIA, QStringLiteral("ALTERADO"));
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(status(), QStringLiteral("Consultando"))
            << messagesFrom(edited).join(u'|').toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT tcli_fantasia FROM tcli_cliente WHERE "
                                       "tcli_cliente_pk = %1")
                            .arg(code)),
                  QStringLiteral("ALTERADO"));
    }
}
