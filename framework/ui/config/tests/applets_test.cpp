/*
 * Checks that the callbacks installed by InstallApplicationDialogs open the right windows when
 * they are called through TNApplication. The fixture links session, kernel, connection and
 * application, then installs the dialogs. A ScriptedPresenter stands in for the user: steps pushed
 * beforehand act on a window when it opens, and its records tell which windows appeared and with
 * what text. Steps must therefore be queued before the call that opens the window.
 */
#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nmessages.h"
#include "core/session/nsysconnection.h"
#include "core/startup/napplication.h"
#include "ui/apps/app_errh.h"
#include "ui/apps/app_xdlg.h"
#include "ui/apps/app_ydlg.h"
#include "ui/config/napplicationdialogs.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nsystemdialog.h"
#include "ui/graphics/nbuttons.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using Zemora::ScriptedPresenter;

namespace {

// An application with the widget library's windows installed.
struct AppletsFixture : ::testing::Test
{
    // The order of the members matters: the kernel is built from the folder's path, and the
    // application, declared last, is destroyed first, while the objects it points to still exist.
    QTemporaryDir dir;
    TNSession session;
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    TNApplication app;

    void SetUp() override
    {
        kernel.SetDataBase(&session);
        connection.Kernel = &kernel;
        app.Connection = &connection;
        InstallApplicationDialogs(app);
    }
};

} // namespace

