#pragma once

#include <QFlags>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QEventLoop;

// TNForm: the base of every form. Three things on top of a top-level QWidget:
// - task hosting: child forms embedded borderless, filling the host (CreateChild), one visible at
//   a time, with a history of the children shown and a cursor (Show, Next, Previous, Close,
//   CloseActiveChild, Terminate);
// - a creation veto: OnBeforeCreate may refuse a child or an owned form; a refusal fires
//   OnHaltCreate and ends the caller's operation with the silent abort (SilentAbort);
// - keyboard routing: with SetKeyPreview(true) the form sees every key pressed in its window
//   before the control does, forwards it to the active child's OnChildKeyPressed and moves the
//   focus with Enter, Up and Down (a control implementing TNEnterConsumer may consume Enter).
// A form also has a modal loop of its own (ShowModal/SetModalResult), run through the modal
// presenter (modalpresenter.h) so that tests never block.
//
// Events are plain std::function members, assigned like the platform's event properties.
// A child deleted by any other means drops out of its host's history.

// Controls that react to Enter themselves (edits with a browse button): EnterPressed returns
// true when the key was consumed (e.g. the browse dialog opened); the focus then stays.
class TNEnterConsumer
{
public:
    virtual ~TNEnterConsumer() = default;
    virtual bool EnterPressed() = 0;
};

enum class TInstanceStateFlag { isClosing = 0x1, isHiding = 0x2 };
using TInstanceState = QFlags<TInstanceStateFlag>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TInstanceState)

enum class TInstanceType { itCustom = 0, itProcess = 1, itReport = 2, itCrud = 3, itView = 4 };

class TNForm;

// The children a host has shown, in order of first showing, with a cursor. Holds references
// only.
class TFormHistory
{
public:
    // Appends a form not yet present and moves the cursor to the last entry; a present form
    // changes nothing.
    void Add(TNForm *form);
    // Removes a present form and moves the cursor to the last entry.
    void Remove(TNForm *form);
    // nullptr when empty or at the last (first) entry; otherwise moves the cursor and returns
    // the entry there.
    TNForm *GetNext();
    TNForm *GetPrevious();
    bool Exists(const TNForm *form) const { return FList.contains(form); }
    int Count() const { return int(FList.size()); }
    // nullptr out of range.
    TNForm *InstanceOf(int index) const { return FList.value(index); }
    int Cursor() const { return FCursor; }

private:
    QList<TNForm *> FList;
    int FCursor = -1;
};

class TNForm : public QWidget
{
public:
    using TNotifyEvent = std::function<void(TNForm *sender)>;
    using TCloseQueryEvent = std::function<void(TNForm *sender, bool &canClose)>;
    using TChildKeyPressedEvent = std::function<void(int key, Qt::KeyboardModifiers shift)>;
    using TBeforeCreateEvent = std::function<void(TNForm *sender, bool &accept)>;

    explicit TNForm(QWidget *owner = nullptr);
    ~TNForm() override;

    // Every TNForm created afterwards takes this identifier as FormID (until the next call).
    static void InitializeInternalFormID(const QString &internalFormID);

    bool IsChildInstance(const TNForm *instance) const;

    // Creates a child of class T (constructed with this form as parent) into reference, after
    // the veto; an existing reference is neither re-created nor shown. The child is not shown.
    template <class T> void CreateChild(T *&reference)
    {
        CheckCreate();
        if (reference)
            return;
        T *child = new T(this);
        reference = child;
        EmbedChild(child);
        try {
            child->AfterConstruction();
        } catch (...) {
            reference = nullptr;
            delete child;
            throw;
        }
    }

    // CreateChild through a factory that constructs the form with this form as parent; returns
    // the new child (not shown).
    TNForm *CreateChild(const std::function<TNForm *(TNForm *host)> &factory);

    // Creates a form of class T owned by this form (not embedded, not shown), after the veto;
    // reference is nullptr when the constructor throws.
    template <class T> void CreateInstance(T *&reference)
    {
        CheckCreate();
        reference = nullptr;
        T *instance = new T(this);
        try {
            instance->AfterConstruction();
        } catch (...) {
            delete instance;
            throw;
        }
        reference = instance;
    }

