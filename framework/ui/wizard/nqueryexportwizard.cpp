/*
 * Connects a query to a TNWizard and carries one export through the wizard's callbacks. Execute()
 * validates the query and opens the dialog, AddPages() supplies the pages, and BeforeExecute()
 * fixes the inputs on the UI thread. ExecuteExport() then writes the file on the worker, and
 * Finish() opens the result or cleans up. FFields, FOptions and FSnapshot are the hand-over
 * between the threads, so they must not change while the worker runs.
 */
#include "ui/wizard/nqueryexportwizard.h"

#include "core/common/ni18n.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/wizard/nwizard.h"

#include <QFile>

#include <stdexcept>

namespace {
// The constructor makes the first call, so the table already exists when ExecuteExport() uses it
// on the worker.
QString text(const char *key)
{
    static const Ti18n table(QStringLiteral("NQUERYEXPORTWIZARD"));
    return table.Get(QLatin1String(key));
}
} // namespace

TNQueryExportWizard::TNQueryExportWizard(QObject *owner)
    : QObject(owner), FWizard(new TNWizard(this))
{
    TNWizard &w = *FWizard;
    w.RunnableMode = rmRunAsync;
    w.MonitorEnabled = false;
    w.ThreadSafe = false;
    TWizardDialogOptions &o = w.DialogOptions();
    o.ColorScheme = TColorSchemeManager::GetColorScheme();
    o.CloseOnComplete = false;
    o.FinishPage = true;
    o.WaitPage = true;
    o.SetWidth(710);
    o.SetHeight(620);
    o.ShowHeader = true;
    o.HeaderIcon = QStringLiteral("COM_ICON_EXCEL48");
    o.Caption = text("SWizardCaption");
    o.SetWaitMessage(text("SWizardWait"));
    o.FinishMessage = text("SWizardFinish");
    w.OnAddPages = [this](TWizardPageList &pages) { AddPages(pages); };
    w.OnBeforeExecute = [this](TNWizard &, bool &accept) { BeforeExecute(accept); };
    w.OnExecute = [this](TNWizard &) { ExecuteExport(); };
    w.OnFinish = [this](TNWizard &) { Finish(); };
    w.OnBeforeCancel = [this](TNWizard &, bool &accept) { BeforeCancel(accept); };
}

// Deletes the wizard while the members are still alive. Left to ~QObject as a child, it would go
// only after FSnapshot, FFields and FOptions, which a run still in progress reads.
TNQueryExportWizard::~TNQueryExportWizard()
{
    FWizard->OnAddPages = nullptr;
    FWizard->OnBeforeExecute = nullptr;
    FWizard->OnExecute = nullptr;
    FWizard->OnFinish = nullptr;
    FWizard->OnBeforeCancel = nullptr;
    delete FWizard;
}

int TNQueryExportWizard::ExportQuery(TNQuery *query)
{
    SetQuery(query);
    return Execute();
}

int TNQueryExportWizard::Execute()
{
    RaiseValidationIf(text("SInvalidQuery"), !FQuery, nullptr);
    // Dereferences FQuery, so it relies on the check above having aborted for a null query.
    RaiseValidationIf(text("SEmptyQuery"),
                      FQuery->State() != TNDataSetState::Browse || FQuery->IsEmpty(), nullptr);
    return FWizard->Execute();
}

void TNQueryExportWizard::AddPages(TWizardPageList &pages)
{
    // The fields are listed before page 1 is created because its constructor fills the left list
    // from them at once.
    ListQueryFields(*FQuery, QLatin1Char(','), FFields);
    FPage1 = new TExportWizardPage1(FFields);
    pages.Add(FPage1);
    FPage2 = new TExportWizardPage2();
    pages.Add(FPage2);
}

void TNQueryExportWizard::BeforeExecute(bool &accept)
{
    const QString path = FPage2->TargetPath();
    // If the file does not exist, `accept` keeps the value the wizard passed in.
    if (QFile::exists(path)) {
        QString question = text("SFileExists");
        question.replace(QLatin1String("%s"), path);
        accept = ShowDialog(question, text("SAlertHeader"), doYesNo, diWarning, dbDefault) == drYes;
    }
    if (!accept)
        return;
    // The worker reads only these: the chosen fields, the options and a copy of the rows, so
    // that the grid's dataset is never walked from another thread.
    FFields = FPage1->SelectedFields();
    FOptions = FPage2->Options();
    // FQuery is a QPointer and may have become null while the dialog was open; ExecuteExport()
    // reports the missing snapshot as an error.
    FSnapshot = FQuery ? FQuery->CloneSnapshot() : nullptr;
}

void TNQueryExportWizard::ExecuteExport()
{
    if (!FSnapshot)
        throw std::runtime_error(text("SEmptyQuery").toStdString());
    TNWizard &wizard = *FWizard;
    const QString exporting = text("SExporting");
    const auto progress = [&wizard, &exporting](int total, int index, const QString &,
                                                bool &proceed) {
        // The product is computed in 64 bits, since index * 100 overflows an int above about 21
        // million rows. Row 100 of 400 gives 25, and a total of 0 gives 0.
        const int percent = total > 0 ? int(qint64(index) * 100 / total) : 0;
        proceed = !wizard.Cancelled();
        // The text uses printf-style marks: "%d%%" at 25 becomes "25%%" and then "25%".
        QString message = exporting;
        message.replace(QLatin1String("%d"), QString::number(percent))
            .replace(QLatin1String("%%"), QLatin1String("%"));
        wizard.DialogOptions().SetWaitMessage(message);
    };
    ExportQueryToFile(FOptions.path, *FSnapshot, FFields, FOptions.separator, FOptions.dayFirst,
                      FOptions.quote, FOptions.limit, progress, FOptions.header, 2, false);
}

void TNQueryExportWizard::Finish()
{
    // The copy of the rows is released on every outcome, before a message box can hold things up.
    FSnapshot.reset();
    const QString path = FOptions.path;
    if (FWizard->Completed()) {
        if (FOptions.open)
            OpenDocument(path);
        return;
    }
    if (QFile::exists(path))
        QFile::remove(path);
    // Tested before the error text: a cancelled run is reported as cancelled even if it also
    // produced an error.
    if (FWizard->Cancelled())
        ShowDialog(text("SCancelExport"), text("SCancelHeader"), doOk, diStop, dbDefault);
    else
        ShowDialog(text("SFailedExport") + FWizard->ErrorText(), text("SAlertHeader"), doOk, diStop,
                   dbDefault);
}

void TNQueryExportWizard::BeforeCancel(bool &accept)
{
    accept = ShowDialog(text("SExitWizard"), text("SAlertHeader"), doYesNo, diWarning, dbDefault) ==
             drYes;
}
