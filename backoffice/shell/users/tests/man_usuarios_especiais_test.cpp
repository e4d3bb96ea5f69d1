/*
 * Drives the special-accesses detail form with key and mouse events against a database and checks
 * the rows, audit text and messages it leaves. The fixture logs in user 700; a test then builds a
 * form and passes `open` a step, which is queued on the presenter before OpenDetail runs the
 * dialog. Checks on widgets belong inside that step, while stored rows are read back afterwards as
 * one joined string. Answers to message boxes must be queued before the click or key that raises
 * them.
 */
#include "core/db/ndataset.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/man_usuarios.h"
#include "shell/users/man_usuarios_especiais.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Leaving an edit and moving focus need an active window, so the form is made active explicitly.
// The final processEvents delivers the pending show and focus events before the caller sends keys.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

// An exception thrown by the clicked handler ends in the boundary here and does not unwind through
// Qt's event dispatch. Events posted by the click are run before returning, so callers can check
// the result at once.
void click(QAbstractButton *button)
{
    Zemora::guarded([button] {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    });
    QCoreApplication::processEvents();
}

// Replaces the old text, because the first typed character overwrites the selection. No Tab
// follows, so a check made on leaving the edit waits until the focus moves.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// User 700 (administrator of units 1 and 2, logged in unit 1, where supervisor cards are used)
// owns user 801 of both units; user 802 is the supervisor holding card 4321 in unit 1.
struct SpecialTest : ShellFixture
{
    void SetUp() override
    {
        ShellFixture::SetUp();
        MakeShellUser(700, QStringLiteral("teste1"), {1, 2}, {QStringLiteral("MG_MAN_USUARIOS_")});
        MakeShellUser(801, QStringLiteral("senha1"), {1, 2});
        MakeShellUser(802, QStringLiteral("senha1"), {1});
        // The users must exist before these updates and the card row that refers to them. The
        // audit is emptied here, after the users are made, so a test can compare what its own
        // actions wrote.
        ShellSql(QStringLiteral(
            "UPDATE tsys_usuario SET tsys_admin = 'S' WHERE tsys_usuario_pk = 700;"
            "UPDATE tsys_usuario SET tsys_proprietario_fk = 700 WHERE tsys_usuario_pk IN (801, "
            "802);"
            "UPDATE tpar_faturamento_atacado SET tpar_usa_cartao_senha_sup = 'S' WHERE "
            "tpar_unidade_fk_pk = 1;"
            "INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, tsys_unidade_fk_pk, "
            "tsys_supervisor_caixa, tsys_cod_cartao_sup_uk) VALUES (802, 1, 'S', 4321);"
            "TRUNCATE tsys_usuario_audit"));
        // The login follows the SQL so that it finds the administrator flag and the card setting
        // in place. If it fails, googletest skips the test body.
        ASSERT_TRUE(LoginAs(700, 1));
    }
    // The form ID is static state read around construction: it is set just before NewForm and
    // emptied right after, so that a form created later does not take it over. It matches the
    // right granted to user 700 in SetUp. The caller owns the form.
    std::unique_ptr<TManUsuariosEspeciais> newForm()
    {
        TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_"));
        std::unique_ptr<TManUsuariosEspeciais> form(NewForm<TManUsuariosEspeciais>());
        TNForm::InitializeInternalFormID(QString());
        form->SetModal(true);
        return form;
    }
    // Opens the special accesses of `user`; `step` runs while the form is shown.
    void open(TManUsuariosEspeciais &form, int user,
              const std::function<void(TManUsuariosEspeciais &)> &step)
    {
        // Queued before OpenDetail because the step has to run while the dialog is up. The form is
        // captured by reference and must outlive the call; the step is copied.
        presenter->push([&form, step](QWidget &w) {
            showActive(w);
            step(form);
        });
        form.OpenDetail(
            user, {QString::number(user), QStringLiteral("USUARIO"), QStringLiteral("VENDAS")});
    }
    // A supervisor row of unit 1 with card 4321, applied.
    void supervisorWithCard(TManUsuariosEspeciais &f)
    {
        // The supervisor flag goes first because the card panel is off without it, as the first
        // test sees while the flag is N.
        type(f.EDT_TSYS_SUPERVISOR_CAIXA, QStringLiteral("S"));
        EXPECT_TRUE(f.PNL_COD_CARTAO->isEnabled()) << "a supervisor of a unit using cards";
        // The value 5 is tied to CardTransferGoesWithTheApply, whose temporary constraint accepts
        // less than 5. A smaller value here would let the failing case succeed.
        type(f.EDT_TSYS_TETO_DESCONTO_SUP_CAIXA, QStringLiteral("5"));
        type(f.EDT_TSYS_COD_CARTAO_SUP, QStringLiteral("4321"));
        click(f.FApplyButton);
    }
    // Gives "user:unit:card" entries in a fixed order, such as "801:1:-,802:1:4321". Without the
    // coalesce a NULL card would turn its whole entry into NULL, and string_agg would drop that
    // row.
    static QString cards()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_usuario_fk_pk || ':' || tsys_unidade_fk_pk || ':' || "
            "coalesce(tsys_cod_cartao_sup_uk::text, '-'), ',' ORDER BY tsys_usuario_fk_pk, "
            "tsys_unidade_fk_pk) FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk IN (801, "
            "802)"));
    }
    // The records pile up over the whole test, across several openings, so a count taken from this
    // list covers them together.
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;

        return list;
    }
};

} // namespace

