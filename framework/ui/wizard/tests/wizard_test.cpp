/*
 * Drives a wizard dialog through its buttons and keys, and checks what it shows, what its
 * callbacks see and what Execute returns. Tests that show a dialog use WizardFixture: run() queues
 * a step, Execute creates the pages and the step works on the live dialog. Checks on pages and
 * buttons therefore belong inside the step, and checks on the result after it. Each step ends with
 * the dialog closed, by completion or by a cancel. Where the work has its own thread, the step
 * waits with waitUntil, which keeps events flowing, before it checks what that thread caused.
 */
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/wizard/nwizard.h"
#include "ui/wizard/nwizarddialog.h"
#include "ui/wizard/nwizardfinishpage.h"
#include "ui/wizard/nwizardpage.h"
#include "ui/wizard/nwizardwaitpage.h"
#include "ui/wizard/tests/wizardtestutil.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using Zemora::ScriptedPresenter;

namespace {

// A wizard over `count` plain pages, created at every Execute; the step runs on its dialog.
struct WizardFixture
{
    TNWizard wizard;
    // The wizard frees the pages, so these are guarded pointers: they turn null on deletion, which
    // lets a test see the freeing without touching a dead page.
    QList<QPointer<TWizardPage>> pages;
    ScriptedPresenter presenter;

    // The callback captures this, so the fixture must stay at its address while the wizard can
    // still call it.
    explicit WizardFixture(int count)
    {
        wizard.OnAddPages = [this, count](TWizardPageList &list) {
            // A second Execute would add to the dead pointers of the first; clearing keeps
            // pages[i] equal to the i-th page of the current run.
            pages.clear();
            for (int i = 0; i < count; ++i) {
                auto *page = new TWizardPage();
                page->setObjectName(QStringLiteral("page%1").arg(i));
                pages << page;
                list.Add(page);
            }
        };
    }

    // The step is queued before Execute, since Execute is what shows the dialog. The cast to a
    // reference throws std::bad_cast if the window shown is not a wizard dialog. The tests expect
    // 1 back for a completed wizard and 2 for a cancelled one.
    int run(const std::function<void(TWizardDialog &)> &step)
    {
        presenter.push([step](QWidget &window) { step(dynamic_cast<TWizardDialog &>(window)); });
        return wizard.Execute();
    }
};

QString caption(const TNTilePushButton *button)
{
    return button->text();
}

} // namespace

TEST(Wizard, OptionsPageListAndMissingPages)
{
    TWizardDialogOptions options;
    // Both sizes have a floor of 410: 300 and even 409 are raised to it, while 1200 below is kept
    // as given.
    options.SetWidth(300);
    options.SetHeight(409);
    EXPECT_EQ(options.Width(), 410);
    EXPECT_EQ(options.Height(), 410);
    options.SetWidth(1200);
    EXPECT_EQ(options.Width(), 1200);

    TWizardPageList list;
    // The list owns what is added to it, so the test never deletes the page; the guarded pointer
    // shows when Clear() has done so.
    QPointer<TWizardPage> page = new TWizardPage();
    list.Add(page);
    list.Add(page);
    EXPECT_EQ(list.Count(), 1) << "a listed page is not added again";
    try {
        list.Add(nullptr);
        // Reached only if Add did not throw. The try block is used so that the message can be
        // compared too, including its leading space.
        ADD_FAILURE() << "a missing page is refused";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), " is not a wizard page class (not inherited from TWizardPage)");
    }
    list.Clear();
    EXPECT_TRUE(page.isNull()) << "clearing frees the pages";

    TNWizard wizard;
    // No step is queued: the missing pages must stop Execute before it shows a dialog, which the
    // empty records confirm at the end.
    ScriptedPresenter presenter;
    try {
        wizard.Execute();
        ADD_FAILURE() << "a wizard without pages fails";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Page not found. Wizard must implement OnAddPages.");
    }
    EXPECT_TRUE(presenter.records().isEmpty()) << "no dialog was shown";
}

