/*
 * Drives the user register and the forms it opens (unit links, rights, special accesses, password
 * kinds, listing), and the separate password form, with key and mouse events on a database. A test
 * logs in a chosen user, opens a form, queues answers or steps on the presenter before the action
 * that raises a dialog, then compares messages, focus and stored rows. GetState() is the common
 * thread: 0 is ready to search, 1 shows a record, 2 edits and 3 inserts. Messages pile up during a
 * test, so the record count is noted before an action and the later entries are compared.
 */
#include "core/db/ndataset.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/man_usuarios_acesso.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/man_senhas.h"
#include "shell/users/man_usuarios.h"
#include "shell/users/man_usuarios_especiais.h"
#include "shell/users/man_usuarios_senha.h"
#include "shell/users/man_usuarios_unidades.h"
#include "shell/users/userforms.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Focus checks and the leaving of an edit depend on an active window, so it is set explicitly.
// Pending show and focus events are delivered before returning.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

// Clicks inside the exception boundary (a validation failure ends the click silently).
void click(QAbstractButton *button)
{
    Zemora::guarded([button] {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    });
    // Runs what the click posted, such as focus changes, so that callers can check state and focus
    // right away.
    QCoreApplication::processEvents();
}

// SetUp resets the tables but logs nobody in. The tests do that themselves, because the
// administrator flag and the number of units decide much of what they check.
struct UsersTest : ShellFixture
{
    // Logs in as `user` of unit 1, administrator or not, holding the user register's right.
    void loginAs(int user, bool admin, const QList<int> &units = {1})
    {
        MakeShellUser(
            user, QStringLiteral("senha1"), units,
            {QStringLiteral("MG_MAN_USUARIOS_"), QStringLiteral("MG_MAN_USUARIOS_SENHA_")});
        // Sector 2 matters later: a new user made by a single-unit administrator is expected to
        // take it over. The update precedes the login so that the login finds both values.
        ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_admin = '%1', tsys_setor_fk = 2 "
                                "WHERE tsys_usuario_pk = %2")
                     .arg(admin ? QStringLiteral("S") : QStringLiteral("N"))
                     .arg(user));
        ASSERT_TRUE(LoginAs(user, 1));
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Users above 700 go, except 999 and 98765, the two codes the suggestion has to skip. User
        // 999 ends with exactly one unit link, which the last count in
        // NoDetailChangesAUserTheCurrentUserMayNotManage relies on.
        ShellSql(QStringLiteral("INSERT INTO tbas_setor VALUES (2, 'VENDAS') ON CONFLICT DO "
                                "NOTHING; DELETE FROM tsys_usuario WHERE tsys_usuario_pk "
                                "> 700 AND tsys_usuario_pk NOT IN (999, 98765);"
                                "TRUNCATE tsys_usuario_audit;"
                                // The super user as the catalogue has it (other fixtures make
                                // their own user 999).
                                "UPDATE tsys_usuario SET tsys_proprietario_fk = 999, tsys_admin "
                                "= 'S', tsys_setor_fk = 1, tsys_nome = 'SUPERVISOR', tsys_senha "
                                "= 'zemora', tsys_libera_setor = 'S' WHERE tsys_usuario_pk = 999;"
                                "DELETE FROM tlnk_usuario_unidade WHERE tlnk_usuario_fk = 999;"
                                "INSERT INTO tlnk_usuario_unidade VALUES (999, 1)"));
    }
    // The static form ID is set for the construction and emptied afterwards, so that another form
    // does not take it over. It is the right loginAs grants. The caller owns the form, which is
    // shown without being modal.
    std::unique_ptr<TManUsuarios> openForm()
    {
        TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_"));
        std::unique_ptr<TManUsuarios> form(NewForm<TManUsuarios>());
        TNForm::InitializeInternalFormID(QString());
        showActive(*form);
        return form;
    }
    void search(TManUsuarios &form, int user)
    {
        // A form that shows or edits a record goes back to the search state first; a fresh form is
        // there already.
        if (form.GetState() != 0)
            click(form.FSearchButton);
        // A dialog shown earlier may have taken the activation, and the Return key below needs the
        // form to be active.
        showActive(form);
        if (form.FEditUnit->Text().isEmpty()) // a multi-unit user types the unit
            form.FEditUnit->SetText(QStringLiteral("1"));
        form.EDT_CONSULTA_USUARIO->setFocus();
        form.EDT_CONSULTA_USUARIO->SetText(QString::number(user));
        QTest::keyClick(form.EDT_CONSULTA_USUARIO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A new user: id, name, password and confirmation typed, flags 'N'.
    void fillNew(TManUsuarios &form, int id, const QString &password, const QString &confirm)
    {
        // The plain fields are written to the record directly, which skips the edits' own key and
        // leave checks. Tests that need those checks type into the edits themselves.
        TNQuery &q = *form.FQM_;
        q.FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->SetValue(id);
        q.FieldByName(QStringLiteral("TSYS_NOME"))->SetValue(QStringLiteral("NOVO USUARIO"));
        for (const char *flag : {"TSYS_SENHA_EXPIRA", "TSYS_ENVIA_MENSAGEM", "TSYS_PARAM_DEFAULT",
                                 "TSYS_LIBERA_SETOR", "TSYS_ACESSA_WEB", "TSYS_ALTERAR_SENHA"})
            q.FieldByName(QLatin1String(flag))->SetValue(QStringLiteral("N"));
        // Administrator flag and sector are filled just when the insert left them empty.
        // Overwriting them would hide the presets:
        // SingleUnitAdministratorsNewUserIsLinkedInTheSameTransaction expects sector 2 to be
        // stored, not the 1 used here.
        if (q.FieldByName(QStringLiteral("TSYS_ADMIN"))->AsString().isEmpty())
            q.FieldByName(QStringLiteral("TSYS_ADMIN"))->SetValue(QStringLiteral("N"));
        if (q.FieldByName(QStringLiteral("TSYS_SETOR_FK"))->AsString().isEmpty())
            q.FieldByName(QStringLiteral("TSYS_SETOR_FK"))->SetValue(1);
        // Both passwords go through the edits, since the confirmation is compared with the typed
        // password at the save.
        form.EDT_TSYS_SENHA->SetText(password);
        form.EDT_CONFIRMA_SENHA->SetText(confirm);
    }
    // Callers take texts().mid(before) to see just the messages of one action, with `before` read
    // from the record count ahead of it.
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};

} // namespace

