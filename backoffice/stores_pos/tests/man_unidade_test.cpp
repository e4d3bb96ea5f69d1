/*
 * Tests the form that maintains business units and the dialog that replicates one unit's data into
 * another. SetUp gives units 1 to 3 complete rows with known state registrations, and search()
 * brings a unit up before a test edits or replicates it. The first test follows the duplicate
 * check on the state registration through field exit and save. The other two open the replication
 * dialog, first with a free choice of origin and then as a user who has a single unit. Dialogs are
 * handled by entries queued on the presenter, which are used in the order they were added.
 */
#include "core/db/ndataset.h"
#include "shell/utils/checkdigit.h"
#include "stores_pos/man_replica_unidades.h"
#include "stores_pos/man_unidade.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Shown for a state registration that another unit already holds, both on leaving the field and on
// applying.
const QString SUnique = QStringLiteral("O código informado já existe. Informe outro código.");

class ManUnidadeTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Units 1 and 2 get different registrations, so typing 222222222222 into unit 1 collides
        // with unit 2, and unit 3 already holds ISENTO. coalesce keeps a company name or CNPJ that
        // is already stored; the other columns are overwritten.
        ShellSql(QStringLiteral(
            "UPDATE tund_unidade SET tund_tipo_unidade = 'F', tund_endereco = 'RUA A 1', "
            "tund_bairro = 'CENTRO', tund_cidade_cep_fk = '01310100', tund_inscricao_municipal "
            "= '123', tund_razao_social = coalesce(tund_razao_social, 'MATRIZ LTDA'), tund_cnpj "
            "= coalesce(tund_cnpj, '04252011000110'), tund_inscricao_estadual = CASE "
            "tund_unidade_pk WHEN 1 THEN '111111111111' WHEN 2 THEN '222222222222' ELSE "
            "'ISENTO' END WHERE tund_unidade_pk IN (1, 2, 3)"));
        form = openRegistered<TManUnidade>(QStringLiteral("TManUnidade"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is released before its rows change. The registrations need no restoring, as
        // SetUp writes them anew; the billing row of unit 2 is deleted and inserted again, which
        // gives the same row whether a test removed, replaced or kept it.
        form.reset();
        // The catalogue as the other tests of this binary know it.
        ShellSql(QStringLiteral(
            "UPDATE tund_unidade SET tund_fantasia = 'MATRIZ' WHERE tund_unidade_pk = 1;"
            "DELETE FROM tpar_faturamento_atacado WHERE tpar_unidade_fk_pk = 2;"
            "INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento, "
            "tpar_usa_cartao_senha_sup) VALUES (2, DATE '2026-03-03', 'N')"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(int unit)
    {
        // State 0 is the one in which a unit can be typed; from another state the search button
        // leads back to it, so search() can be repeated within a test.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->FEditUnit, QString::number(unit));
        QTest::keyClick(form->FEditUnit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The answer must be waiting before the click, as the confirmation appears during it.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString registration(int unit)
    {
        // Read straight from the table, so it shows what was saved and not what the form displays,
        // for example "111111111111|MATRIZ".
        return ShellValue(QStringLiteral("SELECT tund_inscricao_estadual || '|' || tund_fantasia "
                                         "FROM tund_unidade WHERE tund_unidade_pk = %1")
                              .arg(unit));
    }
    std::unique_ptr<TManUnidade> form;
};

} // namespace

TEST_F(ManUnidadeTest, StateRegistrationOfAnotherUnitIsRefusedOnlyWhenChanged)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Unidade de Negócios"));
    search(1);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Replication is offered while a unit is only being viewed and is switched off during editing.
    EXPECT_TRUE(form->SB_REPLICA->isEnabled());
    EXPECT_FALSE(form->EDT_TUND_RAZAO_SOCIAL->isEnabled());
    EXPECT_FALSE(form->EDT_TUND_CNPJ->isEnabled());

    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_FALSE(form->SB_REPLICA->isEnabled());
    // This is the registration SetUp gave to unit 2. Moving the focus away runs the check, which
    // shows the message and brings the focus back.
    typeInto(form->EDT_TUND_INSCRICAO_ESTADUAL, QStringLiteral("222222222222"));
    form->EDT_TUND_FANTASIA->setFocus();
    EXPECT_EQ(texts().last(), SUnique);
    EXPECT_EQ(form->focusWidget(), form->EDT_TUND_INSCRICAO_ESTADUAL);
    // The refused value is still in the edit, so applying has to run the check again and leave the
    // form in editing with the table unchanged.
    apply();
    EXPECT_EQ(texts().last(), SUnique);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(registration(1), QStringLiteral("111111111111|MATRIZ"));

    // "ISENTO" is always accepted, also when other units hold it.
    typeInto(form->EDT_TUND_INSCRICAO_ESTADUAL, QStringLiteral("ISENTO"));
    // Unit 3 holds ISENTO since SetUp, so this is a duplicate as well, yet leaving the field and
    // applying must both let it pass.
    form->EDT_TUND_FANTASIA->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(registration(1), QStringLiteral("ISENTO|MATRIZ"));

    // A stored value already shared with another unit is not checked while it stays.
    ShellSql(QStringLiteral("UPDATE tund_unidade SET tund_inscricao_estadual = '222222222222' "
                            "WHERE tund_unidade_pk = 1"));
    // The row was changed directly in the table, so the unit is searched again to make the form
    // load the shared value.
    search(1);
    click(form->FEditButton);
    typeInto(form->EDT_TUND_FANTASIA, QStringLiteral("MATRIZ NOVA"));
    // Focus enters and leaves the registration without a change; that must bring no refusal, and
    // only the new name is saved.
    form->EDT_TUND_INSCRICAO_ESTADUAL->setFocus();
    form->EDT_TUND_ENDERECO->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(registration(1), QStringLiteral("222222222222|MATRIZ NOVA"));
}

TEST_F(ManUnidadeTest, ReplicationAsksWithTheSuggestedCodeAndCallsTheProcedure)
{
    // With the billing row of unit 2 gone, a row that appears later can only come from the
    // replication.
    ShellSql(QStringLiteral("DELETE FROM tpar_faturamento_atacado WHERE tpar_unidade_fk_pk = 2"));
    // Read before replicating, because the closing message must name this very code. The check
    // digit is appended as text: a base of 120 with digit 5 would read 1205. toInt() requires the
    // base to fit an int.
    const QString base = ShellValue(QStringLiteral("SELECT fsys_sugere_cod_clie()"));
    const QString customer = base + QString::number(CalcCheckDigit(base.toInt()));
    // Empty as long as unit 2 has no billing row, which makes it a probe for whether the copy has
    // happened.
    auto billing = [] {
        return ShellValue(QStringLiteral("SELECT tpar_data_faturamento FROM "
                                         "tpar_faturamento_atacado WHERE tpar_unidade_fk_pk = 2"));
    };
    search(2);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The start value tells a handler that never ran apart from one that found no billing row,
    // which gives an empty string.
    QString afterNo = QStringLiteral("not run");
    // Four entries are queued in the order they are needed: this dialog, the alert, a refusal and
    // a consent. The windows opened from inside the dialog use the later ones, so moving an entry
    // would hand an answer to the wrong window.
    presenter->push([&](QWidget &window) {
        auto &dialog = dynamic_cast<TManReplicaDadosCentros &>(window);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Replicar Dados Entre Centros"));
        EXPECT_EQ(dialog.FEditUnit->Text(), QStringLiteral("2"));
        EXPECT_FALSE(dialog.FEditUnit->isEnabled());
        // Origin and destination are both unit 2 here; leaving the field with Tab raises the
        // alert, after which unit 1 is typed as a valid origin.
        typeInto(dialog.EDT_UNIDADE_ORIGEM, QStringLiteral("2"));
        QTest::keyClick(dialog.EDT_UNIDADE_ORIGEM, Qt::Key_Tab);
        typeInto(dialog.EDT_UNIDADE_ORIGEM, QStringLiteral("1"));
        click(dialog.btnConfirmar);
        // Taken right after the question was answered with "Não", so it must still be empty.
        afterNo = billing();
        // Enter after the last field confirms as well.
        showActive(dialog);
        dialog.EDT_UNIDADE_ORIGEM->setFocus();
        // This second confirmation gets the queued "Sim" and performs the copy.
        QTest::keyClick(dialog.EDT_UNIDADE_ORIGEM, Qt::Key_Return);
        click(dialog.btnClose);
    });
    presenter->push([](QWidget &) {}); // the alert
    presenter->answer(QStringLiteral("Não"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->SB_REPLICA);

    EXPECT_EQ(afterNo, QString());
    // The date differs from the 2026-03-03 that TearDown puts back for unit 2, so the value proves
    // a copy and not a row that was never removed.
    EXPECT_EQ(billing(), QStringLiteral("2026-03-02"));
    const QStringList shown = texts();
    // Five windows are expected: the dialog at index 0, the alert, the question twice and the
    // closing message. The check also guards the at() calls below, which require a valid index.
    ASSERT_GE(shown.size(), 5) << shown.join('|').toStdString();
    EXPECT_EQ(
        shown.at(1),
        QStringLiteral("O Centro de Origem não pode ser o mesmo Centro de Destino. Verifique!"));
    EXPECT_EQ(shown.at(2), QStringLiteral("Confirma Replicação?"));
    EXPECT_EQ(presenter->records().at(2).header, QStringLiteral("Responda"));
    EXPECT_EQ(shown.last(), QStringLiteral("Dados da unidade 1 replicados para a unidade 2. "
                                           "Cliente: ") +
                                customer + QLatin1Char('.'));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral(" "));
}

TEST_F(ManUnidadeTest, SingleUnitUserReplicatesIntoHisOwnUnit)
{
    // The form is released before the login changes and is opened again afterwards, so it starts
    // under the new user.
    form.reset();
    MakeShellUser(703, QStringLiteral("senha"), {1});
    ASSERT_TRUE(LoginAs(703, 1));
    form = openRegistered<TManUnidade>(QStringLiteral("TManUnidade"));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << "his unit is opened at once";
    // The expectations inside the handler would be skipped silently if the dialog never opened;
    // the flag makes that a failure.
    bool checked = false;
    presenter->push([&checked](QWidget &window) {
        auto &dialog = dynamic_cast<TManReplicaDadosCentros &>(window);
        // With a single unit there is no destination to choose, so its panel is hidden and the
        // unit is already filled in. isHidden() reports the panel's own state, whether or not the
        // dialog is on screen.
        EXPECT_TRUE(dialog.PNL_NOVO_CENTRO->isHidden());
        EXPECT_EQ(dialog.FEditUnit->Text(), QStringLiteral("1"));
        checked = true;
    });
    click(form->SB_REPLICA);
    EXPECT_TRUE(checked);
}