TEST_F(SpecialTest, ANewRowWithDefaultsAndItsAudit)
{
    auto form = newForm();
    open(*form, 801, [&](TManUsuariosEspeciais &f) {
        EXPECT_EQ(f.LBL_USUARIO_CODIGO->text(), QStringLiteral("801"));
        // No row yet: the template starts a new one with the defaults.
        ASSERT_EQ(f.FQD_->State(), TNDataSetState::Insert);
        EXPECT_EQ(f.FQD_->FieldByName(QStringLiteral("TSYS_PERMITE_CUPOM_FISCAL"))->AsString(),
                  QStringLiteral("B"));
        // The new row is proposed for unit 1, where user 700 is logged in.
        EXPECT_EQ(f.FQD_->FieldByName(QStringLiteral("TSYS_UNIDADE_FK_PK"))->AsInteger(), 1);
        EXPECT_FALSE(f.PNL_DESCONTO->isEnabled());
        // The S in this field turns on the opening panel, but the card panel stays off because it
        // follows the supervisor flag, which is still N.
        type(f.EDT_TSYS_CAIXA, QStringLiteral("S"));
        EXPECT_TRUE(f.PNL_ABERTURA_CAIXA->isEnabled());
        EXPECT_FALSE(f.PNL_COD_CARTAO->isEnabled());
        // The confirmation comes up while the click is still running, so its answer has to be
        // waiting already.
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        EXPECT_EQ(f.FQD_->State(), TNDataSetState::Browse);

        // A second row for the same unit is refused on leaving the unit.
        EXPECT_TRUE(f.FNewButton->isEnabled());
        click(f.FNewButton);
        showActive(f);
        type(f.FManEditUnit_, QStringLiteral("1"));
        // The refusal comes from the Tab that leaves the unit, not from a click, so this key needs
        // its own boundary.
        Zemora::guarded([&] {
            QTest::keyClick(f.FManEditUnit_, Qt::Key_Tab);
            return true;
        });
        click(f.FCancelButton);
    });
    EXPECT_TRUE(texts().contains(QStringLiteral("Unidade já cadastrada p/ o usuário.")))
        << texts().join(QLatin1Char('|')).toStdString();
    // Read in column order: S was typed, N is the supervisor flag, B the default checked above,
    // then C and N from fields the test did not touch.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tsys_caixa || tsys_supervisor_caixa || tsys_permite_cupom_fiscal || "
                  "tsys_pad_imp_documento_evenda || tsys_lib_preco_outro_usuario FROM "
                  "tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801")),
              QStringLiteral("SNBCN"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_objeto || '|' || "
                                        "tsys_instancia || '|' || tsys_modulo || '|' || "
                                        "tsys_valor_atual FROM tsys_usuario_audit")),
              QStringLiteral("I|/Editou o usuário: 801|Acessos Especiais|Controle|Cx?= S;Sup?= "
                             "N;Abre CX?= N;Ex.Fech?= N;Ex.Sang?=N;Desc.= 0"));
}