// After 998 comes 999, which is taken by a system user, so 1000 is proposed; 98764 skips 98765 in
// the same way. After 99998 the last five-digit code is still free, while 99999 would lead to
// 100000, which has six digits, so the edit stays empty and the limit is told.
TEST_F(UsersTest, SuggestionSkipsTheSystemUsers)
{
    loginAs(700, true);
    struct Case
    {
        int highest, expected; // 0: nothing proposed, the code's limit told
    };
    for (const Case c : {Case{998, 1000}, Case{98764, 98766}, Case{99998, 99999}, Case{99999, 0}}) {
        SCOPED_TRACE(c.highest);
        // Removes the row of the case before and adds the one that is to be the highest. The
        // delete spares 98765, yet the first case expects 1000, so that code must not count as the
        // highest.
        ShellSql(QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk > 700 AND "
                                "tsys_usuario_pk NOT IN (999, 98765);"
                                "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, "
                                "tsys_nome) VALUES (%1, 1, 'ALTO')")
                     .arg(c.highest));
        auto form = openForm();
        EXPECT_TRUE(form->FNewButton->isEnabled());
        click(form->FNewButton);
        ASSERT_EQ(form->GetState(), 3) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(form->btnSugestao->isEnabled());
        const qsizetype before = texts().size();
        click(form->btnSugestao);
        // An expected 0 stands for an empty edit, and just then is a message allowed.
        EXPECT_EQ(form->EDT_TSYS_USUARIO_PK->Text(),
                  c.expected ? QString::number(c.expected) : QString());
        EXPECT_EQ(texts().mid(before),
                  c.expected ? QStringList()
                             : QStringList{QStringLiteral("O valor informado em \"Código\" é "
                                                          "maior do que o campo comporta.")});
    }
}

// The three cases are five characters, six that differ from the confirmation, and six that match.
// The limit is therefore reached exactly by a password that is accepted.
TEST_F(UsersTest, PasswordRulesAndConfirmation)
{
    loginAs(700, true);
    struct Case
    {
        QString password, confirm, message;
        bool stored;
    };
    // Incremented before use, so the cases get 5001 to 5003 and a row stored by one cannot answer
    // the query of another.
    int id = 5000;
    for (const Case &c :
         {Case{QStringLiteral("abcde"), QStringLiteral("abcde"),
               QStringLiteral("Senha deve ter no mínimo 6 caracteres!"), false},
          Case{QStringLiteral("abcdef"), QStringLiteral("abcdeX"),
               QStringLiteral("Confirmação da senha não confere com a senha digitada!"), false},
          Case{QStringLiteral("abcdef"), QStringLiteral("abcdef"), QString(), true}}) {
        SCOPED_TRACE(c.password.toStdString() + "/" + c.confirm.toStdString());
        auto form = openForm();
        click(form->FNewButton);
        fillNew(*form, ++id, c.password, c.confirm);
        presenter->answer(QStringLiteral("Sim"));
        const qsizetype before = presenter->records().size();
        click(form->FApplyButton);
        const QStringList shown = texts().mid(before);
        // The accepted case must show the confirmation question and nothing else. For a refusal
        // the first message counts.
        if (c.message.isEmpty())
            EXPECT_EQ(shown, QStringList{QStringLiteral("Os dados estão corretos?")});
        else
            EXPECT_EQ(shown.value(0), c.message);
        // A refused user has no row, which reads back as an empty string.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_senha FROM tsys_usuario WHERE "
                                            "tsys_usuario_pk = %1")
                                 .arg(id)),
                  c.stored ? c.password : QString());
    }
}

// The confirmation row has its room from the start: leaving the password moves no row, and
// no caption of the record page is cut.
TEST_F(UsersTest, ConfirmationRowDoesNotMoveTheRowsBelow)
{
    loginAs(700, true);
    auto form = openForm();
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    QCoreApplication::processEvents();
    // This panel stands for the rows below the confirmation: if showing the confirmation pushed
    // them down, its position would change.
    auto *expira = form->findChild<QWidget *>(QStringLiteral("PNL_TSYS_SENHA_EXPIRA"));
    ASSERT_NE(expira, nullptr);
    // Compares the room of each visible caption with what its font needs for the text, so a cut
    // caption fails in width or height. It runs before and after the confirmation appears, since
    // either layout could squeeze a label.
    auto checkCaptions = [&form] {
        for (QLabel *label : form->FScrollBox0->widget()->findChildren<QLabel *>()) {
            // A collapsed panel is a one-pixel line by design.
            if (!label->isVisible() || label->text().isEmpty() ||
                label->parentWidget()->height() <= 1)
                continue;
            const QFontMetrics fm(label->font());
            EXPECT_GE(label->width(), fm.horizontalAdvance(label->text()))
                << label->text().toStdString();
            EXPECT_GE(label->height(), fm.height()) << label->text().toStdString();
        }
    };
    QWidget *page = form->FScrollBox0->widget();
    // Mapped to the page inside the scroll box, not to the window, so that scrolling towards the
    // focused edit does not count as a move.
    const QPoint before = expira->mapTo(page, QPoint());
    EXPECT_FALSE(form->EDT_CONFIRMA_SENHA->isVisible());
    checkCaptions();

    // Typed and left with Tab because leaving a changed password is what brings up the
    // confirmation. Setting the text would not exercise that path.
    form->EDT_TSYS_SENHA->setFocus();
    QTest::keyClicks(form->EDT_TSYS_SENHA, QStringLiteral("senha1"));
    QTest::keyClick(form->EDT_TSYS_SENHA, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->EDT_CONFIRMA_SENHA->isVisible());
    // Tab must land on the confirmation although it was hidden when the key was pressed.
    EXPECT_EQ(QApplication::focusWidget(), form->EDT_CONFIRMA_SENHA);
    EXPECT_EQ(expira->mapTo(page, QPoint()), before);
    checkCaptions();
}

TEST_F(UsersTest, SingleUnitAdministratorsNewUserIsLinkedInTheSameTransaction)
{
    loginAs(700, true);
    auto form = openForm();
    click(form->FNewButton);
    // The insert presets N and keeps both fields closed, so such an administrator can choose
    // neither the flag nor the sector.
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TSYS_ADMIN"))->AsString(),
              QStringLiteral("N"));
    EXPECT_FALSE(form->EDT_TSYS_ADMIN->isEnabled());
    EXPECT_FALSE(form->EDT_TSYS_SETOR_FK->isEnabled());
    fillNew(*form, 4321, QStringLiteral("segredo"), QStringLiteral("segredo"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The joined text reads: administrator N, sector 2 and owner 700 from the logged-in user, then
    // spool S, connected N and lock type N, then unit 1. The inner join gives no row if the unit
    // link is absent, so one value proves the user and the link.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT u.tsys_admin || ',' || u.tsys_setor_fk || ',' || "
                  "u.tsys_proprietario_fk || ',' || u.tsys_spool || u.tsys_conectado || "
                  "u.tsys_tipo_bloqueio || ',' || string_agg(l.tlnk_unidade_fk::text, ';') "
                  "FROM tsys_usuario u JOIN tlnk_usuario_unidade l ON l.tlnk_usuario_fk = "
                  "u.tsys_usuario_pk WHERE u.tsys_usuario_pk = 4321 GROUP BY u.tsys_usuario_pk")),
              QStringLiteral("N,2,700,SNN,1"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || ',' || tsys_objeto || ',' || "
                                        "tsys_modulo FROM tsys_usuario_audit")),
              QStringLiteral("I,USUARIO,Controle"));
}