// One page: Next never enabled, Execute follows the page's validity at once; a synchronous run
// on the UI thread; CloseOnComplete closes with 1 after OnFinish; pages freed after the run.
TEST(Wizard, OnePageSynchronousRun)
{
    WizardFixture f(1);
    f.wizard.DialogOptions().Caption = QStringLiteral("Assistente");
    f.wizard.DialogOptions().SetWidth(1200);
    QThread *workThread = nullptr;
    bool finished = false;
    f.wizard.OnExecute = [&](TNWizard &) { workThread = QThread::currentThread(); };
    f.wizard.OnFinish = [&](TNWizard &w) {
        // OnFinish runs once the outcome is settled, so a handler can already rely on Completed()
        // and Running().
        EXPECT_TRUE(w.Completed());
        EXPECT_FALSE(w.Running());
        finished = true;
    };

    const int result = f.run([&](TWizardDialog &d) {
        const int screenWidth = d.screen()->size().width();
        // The requested width gives way to the screen less 100: a screen 1280 wide gives 1180, one
        // 1920 wide gives the full 1200.
        EXPECT_EQ(d.width(), qMin(1200, screenWidth - 100));
        EXPECT_EQ(d.FTitleLabel->text(), QStringLiteral("Assistente"));
        EXPECT_EQ(d.ShownPage(), f.pages[0].data());
        EXPECT_FALSE(d.FPrevButton->isEnabled());
        EXPECT_FALSE(d.FNextButton->isEnabled());
        EXPECT_FALSE(d.FExecButton->isEnabled()) << "the page starts invalid";
        EXPECT_EQ(caption(d.FCancelButton), QStringLiteral("&Cancelar"));

        f.pages[0]->SetValid(true);
        EXPECT_FALSE(d.FNextButton->isEnabled());
        EXPECT_TRUE(d.FExecButton->isEnabled());
        f.pages[0]->SetValid(false);
        EXPECT_FALSE(d.FExecButton->isEnabled()) << "an invalid page disables Execute at once";
        f.pages[0]->SetValid(true);

        // The work runs inside the click itself in this mode, so its effects can be checked on the
        // next line without waiting.
        click(d.FExecButton);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(d.isVisible()) << "closed on completion";
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(workThread, QThread::currentThread()) << "rmRunSync works on the UI thread";
    EXPECT_TRUE(f.pages[0].isNull()) << "the pages are freed after Execute";
}

// Next and Previous follow validity and position; a page gets its focused control back.
TEST(Wizard, NavigationBetweenPages)
{
    WizardFixture f(3);
    const int result = f.run([&](TWizardDialog &d) {
        // The edits are children of the page and go with it. Qt leaves a child hidden when it is
        // added to a parent already shown, hence the explicit show() calls; a hidden edit could
        // not hold the focus.
        auto *first = new QLineEdit(f.pages[0]);
        auto *second = new QLineEdit(f.pages[0]);
        second->setObjectName(QStringLiteral("second"));
        first->show();
        second->show();
        // The second edit is chosen because focus on the first could also come from plain tab
        // order, which would prove nothing about restoring it.
        second->setFocus();

        EXPECT_FALSE(d.FNextButton->isEnabled()) << "invalid first page";
        f.pages[0]->SetValid(true);
        EXPECT_TRUE(d.FNextButton->isEnabled());
        EXPECT_FALSE(d.FExecButton->isEnabled()) << "not the last page";
        click(d.FNextButton);
        EXPECT_EQ(f.wizard.PageIndex(), 1);
        EXPECT_EQ(d.ShownPage(), f.pages[1].data());
        EXPECT_FALSE(f.pages[0]->isVisible());
        EXPECT_TRUE(d.FPrevButton->isEnabled());
        EXPECT_FALSE(d.FNextButton->isEnabled()) << "page 2 is not valid yet";
        // Called directly, Next() reports false on an invalid page, so code that bypasses the
        // disabled button is held to the same rule.
        EXPECT_FALSE(f.wizard.Next());

        f.pages[1]->SetValid(true);
        click(d.FNextButton);
        f.pages[2]->SetValid(true);
        EXPECT_TRUE(f.wizard.IsLast());
        EXPECT_FALSE(d.FNextButton->isEnabled());
        EXPECT_TRUE(d.FExecButton->isEnabled());

        // Two steps back, from index 2 through 1 to 0; the pages passed were left valid.
        click(d.FPrevButton);
        click(d.FPrevButton);
        EXPECT_EQ(f.wizard.PageIndex(), 0);
        EXPECT_FALSE(d.FPrevButton->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), second) << "the page's focus comes back";

        // The handler answers through its reference argument: false keeps the dialog open. The key
        // goes to the focused edit, so it also has to reach the dialog from there.
        f.wizard.OnBeforeCancel = [](TNWizard &, bool &accept) { accept = false; };
        QTest::keyClick(second, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "OnBeforeCancel refused";
        f.wizard.OnBeforeCancel = nullptr;
        QTest::keyClick(second, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "Esc acts as the cancel button";
    });
    EXPECT_EQ(result, 2);
}

// An asynchronous run: the work runs off the UI thread behind the wait page; Esc does nothing
// while it runs; an error brings the page back with Execute enabled; a new run clears the error.
TEST(Wizard, AsynchronousRunErrorAndRetry)
{
    WizardFixture f(1);
    f.wizard.RunnableMode = rmRunAsync;
    // Holds the first run at a known point, so that the checks made meanwhile are sure to see a
    // run in progress.
    QSemaphore release;
    // Written on the work's thread and read on the UI thread, hence atomic.
    std::atomic<QThread *> workThread = nullptr;
    std::atomic<int> runs = 0;
    // The starting text tells a second run that never got here from one that found the error
    // empty.
    QString errorSeenBySecondRun = QStringLiteral("unset");
    int finishes = 0;
    bool cancelAsked = false;
    f.wizard.OnExecute = [&](TNWizard &w) {
        workThread = QThread::currentThread();
        // Only the first run waits and fails; the second records the error text it finds and
        // completes.
        if (++runs == 1) {
            w.DialogOptions().SetWaitMessage(QStringLiteral("Passo 1"));
            release.acquire();
            throw std::runtime_error("Falha no passo 1");
        }
        errorSeenBySecondRun = w.ErrorText();
    };
    f.wizard.OnFinish = [&](TNWizard &) { ++finishes; };
    f.wizard.OnBeforeCancel = [&](TNWizard &, bool &) { cancelAsked = true; };

    const int result = f.run([&](TWizardDialog &d) {
        f.pages[0]->SetValid(true);
        click(d.FExecButton);
        EXPECT_TRUE(f.wizard.Running());
        EXPECT_EQ(d.ShownPage(), d.WaitPage());
        EXPECT_FALSE(f.pages[0]->isVisible());
        const QList<QAbstractButton *> buttons{d.FPrevButton, d.FNextButton, d.FExecButton,
                                               d.FCancelButton};
        for (QAbstractButton *b : buttons)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(d.FTopButton->isEnabled());
        // The message is set on the work's thread and reaches the label later, so the check has to
        // let events run.
        EXPECT_TRUE(waitUntil([&] {
            return d.WaitPage()->lblInfo->text() == QStringLiteral("Passo 1");
        })) << "the wait page shows the message the work set";
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(cancelAsked) << "Esc is ignored while running";

        // Must follow the checks of the running state: from here the first run is free to throw.
        release.release();
        // OnFinish is called for a failed run as well, so it is Completed() that tells the two
        // outcomes apart.
        ASSERT_TRUE(waitUntil([&] { return !f.wizard.Running() && finishes == 1; }));
        EXPECT_EQ(f.wizard.ErrorText(), QStringLiteral("Falha no passo 1"));
        EXPECT_FALSE(f.wizard.Completed());
        EXPECT_EQ(d.ShownPage(), f.pages[0].data()) << "back on the page";
        EXPECT_TRUE(d.FExecButton->isEnabled());
        EXPECT_EQ(caption(d.FCancelButton), QStringLiteral("&Cancelar"));

        click(d.FExecButton);
        EXPECT_TRUE(waitUntil([&] { return !d.isVisible(); })) << "closed on completion";
    });
    EXPECT_EQ(result, 1);
    // One call for the failed run and one for the completed run.
    EXPECT_EQ(finishes, 2);
    EXPECT_NE(workThread.load(), QThread::currentThread());
    EXPECT_EQ(errorSeenBySecondRun, QString()) << "a new run starts with the error cleared";
}

// With MonitorEnabled the cancel button stays enabled while running and asks the work to stop;
// Esc still does nothing.
TEST(Wizard, MonitoredRunCancelled)
{
    WizardFixture f(1);
    f.wizard.RunnableMode = rmRunAsync;
    f.wizard.MonitorEnabled = true;
    std::atomic<bool> started = false;
    f.wizard.OnExecute = [&](TNWizard &w) {
        started = true;
        // Busy until the cancel button asks it to stop; nothing else can end it.
        while (!w.Cancelled())
            QThread::msleep(5);
    };
    bool cancelAsked = false;
    // This handler would refuse to leave and leave a trace, so cancelAsked staying false proves
    // that cancelling the work does not consult it.
    f.wizard.OnBeforeCancel = [&](TNWizard &, bool &accept) {
        cancelAsked = true;
        accept = false;
    };
    f.run([&](TWizardDialog &d) {
        f.pages[0]->SetValid(true);
        click(d.FExecButton);
        // Without this wait the cancel could arrive before the work has begun, and the loop would
        // not be tested.
        ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        EXPECT_TRUE(d.FCancelButton->isEnabled());
        EXPECT_TRUE(d.FTopButton->isEnabled());
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(f.wizard.Cancelled()) << "Esc is ignored while running";
        click(d.FCancelButton);
        ASSERT_TRUE(waitUntil([&] { return !f.wizard.Running(); }));
        EXPECT_TRUE(f.wizard.Cancelled());
        EXPECT_FALSE(f.wizard.Completed());
        EXPECT_FALSE(cancelAsked) << "cancelling a run does not ask to leave";
        EXPECT_EQ(d.ShownPage(), f.pages[0].data());
        EXPECT_TRUE(d.isVisible());
        // The run is over, so the next click means leaving the wizard; the refusing handler has to
        // go first or the dialog would stay open.
        f.wizard.OnBeforeCancel = nullptr;
        click(d.FCancelButton);
    });
}

// After a run that completes without closing: the finish page, or an empty page area; the
// cancel button reads "&Fechar" and closes with 1.
TEST(Wizard, CompletedWithoutClosing)
{
    // Each case gets a fresh fixture, and the trace names the case in any failure message.
    for (const bool finishPage : {false, true}) {
        SCOPED_TRACE(finishPage ? "finish page" : "no finish page");
        WizardFixture f(1);
        f.wizard.RunnableMode = rmRunAsync;
        f.wizard.DialogOptions().CloseOnComplete = false;
        f.wizard.DialogOptions().FinishPage = finishPage;
        f.wizard.DialogOptions().FinishMessage = QStringLiteral("Pronto.");
        f.wizard.OnExecute = [](TNWizard &) {};
        const int result = f.run([&](TWizardDialog &d) {
            f.pages[0]->SetValid(true);
            click(d.FExecButton);
            // Even empty work ends on another thread, so completion is waited for.
            ASSERT_TRUE(waitUntil([&] { return f.wizard.Completed(); }));
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(d.WaitPage()->isVisible());
            EXPECT_FALSE(f.pages[0]->isVisible());
            if (finishPage) {
                EXPECT_EQ(d.ShownPage(), d.FinishPage());
                EXPECT_EQ(d.FinishPage()->lblInfo->text(), QStringLiteral("Pronto."));
            } else {
                EXPECT_EQ(d.ShownPage(), nullptr);
            }
            EXPECT_EQ(caption(d.FCancelButton), QStringLiteral("&Fechar"));
            EXPECT_FALSE(d.FExecButton->isEnabled());
            EXPECT_FALSE(d.FPrevButton->isEnabled());
            // With CloseOnComplete off, the step has to close the dialog itself. The same button
            // that gave 2 for a cancelled wizard gives 1 here, because the run completed.
            click(d.FCancelButton);
        });
        EXPECT_EQ(result, 1);
    }
}
