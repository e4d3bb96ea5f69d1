#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class TNBackgroundWorker;
class TWizardDialog;
class TWizardPage;

enum TWizardRunnableMode { rmRunSync, rmRunAsync };

// Look of the wizard dialog. WaitMessage may be written by the work while it runs on the worker
// thread and is read by the wait page on the UI thread: it is guarded by a mutex.
class TWizardDialogOptions
{
public:
    TWizardDialogOptions();

    QString Caption;
    bool CloseOnComplete = true;
    bool FinishPage = false;
    QString FinishMessage;
    bool WaitPage = true;
    bool AutoSize = false;
    TTileColorScheme ColorScheme = TTileColorScheme::tiBlue;
    bool ShowHeader = true;
    QString HeaderIcon; // PNG resource drawn in the header

    QString WaitMessage() const;
    void SetWaitMessage(const QString &value);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int value);  // at least 410
    void SetHeight(int value); // at least 410

private:
    mutable QMutex FLock;
    QString FWaitMessage;
    int FWidth = 800;
    int FHeight = 600;
};

// The wizard's pages in order, without duplicates. Owns them: clearing frees every page.
class TWizardPageList
{
public:
    TWizardPageList() = default;
    TWizardPageList(const TWizardPageList &) = delete;
    TWizardPageList &operator=(const TWizardPageList &) = delete;
    ~TWizardPageList();

    // Appends a page not yet listed; nullptr is refused with an exception.
    void Add(TWizardPage *page);
    void Clear();
    int Count() const { return int(FList.size()); }
    TWizardPage *Items(int index) const { return FList.value(index); }
    int IndexOf(const TWizardPage *page) const;

private:
    QList<TWizardPage *> FList;
};

// A wizard: pages supplied by OnAddPages at every Execute, shown in a modal TWizardDialog; the
// work (OnExecute) runs on the UI thread (rmRunSync) or on the wizard's background worker
// (rmRunAsync); OnFinish follows on the UI thread once the state is final.
class TNWizard : public QObject
{
public:
    using TAddPageEvent = std::function<void(TWizardPageList &pages)>;
    using TNotifyEvent = std::function<void(TNWizard &sender)>;
    using TActionNotifyEvent = std::function<void(TNWizard &sender, bool &accept)>;

    explicit TNWizard(QObject *owner = nullptr);
    ~TNWizard() override;

    bool MonitorEnabled = false;
    TWizardRunnableMode RunnableMode = rmRunSync;
    bool ThreadSafe = false;
    TWizardDialogOptions &DialogOptions() { return FOptions; }
    const TWizardDialogOptions &DialogOptions() const { return FOptions; }

    TAddPageEvent OnAddPages;
    TNotifyEvent OnExecute;
    TNotifyEvent OnFinish;
    TActionNotifyEvent OnBeforeExecute;
    TActionNotifyEvent OnBeforeCancel;

    // Runs the dialog modally; returns its modal result (1 closed after completion, 2 left).
    int Execute();

    int PageCount() const { return FPages.Count(); }
    int PageIndex() const { return FPageIndex; }
    TWizardPage *Page(int index) const { return FPages.Items(index); }
    TWizardPage *CurrentPage() const;
    TWizardPage *NextPage() const;
    TWizardPage *PreviousPage() const;
    bool IsFirst() const { return FPageIndex == 0; }
    bool IsLast() const { return FPageIndex >= 0 && FPageIndex == PageCount() - 1; }

    bool Next();
    bool Previous();
    // Starts the work (see the class comment).
    void Run();
    // Asks the work to stop; the work polls Cancelled().
    void Cancel() { FCancelRequested = true; }

    bool Running() const;
    bool Completed() const { return FCompleted; }
    bool Cancelled() const { return FCancelRequested; }
    QString ErrorText() const { return FErrorText; }
    // The dialog of the current Execute (nullptr outside it).
    TWizardDialog *Dialog() const { return FDialog; }

    // The dialog's subscription to every state change.
    void SetChangeSubscriber(std::function<void()> subscriber)
    {
        FOnChange = std::move(subscriber);
    }
    void Notify();

private:
    void FinishRun();

    TWizardDialogOptions FOptions;
    TWizardPageList FPages;
    int FPageIndex = -1;
    TNBackgroundWorker *FWorker;
    QString FErrorText;
    bool FCompleted = false;
    std::atomic<bool> FCancelRequested = false;
    bool FRunningOnUI = false;
    std::function<void()> FOnChange;
    TWizardDialog *FDialog = nullptr;
};