// User 4000 owns 4001 and has one row in each of six tables. The first delete must leave the six
// rows alone; the second, after the ownership has moved, must remove them together.
TEST_F(UsersTest, DeleteRefusesOwnersAndCleansUpTogether)
{
    loginAs(700, true);
    MakeShellUser(4000, QStringLiteral("senha1"), {1}, {QStringLiteral("MG_MAN_USUARIOS_")});
    MakeShellUser(4001, QStringLiteral("senha1"), {1});
    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_proprietario_fk = 4000 WHERE "
                            "tsys_usuario_pk = 4001;"
                            "INSERT INTO tsys_teleoperador VALUES (4000, '12');"
                            "INSERT INTO twms_lnk_usuario_local VALUES (4000, 3);"
                            "INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk) VALUES (4000, 1)"));
    // Six counts in one text, so a partial clean-up shows which table kept its row. The count for
    // tsys_usuario_acesso comes from the one right granted above.
    const QString left = QStringLiteral(
        "SELECT (SELECT count(*) FROM tsys_usuario WHERE tsys_usuario_pk = 4000) || ',' || "
        "(SELECT count(*) FROM tlnk_usuario_unidade WHERE tlnk_usuario_fk = 4000) || ',' || "
        "(SELECT count(*) FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 4000) || ',' || "
        "(SELECT count(*) FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 4000) || ',' || "
        "(SELECT count(*) FROM tsys_teleoperador WHERE tsys_usuario_fk_pk = 4000) || ',' || "
        "(SELECT count(*) FROM twms_lnk_usuario_local WHERE twms_usuario_fk_pk = 4000)");

    auto form = openForm();
    search(*form, 4000);
    ASSERT_EQ(form->GetState(), 1);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // Entry 0 is the delete question; the refusal comes after the Sim and is therefore entry 1.
    EXPECT_EQ(texts().value(1), QStringLiteral("O usuário USUARIO 4000 é proprietário de um "
                                               "grupo. Não pode ser excluído."));
    EXPECT_EQ(ShellValue(left), QStringLiteral("1,1,1,1,1,1"));

    // Giving 4001 to user 999 removes the one obstacle, and the form still shows 4000, so Delete
    // can be clicked again without a new search.
    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_proprietario_fk = 999 WHERE "
                            "tsys_usuario_pk = 4001"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(ShellValue(left), QStringLiteral("0,0,0,0,0,0"));
    // Type E with the deleted code is what a delete leaves in the audit.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || ',' || tsys_codigo FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("E,4000"));
}

TEST_F(UsersTest, OwnRecordCannotBeManaged)
{
    loginAs(700, true);
    auto form = openForm();
    search(*form, 700);
    ASSERT_EQ(form->GetState(), 1);
    // The casts bring the different button classes to one type, without which the braced list
    // could not be deduced.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(form->FEditButton),
                               static_cast<QAbstractButton *>(form->FDeleteButton),
                               static_cast<QAbstractButton *>(form->BtnAcessoUsuario),
                               static_cast<QAbstractButton *>(form->BtnDesbloquearTodos)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Made while the form is already open, then found by the next search, which shows that the
    // disabled buttons belonged to the own record and not to the form.
    MakeShellUser(4002, QStringLiteral("senha1"), {1});
    search(*form, 4002);
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_TRUE(form->FEditButton->isEnabled());
    EXPECT_TRUE(form->FDeleteButton->isEnabled());
    // Another user's "Ace&ssos" opens the rights form for him.
    int shown = 0;
    // The counter stays 0 if another form is opened, since the cast then fails.
    presenter->push([&](QWidget &w) {
        if (auto *access = dynamic_cast<TManUsuariosAcesso *>(&w))
            shown = access->UserID();
    });
    click(form->BtnAcessoUsuario);
    EXPECT_EQ(shown, 4002);
}

namespace {
// Lists the linked units in ascending order, such as "1,2". With no link string_agg gives NULL,
// which the coalesce turns into "-" so that it differs from an empty answer.
QString links(int user)
{
    return ShellValue(QStringLiteral("SELECT coalesce(string_agg(tlnk_unidade_fk::text, ',' ORDER "
                                     "BY tlnk_unidade_fk), '-') FROM tlnk_usuario_unidade WHERE "
                                     "tlnk_usuario_fk = %1")
                          .arg(user));
}
} // namespace

// Gravar is clicked three times. The first opens the unit detail, which is cancelled; the second
// opens it again and a link is entered; the third finds the link, asks the question and writes the
// user with it.
TEST_F(UsersTest, MultiUnitInsertNeedsUnitLinksWrittenWithTheUser)
{
    loginAs(700, true, {1, 2});
    auto form = openForm();
    click(form->FNewButton);
    fillNew(*form, 4400, QStringLiteral("segredo"), QStringLiteral("segredo"));
    // Without links the apply opens the unit detail and writes nothing.
    QString status;
    // Queued ahead of the click because the apply itself opens the dialog. The status is copied
    // inside the step, as it describes the detail only while that is open.
    presenter->push([&](QWidget &) {
        status = form->FUnidades->FStatusValueLabel->text();
        click(form->FUnidades->FCancelButton);
    });
    click(form->FApplyButton);
    EXPECT_EQ(status, QStringLiteral("Incluindo"));
    // The master is still inserting after the cancelled detail, so the data typed so far is kept
    // for the next attempt.
    EXPECT_EQ(form->GetState(), 3);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario WHERE "
                                        "tsys_usuario_pk = 4400")),
              QStringLiteral("0"));
    // A link typed in the detail, the same unit again refused; both written by the apply.
    QStringList seen;
    presenter->push([&](QWidget &) {
        TManUsuariosUnidades &d = *form->FUnidades;
        d.EDT_TLNK_UNIDADE_FK->setFocus();
        QTest::keyClicks(d.EDT_TLNK_UNIDADE_FK, QStringLiteral("2"));
        // The detail asks its own confirmation, answered here. The second unit 2 is refused, so no
        // answer is queued for it.
        presenter->answer(QStringLiteral("Sim"));
        click(d.FApplyButton);
        seen << d.FStatusValueLabel->text();
        click(d.FNewButton);
        d.EDT_TLNK_UNIDADE_FK->setFocus();
        QTest::keyClicks(d.EDT_TLNK_UNIDADE_FK, QStringLiteral("2"));
        const qsizetype before = presenter->records().size();
        click(d.FApplyButton);
        seen << texts().mid(before).join(QLatin1Char('|'));
        // Cancelling drops the refused duplicate, and the count taken afterwards must be 1, the
        // first link alone.
        click(d.FCancelButton);
        seen << QString::number(d.FQD_->RecordCount());
    });
    EXPECT_FALSE(form->BtnUnidades->isEnabled()) << "off in insert";
    // The button for the units is off during an insert, so the detail is reached again through
    // Gravar, which still finds no link.
    click(form->FApplyButton);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Consultando"),
                                 QStringLiteral("O código que você está tentando inserir na "
                                                "seleção já existe."),
                                 QStringLiteral("1")}));
    // The detail's apply keeps the link in memory. Writing it now would refer to a user that has
    // no row yet.
    EXPECT_EQ(links(4400), QStringLiteral("-")) << "nothing before the master's apply";
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    // The unit typed in the detail is linked, not unit 1 of the login.
    EXPECT_EQ(links(4400), QStringLiteral("2"));
}

