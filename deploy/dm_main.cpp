/*
 * Runs the update named on the command line on a background worker while a wait window is shown.
 * The constructor prepares the worker, the colour scheme, the updater and the texts; Update then
 * hands its argument to the worker through m_parameter. When the work ends, WorkerFinish hides the
 * window and shows the error, if there was one.
 */
#include "deploy/dm_main.h"

#include "core/common/ni18n.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nmessages.h"
#include "deploy/updatemanager.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/ncolorschememanager.h"

TDmMain::TDmMain() : Worker(std::make_unique<TNBackgroundWorker>())
{
    Worker->ThreadSafe = false;
    Worker->OnExecute = [this](TNBackgroundWorker &) { WorkerExecute(); };
    Worker->OnFinish = [this](TNBackgroundWorker &) { WorkerFinish(); };
    DataModuleCreate();
}

TDmMain::~TDmMain() = default;

void TDmMain::DataModuleCreate()
{
    // The update program's scheme set, its windows in the client's scheme rather than the set's
    // own near-black default.
    TColorSchemeManager::SelectSchemeSet(TColorSchemeManager::TSchemeSet::UpdateProgram);
    TColorSchemeManager::SetColorScheme(TTileColorScheme::tiOcean);
    Updater = std::make_unique<TUpdateManager>();
    const Ti18n table(QStringLiteral("DM_MAIN"));
    SAlertHeader = table.Get(QStringLiteral("SAlertHeader"));
    SUpdateWait = table.Get(QStringLiteral("SUpdateWait"));
    SUpdateError = table.Get(QStringLiteral("SUpdateError"));
}

bool TDmMain::Update(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return true;
    m_parameter = arguments.first();
    Wait.Show(SUpdateWait, false);
    Worker->RunAndWait(true);
    return Worker->IsProcessOk();
}

void TDmMain::WorkerExecute()
{
    // Decoded here rather than in Update, so a malformed argument becomes the worker's error and
    // is shown by WorkerFinish.
    Updater->EndUpdate(DecodeSystemUpdateInfo(m_parameter));
}

void TDmMain::WorkerFinish()
{
    // Hidden first, so the error dialog does not open behind it.
    Wait.Hide();
    if (Worker->IsProcessOk())
        return;
    ShowDialog(FormatMessage(SUpdateError, {Worker->LastError()}), SAlertHeader, doOk, diStop,
               dbDefault, dsDefault);
}
