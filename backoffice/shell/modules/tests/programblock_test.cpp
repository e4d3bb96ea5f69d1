/*
 * Runs RunProgramBlock from a temporary program folder with scripted dialogs, once cancelled at
 * the login and once up to a shown main window. The two factories passed in note the DM_ modules
 * present when they are called, so the tests can check the order of creation and not just the
 * final set. The dialog script must be pushed before run(), because the login opens inside that
 * call. TearDown frees the block and then returns to the previous directory.
 */
#include "shell/modules/programblock.h"

#include "core/db/ndataset.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/modules/tests/shellfixture.h"
#include "ui/edits/nmaskedit.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"
#include "ui/login/nsysconnectiondialog.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void key(QWidget *w, Qt::Key k)
{
    // Qt gives keyboard focus only inside the active window, so the widget's window is activated
    // first.
    QApplication::setActiveWindow(w->window());
    QTest::keyClick(w, k);
}

void type(QWidget *w, const QString &text)
{
    QApplication::setActiveWindow(w->window());
    // The edit gets the focus before the text, as when a user enters it.
    w->setFocus();
    QTest::keyClicks(w, text);
}

// A program folder (also the current directory) with the connection properties of this binary's
// central database and a stand-in deploy program; the factories record which modules existed
// when they ran.
struct ProgramBlock : ::testing::Test
{
    QTemporaryDir dir;
    QString previousDir;
    Zemora::ScriptedPresenter presenter;
    QStringList atMapa, atMainForm;

    void SetUp() override
    {
        // Noted before the ASSERT: TearDown also runs after a failed SetUp and needs the path.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        WriteProgramFolder(dir.path());
    }
    void TearDown() override
    {
        // For a test that has already freed the block this is a second call, which must do no
        // harm.
        FreeProgramBlock();
        QDir::setCurrent(previousDir);
    }

    static QStringList modules()
    {
        // Lists the application's direct children, which Qt keeps in the order they were parented,
        // so the list also shows the order of creation. A module with another parent would be
        // missing.
        QStringList names;
        for (QObject *child : QCoreApplication::instance()->children())
            if (child->objectName().startsWith(QStringLiteral("DM_")))
                names << child->objectName();
        return names;
    }
    bool run()
    {
        return RunProgramBlock(
            [this](QObject *owner) {
                // Noted before the new module exists, so the list holds only what came earlier.
                atMapa = modules();
                auto *module = new QObject(owner);
                module->setObjectName(QStringLiteral("DM_MAPA_REDE_PDV"));
                return module;
            },
            [this]() -> QWidget * {
                atMainForm = modules();
                auto *form = new TNForm;
                form->setObjectName(QStringLiteral("MainForm"));
                return form;
            },
            dir.path());
    }
};

TEST_F(ProgramBlock, AStartCancelledAtLoginCreatesOnlyTheSystemModule)
{
    presenter.push([](QWidget &w) {
        // The cast to a reference throws when the first modal window is not the login dialog.
        auto &login = dynamic_cast<TNFSysConnectionDialog &>(w);
        key(login.FUserCodeEdit, Qt::Key_Escape);
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Zemora ERP Retail"));
    ASSERT_EQ(presenter.records().size(), 1); // the login dialog was shown and left
    EXPECT_EQ(DM_SYSTEM, nullptr);
    EXPECT_TRUE(atMapa.isEmpty() && atMainForm.isEmpty());
    EXPECT_TRUE(modules().isEmpty());
    EXPECT_EQ(MainForm(), nullptr);
}

TEST_F(ProgramBlock, AGoodStartCreatesTheModulesInOrderThenShowsTheMainWindow)
{
    MakeShellUser(702, QStringLiteral("teste2"), {1});
    presenter.push([](QWidget &w) {
        auto &login = dynamic_cast<TNFSysConnectionDialog &>(w);
        type(login.FUserCodeEdit, QStringLiteral("702"));
        key(login.FUserCodeEdit, Qt::Key_Return);
        type(login.FUserPwrdEdit, QStringLiteral("teste2"));
        key(login.FUserPwrdEdit, Qt::Key_Return);
        key(login.btnOk, Qt::Key_Return);
        key(login.grdUnits, Qt::Key_Return);
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(atMapa, (QStringList{QStringLiteral("DM_SYSTEM"), QStringLiteral("DM_SEARCH"),
                                   QStringLiteral("DM_PARAMS"), QStringLiteral("DM_TAG"),
                                   QStringLiteral("DM_USRLOG")}));
    // The set is already final when the main form is made, so DM_MAPA_REDE_PDV and DM_ACCESS both
    // come before the window.
    EXPECT_EQ(atMainForm, modules());
    EXPECT_EQ(modules(),
              (QStringList{QStringLiteral("DM_SYSTEM"), QStringLiteral("DM_SEARCH"),
                           QStringLiteral("DM_PARAMS"), QStringLiteral("DM_TAG"),
                           QStringLiteral("DM_USRLOG"), QStringLiteral("DM_MAPA_REDE_PDV"),
                           QStringLiteral("DM_ACCESS")}));
    ASSERT_TRUE(DM_SYSTEM && DM_SEARCH && DM_PARAMS && DM_TAG && DM_USRLOG && DM_ACCESS);
    EXPECT_EQ(DM_SYSTEM->Connection.UserID, 702);
    EXPECT_EQ(DM_SYSTEM->Connection.UnitID, 1);
    ASSERT_NE(MainForm(), nullptr);
    EXPECT_EQ(MainForm()->objectName(), QStringLiteral("MainForm"));
    EXPECT_TRUE(MainForm()->isVisible());
    for (QObject *module : {static_cast<QObject *>(DM_SEARCH), static_cast<QObject *>(DM_PARAMS),
                            static_cast<QObject *>(DM_USRLOG)})
        for (const TNQuery *q : module->findChildren<TNQuery *>())
            EXPECT_FALSE(q->Active()) << q->objectName().toStdString();

    // Freed here and not left to TearDown, so that the cleared globals can be checked.
    FreeProgramBlock();
    EXPECT_TRUE(modules().isEmpty());
    EXPECT_EQ(DM_SYSTEM, nullptr);
    EXPECT_EQ(DM_ACCESS, nullptr);
    EXPECT_EQ(MainForm(), nullptr);
}

} // namespace