// A name the column cannot hold makes the database refuse the insert after the form's own checks
// have passed. The second save must write the user and also the unit link.
TEST_F(UsersTest, ANewUserRefusedByTheDatabaseIsLinkedWhenSavedAgain)
{
    loginAs(700, true);
    auto form = openForm();
    click(form->FNewButton);
    fillNew(*form, 4600, QStringLiteral("segredo"), QStringLiteral("segredo"));
    TNField *name = form->FQM_->FieldByName(QStringLiteral("TSYS_NOME"));
    name->SetValue(QString(31, QLatin1Char('X'))); // longer than the column
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario WHERE "
                                        "tsys_usuario_pk = 4600")),
              QStringLiteral("0"));
    EXPECT_EQ(form->GetState(), 3) << "the refused insert is still an insert";
    // The typed password must survive the refusal, or the second save would store something else
    // or ask for it again.
    EXPECT_EQ(form->EDT_TSYS_SENHA->Text(), QStringLiteral("segredo"));

    // Only the name is corrected; code, flags and passwords are those of the first attempt.
    name->SetValue(QStringLiteral("NOVO USUARIO"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->GetState(), 1)
        << texts().join(QLatin1Char('|')).toStdString() << " at "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())
               .toStdString();
    // The link to unit 1 belongs to the insert that failed. If the form took it as already
    // written, this would read "-".
    EXPECT_EQ(links(4600), QStringLiteral("1"));
}

// With S and no date the save is refused before its question; S with 31/12/2027 is stored as
// "S|31/12/2027"; N needs no date and reads "N|NULL".
TEST_F(UsersTest, AnExpiringPasswordNeedsItsDate)
{
    loginAs(700, true);
    struct Case
    {
        QString expires, date;
        bool refused;
    };
    int id = 4700;
    for (const Case &c : {Case{QStringLiteral("S"), QString(), true},
                          Case{QStringLiteral("S"), QStringLiteral("31/12/2027"), false},
                          Case{QStringLiteral("N"), QString(), false}}) {
        SCOPED_TRACE(c.expires.toStdString() + "|" + c.date.toStdString());
        auto form = openForm();
        click(form->FNewButton);
        fillNew(*form, ++id, QStringLiteral("segredo"), QStringLiteral("segredo"));
        // Set after fillNew, which writes N into this flag.
        form->FQM_->FieldByName(QStringLiteral("TSYS_SENHA_EXPIRA"))->SetValue(c.expires);
        // The date is not touched when the case has none, so the field remains as the insert left
        // it.
        if (!c.date.isEmpty())
            form->FQM_->FieldByName(QStringLiteral("TSYS_DATA_SENHA_EXPIRA"))
                ->SetValue(QDate::fromString(c.date, QStringLiteral("dd/MM/yyyy")));
        presenter->answer(QStringLiteral("Sim"));
        const qsizetype before = presenter->records().size();
        click(form->FApplyButton);
        const QStringList shown = texts().mid(before);
        // The question comes after the checks, so its absence tells that the save was stopped by
        // one of them.
        EXPECT_EQ(shown.contains(QStringLiteral("Os dados estão corretos?")), !c.refused)
            << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_senha_expira || '|' || "
                                            "coalesce(to_char(tsys_data_senha_expira, "
                                            "'DD/MM/YYYY'), 'NULL') FROM tsys_usuario WHERE "
                                            "tsys_usuario_pk = %1")
                                 .arg(id)),
                  c.refused ? QString()
                            : c.expires + QLatin1Char('|') +
                                  (c.date.isEmpty() ? QStringLiteral("NULL") : c.date));
        if (c.refused) {
            // The refusal also has to take the user to the field that is lacking.
            EXPECT_EQ(QApplication::focusWidget(), form->EDT_TSYS_DATA_SENHA_EXPIRA);
        }
    }
}

