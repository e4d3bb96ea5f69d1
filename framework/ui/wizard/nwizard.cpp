/*
 * Keeps the state of a wizard: its pages, the current index and the outcome of the work. Execute()
 * collects the pages and shows the dialog, Next() and Previous() move the index, and Run() starts
 * the work directly or on the background worker. Both ways end in FinishRun(), which settles the
 * outcome before anyone is told. State changes reach the dialog through Notify(), whose subscriber
 * reads the new state back from the wizard.
 */
#include "ui/wizard/nwizard.h"

#include "core/kernel/backgroundworker.h"
#include "ui/wizard/nwizarddialog.h"
#include "ui/wizard/nwizardpage.h"

#include <QMutexLocker>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {
constexpr int MinimumSize = 410;
}

TWizardDialogOptions::TWizardDialogOptions()
    : FinishMessage(QStringLiteral("Concluido.")), FWaitMessage(QStringLiteral("Aguarde..."))
{
}

QString TWizardDialogOptions::WaitMessage() const
{
    QMutexLocker lock(&FLock);
    return FWaitMessage;
}

void TWizardDialogOptions::SetWaitMessage(const QString &value)
{
    QMutexLocker lock(&FLock);
    FWaitMessage = value;
}

// Smaller values are raised without notice: 300 becomes 410, while 710 stays.
void TWizardDialogOptions::SetWidth(int value)
{
    FWidth = qMax(value, MinimumSize);
}

void TWizardDialogOptions::SetHeight(int value)
{
    FHeight = qMax(value, MinimumSize);
}

TWizardPageList::~TWizardPageList()
{
    Clear();
}

void TWizardPageList::Add(TWizardPage *page)
{
    if (!page)
        throw std::runtime_error(
            QStringLiteral("%1 is not a wizard page class (not inherited from TWizardPage)")
                .arg(QString())
                .toStdString());
    // A page listed twice would be deleted twice by Clear().
    if (!FList.contains(page))
        FList.append(page);
}

void TWizardPageList::Clear()
{
    // The list is emptied before the first delete, so code run by a page's destructor cannot find
    // freed pages in it.
    const QList<TWizardPage *> pages = std::exchange(FList, {});
    for (TWizardPage *page : pages)
        delete page;
}

int TWizardPageList::IndexOf(const TWizardPage *page) const
{
    return int(FList.indexOf(page));
}

TNWizard::TNWizard(QObject *owner) : QObject(owner), FWorker(new TNBackgroundWorker(this))
{
    // OnExecute is looked up when the work runs, so it may be assigned after construction.
    FWorker->OnExecute = [this](TNBackgroundWorker &) {
        if (OnExecute)
            OnExecute(*this);
    };
    FWorker->OnFinish = [this](TNBackgroundWorker &) { FinishRun(); };
}

TNWizard::~TNWizard()
{
    FOnChange = nullptr;
    // The worker waits for a run still going; its end is not reported.
    delete FWorker;
    FWorker = nullptr;
    FPages.Clear();
}

int TNWizard::Execute()
{
    FCompleted = false;
    FPageIndex = -1;
    if (OnAddPages)
        OnAddPages(FPages);
    if (FPages.Count() == 0)
        throw std::runtime_error("Page not found. Wizard must implement OnAddPages.");
    FPageIndex = 0;

    // The guards also work when ShowModal() throws. Locals are destroyed in reverse order: FDialog
    // is reset first, then the dialog is destroyed, and only then are the pages freed.
    struct Cleanup
    {
        TNWizard *self;
        ~Cleanup()
        {
            self->FPages.Clear();
            self->FPageIndex = -1;
        }
    } cleanup{this};
    std::unique_ptr<TWizardDialog> dialog(new TWizardDialog());
    FDialog = dialog.get();
    struct Detach
    {
        TNWizard *self;
        ~Detach() { self->FDialog = nullptr; }
    } detach{this};
    dialog->Attach(this);
    return dialog->ShowModal();
}

TWizardPage *TNWizard::CurrentPage() const
{
    return FPageIndex < 0 ? nullptr : FPages.Items(FPageIndex);
}

// On the last page the index is one past the end, and Items() returns nullptr for it; Next() uses
// that as its stop.
TWizardPage *TNWizard::NextPage() const
{
    return FPageIndex < 0 ? nullptr : FPages.Items(FPageIndex + 1);
}

TWizardPage *TNWizard::PreviousPage() const
{
    return FPageIndex <= 0 ? nullptr : FPages.Items(FPageIndex - 1);
}

bool TNWizard::Next()
{
    TWizardPage *page = CurrentPage();
    if (!page || !page->Valid() || !NextPage())
        return false;
    ++FPageIndex;
    Notify();
    return true;
}

// Unlike Next(), this does not ask whether the current page is valid, so the user can always go
// back from a half-filled page.
bool TNWizard::Previous()
{
    if (!PreviousPage())
        return false;
    --FPageIndex;
    Notify();
    return true;
}

void TNWizard::Run()
{
    FRunningOnUI = true;
    FCancelRequested = false;
    FErrorText.clear();
    FCompleted = false;
    // The work blocks the UI thread here, so the subscriber is told beforehand, with Running()
    // already true. In the asynchronous case Running() asks the worker, so Notify() comes after
    // the worker has been started.
    if (RunnableMode == rmRunSync) {
        Notify();
        try {
            if (OnExecute)
                OnExecute(*this);
        } catch (const std::runtime_error &e) {
            FErrorText = QString::fromUtf8(e.what());
        }
        FinishRun();
        return;
    }
    FWorker->ThreadSafe = ThreadSafe;
    FWorker->Run();
    Notify();
}

void TNWizard::FinishRun()
{
    FRunningOnUI = false;
    if (RunnableMode == rmRunAsync)
        FErrorText = FWorker->LastError();
    // Completed means no error text and no cancel request. A cancel that arrives after the last
    // row was written still makes the run count as not completed. It is set before Notify() and
    // OnFinish, which both may read it.
    FCompleted = FErrorText.isEmpty() && !FCancelRequested;
    Notify();
    if (OnFinish)
        OnFinish(*this);
}

bool TNWizard::Running() const
{
    return RunnableMode == rmRunAsync ? FWorker->Running() : FRunningOnUI;
}

void TNWizard::Notify()
{
    if (FOnChange)
        FOnChange();
}
