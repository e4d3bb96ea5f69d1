/*
 * Drives the user-rights form through keyboard and mouse against a database and scripted dialogs.
 * A test seeds its users, logs one in so that the main menu carries that editor's rights, and
 * opens the form for another user or for himself. Handlers and answers are queued on the presenter
 * before ShowForUser, and the windows that open take them in that order. The first handler works
 * the form and copies what it sees into locals, which are checked once ShowForUser has returned.
 * Where rights could have been written, they are then read back from tsys_usuario_acesso.
 */
#include "core/silentabort.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/man_usuarios_acesso.h"
#include "shell/modules/tests/shellfixture.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/helpers/ntreemenu.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// SCliente and SCondicao are entries of the group SCadastroFat, and SControle is the parent of
// MG_CADASTRO_CONTROLE_. The expected images below depend on this nesting, since a grant also
// reaches the parents.
const QString SCliente = QStringLiteral("MG_MAN_CLIENTES_VAREJO_");
const QString SCondicao = QStringLiteral("MG_MAN_CONDICAO_VENDA_");
const QString SCadastroFat = QStringLiteral("MG_CADASTRO_FAT_");
const QString SControle = QStringLiteral("MG_CONTROLE_");

// Reads the table directly, past the form and TDM_ACCESS, so a check sees what was really stored.
// The query has no condition on the program, so names stored under any program count.
QString rightsOf(int user, int unit)
{
    return ShellValue(QStringLiteral("SELECT string_agg(tsys_menu_item_pk, ';' ORDER BY 1) FROM "
                                     "tsys_usuario_acesso WHERE tsys_usuario_fk_pk = %1 AND "
                                     "tsys_unidade_fk_pk = %2")
                          .arg(user)
                          .arg(unit));
}

// Searches breadth first: nodes are taken from the front of the queue and their children added at
// the end. The key must match the action's object name exactly, including case. A node without an
// action cannot match, but its children are still searched.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, const QString &key)
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending << tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        if (const QAction *item = MenuItemOf(node); item && item->objectName() == key)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return nullptr;
}

// The granted (1) or blocked (0) image of each key's node; -1 when the key has no node.
QList<int> images(QTreeWidget *tree, const QStringList &keys)
{
    QList<int> result;
    for (const QString &key : keys) {
        QTreeWidgetItem *node = nodeOf(tree, key);
        // A node that carries no MenuImageRole value also reads as 0, because an empty QVariant
        // converts to 0; only a missing node gives -1.
        result << (node ? node->data(0, MenuImageRole).toInt() : -1);
    }
    return result;
}

// Clicks inside the exception boundary (a validation failure ends the click silently).
void click(QPushButton *button)
{
    Zemora::guarded([button] {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    });
}

// Selects the node of `key` in the main tree and presses Space on it.
void space(TManUsuariosAcesso &form, const QString &key)
{
    QTreeWidgetItem *node = nodeOf(form.FMenuTree, key);
    // A failed ASSERT leaves only this helper, not the calling test, so the caller goes on with
    // its next step.
    ASSERT_NE(node, nullptr) << key.toStdString();
    // The key acts on the current item of the focused tree, so both are set before Space is sent.
    form.FMenuTree->setCurrentItem(node);
    form.FMenuTree->setFocus();
    QTest::keyClick(form.FMenuTree, Qt::Key_Space);
}

// Keeps the logged-in main window alive for the whole test. The forms are locals of the test body
// and are built on this window, so they are gone before TearDown destroys it.
struct UserAccessTest : ShellFixture
{
    // Declared before main, which receives its address, so that the registry is destroyed after
    // the window.
    TFormRegistry registry;
    std::unique_ptr<TMainForm> main;

    // Logs in as `user` and opens the main window, whose menus carry that user's rights.
    void openMain(int user)
    {
        ASSERT_TRUE(LoginAs(user, 1));
        main = std::make_unique<TMainForm>(&registry);
        main->AfterConstruction();
    }
    void TearDown() override
    {
        // main is still null when the login in openMain failed. The close handlers are cleared
        // first so that taking the window down cannot run them.
        if (main) {
            main->OnClose = nullptr;
            main->OnCloseQuery = nullptr;
        }
        // The window goes before the base fixture is torn down, while what the fixture set up
        // still exists.
        main.reset();
        ShellFixture::TearDown();
    }
    // Needs openMain to have run, because the form is built on the main window. AfterConstruction
    // is a separate step that must follow the constructor.
    std::unique_ptr<TManUsuariosAcesso> newForm()
    {
        TNForm::InitializeInternalFormID(QString());
        auto form = std::make_unique<TManUsuariosAcesso>(main.get());
        form->AfterConstruction();
        form->SetModal(true);
        return form;
    }
};

