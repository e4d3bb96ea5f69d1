// The roads of the two registers whose new record needs a modal detail before it is stored,
// walked from their menu items by the demo's super user through clicks and keys, every step
// read back with SQL: the sales condition with its instalment plan, the user with its units.
#include "app/tests/recordroad.h"
#include "commercial/man_condicao_venda.h"
#include "commercial/man_condicao_venda_prazo.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/session/nsysconnection.h"
#include "core/validation/ndbvalidtext.h"
#include "shell/users/man_usuarios.h"
#include "shell/users/man_usuarios_unidades.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/login/nsysconnectiondialog.h"

#include <QLineEdit>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

const QString SParcelas = QStringLiteral("A quantidade de parcelas para esta condição de venda "
                                         "deve ser um valor numérico válido maior que zero.");
const QString SSoma =
    QStringLiteral("A soma dos percentuais das parcelas é diferente de 100%. Corrija os valores "
                   "antes de liberar a condição de venda para uso.");
const QString SOrdem = QStringLiteral(
    "A definição de prazos da condição de venda não está correta. Os prazos das parcelas devem "
    "ser definidos em ordem crescente (Por exemplo: 30-60-90). Corrija os valores.");
const QString SSucesso =
    QStringLiteral("O parcelamento da condição de venda foi definido com sucesso.");
const QString SAtiva = QStringLiteral("Esta condição de venda está ativa e não pode ser excluída.");
const QString SRequired = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ConditionUserRoadTest : public RoadFixture
{
protected:
    // The texts of the windows shown since `from` but the questions and lists.
    QStringList textsSince(qsizetype from) const
    {
        QStringList texts;
        for (const QString &m : messages(from))
            texts << m.section(QStringLiteral(": "), 1);
        return texts;
    }
    // Opens `className` from its menu item; the maintenance form.
    ManForm open(const QString &className)
    {
        openAsUser(className, MenuEntryOf(className));
        TNForm *task = window->FormOf(className);
        EXPECT_NE(task, nullptr) << className.toStdString();
        return task ? ManForm::Of(task) : ManForm{};
    }
    // Each column of the row `condition` names against its expected text ("-" for NULL).
    void expectColumns(const QString &table, const QString &condition,
                       const std::map<QString, QString> &expected, const QString &step)
    {
        for (const auto &[column, text] : expected)
            EXPECT_EQ(ShellValue(QStringLiteral("SELECT coalesce(rtrim((%1)::text), '-') FROM %2 "
                                                "WHERE %3")
                                     .arg(column, table, condition)),
                      text)
                << step.toStdString() << ": " << column.toStdString();
    }
    // Gravar; the messages shown.
    QStringList save(const ManForm &m, const QString &step)
    {
        const qsizetype from = presenter->records().size();
        click(m.applyButton);
        noUnexpectedError(from, step);
        return textsSince(from);
    }
    // Editar, `edit` given `text`, Gravar: stored, nothing else of the row changed.
    void editAndSave(const ManForm &m, const QString &table, const QString &condition,
                     QLineEdit *edit, const QString &column, const QString &text,
                     const QString &step)
    {
        const qsizetype from = presenter->records().size();
        click(m.editButton);
        noUnexpectedError(from, step);
        ASSERT_EQ(m.status(), QStringLiteral("Editando")) << step.toStdString();
        const QString before = RowText(table, condition, column);
        retype(edit, text);
        const QStringList said = save(m, step);
        EXPECT_EQ(m.status(), QStringLiteral("Consultando"))
            << step.toStdString() << ": " << said.join(u'|').toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT rtrim(%1::text) FROM %2 WHERE %3")
                                 .arg(column, table, condition)),
                  text)
            << step.toStdString();
        EXPECT_EQ(RowText(table, condition, column), before)
            << step.toStdString() << ": more of the row changed than " << column.toStdString();
    }
    // The plan's row under the cursor: Editar unless it is being edited, the days and the share
    // typed, Gravar of the row (the plan then edits the next row).
    void planRow(TManCondicaoVendaPrazo &plan, const QString &days, const QString &share)
    {
        if (!plan.IsEditing())
            click(plan.FEditButton);
        retype(plan.EDT_TPED_PRAZO_PARCELA, days);
        retype(plan.EDT_TPED_PERCENT_PARCELA, share);
        click(plan.FApplyButton);
    }
    // A new user's name, its password twice (Tab opens the confirmation), every flag "N" and
    // the first sector, typed.
    void fillUser(TManUsuarios &u, const QString &name, const QString &password)
    {
        retype(u.EDT_TSYS_NOME, name);
        retype(u.EDT_TSYS_SENHA, password);
        QTest::keyClick(u.EDT_TSYS_SENHA, Qt::Key_Tab);
        letEventsRun();
        retype(u.EDT_CONFIRMA_SENHA, password);
        for (QLineEdit *flag : std::initializer_list<QLineEdit *>{
                 u.EDT_TSYS_SENHA_EXPIRA, u.EDT_TSYS_ALTERAR_SENHA, u.EDT_TSYS_ENVIA_MENSAGEM,
                 u.EDT_TSYS_PARAM_DEFAULT, u.EDT_TSYS_ADMIN, u.EDT_TSYS_LIBERA_SETOR,
                 u.EDT_TSYS_ACESSA_WEB})
            if (Reach(flag))
                retype(flag, QStringLiteral("N"));
        retype(u.EDT_TSYS_SETOR_FK, QStringLiteral("1"));
    }
    // How many rows of `table` `condition` names.
    static QString count(const QString &table, const QString &condition)
    {
        return ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition));
    }
    // Excluir (its question answered "Sim"); the messages shown.
    QStringList remove(const ManForm &m, const QString &step)
    {
        const qsizetype from = presenter->records().size();
        click(m.deleteButton);
        noUnexpectedError(from, step);
        return textsSince(from);
    }
};