TEST_F(UsersTest, UnitsOfAShownUserAreAddedOrDeletedNeverEdited)
{
    loginAs(700, true, {1, 2});
    MakeShellUser(4500, QStringLiteral("senha1"), {1, 2});
    // Owner and sector supply two of the header texts checked below: "USUARIO 700" and "VENDAS".
    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_proprietario_fk = 700, tsys_setor_fk = "
                            "2 WHERE tsys_usuario_pk = 4500"));
    auto form = openForm();
    search(*form, 4500);
    ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(form->BtnUnidades->isEnabled());
    QStringList header;
    // Both start with values that fail the checks below, so a step that does not run is noticed.
    bool editable = true;
    int deleted = 0;
    presenter->push([&](QWidget &) {
        TManUsuariosUnidades &d = *form->FUnidades;
        for (QLabel *l : {d.LBL_TSYS_USUARIO_PK_A, d.LBL_TSYS_NOME_A, d.LBL_TSYS_SETOR_FK_A,
                          d.LBL_TSYS_PROPRIETARIO_FK_A})
            header << l->text();
        editable = d.FEditButton->isEnabled();
        d.FGrid->setFocus();
        QTest::keyClick(d.FGrid, Qt::Key_Return);
        // Return on the grid must leave the detail in state 1. A change of state counts as
        // editable just as an enabled button does.
        editable = editable || d.GetState() != 1;
        // Which of the two links is current is not fixed by the test, so its unit is read before
        // the delete and used for the expected result.
        deleted = d.FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK"))->Value().toInt();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(d.FGrid, Qt::Key_Delete);
    });
    click(form->BtnUnidades);
    EXPECT_EQ(header, (QStringList{QStringLiteral("4500"), QStringLiteral("USUARIO 4500"),
                                   QStringLiteral("VENDAS"), QStringLiteral("USUARIO 700")}));
    EXPECT_FALSE(editable) << "neither the button nor Enter edits a link";
    ASSERT_NE(deleted, 0);
    EXPECT_EQ(links(4500), QStringLiteral("1,2")) << "nothing before the master's apply";
    // The deletion is held in the detail, so the master has to enter edit for Gravar to have
    // something to save.
    ASSERT_EQ(form->GetState(), 2) << "the master follows into edit";
    EXPECT_FALSE(form->EDT_TSYS_ADMIN->isEnabled()) << "an administrator makes no administrator";
    // The password itself is untouched; the confirmation is filled with the stored one so that the
    // two agree at the save.
    form->EDT_CONFIRMA_SENHA->SetText(QStringLiteral("senha1"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // With unit 1 deleted "2" remains, with unit 2 deleted "1".
    EXPECT_EQ(links(4500), QString::number(deleted == 1 ? 2 : 1))
        << texts().join(QLatin1Char('|')).toStdString();

    // A single-unit user has no "Uni&dades".
    loginAs(701, true);
    // User 701 has just unit 1, so the same record, still with one link, offers no unit detail.
    auto single = openForm();
    search(*single, 4500);
    EXPECT_FALSE(single->BtnUnidades->isEnabled());
}

TEST_F(UsersTest, PasswordChangeIsEditOnlyCheckedAndAudited)
{
    loginAs(700, true);
    MakeShellUser(4600, QStringLiteral("antiga1"), {1});
    // This form has an ID of its own, and loginAs grants the right for it besides that of the
    // register.
    TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_SENHA_"));
    std::unique_ptr<TManUsuariosSenha> form(NewForm<TManUsuariosSenha>());
    TNForm::InitializeInternalFormID(QString());
    showActive(*form);
    form->EDT_CONSULTA_USUARIO->setFocus();
    form->EDT_CONSULTA_USUARIO->SetText(QStringLiteral("4600"));
    QTest::keyClick(form->EDT_CONSULTA_USUARIO, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->FNewButton->isEnabled());
    EXPECT_FALSE(form->FDeleteButton->isEnabled());
    EXPECT_TRUE(form->FEditButton->isEnabled());
    struct Case
    {
        QString password, message, stored;
    };
    // The five characters of "curta" are refused and leave the old password stored. "novas1" has
    // six and replaces it, on the same form and in the same edit.
    for (const Case &c :
         {Case{QStringLiteral("curta"), QStringLiteral("Senha deve ter no mínimo 6 caracteres!"),
               QStringLiteral("antiga1")},
          Case{QStringLiteral("novas1"), QString(), QStringLiteral("novas1")}}) {
        SCOPED_TRACE(c.password.toStdString());
        // The refused case leaves the form in state 2, so Editar is clicked for the first case and
        // not again for the second.
        if (form->GetState() == 1)
            click(form->FEditButton);
        ASSERT_EQ(form->GetState(), 2);
        form->EDT_TSYS_SENHA->setFocus();
        form->EDT_TSYS_SENHA->selectAll();
        QTest::keyClicks(form->EDT_TSYS_SENHA, c.password);
        // Leaving the changed password shows the confirmation and moves the focus there, so the
        // keys that follow go to the right edit.
        QTest::keyClick(form->EDT_TSYS_SENHA, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->EDT_CONFIRMA_SENHA->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form->EDT_CONFIRMA_SENHA)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())
                   .toStdString();
        QTest::keyClicks(form->EDT_CONFIRMA_SENHA, c.password);
        // Just the accepted case gets as far as the question, so only there is an answer queued.
        if (c.message.isEmpty())
            presenter->answer(QStringLiteral("Sim"));
        const qsizetype before = presenter->records().size();
        click(form->FApplyButton);
        EXPECT_EQ(texts().mid(before).value(0),
                  c.message.isEmpty() ? QStringLiteral("Os dados estão corretos?") : c.message);
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_senha FROM tsys_usuario WHERE "
                                            "tsys_usuario_pk = 4600")),
                  c.stored);
    }
    // The aggregate would show a second entry if the refused attempt had been audited too. The
    // texts name the user, while neither password appears.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || ',' || tsys_objeto || ',' "
                                        "|| tsys_instancia || ',' || tsys_modulo, ';') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("A,a Senha do usuário 4600 - USUARIO 4600,Alteração de Senha do "
                             "Usuário,Controle do Sistema"));
}