TEST_F(UserAccessTest, RightsAreShownToggledAndSavedForOneUnitKeepingTheNamesNoTreeShows)
{
    // The editor may use two entries of "Cadastro Geral" and "Caixas" under "Controle do Sistema".
    MakeShellUser(741, QStringLiteral("adm"), {1, 2},
                  {SCadastroFat, SCliente, SCondicao, QStringLiteral("MG_CADASTRO_CONTROLE_"),
                   QStringLiteral("MG_MAN_CAIXAS_")});
    // The edited user also holds an entry the editor cannot see, a name of another prefix and a
    // view right.
    MakeShellUser(742, QStringLiteral("x"), {1, 2},
                  {SCadastroFat, SCliente, QStringLiteral("MG_MAN_FORNECEDOR_"),
                   QStringLiteral("MAN_FRETE_PDV_"), QStringLiteral("MV_FOO_")});
    // Leaves unit 2 with a single, different name, so that a save for unit 1 that also touched
    // unit 2 would show in the last check.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 742 AND "
                            "tsys_unidade_fk_pk = 2;"
                            "INSERT INTO tsys_usuario_acesso VALUES (742, 2, 'ZEMORARETAIL', "
                            "'MG_OLD_')"));
    openMain(741);
    auto form = newForm();
    const QStringList keys{QStringLiteral("MG_VAREJO_"),
                           SCadastroFat,
                           SCliente,
                           SCondicao,
                           SControle,
                           QStringLiteral("MG_CADASTRO_CONTROLE_"),
                           QStringLiteral("MG_MAN_CAIXAS_"),
                           QStringLiteral("MG_MAN_FORNECEDOR_")};
    // Filled inside the handler and checked after it. The flags start with the value that fails
    // the check, so a handler that never runs is noticed.
    QList<int> shown, edited;
    QString searchStatus, browseStatus;
    bool unitPanelShown = false, editable = false;
    // Runs while ShowForUser has the form open. The unit must be entered before the tree shows
    // rights, and Space changes them only after the edit button was clicked.
    presenter->push([&](QWidget &) {
        unitPanelShown = form->FManUnitPanel->isVisible();
        searchStatus = form->lblStatus->text();
        form->FEditUnit->setFocus();
        QTest::keyClicks(form->FEditUnit, QStringLiteral("1"));
        QTest::keyClick(form->FEditUnit, Qt::Key_Return);
        shown = images(form->FMenuTree, keys);
        browseStatus = form->lblStatus->text();
        editable = form->FEditButton->isEnabled();
        space(*form, SCondicao); // not editing yet: nothing changes
        click(form->FEditButton);
        space(*form, SCondicao); // granted
        // A group: its subtree and its parents granted.
        space(*form, QStringLiteral("MG_CADASTRO_CONTROLE_"));
        space(*form, SCliente); // blocked; its group stays granted for Condição
        edited = images(form->FMenuTree, keys);
        click(form->FApplyButton);
    });
    // Answers for the two dialogs opened by the apply button: first the confirmation, then the
    // success message. They must be queued behind the form's own handler, which is used first.
    presenter->answer(QStringLiteral("Sim"));
    presenter->answer(QStringLiteral("OK"));
    form->ShowForUser(742);

    EXPECT_TRUE(unitPanelShown);
    EXPECT_EQ(searchStatus, QStringLiteral("Pesquisando"));
    EXPECT_EQ(browseStatus, QStringLiteral("Consultando"));
    EXPECT_TRUE(editable);
    // Items the editor may not use are no nodes; parents follow their children.
    EXPECT_EQ(shown, (QList<int>{1, 1, 1, 0, 0, 0, 0, -1}));
    // Compared with the images shown before: SCliente went from 1 to 0 and SCondicao from 0 to 1.
    // Space on MG_CADASTRO_CONTROLE_ turned that group, its child MG_MAN_CAIXAS_ and its parent
    // SControle from 0 to 1.
    EXPECT_EQ(edited, (QList<int>{1, 1, 0, 1, 1, 1, 1, -1}));
    // Guards the at() calls below, which need a valid index. Record 0 is the form itself, 1 the
    // question and 2 the message.
    ASSERT_GE(presenter->records().size(), 3);
    EXPECT_EQ(presenter->records().at(0).header, QStringLiteral("Acessos do Usuário"));
    EXPECT_EQ(presenter->records().at(1).text, QStringLiteral("Os dados estão corretos?"));
    EXPECT_EQ(presenter->records().at(1).header, QStringLiteral("Responda"));
    EXPECT_EQ(presenter->records().at(2).text,
              QStringLiteral("Definições de acesso do usuário gravadas com sucesso."));
    EXPECT_EQ(presenter->records().at(2).header, QStringLiteral("Informação"));
    // MG_MAN_CLIENTES_VAREJO_ is gone because it was blocked. MG_MAN_FORNECEDOR_, MAN_FRETE_PDV_
    // and MV_FOO_ have no node in the tree, yet they must survive, although a save replaces the
    // unit's whole set.
    EXPECT_EQ(rightsOf(742, 1), QStringLiteral("MAN_FRETE_PDV_;MG_CADASTRO_CONTROLE_;"
                                               "MG_CADASTRO_FAT_;MG_CONTROLE_;MG_MAN_CAIXAS_;"
                                               "MG_MAN_CONDICAO_VENDA_;MG_MAN_FORNECEDOR_;"
                                               "MG_VAREJO_;MV_FOO_"));
    EXPECT_EQ(rightsOf(742, 2), QStringLiteral("MG_OLD_"));
}