// The cases share the same rows and their order matters: the first two must leave card 4321 with
// user 802, or the later ones would have nobody to take it from and no question to show.
TEST_F(SpecialTest, CardTransferGoesWithTheApply)
{
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk) VALUES (801, 1)"));
    struct Case
    {
        const char *answer;
        bool failApply;
        const char *expected;
    };
    const Case cases[] = {
        {"Não", false, "801:1:-,802:1:4321"}, // refused: nothing changes
        {"Sim", true, "801:1:-,802:1:4321"},  // the apply fails: the card stays with its holder
        {"Sim", false, "801:1:4321,802:1:-"}, // moved
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.failApply ? " failing" : ""));
        // The typed ceiling of 5 breaks "< 5", so the database itself refuses this save after both
        // questions were answered with Sim.
        if (c.failApply)
            ShellSql(QStringLiteral(
                "ALTER TABLE tsys_usuario_especial ADD CONSTRAINT ck_teste_desconto CHECK "
                "(tsys_teto_desconto_sup_caixa < 5)"));
        auto form = newForm();
        open(*form, 801, [&](TManUsuariosEspeciais &f) {
            ASSERT_EQ(f.FQD_->State(), TNDataSetState::Browse);
            click(f.FEditButton);
            presenter->answer(QString::fromUtf8(c.answer)); // the transfer question
            if (QString::fromUtf8(c.answer) == QLatin1String("Sim"))
                presenter->answer(QStringLiteral("Sim")); // the apply's confirmation
            supervisorWithCard(f);
            // A refused or failed apply leaves the row in edit; cancelling it ends the change
            // before the step returns. After the successful case there is nothing to cancel.
            if (f.FQD_->IsEditing())
                click(f.FCancelButton);
        });
        // Dropped before the next case, which stores the same ceiling of 5 and has to succeed.
        if (c.failApply)
            ShellSql(QStringLiteral(
                "ALTER TABLE tsys_usuario_especial DROP CONSTRAINT ck_teste_desconto"));
        EXPECT_EQ(cards(), QString::fromLatin1(c.expected));
    }
    const QString question = QStringLiteral(
        "Este código está sendo utilizado pelo Usuário USUARIO 802 - Código 802.\rDeseja "
        "transferir este Cartão para o Usuário atual ?");
    // One question for each of the three cases, the refused one included.
    EXPECT_EQ(texts().count(question), 3) << texts().join(QLatin1Char('|')).toStdString();
    // The edit made in this opening is audited as a change.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo, ',') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("A"));
}

// The row belongs to unit 2 while the login is in unit 1, and the form still opens on it with
// Delete enabled.
TEST_F(SpecialTest, DeletingTheLastRowClosesTheForm)
{
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk) VALUES (801, 2)"));
    auto form = newForm();
    // Starts as true so that the test fails if the step does not run. It is set inside the step,
    // since the form is closed after `open` whatever the delete did.
    bool visibleAfter = true;
    open(*form, 801, [&](TManUsuariosEspeciais &f) {
        ASSERT_TRUE(f.FDeleteButton->isEnabled());
        presenter->answer(QStringLiteral("Sim"));
        click(f.FDeleteButton);
        visibleAfter = f.isVisible();
    });
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_especial WHERE "
                                        "tsys_usuario_fk_pk = 801")),
              QStringLiteral("0"));
}

TEST_F(SpecialTest, ThePlainUserManagesNobodyAndTheRegisterOpensTheForm)
{
    // Seen by a user who does not own 801: no new row, no delete.
    MakeShellUser(803, QStringLiteral("senha1"), {1, 2}, {QStringLiteral("MG_MAN_USUARIOS_")});
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk) VALUES (801, 1)"));
    // Logging in again replaces user 700 as the current user, while 801 stays owned by 700.
    ASSERT_TRUE(LoginAs(803, 1));
    auto form = newForm();
    open(*form, 801, [&](TManUsuariosEspeciais &f) {
        EXPECT_FALSE(f.FNewButton->isEnabled());
        EXPECT_FALSE(f.FDeleteButton->isEnabled());
    });
    // Nor does a user without rows open on a new one for him.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801"));
    open(*form, 801,
         [&](TManUsuariosEspeciais &f) { EXPECT_NE(f.FQD_->State(), TNDataSetState::Insert); });
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk) VALUES (801, 1)"));

    // "Es&pecial" of the register opens it for the shown user.
    ASSERT_TRUE(LoginAs(700, 1));
    TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_"));
    std::unique_ptr<TManUsuarios> users(NewForm<TManUsuarios>());
    TNForm::InitializeInternalFormID(QString());
    showActive(*users);
    // User 700 has two units, so the unit is filled in before the search.
    users->FEditUnit->SetText(QStringLiteral("1"));
    users->EDT_CONSULTA_USUARIO->setFocus();
    users->EDT_CONSULTA_USUARIO->SetText(QStringLiteral("801"));
    QTest::keyClick(users->EDT_CONSULTA_USUARIO, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(users->GetState(), 1);
    ASSERT_TRUE(users->btnUsuarioEspecial->isEnabled());
    QString shown;
    // Another dialog would leave `shown` empty and fail the comparison below. The expected "801:1"
    // is the user's code and the single row inserted above.
    presenter->push([&](QWidget &w) {
        if (auto *f = dynamic_cast<TManUsuariosEspeciais *>(&w))
            shown = f->LBL_USUARIO_CODIGO->text() + QLatin1Char(':') +
                    QString::number(f->FQD_->RecordCount());
    });
    click(users->btnUsuarioEspecial);
    EXPECT_EQ(shown, QStringLiteral("801:1"));
}
