#include "core/db/ndataset.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/man_usuarios.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    QCoreApplication::processEvents();
}

struct UsersTest : ShellFixture
{
    // Logs in as `user` of unit 1, administrator or not, holding the user register's right.
    void loginAs(int user, bool admin, const QList<int> &units = {1})
    {
        MakeShellUser(user, QStringLiteral("senha1"), units, {QStringLiteral("MG_MAN_USUARIOS_")});
        ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_admin = '%1', tsys_setor_fk = 2 "
                                "WHERE tsys_usuario_pk = %2")
                     .arg(admin ? QStringLiteral("S") : QStringLiteral("N"))
                     .arg(user));
        ASSERT_TRUE(LoginAs(user, 1));
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(QStringLiteral("INSERT INTO tbas_setor VALUES (2, 'VENDAS') ON CONFLICT DO "
                                "NOTHING; DELETE FROM tsys_usuario WHERE tsys_usuario_pk "
                                "> 700 AND tsys_usuario_pk NOT IN (999, 98765);"
                                "TRUNCATE tsys_usuario_audit"));
    }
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
        if (form.GetState() != 0)
            click(form.FSearchButton);
        showActive(form);
        form.EDT_CONSULTA_USUARIO->setFocus();
        form.EDT_CONSULTA_USUARIO->SetText(QString::number(user));
        QTest::keyClick(form.EDT_CONSULTA_USUARIO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A new user: id, name, password and confirmation typed, flags 'N'.
    void fillNew(TManUsuarios &form, int id, const QString &password, const QString &confirm)
    {
        TNQuery &q = *form.FQM_;
        q.FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->SetValue(id);
        q.FieldByName(QStringLiteral("TSYS_NOME"))->SetValue(QStringLiteral("NOVO USUARIO"));
        for (const char *flag : {"TSYS_SENHA_EXPIRA", "TSYS_ENVIA_MENSAGEM", "TSYS_PARAM_DEFAULT",
                                 "TSYS_LIBERA_SETOR", "TSYS_ACESSA_WEB", "TSYS_ALTERAR_SENHA"})
            q.FieldByName(QLatin1String(flag))->SetValue(QStringLiteral("N"));
        if (q.FieldByName(QStringLiteral("TSYS_ADMIN"))->AsString().isEmpty())
            q.FieldByName(QStringLiteral("TSYS_ADMIN"))->SetValue(QStringLiteral("N"));
        if (q.FieldByName(QStringLiteral("TSYS_SETOR_FK"))->AsString().isEmpty())
            q.FieldByName(QStringLiteral("TSYS_SETOR_FK"))->SetValue(1);
        form.EDT_TSYS_SENHA->SetText(password);
        form.EDT_CONFIRMA_SENHA->SetText(confirm);
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};

} // namespace

TEST_F(UsersTest, SuggestionSkipsTheSystemUsers)
{
    loginAs(700, true);
    struct Case
    {
        int highest, expected;
    };
    for (const Case c : {Case{998, 1000}, Case{98764, 98766}}) {
        SCOPED_TRACE(c.highest);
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
        click(form->btnSugestao);
        EXPECT_EQ(form->EDT_TSYS_USUARIO_PK->Text(), QString::number(c.expected));
    }
}

TEST_F(UsersTest, PasswordRulesAndConfirmation)
{
    loginAs(700, true);
    struct Case
    {
        QString password, confirm, message;
        bool stored;
    };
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
        if (c.message.isEmpty())
            EXPECT_EQ(shown, QStringList{QStringLiteral("Os dados estão corretos?")});
        else
            EXPECT_EQ(shown.value(0), c.message);
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_senha FROM tsys_usuario WHERE "
                                            "tsys_usuario_pk = %1")
                                 .arg(id)),
                  c.stored ? c.password : QString());
    }
}

TEST_F(UsersTest, SingleUnitAdministratorsNewUserIsLinkedInTheSameTransaction)
{
    loginAs(700, true);
    auto form = openForm();
    click(form->FNewButton);
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TSYS_ADMIN"))->AsString(),
              QStringLiteral("N"));
    EXPECT_FALSE(form->EDT_TSYS_ADMIN->isEnabled());
    EXPECT_FALSE(form->EDT_TSYS_SETOR_FK->isEnabled());
    fillNew(*form, 4321, QStringLiteral("segredo"), QStringLiteral("segredo"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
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
    EXPECT_EQ(texts().value(1), QStringLiteral("O usuário USUARIO 4000 é proprietário de um "
                                               "grupo. Não pode ser excluído."));
    EXPECT_EQ(ShellValue(left), QStringLiteral("1,1,1,1,1,1"));

    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_proprietario_fk = 999 WHERE "
                            "tsys_usuario_pk = 4001"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(ShellValue(left), QStringLiteral("0,0,0,0,0,0"));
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
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(form->FEditButton),
                               static_cast<QAbstractButton *>(form->FDeleteButton),
                               static_cast<QAbstractButton *>(form->BtnAcessoUsuario),
                               static_cast<QAbstractButton *>(form->BtnDesbloquearTodos)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    MakeShellUser(4002, QStringLiteral("senha1"), {1});
    search(*form, 4002);
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_TRUE(form->FEditButton->isEnabled());
    EXPECT_TRUE(form->FDeleteButton->isEnabled());
}