TEST_F(UserAccessTest, CancelAsksAndReloadsTheStoredRights)
{
    // The stored state is Cliente granted and Condição blocked, images {1, 0}. Both are toggled in
    // the test, so {0, 1} means the edit was kept and {1, 0} that it was reloaded.
    MakeShellUser(743, QStringLiteral("x"), {1}, {SCadastroFat, SCliente});
    MakeShellUser(746, QStringLiteral("adm"), {1, 2}, {SCadastroFat, SCliente, SCondicao});
    openMain(746);
    struct Case
    {
        const char *answer;
        QList<int> images; // Cliente, Condição after the answer
        int state;
    };
    // Each answer gets a fresh form. "Não" must keep the pending edit and the edit state; "Sim"
    // must return to the stored rights and to browsing.
    for (const Case &c : {Case{"Não", {0, 1}, TManUsuariosAcesso::asEdit},
                          Case{"Sim", {1, 0}, TManUsuariosAcesso::asBrowse}}) {
        auto form = newForm();
        QList<int> after;
        QString question;
        int state = -1;
        presenter->push([&](QWidget &) {
            form->FEditUnit->setFocus();
            QTest::keyClicks(form->FEditUnit, QStringLiteral("1"));
            QTest::keyClick(form->FEditUnit, Qt::Key_Return);
            click(form->FEditButton);
            space(*form, SCliente);
            space(*form, SCondicao);
            // The count before the click is the index of the next record, which is the cancel
            // question. value() gives an empty record if no question came, so the text check fails
            // instead of the access.
            const qsizetype before = presenter->records().size();
            click(form->FCancelButton);
            question = presenter->records().value(before).text;
            after = images(form->FMenuTree, {SCliente, SCondicao});
            state = form->State();
        });
        presenter->answer(QString::fromUtf8(c.answer));
        form->ShowForUser(743);
        EXPECT_EQ(question, QStringLiteral("Deseja cancelar a operação?")) << c.answer;
        EXPECT_EQ(after, c.images) << c.answer;
        EXPECT_EQ(state, c.state) << c.answer;
    }
    // Neither round applied anything, so the seeded rights must be unchanged.
    EXPECT_EQ(rightsOf(743, 1), SCadastroFat + QStringLiteral(";") + SCliente);
}