// Each forward opens its own window, passes its arguments and returns the window's answer.
TEST_F(AppletsFixture, ForwardsOpenTheirWindows)
{
    QMenu views;
    views.addAction(QStringLiteral("&Vendas"));
    // One row per forward: the class name expected in the first record, the call, an optional step
    // run on the window and the value the call must return. Forwards without an answer use a comma
    // expression that yields 0.
    struct Case
    {
        const char *window;
        std::function<int()> open;
        ScriptedPresenter::Step step;
        int result;
    };
    const Case cases[] = {
        {"TCalc", [&] { return app.ShowCalculator(), 0; }, {}, 0},
        {"TNoteForm", [&] { return app.ShowNotepad(), 0; }, {}, 0},
        {"TCaleForm", [&] { return app.ShowCalendar(), 0; }, {}, 0},
        {"TViewFrm", [&] { return app.ShowViews(&views), 0; }, {}, 0},
        {"TEHeader",
         [&] {
             app.ShowErrorReport({QStringLiteral("Falhou."), QStringLiteral("erro.log"),
                                  QStringLiteral("relatório"), QStringLiteral("LOJA")});
             return 0;
         },
         [](QWidget &w) {
             EXPECT_EQ(static_cast<TEHeader &>(w).sttMessage->text(), QStringLiteral("Falhou."));
         },
         0},
        {"TExitDialog", [&] { return app.ShowExitDialog(3); },
         [](QWidget &w) {
             auto &d = static_cast<TExitDialog &>(w);
             // The 3 in the text is the number of running tasks passed to ShowExitDialog; the 3
             // that closes this row is the answer expected after the click on btnRestart.
             EXPECT_TRUE(d.FInfolabel->text().startsWith(QStringLiteral("Você possui 3 ")));
             QTest::mouseClick(d.btnRestart, Qt::LeftButton);
         },
         3},
        {"TAdminDialog", [&] { return app.ShowAdminDialog(); },
         [](QWidget &w) {
             QTest::mouseClick(static_cast<TAdminDialog &>(w).btnUpdate, Qt::LeftButton);
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // A new presenter for each row, so that record 0 belongs to this window.
        ScriptedPresenter p;
        if (c.step)
            p.push(c.step);
        EXPECT_EQ(c.open(), c.result);
        // Only the first window is compared, so a forward may open further ones. The assertion
        // also protects the index below.
        ASSERT_GE(p.records().size(), 1);
        EXPECT_EQ(p.records()[0].className, QString::fromLatin1(c.window));
    }

    ScriptedPresenter p;
    // Kept out of the table because the header and text of the box are checked here, not its
    // class.
    app.ShowSessionEnded(QStringLiteral("ZEMORA RETAIL"));
    ASSERT_EQ(p.records().size(), 1);
    EXPECT_EQ(p.records()[0].header, QStringLiteral("SESSÃO ENCERRADA"));
    EXPECT_TRUE(p.records()[0].text.contains(QStringLiteral("no ZEMORA RETAIL foi encerrada")));
}

// The applets that need the database refuse to open without a connection; the calculator and
// the error report do not need one.
TEST_F(AppletsFixture, DatabaseAppletsNeedTheConnection)
{
    app.Connection = nullptr;
    ScriptedPresenter p;
    for (const auto &open : std::initializer_list<std::function<void()>>{
             [&] { app.ShowCalendar(); }, [&] { app.ShowNotepad(); },
             [&] { app.ShowViews(nullptr); }}) {
        // Caught by hand so that the message can be compared too; an exception of another type
        // escapes and fails the test.
        try {
            open();
            ADD_FAILURE() << "opened without a connection";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Connection property missing.");
        }
    }
    // The refusals came before any window was opened, so the two records below belong to the
    // calculator and the error report.
    EXPECT_TRUE(p.records().isEmpty());
    app.ShowCalculator();
    app.ShowErrorReport({QStringLiteral("x")});
    ASSERT_EQ(p.records().size(), 2);
    EXPECT_EQ(p.records()[0].className, QStringLiteral("TCalc"));
    EXPECT_EQ(p.records()[1].className, QStringLiteral("TEHeader"));
}

// The update question and the start-up messages break their lines with LF: the boxes grow to
// show every line.
TEST_F(AppletsFixture, MessageBoxesFitTheirLines)
{
    kernel.ProductInfo.SetProductName(QStringLiteral("ZEMORA RETAIL"));
    ScriptedPresenter p;
    int needed = 0, shown = 0;
    // Runs while the box is open, when its label has its real size, and leaves the two heights for
    // the checks outside. The ASSERT leaves only this lambda, but the test is already marked as
    // failed.
    const auto measure = [&](QWidget &w) {
        auto *text = w.findChild<QLabel *>(QStringLiteral("sttMessage"));
        ASSERT_NE(text, nullptr);
        // The height the wrapped text needs at the label's present width.
        needed = text->heightForWidth(text->width());
        shown = text->height();
    };
    p.push(measure);
    app.AskUpdate();
    EXPECT_LE(needed, shown);
    p.push(measure);
    // The inserted text alone brings three lines, so this box has to grow beyond a one-line
    // message.
    app.ShowError(FormatMessage(app.Text("SInit"), {QStringLiteral("linha 1\nlinha 2\nlinha 3")}));
    EXPECT_LE(needed, shown);
    ASSERT_EQ(p.records().size(), 2);
    // Shows that the first box really had a line break to make room for.
    EXPECT_TRUE(p.records()[0].text.contains(QLatin1Char('\n')));
}

// Enter on the update question answers No: the program ends instead of updating.
TEST_F(AppletsFixture, UpdateQuestionDefaultsToNo)
{
    kernel.ProductInfo.SetProductName(QStringLiteral("ZEMORA RETAIL"));
    ScriptedPresenter p;
    p.push([](QWidget &w) {
        // The key goes to the widget that has the focus, as it would for a user, or to the window
        // itself when none has it.
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
    });
    EXPECT_FALSE(app.AskUpdate());
    ASSERT_EQ(p.records().size(), 1);
    EXPECT_EQ(p.records()[0].header, QStringLiteral("NOVA VERSÃO"));
    EXPECT_TRUE(p.records()[0].text.startsWith(
        QStringLiteral("Uma atualização do ZEMORA RETAIL está disponível para ser instalada.")));
    EXPECT_EQ(p.records()[0].buttons.size(), 2);
}