    void Show(TNForm *instance);
    void Close(TNForm *instance);
    void CloseImmediate();
    // Frees a child that is in the history (no event, no other child shown); instance := nullptr.
    template <class T> void Terminate(T *&instance)
    {
        if (TerminateForm(instance))
            instance = nullptr;
    }
    // Frees every history form, last to first, whose objectName matches no entry of
    // excludeList (case-insensitively); an empty list frees all.
    void Terminate(const QStringList &excludeList);
    void CloseActiveChild();
    void Next();
    void Previous();
    void ShowImmediate();

    // Runs once right after the constructor of the most derived class (CreateChild,
    // CreateInstance, ShowModalForm, NewForm), so that overrides of hooks it calls take effect.
    virtual void AfterConstruction() {}

    // Shows the form modally through the modal presenter; returns the modal result.
    virtual int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A non-zero result closes a modal form.
    void SetModalResult(int value);

    QString FormID() const { return FFormID; }
    bool AsChild() const { return FAsChild; }
    const TFormHistory &History() const { return FHistory; }
    int ChildCount() const;
    TNForm *ActiveChild() const;
    QWidget *FocusedControl() const;
    void SetFocusedControl(QWidget *control) { FFocusedControl = control; }
    bool LockHistory() const { return FLockHistory; }
    void SetLockHistory(bool value);
    TInstanceState InstanceState() const { return FInstanceState; }
    void SetInstanceState(TInstanceState state) { FInstanceState = state; }
    TInstanceType InstanceType() const { return FInstanceType; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value);
    // Called by a key preview handler (a task's OnChildKeyPressed included): the key is stopped
    // there; it moves no focus and does not reach the control.
    void ConsumeKey() { FKeyConsumed = true; }

    TNotifyEvent OnChildCreate;
    TNotifyEvent OnChildShow;
    TNotifyEvent OnChildClose;
    TCloseQueryEvent OnChildCloseQuery;
    TNotifyEvent OnLockHistory;
    TChildKeyPressedEvent OnChildKeyPressed;
    TBeforeCreateEvent OnBeforeCreate;
    TNotifyEvent OnHaltCreate;
    // The form's own key handler, run first by the key preview.
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // The form's close query (false keeps it open) and close handler.
    std::function<void(bool &canClose)> OnCloseQuery;
    std::function<void()> OnClose;

protected:
    virtual void DoChildCreate();
    virtual void DoChildShow();
    virtual void DoChildClose();
    virtual void DoLockHistory();
    virtual void DoChildKeyPressed(int key, Qt::KeyboardModifiers shift);
    virtual void DoBeforeCreate(bool &accept);
    virtual void DoHaltCreate();

    // The veto: OnBeforeCreate, then OnHaltCreate and the silent abort on refusal.
    void CheckCreate();
    void HideActiveChild();
    // Shows the topmost hidden child (and fires DoChildShow); nothing when there is none.
    void ShowLastChild();
    void SetInstanceType(TInstanceType value) { FInstanceType = value; }
    // The key preview: the inherited handling (OnKeyDown), the active child's
    // DoChildKeyPressed, then Enter/Up/Down focus moves.
    virtual void KeyDown(int key, Qt::KeyboardModifiers shift);
    // The area embedded children fill.
    virtual QRect ChildArea() const { return rect(); }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void EmbedChild(TNForm *child);
    bool TerminateForm(TNForm *instance);
    QList<TNForm *> Children() const;
    bool FocusMayMove(QWidget *control, Qt::KeyboardModifiers shift) const;

    QString FFormID;
    bool FAsChild = false;
    TFormHistory FHistory;
    QPointer<QWidget> FFocusedControl;
    bool FLockHistory = false;
    TInstanceState FInstanceState;
    TInstanceType FInstanceType = TInstanceType::itCustom;
    bool FKeyPreview = false;
    bool FKeyConsumed = false;
    bool FReleased = false; // closed with WA_DeleteOnClose: gone for its host
    int FModalResult = 0;
    bool FInModal = false;
    QEventLoop *FModalLoop = nullptr;
};