TEST_F(UserAccessTest, CloseRequestsFollowTheStateAndAFailedSaveStaysInEdit)
{
    MakeShellUser(747, QStringLiteral("x"), {1}, {SCadastroFat, SCliente});
    MakeShellUser(748, QStringLiteral("adm"), {1, 2}, {SCadastroFat, SCliente, SCondicao});
    openMain(748);
    auto form = newForm();
    // The wait window takes the activation offscreen; the form gets it back as on a desktop.
    auto chooseUnit = [&form] {
        QApplication::setActiveWindow(form.get());
        form->FEditUnit->setFocus();
        // The second call finds the unit of the first one still in the field; selecting it lets
        // the typed 1 replace it instead of being added to it.
        form->FEditUnit->selectAll();
        QTest::keyClicks(form->FEditUnit, QStringLiteral("1"));
        QTest::keyClick(form->FEditUnit, Qt::Key_Return);
        QApplication::setActiveWindow(form.get());
    };
    using S = TManUsuariosAcesso::TAccessState;
    QList<int> states;
    bool enterKeptFocus = false, visibleAfterClose = false;
    QString failure;
    presenter->push([&](QWidget &) {
        chooseUnit();
        states << form->State();
        // Enter goes to the other tree only when it has nodes (the view menu is empty).
        form->FMenuTree->setFocus();
        QTest::keyClick(form->FMenuTree, Qt::Key_Return);
        enterKeptFocus = form->FMenuTree->hasFocus();
        click(form->FCloseButton); // browse with several units: back to the search
        states << form->State();
        chooseUnit();
        click(form->FEditButton);
        space(*form, SCondicao);
        // Renaming the procedure that SaveUserAccess calls makes the save fail in the database
        // while the form and its data stay valid.
        ShellSql(QStringLiteral("ALTER PROCEDURE psys_usuario_acesso_ex(numeric, numeric, text, "
                                "text, text) RENAME TO psys_usuario_acesso_ex_off"));
        click(form->FApplyButton); // "Sim", then the failure
        // The name is restored right after the click, so that only this one save is affected.
        ShellSql(QStringLiteral("ALTER PROCEDURE psys_usuario_acesso_ex_off(numeric, numeric, "
                                "text, text, text) RENAME TO psys_usuario_acesso_ex"));
        // Must be read before the next click, which opens another dialog and adds a record.
        failure = presenter->records().last().text;
        states << form->State();
        click(form->FCloseButton); // editing: the cancel question, "Não"
        states << form->State();
        click(form->FCancelButton); // "Sim": the stored rights again
        states << form->State();
        click(form->FCloseButton);
        states << form->State();
        visibleAfterClose = form->isVisible();
        click(form->FCloseButton); // search: closes
    });
    // The order follows the clicks in the handler: "Sim" confirms the save, the empty handler
    // takes the failure message, "Não" refuses the cancel asked by the close button, and "Sim"
    // accepts the one asked by the cancel button. Adding a dialog to the handler means adding its
    // entry at the same place here.
    presenter->answer(QStringLiteral("Sim"));
    presenter->push([](QWidget &) {});
    presenter->answer(QStringLiteral("Não"));
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_EQ(form->ShowForUser(747), -1);
    EXPECT_TRUE(enterKeptFocus);
    EXPECT_EQ(failure, QStringLiteral("Não foi possível gravar as alterações"));
    // In order: unit chosen, closed back to the search, failed save, refused cancel, accepted
    // cancel, closed back to the search. The form is still visible at that point, and only the
    // next close ends it.
    EXPECT_EQ(states, (QList<int>{S::asBrowse, S::asSearch, S::asEdit, S::asEdit, S::asBrowse,
                                  S::asSearch}));
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rightsOf(747, 1), SCadastroFat + QStringLiteral(";") + SCliente);
}

TEST_F(UserAccessTest, RefusedUsersAndOwnRights)
{
    // A logged user of one unit edits in that unit only.
    MakeShellUser(744, QStringLiteral("a"), {1}, {SCadastroFat, SCliente});
    // This user has units 2 and 3, while the editor has only unit 1, so the two share none.
    MakeShellUser(745, QStringLiteral("b"), {2, 3}, {});
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 745"));
    openMain(744);
    struct Case
    {
        int user;
        const char *message;
    };
    for (const Case &c : {Case{9876, "Usuário não registrado"},
                          Case{745, "Unidade padrão do usuário não está acessível."}}) {
        auto form = newForm();
        // The records grow over both rounds, so each refusal is measured from here: one message,
        // then SilentAbort out of ShowForUser.
        const qsizetype before = presenter->records().size();
        EXPECT_THROW(form->ShowForUser(c.user), SilentAbort) << c.user;
        ASSERT_EQ(presenter->records().size(), before + 1) << c.user;
        EXPECT_EQ(presenter->records().last().text, QString::fromUtf8(c.message));
    }
    // His own rights: shown at once in his unit, not editable.
    auto form = newForm();
    // Both start as true, the opposite of what is expected, so the checks fail if the handler
    // never runs.
    bool unitPanel = true, editable = true;
    QList<int> shown;
    presenter->push([&](QWidget &) {
        unitPanel = form->FManUnitPanel->isVisible();
        editable = form->FEditButton->isEnabled();
        shown = images(form->FMenuTree, {SCadastroFat, SCliente});
    });
    form->ShowForUser(744);
    EXPECT_FALSE(unitPanel);
    EXPECT_FALSE(editable);
    EXPECT_EQ(shown, (QList<int>{1, 1}));
}

} // namespace