// The chord is Ctrl+Alt+Shift+S in the search edit. User 700 is an administrator and still gets
// nothing, so the flag alone does not open the form.
TEST_F(UsersTest, PasswordKindsOpenOnlyForTheSuperUserWithTheChord)
{
    struct Case
    {
        int user;
        bool opens;
    };
    for (const Case c : {Case{700, false}, Case{999, true}}) {
        SCOPED_TRACE(c.user);
        // User 999 logs in as SetUp left it, in sector 1; loginAs would move it to sector 2.
        if (c.user == 999)
            ASSERT_TRUE(LoginAs(999, 1));
        else
            loginAs(c.user, true);
        auto form = openForm();
        QStringList tree, run;
        presenter->push([&](QWidget &w) {
            auto *kinds = dynamic_cast<TManSenhas *>(&w);
            if (!kinds)
                return;
            // The iterator goes depth first, so the root "Senhas" comes before its four children,
            // as the expected list has them.
            for (QTreeWidgetItemIterator it(kinds->TreeView); *it; ++it)
                tree << (*it)->text(0);
            for (QAction *a : kinds->MNU_SENHAS->findChildren<QAction *>())
                QObject::connect(a, &QAction::triggered, [&run, a] { run << a->objectName(); });
            // Index 3 is the fourth child, "Equação de Estoque". Return on it must trigger the
            // action of that name, which the connections above record in `run`.
            QTreeWidgetItem *last = kinds->TreeView->topLevelItem(0)->child(3);
            kinds->TreeView->setFocus();
            kinds->TreeView->setCurrentItem(last);
            QTest::keyClick(kinds->TreeView, Qt::Key_Return);
        });
        const qsizetype before = presenter->records().size();
        form->EDT_CONSULTA_USUARIO->setFocus();
        QTest::keyClick(form->EDT_CONSULTA_USUARIO, Qt::Key_S,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        // One more dialog for user 999 and none for 700, counted from just before the chord.
        EXPECT_EQ(presenter->records().size() - before, c.opens ? 1 : 0);
        if (!c.opens)
            continue;
        EXPECT_EQ(tree,
                  (QStringList{QStringLiteral("Senhas"), QStringLiteral("Outros Movimentos"),
                               QStringLiteral("Outros Movimentos Custo"), QStringLiteral("Pedido"),
                               QStringLiteral("Equação de Estoque")}));
        EXPECT_EQ(run, QStringList{QStringLiteral("TSYS_SN_EQUACAO_ESTOQUE")});
    }
}

// The password edits are followed through an insert: they show the stored text, are emptied by
// Novo, receive another password, and must show the stored one again after the cancel.
TEST_F(UsersTest, ACancelledInsertGivesThePasswordEditsTheirTextBack)
{
    loginAs(700, true);
    MakeShellUser(4003, QStringLiteral("senha9"), {1});
    auto form = openForm();
    search(*form, 4003);
    ASSERT_EQ(form->GetState(), 1);
    EXPECT_EQ(form->EDT_TSYS_SENHA->Text(), QStringLiteral("senha9"));
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    EXPECT_TRUE(form->EDT_TSYS_SENHA->Text().isEmpty());
    form->EDT_TSYS_SENHA->SetText(QStringLiteral("outra1"));
    form->EDT_CONFIRMA_SENHA->SetText(QStringLiteral("outra1"));
    // Cancelling an insert with typed data asks first; Sim drops it.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    ASSERT_NE(form->GetState(), 3) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->EDT_TSYS_SENHA->Text(), QStringLiteral("senha9"));
    // The confirmation gets the stored password as well. If it kept "outra1", a later save of the
    // old record would find two different passwords.
    EXPECT_EQ(form->EDT_CONFIRMA_SENHA->Text(), QStringLiteral("senha9"));
}

TEST_F(UsersTest, ThePrintButtonOpensTheListingAsATask)
{
    loginAs(700, true);
    // Declared before the window so that it is destroyed after it, and filled before OpenTask asks
    // for a form by its class name.
    TFormRegistry registry;
    RegisterUserForms(registry);
    TestMainWindow window(registry);
    TMainForm &main = window.main;
    auto *users = window.OpenTask<TManUsuarios>(QStringLiteral("TManUsuarios"),
                                                QStringLiteral("MG_MAN_USUARIOS_"));
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(users->FPrintButton->isEnabled());
    click(users->FPrintButton);
    // The listing is looked up among the main form's tasks, so this fails if the button opened it
    // as a loose window.
    TNForm *listing = main.FormOf(QStringLiteral("TRelCnfUsuarios"));
    ASSERT_NE(listing, nullptr) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(main.ActiveChild(), listing);
    EXPECT_EQ(listing->objectName(), QStringLiteral("RelCnfUsuarios"));
}

// The lookup buttons of a new user's record and of its unit links open their lists; a Sim/Não
// field refuses a code outside its list when it is left.
TEST_F(UsersTest, RecordLookupsOpenTheirListsAndSimNaoRefusesOtherCodes)
{
    // Two units are needed for the last part: with a single one the apply links the user itself
    // and does not open the unit detail.
    loginAs(999, true, {1, 2});
    auto form = openForm();
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    // Returns the class of the first dialog opened by the button inside the edit. The count taken
    // before the click is also the index of the first new record. "no button" and "nothing" tell
    // an absent or hidden button from one that opened no dialog.
    const auto listOf = [this](TNLineEdit *edit) {
        const qsizetype before = presenter->records().size();
        edit->SetText(QString());
        auto *button = edit->findChild<QAbstractButton *>();
        if (!button || !button->isVisible())
            return QStringLiteral("no button");
        click(button);
        return presenter->records().size() > before ? presenter->records()[before].className
                                                    : QStringLiteral("nothing");
    };
    // Clears the field in the record as well as the edit. The sector's list is then expected as a
    // TNFBrowse, while the Sim/Não fields below open a TNFSelect.
    form->FQM_->FieldByName(QStringLiteral("TSYS_SETOR_FK"))->Clear();
    EXPECT_EQ(listOf(form->EDT_TSYS_SETOR_FK), QStringLiteral("TNFBrowse"));
    for (TNTagDBEdit *tag :
         {form->EDT_TSYS_SENHA_EXPIRA, form->EDT_TSYS_ALTERAR_SENHA, form->EDT_TSYS_ENVIA_MENSAGEM,
          form->EDT_TSYS_PARAM_DEFAULT, form->EDT_TSYS_ADMIN, form->EDT_TSYS_LIBERA_SETOR,
          form->EDT_TSYS_ACESSA_WEB})
        EXPECT_EQ(listOf(tag), QStringLiteral("TNFSelect")) << tag->objectName().toStdString();

    // The lists opened above took the activation, and the focus check below needs it back.
    showActive(*form);
    form->EDT_TSYS_ENVIA_MENSAGEM->setFocus();
    QTest::keyClicks(form->EDT_TSYS_ENVIA_MENSAGEM, QStringLiteral("X"));
    const qsizetype before = presenter->records().size();
    // The refusal is raised while Tab leaves the edit, so the key runs in the boundary. The focus
    // must stay, or a wrong code could be left behind.
    Zemora::guarded([&] {
        QTest::keyClick(form->EDT_TSYS_ENVIA_MENSAGEM, Qt::Key_Tab);
        return true;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().mid(before),
              QStringList{QStringLiteral("O código informado não foi cadastrado.")});
    EXPECT_TRUE(form->EDT_TSYS_ENVIA_MENSAGEM->hasFocus());

    // The unit of a link, in the dialog the apply opens.
    QString linkList;
    // Queued for the dialog Gravar opens because the new user has no unit link. Its unit edit is
    // tried with the same helper, then the detail is cancelled and nothing is saved.
    presenter->push([&](QWidget &) {
        TManUsuariosUnidades &d = *form->FUnidades;
        linkList = listOf(d.EDT_TLNK_UNIDADE_FK);
        click(d.FCancelButton);
    });
    // Replaces the refused X in the record before the rest is filled in and saved.
    form->FQM_->FieldByName(QStringLiteral("TSYS_ENVIA_MENSAGEM"))->SetValue(QStringLiteral("N"));
    fillNew(*form, 4600, QStringLiteral("segredo"), QStringLiteral("segredo"));
    click(form->FApplyButton);
    EXPECT_EQ(linkList, QStringLiteral("TNFBrowse"));
}

// Browsing after an insert shows the owner's row whole, inside the page's scrolled area.
TEST_F(UsersTest, OwnerRowShownWholeInBrowse)
{
    loginAs(700, true);
    MakeShellUser(4700, QStringLiteral("senha1"), {1});
    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_proprietario_fk = 700 WHERE "
                            "tsys_usuario_pk = 4700"));
    auto form = openForm();
    // A low window leaves little height for the page, which is where the last rows would be
    // squeezed or cut off.
    form->resize(1366, 500);
    // The insert and its cancel come first on purpose: the row is checked in the layout that
    // browsing builds after an insert, not in that of a fresh form.
    click(form->FNewButton);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    search(*form, 4700);
    ASSERT_EQ(form->GetState(), 1);
    QCoreApplication::processEvents();
    QWidget *row = form->PNL_NOME_PROPRIETARIO;
    // The row needs at least its own preferred height and that of the edit inside it; a collapsed
    // or half-opened row fails one of the two.
    EXPECT_GE(row->height(), row->sizeHint().height());
    EXPECT_GE(row->height(), form->EDT_NOME_PROPRIETARIO->sizeHint().height());
    const QWidget *client = form->FScrollBox0->widget();
    // The bottom edge is compared with the height of the scrolled page, not of the window, because
    // a row further down can still be reached by scrolling.
    EXPECT_LE(row->geometry().bottom(), client->height());
    EXPECT_EQ(form->EDT_NOME_PROPRIETARIO->Text(), QStringLiteral("USUARIO 700"));
}

