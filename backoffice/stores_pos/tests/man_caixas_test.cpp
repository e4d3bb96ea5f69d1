/*
 * Drives the PDV registration form through its buttons and edits and compares the outcome with the
 * table rows and audit entries it leaves in the database. SetUp stores two PDVs and opens the
 * form; the helpers search, apply and read back rows as joined text. One test follows a stored PDV
 * through consulting, editing and deleting, the other inserts a new one. Both rely on the audit
 * table starting empty, since audits() returns all of its entries.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_caixas.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ntagselection.h"

#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

namespace {

class ManCaixasTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // PDV 1 of unit 1 has flags and payment kinds set; PDV 5 of unit 2 holds a number and a
        // condition that the insert test must find refused in unit 1.
        ShellSql(QStringLiteral(
            "DELETE FROM tcxa_caixa; TRUNCATE tsys_usuario_audit;"
            "INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome, "
            "tcxa_bloqueio_operacional, tcxa_fundo_troco_padrao, tcxa_condicao_venda_padrao_fkn, "
            "tcxa_altera_condicao_venda, tcxa_online, tcxa_tipo_pagamento, tcxa_ip) VALUES "
            "(1, 1, 'CAIXA 1', 'N', 50, 1, 'S', 'S', 'CT, DN', '10.0.0.1'),"
            "(2, 5, 'CAIXA 5', 'N', 50, 4, 'N', 'N', NULL, NULL)"));
        form = openRegistered<TManCaixas>(QStringLiteral("TManCaixas"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before its rows are deleted and before the base fixture is torn down.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tcxa_caixa"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(int unit, int caixa)
    {
        // A form that is not in state 0 still shows a record, so the search button takes it back
        // before anything is typed.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->FEditUnit, QString::number(unit));
        // Tab leaves the unit edit as a user would; Return in the PDV edit then starts the search.
        // The events are processed so that the caller sees its result.
        QTest::keyClick(form->FEditUnit, Qt::Key_Tab);
        typeInto(form->EDT_CONSULTA_CAIXA, QString::number(caixa));
        QTest::keyClick(form->EDT_CONSULTA_CAIXA, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The answer is set first because the confirmation question comes up during the click.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    QStringList checked() const
    {
        // The texts come in list order, whatever the order in which the items were checked.
        QStringList lines;
        QListWidget *list = form->EDT_TCXA_TIPO_PAGAMENTO->CheckList();
        for (int i = 0; i < list->count(); ++i)
            if (form->EDT_TCXA_TIPO_PAGAMENTO->Checked(i))
                lines << list->item(i)->text();
        return lines;
    }
    static QString row(int unit, int caixa)
    {
        return ShellValue(
            QStringLiteral("SELECT tcxa_nome || '|' || tcxa_bloqueio_operacional || "
                           "tcxa_altera_condicao_venda || tcxa_online || '|' || "
                           "coalesce(tcxa_tipo_pagamento, '<null>') || '|' || "
                           "coalesce(tcxa_ip, '-') FROM tcxa_caixa WHERE tcxa_unidade_fk_pk = %1 "
                           "AND tcxa_caixa_pk = %2")
                .arg(unit)
                .arg(caixa));
    }
    static QString audits()
    {
        // The aggregate yields one value even for an empty table, where '-' stands for no entries.
        // The order by key keeps the entries in the order they were written.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tsys_tipo || '|' || tsys_objeto || '|' || tsys_codigo || "
            "'|' || tsys_modulo || '|' || tsys_valor_atual, ',' ORDER BY tsys_usuario_audit_pk), "
            "'-') FROM tsys_usuario_audit"));
    }
    std::unique_ptr<TManCaixas> form;
};

} // namespace

TEST_F(ManCaixasTest, PaymentKindsAreCheckedFromTheStoredCodesAndSavedJoined)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de PDV"));
    // PDV 9 doesn't exist: the form stays in search, keeps the typed unit and puts the focus on
    // the PDV number.
    search(1, 9);
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_CAIXA);
    EXPECT_EQ(form->FEditUnit->Text(), QStringLiteral("1"));
    search(1, 1);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(checked(),
              (QStringList{QStringLiteral("CT - Cartão"), QStringLiteral("DN - Dinheiro")}));
    // While consulting, the payment list is locked and the PDV number is open; editing reverses
    // this, so the key of a stored record can't be changed.
    EXPECT_FALSE(form->EDT_TCXA_TIPO_PAGAMENTO->isEnabled());
    EXPECT_TRUE(form->EDT_TCXA_CAIXA_PK->isEnabled());
    ASSERT_NE(form->FBillingPanel, nullptr);
    EXPECT_EQ(form->FBillingPanel->findChild<QLabel *>(QStringLiteral("lblTitle"))->text(),
              QStringLiteral("Definições do Faturamento:"));
    // Beside the payment list once its page is laid out, not over it.
    form->FPageControl->setCurrentIndex(1);
    // Showing the page only queues its layout; the geometries compared below are valid after the
    // events have run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->EDT_TCXA_TIPO_PAGAMENTO->isVisible());
    EXPECT_FALSE(
        form->FBillingPanel->geometry().intersects(form->EDT_TCXA_TIPO_PAGAMENTO->geometry()));
    form->FPageControl->setCurrentIndex(0);

    // Renamed with nothing checked: an empty value, one 'A' entry after the save.
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_TRUE(form->EDT_TCXA_TIPO_PAGAMENTO->isEnabled());
    EXPECT_FALSE(form->EDT_TCXA_CAIXA_PK->isEnabled());
    form->EDT_TCXA_TIPO_PAGAMENTO->SetAllChecked(false);
    typeInto(form->EDT_TCXA_NOME, QStringLiteral("caixa um"));
    // Typing alone writes no audit entry; it comes with the save.
    EXPECT_EQ(audits(), QStringLiteral("-"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The name typed in lower case is stored in capitals. "<null>" shows that unchecking every
    // kind stores NULL, not an empty string.
    EXPECT_EQ(row(1, 1), QStringLiteral("CAIXA UM|NSS|<null>|10.0.0.1"))
        << "the online flag and the address are kept";
    const QString today =
        QStringLiteral("Data: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The parts are type, object, code, module and current value, the last of which holds the
    // date.
    EXPECT_EQ(audits(), QStringLiteral("A|Caixa Nome: CAIXA UM Código:|1|CADASTROS|") + today);

    // Deleted: one 'E' entry, written before the row goes.
    ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // An empty string means that no row matched any more.
    EXPECT_EQ(row(1, 1), QString());
    EXPECT_EQ(audits(), QStringLiteral("E|Caixa Nome: CAIXA UM Código:|1|CADASTROS|") + today);
}

TEST_F(ManCaixasTest, ANewPdvNeedsANumberNoStoreUsesAndStartsWithTheFlagsOff)
{
    // A record with 'S' flags and two payment kinds is opened first, so the checks after New also
    // show that none of these values carry over to the new record.
    search(1, 1);
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_TRUE(form->EDT_TCXA_TIPO_PAGAMENTO->isEnabled());
    EXPECT_TRUE(form->EDT_TCXA_CAIXA_PK->isEnabled());
    EXPECT_EQ(form->EDT_TCXA_BLOQUEIO_OPERACIONAL->Text(), QStringLiteral("N"));
    EXPECT_EQ(form->EDT_TCXA_ALTERA_CONDICAO_VENDA->Text(), QStringLiteral("N"));
    EXPECT_EQ(checked(), QStringList());

    // Letters are not taken; number 5 belongs to store 2.
    typeInto(form->FManEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_TCXA_CAIXA_PK, QStringLiteral("5a"));
    EXPECT_EQ(form->EDT_TCXA_CAIXA_PK->Text(), QStringLiteral("5"));
    // The number is checked when its edit loses the focus. 5 is refused although the new record is
    // for unit 1 and the stored one for unit 2, and the focus returns to the number.
    form->EDT_TCXA_NOME->setFocus();
    EXPECT_EQ(texts().last(), QStringLiteral("O código informa já existe. Informe outro."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TCXA_CAIXA_PK);

    typeInto(form->EDT_TCXA_CAIXA_PK, QStringLiteral("7"));
    typeInto(form->EDT_TCXA_NOME, QStringLiteral("caixa 7"));
    typeInto(form->EDT_TCXA_FUNDO_TROCO_PADRAO, QStringLiteral("100"));
    typeInto(form->EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN, QStringLiteral("4"));
    // Leaving the edit triggers the lookup, which refuses a condition of another unit.
    form->EDT_TCXA_NOME->setFocus();
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."))
        << "condition 4 is of store 2";
    typeInto(form->EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN, QStringLiteral("2"));
    // Item 21 is checked before item 0, yet the codes are stored as "CT, PI": they are joined in
    // list order with a comma and a space.
    form->EDT_TCXA_TIPO_PAGAMENTO->SetChecked(21, true);
    form->EDT_TCXA_TIPO_PAGAMENTO->SetChecked(0, true);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    // All three flags are stored as 'N', and '-' stands for the address that was never typed.
    EXPECT_EQ(row(1, 7), QStringLiteral("CAIXA 7|NNN|CT, PI|-"));
    EXPECT_TRUE(audits().startsWith(QStringLiteral("I|Caixa Nome: CAIXA 7 Código:|7|")));
}
