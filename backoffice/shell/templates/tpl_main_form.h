#pragma once

#include "ui/forms/nforms.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class TFormRegistry;
class TFrameWork;
class TNBitmapPanel;
class TNImage;
class TNTileImageButton;
class TTPLCustomForm;

// The main window template: a header with product, user, date and the task buttons, the tasks
// embedded below it, the task keys, the global-lock veto on task creation and the close
// decision (exit, log in again, stay, restart). Forms are opened by class name through the form
// registry; a class without a factory opens a placeholder task that says so.
class TTPLMainForm : public TNForm
{
public:
    explicit TTPLMainForm(const TFormRegistry *registry, QWidget *owner = nullptr);
    ~TTPLMainForm() override;

    void AfterConstruction() override;

    // Opens the form of `className` as the active task, created once per class. The caller
    // (`sender`) sets the form id of the next created form: a menu item its name, a form its form
    // id, nullptr an empty id; any other object keeps the previous id.
    void OpenForm(const QString &className, QObject *sender);
    // Runs the form of `className` modally and frees it; nothing while one of that class runs.
    void ShowModalForm(const QString &className, QObject *sender);
    // Opens the home form, whatever the global lock says.
    void ShowHome();
    // The open task (or running modal form) of `className`; nullptr when none.
    TNForm *FormOf(const QString &className) const;
    TFrameWork *Home() const;

    QMenuBar *MainMenu() const { return FMainMenu; }
    QMenu *ViewMenu() const { return FViewMenu; }
    // The main window `from` is embedded in, else the program's main window; nullptr when none.
    static TTPLMainForm *Find(const QWidget *from);
    const TFormRegistry *Registry() const { return FRegistry; }

    // Event handlers and operations.
    void NFormCreate();
    void NFormDestroy();
    void NFormShow();
    void HandleTaskKey(int key, Qt::KeyboardModifiers shift);
    void CloseQueryDecide(bool &canClose);
    void LoadHeader();
    void ClearHeader();
    void ShowUser();
    void ShowDate();
    void TimerTick();
    void LoadMenuRights();
    void btnWebClick();
    QString LockText() const { return FLockText; }

    // Unit texts.
    QString SLoading, SAlertHeader, SInfoHeader, SNoProcess, SHomeHint, SPrevHint, SStopHint,
        SNextHint, SNotRegistered;

    QWidget *pnlHeader;
    TNBitmapPanel *pnlLogo;
    TNImage *imgLogo;
    QWidget *pnlCenter;
    TNBitmapPanel *pnlTop;
    TNBitmapPanel *pnlInfo;
    TNImage *imgUser;
    QLabel *lblUser;
    QLabel *lblDate;
    TNImage *imgDate;
    TNImage *imgSpace;
    TNBitmapPanel *pnlButtons;
    TNTileImageButton *btnStop;
    TNTileImageButton *btnHome;
    TNTileImageButton *btnPrev;
    TNTileImageButton *btnNext;
    TNTileImageButton *btnWeb;
    TNBitmapPanel *pnlCaption;
    QLabel *lblCaption;
    QWidget *pnlLeft;
    QWidget *pnlRight;
    QWidget *pnlBottom;
    QWidget *pnlClient;
    QLabel *lblWarning;

protected:
    virtual void LoadResources();
    virtual void SetMenus(QMenuBar *mainMenu, QMenu *viewMenu);

    void KeyDown(int key, Qt::KeyboardModifiers shift) override;
    QRect ChildArea() const override;
    void showEvent(QShowEvent *event) override;

private:
    using TFactory = std::function<TNForm *(QWidget *owner)>;
    TFactory FactoryOf(const QString &className) const;
    void OpenTask(const QString &className, const TFactory &factory, QObject *sender);
    static void NoteCaller(QObject *sender);
    bool IsTaskKey(int key, Qt::KeyboardModifiers shift) const;

    const TFormRegistry *FRegistry;
    QHash<QString, QPointer<TNForm>> FForms;
    QPointer<TFrameWork> FHome;
    QMenuBar *FMainMenu = nullptr;
    QMenu *FViewMenu = nullptr;
    QTimer *FTimer = nullptr;
    int FTickCount = 0;
    QString FLockText;
    bool FOpeningHome = false;
    bool FShown = false;
};

// The main window whose task holds `widget`, else the program's main window; nullptr when none.
TTPLMainForm *MainFormOf(QObject *widget);

// The factory of the business form `className` for CreateModalForm: the one registered with the
// main window of `widget`, else a placeholder form that says the class is not available yet.
std::function<TTPLCustomForm *(QWidget *owner)> RegisteredModalForm(QObject *widget,
                                                                    const QString &className);
