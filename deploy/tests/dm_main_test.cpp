// The program's module in this process: wait window while the worker runs, one stop box on
// failure.
#include "deploy/dm_main.h"
#include "deploy/tests/updatefixture.h"
#include "deploy/updatemanager.h"

#include "core/common/ni18n.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nmessages.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"

#include <QApplication>
#include <QLabel>
#include <QSemaphore>

namespace {

struct DmMainTest : InstallFixture
{
    TDmMain dm;
    Zemora::ScriptedPresenter presenter;
    // The starting values are the opposite of what the first test expects, so a look that finds no
    // wait window makes that test fail.
    bool waitShown = false, cancelShown = true;
    QString waitText;
    int boxImage = -1;
    int boxScheme = -1;
    bool waitHiddenUnderBox = false;
    QSemaphore looked;

    void lookAtWait()
    {
        if (TWaitDialog *w = Wait.Window()) {
            waitShown = w->isVisible();
            waitText = w->txtInfo->text();
            cancelShown = w->btnCancel->isVisible();
        }
    }

    void SetUp() override
    {
        InstallFixture::SetUp();
        dm.Updater->ProgramFolder = dir.path() + QLatin1Char('/');
        // Looks at the wait window from the UI thread while the run goes on: the run waits until
        // the look was taken.
        auto execute = dm.Worker->OnExecute;
        // The handler runs on the worker's thread, while widgets may be touched only from the UI
        // thread, so the look is posted to qApp as a queued call. It runs once the UI thread
        // handles events again, and the semaphore then lets the worker go on to the wrapped
        // handler. After 60000 ms without a look the expectation fails and the run continues, so a
        // UI thread that handles no events does not block the worker here for good.
        dm.Worker->OnExecute = [this, execute](TNBackgroundWorker &w) {
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    lookAtWait();
                    looked.release();
                },
                Qt::QueuedConnection);
            EXPECT_TRUE(looked.tryAcquire(1, 60000));
            execute(w);
        };
        // Runs while the box still exists, so its picture and scheme are copied into plain fields
        // that the test can read after Update() has returned.
        presenter.push([this](QWidget &box) {
            if (auto *d = dynamic_cast<TDialog *>(&box)) {
                boxImage = d->DialogImage();
                boxScheme = int(d->ColorScheme());
            }
            waitHiddenUnderBox = !Wait.Window()->isVisible();
        });
    }
};

TEST_F(DmMainTest, FailureShowsTheReasonInAStopBoxAfterTheWaitWindow)
{
    TSystemUpdateInfo info = request();
    // No file of this name was written to the folder, so the run fails with STargetError and the
    // test stores no package.
    info.uiExeName = QStringLiteral("NOCLIENT");
    EXPECT_FALSE(dm.Update({EncodeSystemUpdateInfo(info)}));

    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(waitText, Ti18n::Read(QStringLiteral("DM_MAIN"), QStringLiteral("SUpdateWait")));
    ASSERT_EQ(presenter.records().size(), 1);
    const Zemora::ModalRecord &box = presenter.records()[0];
    EXPECT_EQ(box.header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("&OK")});
    EXPECT_EQ(box.text,
              FormatMessage(
                  Ti18n::Read(QStringLiteral("DM_MAIN"), QStringLiteral("SUpdateError")),
                  {FormatMessage("NSYSTEMUPDATE", "STargetError", {QStringLiteral("NOCLIENT")})}));
    EXPECT_EQ(boxImage, diStop);
    EXPECT_TRUE(waitHiddenUnderBox);
}

// The update program's scheme set starts near-black; the module shows its windows in the
// client's scheme.
TEST_F(DmMainTest, MessagesShowInTheClientsColourScheme)
{
    TColorSchemeManager::SelectSchemeSet(TColorSchemeManager::TSchemeSet::UpdateProgram);
    ASSERT_EQ(TColorSchemeManager::GetColorScheme(), TTileColorScheme::tiDarkBlue);
    // A second module is built after the scheme set is selected, because dm was built before it.
    // Its worker is not wrapped, so waitShown, waitText and cancelShown keep their starting values
    // here; boxScheme still comes from the presenter's handler.
    TDmMain module;
    module.Updater->ProgramFolder = dm.Updater->ProgramFolder;
    TSystemUpdateInfo info = request();
    info.uiExeName = QStringLiteral("NOCLIENT");
    EXPECT_FALSE(module.Update({EncodeSystemUpdateInfo(info)}));
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(boxScheme, int(TTileColorScheme::tiOcean));
    EXPECT_EQ(TColorSchemeManager::GetColorScheme(), TTileColorScheme::tiOcean);
}

} // namespace