// The user code takes no more than its integer column: typed digits stop at the longest number
// it holds, a number past its range is refused in the edit with the message naming it, never
// as an unexpected error, and the insert stores nothing until the code fits.
TEST_F(UsersTest, TheCodeTakesNoMoreThanItsColumn)
{
    loginAs(700, true);
    auto form = openForm();
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    // The other fields are made valid with an acceptable code first, so that the code typed
    // afterwards is the one thing left to refuse.
    fillNew(*form, 4602, QStringLiteral("segredo"), QStringLiteral("segredo"));
    TNDBEdit *code = form->EDT_TSYS_USUARIO_PK;
    code->setFocus();
    code->selectAll();
    // As many digits as the login takes.
    QTest::keyClicks(code, QStringLiteral("123456789012345"));
    // Fifteen digits were sent and the first five remain: the edit drops further keys and raises
    // no message.
    EXPECT_EQ(code->Text(), QStringLiteral("12345"));
    // A longer code that reached the record some other way is refused at the save.
    form->FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->SetValue(123456);
    presenter->answer(QStringLiteral("Sim"));
    const qsizetype before = texts().size();
    click(form->FApplyButton);
    // The message is the only entry, so the save stops before its confirmation question.
    EXPECT_EQ(texts().mid(before),
              QStringList{QStringLiteral("O valor informado em \"Código\" é maior do que o campo "
                                         "comporta.")});
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(form->GetState(), 3);
    // Neither the code cut by the edit nor the six-digit one may have been stored.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario WHERE "
                                        "tsys_usuario_pk IN (12345, 123456)")),
              QStringLiteral("0"));
    // Looks through the messages of the whole test, so a conversion error raised while typing
    // would be found too.
    for (const QString &r : texts())
        EXPECT_FALSE(r.contains(QStringLiteral("não é um valor válido"))) << r.toStdString();
}

namespace {
// What the tables hold of users 600 and 999: their rows, unit links and special accesses.
QString usersState()
{
    // The parts are joined with "||", where one NULL makes the whole text NULL. A user set without
    // special accesses is an expected case, hence the coalesce to "-" in that part.
    return ShellValue(QStringLiteral(
        "SELECT (SELECT string_agg(tsys_usuario_pk || ':' || tsys_nome || ':' || tsys_senha || "
        "':' || tsys_admin, ',' ORDER BY tsys_usuario_pk) FROM tsys_usuario WHERE "
        "tsys_usuario_pk IN (600, 999)) || '|' || (SELECT string_agg(tlnk_usuario_fk || ':' || "
        "tlnk_unidade_fk, ',' ORDER BY 1) FROM tlnk_usuario_unidade WHERE tlnk_usuario_fk IN "
        "(600, 999)) || '|' || (SELECT coalesce(string_agg(tsys_usuario_fk_pk || ':' || "
        "tsys_unidade_fk_pk || ':' || tsys_supervisor_caixa, ',' ORDER BY 1), '-') FROM "
        "tsys_usuario_especial WHERE tsys_usuario_fk_pk IN (600, 999))"));
}

// Starts an insert, an edit and a delete of the rows' current row, each in the exception
// boundary, and cancels what was started.
void changeRows(TNQuery &rows)
{
    // The dataset methods are called through member pointers, going past the buttons and keys of
    // the form, so that a refusal must come from the rows themselves.
    for (void (TNQuery::*change)() : {&TNQuery::Append, &TNQuery::Edit, &TNQuery::Delete}) {
        // The boundary is inside the loop: a refused Append must not keep Edit and Delete from
        // being tried.
        Zemora::guarded([&] {
            (rows.*change)();
            return true;
        });
        // A change that did start is cancelled so that the next one begins from browse. A delete
        // that went through cannot be undone here and shows up in the row count or the stored
        // rows.
        if (rows.IsEditing())
            rows.Cancel();
    }
}

// The enabled state of New, Edit and Delete as "NED", "-" for a button off.
template <class Form> QString changeButtons(const Form &form)
{
    // A template because it is used for two detail forms and needs just the three buttons they
    // have in common. "---" means that nothing can be changed.
    QString text;
    text += form.FNewButton->isEnabled() ? QLatin1Char('N') : QLatin1Char('-');
    text += form.FEditButton->isEnabled() ? QLatin1Char('E') : QLatin1Char('-');
    text += form.FDeleteButton->isEnabled() ? QLatin1Char('D') : QLatin1Char('-');
    return text;
}
} // namespace