TEST_F(ConditionUserRoadTest, SalesConditionWithItsInstalmentPlan)
{
    const ManForm m = open(QStringLiteral("TManCondicaoVenda"));
    ASSERT_NE(m.form, nullptr);
    auto *c = dynamic_cast<TManCondicaoVenda *>(m.form);
    ASSERT_NE(c, nullptr);
    const QString table = QStringLiteral("tped_condicao_venda");
    retype(c->FEditUnit, QString::number(DemoStore));

    // Novo, page A and page B filled.
    qsizetype from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo"));
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    if (c->FManEditUnit->Text().trimmed().isEmpty())
        retype(c->FManEditUnit, QString::number(DemoStore));
    retype(c->EDT_TPED_NOME, QStringLiteral("ROAD CONDICAO"));
    retype(c->EDT_TPED_TEMPORARIA, QStringLiteral("N"));
    retype(c->EDT_TPED_VALOR_MINIMO_PEDIDO, QStringLiteral("100"));
    retype(c->EDT_TPED_ATIVA, QStringLiteral("S"));
    retype(c->EDT_TPED_TODOS_CLIENTES, QStringLiteral("N"));

    // A count of no instalment, left with Tab or saved at once, and none typed: a plain
    // message, no plan opened, the record still being inserted.
    int plans = 0;
    script = [&plans](QWidget &w) {
        if (!dynamic_cast<TManCondicaoVendaPrazo *>(&w))
            return false;
        ++plans;
        return true; // closed unanswered
    };
    struct Refused
    {
        const char *count;
        bool tab; // else Gravar
    };
    for (const Refused &r :
         {Refused{"0", true}, Refused{"0", false}, Refused{"", false}, Refused{"00", false}}) {
        const QString step = QStringLiteral("count \"%1\" %2")
                                 .arg(QLatin1String(r.count), r.tab ? u"Tab" : u"Gravar");
        retype(c->EDT_TPED_QTDE_PARCELAS, QLatin1String(r.count));
        from = presenter->records().size();
        if (r.tab) {
            QTest::keyClick(c->EDT_TPED_QTDE_PARCELAS, Qt::Key_Tab);
            letEventsRun();
        } else {
            click(m.applyButton);
        }
        noUnexpectedError(from, step);
        EXPECT_EQ(textsSince(from), QStringList{SParcelas}) << step.toStdString();
        EXPECT_EQ(plans, 0) << step.toStdString();
        EXPECT_EQ(m.status(), QStringLiteral("Incluindo")) << step.toStdString();
        EXPECT_TRUE(c->EDT_TPED_QTDE_PARCELAS->isEnabled() &&
                    !c->EDT_TPED_QTDE_PARCELAS->isReadOnly())
            << step.toStdString();
    }
    script = nullptr;

    // Two instalments typed and not left, Gravar: the plan opens for the count typed. Its
    // refusals are plain messages with the plan still editable: days that do not ascend, shares
    // past 100 % together, shares short of 100 %.
    retype(c->EDT_TPED_QTDE_PARCELAS, QStringLiteral("2"));
    QString header;
    int rows = -1;
    QStringList inPlan;
    bool stillOpen = false, editable = false;
    script = [&](QWidget &w) {
        auto *plan = dynamic_cast<TManCondicaoVendaPrazo *>(&w);
        if (!plan)
            return false;
        header = plan->LBL_QTDE_PARCELAS->text();
        rows = plan->FQD_->RecordCount();
        if (rows != 2)
            return true;
        const qsizetype start = presenter->records().size();
        click(plan->FCloseButton); // 50 % twice, 0 days twice
        planRow(*plan, QStringLiteral("30"), QStringLiteral("60"));
        planRow(*plan, QStringLiteral("60"), QStringLiteral("60"));
        click(plan->FCloseButton);
        plan->FQD_->First();
        planRow(*plan, QStringLiteral("30"), QStringLiteral("40"));
        planRow(*plan, QStringLiteral("60"), QStringLiteral("50"));
        click(plan->FCloseButton);
        stillOpen = plan->isVisible();
        editable = plan->FEditButton->isEnabled();
        plan->FQD_->Last();
        planRow(*plan, QStringLiteral("60"), QStringLiteral("60"));
        click(plan->FCloseButton);
        inPlan = textsSince(start);
        return true;
    };
    QStringList said = save(m, QStringLiteral("Gravar opening the plan"));
    script = nullptr;
    EXPECT_EQ(header, QStringLiteral("2")) << "the plan of the count typed";
    ASSERT_EQ(rows, 2) << "shown: " << said.join(u'|').toStdString();
    ASSERT_FALSE(inPlan.isEmpty());
    EXPECT_EQ(inPlan.first(), SOrdem);
    EXPECT_TRUE(inPlan.contains(SSoma)) << inPlan.join(u'|').toStdString();
    EXPECT_EQ(inPlan.last(), SSucesso) << inPlan.join(u'|').toStdString();
    EXPECT_TRUE(stillOpen && editable) << "the plan refused stays open to be mended";
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));

    // Gravar: the condition and its plan stored.
    said = save(m, QStringLiteral("Novo, Gravar"));
    ASSERT_EQ(m.status(), QStringLiteral("Consultando")) << said.join(u'|').toStdString();
    const QString code = c->EDT_TPED_CODICAO_VENDA_PK->Text().trimmed();
    ASSERT_FALSE(code.isEmpty());
    const QString condition = QStringLiteral("tped_condicao_venda_pk = %1").arg(code);
    cleanUps << QStringLiteral("DELETE FROM tlnk_promocao_condicao WHERE tlnk_condicao_fk_pk = ") +
                    code
             << QStringLiteral(
                    "DELETE FROM tped_condicao_venda_prazo WHERE tped_condicao_venda_fk_pk = ") +
                    code
             << QStringLiteral("DELETE FROM tped_condicao_venda WHERE ") + condition;
    expectColumns(table, condition,
                  {{QStringLiteral("tped_unidade_fk"), QString::number(DemoStore)},
                   {QStringLiteral("tped_nome"), QStringLiteral("ROAD CONDICAO")},
                   {QStringLiteral("tped_temporaria"), QStringLiteral("N")},
                   {QStringLiteral("tped_data_vencimento"), QStringLiteral("-")},
                   {QStringLiteral("tped_qtde_parcelas"), QStringLiteral("2")},
                   {QStringLiteral("tped_valor_minimo_pedido::float8"), QStringLiteral("100")},
                   {QStringLiteral("tped_desconto_geral::float8"), QStringLiteral("0")},
                   {QStringLiteral("tped_acrescimo_geral::float8"), QStringLiteral("0")},
                   {QStringLiteral("tped_tipo_prazo"), QStringLiteral("PC")},
                   {QStringLiteral("tped_ativa"), QStringLiteral("S")},
                   {QStringLiteral("tped_todos_clientes"), QStringLiteral("N")},
                   {QStringLiteral("tped_venda_normal"), QStringLiteral("S")},
                   {QStringLiteral("tped_criterio_valor_minimo"), QStringLiteral("CV")},
                   {QStringLiteral("tped_conceito_cliente"), QStringLiteral("E")},
                   {QStringLiteral("tped_pagto_icms_retido"), QStringLiteral("3")}},
                  QStringLiteral("Novo, Gravar"));
    const auto plan = [&code] {
        return ShellValue(QStringLiteral("SELECT coalesce(string_agg(tped_numero_parcela_pk || "
                                         "':' || tped_prazo_parcela || ':' || "
                                         "tped_percent_parcela::float8, ',' ORDER BY "
                                         "tped_numero_parcela_pk), '-') FROM "
                                         "tped_condicao_venda_prazo WHERE "
                                         "tped_condicao_venda_fk_pk = %1")
                              .arg(code));
    };
    EXPECT_EQ(plan(), QStringLiteral("1:30:40,2:60:60"));

    // Editar of the name, Gravar.
    editAndSave(m, table, condition, c->EDT_TPED_NOME, QStringLiteral("tped_nome"),
                QStringLiteral("ROAD EDITADA"), QStringLiteral("Editar"));

    // Excluir of an active condition: refused with its message, the same condition shown.
    said = remove(m, QStringLiteral("Excluir active"));
    EXPECT_EQ(said, QStringList{SAtiva});
    EXPECT_EQ(count(table, condition), QStringLiteral("1"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(c->EDT_TPED_CODICAO_VENDA_PK->Text().trimmed(), code);
    editAndSave(m, table, condition, c->EDT_TPED_ATIVA, QStringLiteral("tped_ativa"),
                QStringLiteral("N"), QStringLiteral("Editar after the refused delete"));

    // Excluir while a promotion is linked to it: refused with the form's message, the
    // condition and its plan still there and shown; Editar then changes that condition.
    ShellSql(QStringLiteral("INSERT INTO tlnk_promocao_condicao (tlnk_promocao_fk_pk, "
                            "tlnk_condicao_fk_pk) SELECT min(tped_promocao_pk), %1 FROM "
                            "tped_promocao")
                 .arg(code));
    ASSERT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_promocao_condicao WHERE "
                                        "tlnk_condicao_fk_pk = %1 AND tlnk_promocao_fk_pk IS NOT "
                                        "NULL")
                             .arg(code)),
              QStringLiteral("1"))
        << "the demo holds no promotion";
    said = remove(m, QStringLiteral("Excluir in use"));
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.first().contains(m.core->Texts.SCannotDelete)) << said.first().toStdString();
    EXPECT_EQ(count(table, condition), QStringLiteral("1"));
    EXPECT_EQ(plan(), QStringLiteral("1:30:40,2:60:60"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(c->EDT_TPED_CODICAO_VENDA_PK->Text().trimmed(), code);
    editAndSave(m, table, condition, c->EDT_TPED_NOME, QStringLiteral("tped_nome"),
                QStringLiteral("EM USO"), QStringLiteral("Editar after the refused delete"));

    // Excluir once free: the condition and its plan deleted.
    ShellSql(QStringLiteral("DELETE FROM tlnk_promocao_condicao WHERE tlnk_condicao_fk_pk = ") +
             code);
    said = remove(m, QStringLiteral("Excluir"));
    EXPECT_EQ(count(table, condition), QStringLiteral("0")) << said.join(u'|').toStdString();
    EXPECT_EQ(plan(), QStringLiteral("-"));
    // No duplicate key: the code of a new condition is generated, never typed.
}

// The user's road. A new user of a super user linked to several units is stored once its units
// are chosen in the modal "Cadastro de Usuário por Unidade de Negócio"; the user then logs in
// through the login dialog with the password typed twice in the register.
TEST_F(ConditionUserRoadTest, UserWithItsUnits)
{
    const ManForm m = open(QStringLiteral("TManUsuarios"));
    ASSERT_NE(m.form, nullptr);
    auto *u = dynamic_cast<TManUsuarios *>(m.form);
    ASSERT_NE(u, nullptr);
    const QString table = QStringLiteral("tsys_usuario");
    if (u->FEditUnit->isVisible() && u->FEditUnit->Text().trimmed().isEmpty())
        retype(u->FEditUnit, QString::number(DemoStore));
    const QString password = QStringLiteral("road123");

    // Novo: the code suggested, the name, the password twice, the flags and the sector.
    qsizetype from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo"));
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    click(u->btnSugestao);
    const QString code = u->EDT_TSYS_USUARIO_PK->Text().trimmed();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_LE(code.size(), 5) << "a code the login takes";
    const QString condition = QStringLiteral("tsys_usuario_pk = %1").arg(code);
    cleanUps << QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_proprietario_fk = %1 AND "
                               "tsys_usuario_pk <> %1")
                    .arg(code)
             << QStringLiteral("DELETE FROM tsys_usuario WHERE ") + condition;
    fillUser(*u, QStringLiteral("ROAD USUARIO"), password);

    // Gravar: no unit chosen yet, the units open instead; one chosen there, Gravar stores the
    // user with it.
    QString unitsHeader, unitStatus;
    script = [&](QWidget &w) {
        auto *units = dynamic_cast<TManUsuariosUnidades *>(&w);
        if (!units)
            return false;
        unitsHeader = units->LBL_TSYS_USUARIO_PK_A->text();
        if (units->FStatusValueLabel->text() != QLatin1String("Incluindo"))
            click(units->FNewButton);
        retype(units->EDT_TLNK_UNIDADE_FK, QString::number(DemoStore));
        click(units->FApplyButton);
        unitStatus = units->FStatusValueLabel->text();
        return true;
    };
    QStringList said = save(m, QStringLiteral("Gravar opening the units"));
    script = nullptr;
    EXPECT_EQ(unitsHeader, code) << said.join(u'|').toStdString();
    EXPECT_EQ(unitStatus, QStringLiteral("Consultando"));
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(count(table, condition), QStringLiteral("0"));
    said = save(m, QStringLiteral("Novo, Gravar"));
    ASSERT_EQ(m.status(), QStringLiteral("Consultando")) << said.join(u'|').toStdString();
    expectColumns(table, condition,
                  {{QStringLiteral("tsys_nome"), QStringLiteral("ROAD USUARIO")},
                   {QStringLiteral("tsys_senha"), password},
                   {QStringLiteral("tsys_senha_expira"), QStringLiteral("N")},
                   {QStringLiteral("tsys_data_senha_expira"), QStringLiteral("-")},
                   {QStringLiteral("tsys_alterar_senha"), QStringLiteral("N")},
                   {QStringLiteral("tsys_envia_mensagem"), QStringLiteral("N")},
                   {QStringLiteral("tsys_param_default"), QStringLiteral("N")},
                   {QStringLiteral("tsys_admin"), QStringLiteral("N")},
                   {QStringLiteral("tsys_libera_setor"), QStringLiteral("N")},
                   {QStringLiteral("tsys_acessa_web"), QStringLiteral("N")},
                   {QStringLiteral("tsys_setor_fk"), QStringLiteral("1")},
                   {QStringLiteral("tsys_proprietario_fk"), QString::number(DemoSuperUser)},
                   {QStringLiteral("tsys_spool"), QStringLiteral("S")},
                   {QStringLiteral("tsys_conectado"), QStringLiteral("N")},
                   {QStringLiteral("tsys_tipo_bloqueio"), QStringLiteral("N")},
                   {QStringLiteral("tsys_data_cad::date = CURRENT_DATE"), QStringLiteral("true")}},
                  QStringLiteral("Novo, Gravar"));
    const auto units = [&code] {
        return ShellValue(QStringLiteral("SELECT coalesce(string_agg(tlnk_unidade_fk::text, ',' "
                                         "ORDER BY tlnk_unidade_fk), '-') FROM "
                                         "tlnk_usuario_unidade WHERE tlnk_usuario_fk = %1")
                              .arg(code));
    };
    EXPECT_EQ(units(), QString::number(DemoStore));

    // The new user logs in through the login dialog, then the super user again.
    {
        TNSysConnection &connection = System().Connection;
        connection.Logout();
        connection.LoginDialog = [](TNSysConnection &c, int &user, int &unit) {
            return ShowLoginDialog(c, user, unit);
        };
        bool shown = false;
        script = [&](QWidget &w) {
            auto *login = dynamic_cast<TNFSysConnectionDialog *>(&w);
            if (!login)
                return false;
            shown = true;
            QApplication::setActiveWindow(login);
            login->FUserCodeEdit->setFocus();
            QTest::keyClicks(login->FUserCodeEdit, code);
            QTest::keyClick(login->FUserCodeEdit, Qt::Key_Return);
            login->FUserPwrdEdit->setFocus();
            QTest::keyClicks(login->FUserPwrdEdit, password);
            QTest::keyClick(login->FUserPwrdEdit, Qt::Key_Return);
            QTest::keyClick(login->btnOk, Qt::Key_Return);
            if (login->PageIndex() == 1)
                QTest::keyClick(login->grdUnits, Qt::Key_Return);
            return true;
        };
        from = presenter->records().size();
        const bool in = connection.Login();
        script = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(in) << windowsShown(from).join(u'|').toStdString();
        EXPECT_EQ(connection.UserID, code.toInt());
        EXPECT_EQ(connection.UnitID, DemoStore);
        ASSERT_TRUE(LoginAs(DemoSuperUser, DemoStore));
    }

    // Editar of the name, Gravar; Editar with nothing changed, Gravar: no confirmation of the
    // stored password asked for.
    editAndSave(m, table, condition, u->EDT_TSYS_NOME, QStringLiteral("tsys_nome"),
                QStringLiteral("ROAD EDITADO"), QStringLiteral("Editar"));
    {
        const QString before = RowText(table, condition, QStringLiteral("tsys_data_cad"));
        from = presenter->records().size();
        click(m.editButton);
        ASSERT_EQ(m.status(), QStringLiteral("Editando"));
        said = save(m, QStringLiteral("Editar, nothing changed"));
        EXPECT_FALSE(said.contains(SRequired)) << said.join(u'|').toStdString();
        EXPECT_EQ(m.status(), QStringLiteral("Consultando")) << said.join(u'|').toStdString();
        EXPECT_EQ(RowText(table, condition, QStringLiteral("tsys_data_cad")), before);
    }

    // Excluir of the owner of another user: refused with its message, the same user shown,
    // which Editar then changes.
    const QString owned = ShellValue(QStringLiteral("SELECT max(tsys_usuario_pk) + 1 FROM "
                                                    "tsys_usuario WHERE tsys_usuario_pk < "
                                                    "98765 AND tsys_usuario_pk <> 999"));
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, "
                            "tsys_setor_fk, tsys_nome, tsys_senha, tsys_tipo_bloqueio) VALUES "
                            "(%1, %2, 1, 'ROAD DO GRUPO', 'road123', 'N')")
                 .arg(owned, code));
    said = remove(m, QStringLiteral("Excluir in use"));
    EXPECT_EQ(said, QStringList{QStringLiteral("O usuário ROAD EDITADO é proprietário de um "
                                               "grupo. Não pode ser excluído.")});
    EXPECT_EQ(count(table, condition), QStringLiteral("1"));
    EXPECT_EQ(units(), QString::number(DemoStore));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(u->EDT_TSYS_USUARIO_PK->Text().trimmed(), code);
    editAndSave(m, table, condition, u->EDT_TSYS_NOME, QStringLiteral("tsys_nome"),
                QStringLiteral("EM USO"), QStringLiteral("Editar after the refused delete"));

    // Excluir once it owns no one: the user and its units deleted.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk = ") + owned);
    said = remove(m, QStringLiteral("Excluir"));
    EXPECT_EQ(count(table, condition), QStringLiteral("0")) << said.join(u'|').toStdString();
    EXPECT_EQ(units(), QStringLiteral("-"));

    // Novo with the code of a stored user: refused, the values typed kept, nothing added.
    const QString existing = ShellValue(QStringLiteral("SELECT min(tsys_usuario_pk) FROM "
                                                       "tsys_usuario"));
    const QString users = ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario"));
    from = presenter->records().size();
    click(m.newButton);
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    fillUser(*u, QStringLiteral("ROAD DUPLICADO"), password);
    retype(u->EDT_TSYS_USUARIO_PK, existing);
    said = save(m, QStringLiteral("duplicate code"));
    noUnexpectedError(from, QStringLiteral("duplicate code"));
    EXPECT_EQ(said, QStringList{DBValidTexts().SUnique});
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(u->EDT_TSYS_USUARIO_PK->Text().trimmed(), existing);
    EXPECT_EQ(u->EDT_TSYS_NOME->Text().trimmed(), QStringLiteral("ROAD DUPLICADO"));
    EXPECT_EQ(u->EDT_TSYS_SENHA->Text(), password);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario")), users);
    click(m.cancelButton);
}

} // namespace