// A user who may not manage the shown user (no administrator; himself) changes him through no
// form the register opens: the unit links (the road Novo, a unit, Aplicar, Sim, Esc, then
// Gravar) and the special accesses; the buttons are off, and keys or actions run anyway change
// neither the rows nor the master's state.
TEST_F(UsersTest, NoDetailChangesAUserTheCurrentUserMayNotManage)
{
    loginAs(600, false, {1, 2});
    // User 600 is special in unit 1, so "Es&pecial" is on for him.
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk, tsys_supervisor_caixa) VALUES (600, 1, 'N'), "
                            "(999, 1, 'N')"));
    // Taken once after the preparation and compared after both users, so a change to either of
    // them by either detail is caught.
    const QString before = usersState();
    // User 999 is somebody else whom a plain user may not manage; 600 is the current user himself.
    for (const int shown : {999, 600}) {
        SCOPED_TRACE(shown);
        auto form = openForm();
        search(*form, shown);
        ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(form->FEditButton->isEnabled());
        // Editar is off but the two detail buttons are on: the details may be looked at, and the
        // steps below try to change something from there.
        ASSERT_TRUE(form->BtnUnidades->isEnabled());
        ASSERT_TRUE(form->btnUsuarioEspecial->isEnabled());

        QStringList units;
        presenter->push([&](QWidget &) {
            TManUsuariosUnidades &d = *form->FUnidades;
            units << changeButtons(d);
            // The steps go on although the button is off, since typing, applying and the grid keys
            // each have to be harmless on their own.
            click(d.FNewButton);
            d.EDT_TLNK_UNIDADE_FK->setFocus();
            QTest::keyClicks(d.EDT_TLNK_UNIDADE_FK, QStringLiteral("2"));
            click(d.FApplyButton);
            d.FGrid->setFocus();
            for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Return})
                QTest::keyClick(d.FGrid, key);
            // The rows themselves refuse, whatever starts the change.
            changeRows(*d.FQD_);
            // The texts are the detail's status, the master's status and the number of links. The
            // master is read while the detail is open, since a started change would take it into
            // edit.
            units << d.FStatusValueLabel->text() << form->FStatusValueLabel->text()
                  << QString::number(d.FQD_->RecordCount());
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        click(form->BtnUnidades);
        // User 999 has the single link made in SetUp, user 600 the two given to loginAs.
        EXPECT_EQ(units, (QStringList{QStringLiteral("---"), QStringLiteral("Consultando"),
                                      QStringLiteral("Consultando"),
                                      QString::number(shown == 999 ? 1 : 2)}));

        QStringList special;
        presenter->push([&](QWidget &w) {
            // Cast to a reference, so a different dialog throws here and is not passed over.
            auto &f = dynamic_cast<TManUsuariosEspeciais &>(w);
            special << changeButtons(f);
            click(f.FEditButton);
            changeRows(*f.FQD_);
            special << f.FStatusValueLabel->text() << form->FStatusValueLabel->text();
        });
        click(form->btnUsuarioEspecial);
        EXPECT_EQ(special, (QStringList{QStringLiteral("---"), QStringLiteral("Consultando"),
                                        QStringLiteral("Consultando")}));

        // Nothing to save: the master never left browse.
        EXPECT_EQ(form->GetState(), 1);
        // Gravar is clicked as the last step of the road described above. A change held in memory
        // by a detail would be written now, and the comparison with the first state would fail.
        click(form->FApplyButton);
        EXPECT_EQ(usersState(), before);
    }
}

// Editar and Gravar with the password kept ask for no confirmation while its row is collapsed;
// a new password typed with the row collapsed opens it and asks for it. Both user forms.
TEST_F(UsersTest, ACollapsedConfirmationIsAskedForOnlyForANewPassword)
{
    loginAs(700, true);
    MakeShellUser(4700, QStringLiteral("antiga1"), {1});
    const QString SRequired = QStringLiteral("O preenchimento deste campo é obrigatório.");
    const QString SConfirm = QStringLiteral("Os dados estão corretos?");
    struct Case
    {
        // The two forms share the rule but not a class, so a flag picks the one to build, and the
        // remaining members apply to both.
        bool register_; // the user register, else the password form
        QString typed;  // appended to the password, not leaving its edit
        QStringList shown;
        QString stored;
    };
    // Without typing, the save asks just its usual question. With an X added it stops at the
    // required field. The stored password is "antiga1" in all four cases, since the typed one is
    // not confirmed.
    for (const Case &c :
         {Case{true, QString(), {SConfirm}, QStringLiteral("antiga1")},
          Case{false, QString(), {SConfirm}, QStringLiteral("antiga1")},
          Case{true, QStringLiteral("X"), {SRequired}, QStringLiteral("antiga1")},
          Case{false, QStringLiteral("X"), {SRequired}, QStringLiteral("antiga1")}}) {
        SCOPED_TRACE((c.register_ ? "register " : "password form ") + c.typed.toStdString());
        // One of the two owners is filled for a case and keeps the form alive for it. The plain
        // pointers below give both forms the same names, so the checks are written once.
        std::unique_ptr<TManUsuarios> users;
        std::unique_ptr<TManUsuariosSenha> passwords;
        TTPLManPageForm *form = nullptr;
        TNEdit *password = nullptr, *confirm = nullptr;
        if (c.register_) {
            users = openForm();
            search(*users, 4700);
            form = users.get();
            password = users->EDT_TSYS_SENHA;
            confirm = users->EDT_CONFIRMA_SENHA;
        } else {
            TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_SENHA_"));
            passwords.reset(NewForm<TManUsuariosSenha>());
            TNForm::InitializeInternalFormID(QString());
            showActive(*passwords);
            passwords->EDT_CONSULTA_USUARIO->setFocus();
            passwords->EDT_CONSULTA_USUARIO->SetText(QStringLiteral("4700"));
            QTest::keyClick(passwords->EDT_CONSULTA_USUARIO, Qt::Key_Return);
            QCoreApplication::processEvents();
            form = passwords.get();
            password = passwords->EDT_TSYS_SENHA;
            confirm = passwords->EDT_CONFIRMA_SENHA;
        }
        ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
        click(form->FEditButton);
        ASSERT_EQ(form->GetState(), 2);
        // The starting point of the cases: entering edit alone must not open the confirmation row.
        ASSERT_FALSE(confirm->isVisible());
        if (!c.typed.isEmpty()) {
            password->setFocus();
            // Moves the cursor to the end and drops the selection, so that X makes "antiga1X" and
            // does not replace the whole text.
            password->end(false);
            // No Tab follows, so the confirmation has not been opened by leaving the edit. The
            // save has to notice the new password itself.
            QTest::keyClicks(password, c.typed);
        }
        // The refused cases stop before the question, so no answer is queued for them.
        if (c.shown.value(0) == SConfirm)
            presenter->answer(QStringLiteral("Sim"));
        const qsizetype before = texts().size();
        click(form->FApplyButton);
        // The whole list is compared: a required-field message in the cases with the password kept
        // would fail here.
        EXPECT_EQ(texts().mid(before), c.shown);
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_senha FROM tsys_usuario WHERE "
                                            "tsys_usuario_pk = 4700")),
                  c.stored);
        // A refusal must open the row and stay in edit, so that the confirmation can be typed; a
        // save goes back to showing the record.
        if (c.shown.value(0) == SRequired) {
            EXPECT_TRUE(confirm->isVisible()) << "the confirmation is shown to be typed";
            EXPECT_EQ(form->GetState(), 2);
        } else {
            EXPECT_EQ(form->GetState(), 1);
        }
    }
}
