#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QList>
#include <QPointer>

#include <functional>

class QEvent;
class QFocusEvent;
class QLabel;
class QPainter;
class QRect;
class QWidget;

constexpr TColor DefaultFocusColor = 0xF7F1D7;
constexpr TColor DefaultDisabledColor = 0xDBDBDB;

// The look and the field-exit protocol of every data-entry control of the framework, mixed into
// the Qt widget class of each control.
//
// Entering: background FocusColor, OnEnter, and the control's own selection unless entered by
// mouse. Leaving: background back to normal (or DisabledColor), OnBeforeExit (may switch
// validation off), OnValidate, the standard exit handling with OnExit, then DoAfterExit (the
// request-info hook of edits with an info label).
//
// A failed validation (the silent abort of the validation exception, or any other error, which
// goes to the application's error handler) keeps the focus on the control: the move never
// happens and the control that was to receive the focus gets no focus-in. Every move is caught
// where Qt delivers the focus-out (Tab, the form's Enter/Up/Down, mouse presses, setFocus): the
// focus is put back while the protocol runs and given to the new control only when it passed. A
// mouse press that failed is swallowed until its release. A control that lost the focus unseen
// (moved while its window was inactive, e.g. behind an alert) runs its exit when another control
// of its window is entered. A button's mnemonic first moves the focus to the button and clicks
// only when the move happened. Focus losses to popups, menus and other windows (the alert itself)
// run nothing.
class TNFieldControl
{
public:
    using BeforeExitEvent = std::function<void(QWidget *sender, bool &validate)>;
    using NotifyEvent = std::function<void(QWidget *sender)>;

    virtual ~TNFieldControl();

    QWidget *Widget() const { return m_self; }

    TColor Color() const { return m_normalColor; }
    // The normal background; the focus and disabled colours are not remembered as normal.
    void SetColor(TColor color);
    TColor FocusColor() const { return m_focusColor; }
    // Reset to $F7F1D7 when the control is first shown (a value set while building is ignored).
    void SetFocusColor(TColor color);
    TColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(TColor color);

    // True from entering the control until it was left (validation passed).
    bool IsFieldFocused() const { return m_entered; }
    // Called by a handler of the exit that gives the focus back to this control: once the exit
    // passed, the focus stays here instead of moving on.
    void KeepFocus() { m_keepFocus = true; }
    // A check that failed is about to put the focus on `target`. Inside a TNFormActionScope of
    // target's window the field the user is in (focused and entered there) is left at once: its
    // exit runs without its own check. Elsewhere nothing happens.
    static void LeaveForFailedCheck(QWidget *target);

    NotifyEvent OnEnter;
    BeforeExitEvent OnBeforeExit;
    NotifyEvent OnValidate; // not fired by controls without a validate step (combo box)
    NotifyEvent OnExit;

protected:
    TNFieldControl(QWidget *self, bool hasValidateStep = true);

    virtual void DoBeforeExit(bool &validate);
    virtual void DoValidate();
    // The standard exit handling: data-aware controls write their field first; fires OnExit.
    virtual void DoExit();
    // After the standard exit: request-info of edits with an info label.
    virtual void DoAfterExit() {}
    // Selection on entering (not by mouse).
    virtual void SelectOnEnter() {}

    // Forwarded from the widget's handlers. A focus-in while the protocol puts the focus back is
    // suppressed (the widget's base handler must not run either); FieldFocusIn runs after the
    // base handler. FieldFocusOut returns true when the base handler must not run (a focus change
    // the protocol undid).
    bool FocusInSuppressed() const { return m_restoring; }
    void FieldFocusIn(QFocusEvent *event);
    bool FieldFocusOut(QFocusEvent *event);
    void FieldEvent(QEvent *event); // polish (focus colour reset), enabled change
    // Paints the current background colour.
    void ApplyColor();
    // Hook for the paint: the widget applies `color` as its background.
    virtual void PaintBackground(TColor color);

private:
    friend class TNFormActionScope;
    // The exit protocol; without `check` the validation step is left out.
    bool runExit(bool check = true);

    QWidget *m_self;
    bool m_hasValidateStep;
    TColor m_normalColor = clWhite;
    TColor m_focusColor = DefaultFocusColor;
    TColor m_disabledColor = DefaultDisabledColor;
    bool m_entered = false;
    bool m_restoring = false;
    bool m_inExit = false;
    bool m_keepFocus = false;
};

// The action of a control that takes no focus (a button of a form's bar, clicked or through its
// mnemonic) runs while the field the user is in stays entered. The action's own checks stand for
// that field's check: when one of them fails and puts the focus on its control in the window of
// `origin`, the field is left at once without its check, so the action shows the one message of
// its failure (a second one would come from the field's check, also when run late, behind the
// message). Such a field does not enter again while the scope lives; when it still has the focus
// as the outermost scope ends (the failure's move went nowhere), it is entered again, and leaving
// it later is checked as usual. Scopes nest.
class TNFormActionScope
{
public:
    explicit TNFormActionScope(QWidget *origin);
    ~TNFormActionScope();
    TNFormActionScope(const TNFormActionScope &) = delete;
    TNFormActionScope &operator=(const TNFormActionScope &) = delete;

private:
    friend class TNFieldControl;
    // The innermost open scope of `window`, nullptr when there is none.
    static TNFormActionScope *Innermost(const QWidget *window);
    // Whether an open scope holds `field` as left without its check.
    static bool Left(const QWidget *field);

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_left;
};

// The framework control behind a widget (nullptr for other widgets).
TNFieldControl *FieldControlOf(QWidget *widget);

// Whether a focus change is its window's (the window activated again after a modal window
// closed, a popup or the menu bar left) rather than the user moving within the window: no
// control is entered or left by it, and a panel that acts when entered does nothing.
bool IsWindowFocusChange(Qt::FocusReason reason);

// The flat bevel of the framework's edits and memos, two pixels wide: a button-shadow line at the
// edge and a button-face line inside it.
constexpr int FlatBevelWidth = 2;
void DrawFlatBevel(QPainter &painter, const QRect &rect);

// The label right of an edit that shows the description of its code: 10 pixels right of the
// edit, centred on its middle, bold, transparent; on the edit's parent, following every move.
// The QLabel is made when it first gets a text or is asked for: an edit whose label stays empty
// builds, lays out and paints none.
class TNInfoLabel
{
public:
    explicit TNInfoLabel(QWidget *edit);
    ~TNInfoLabel();

    QString Text() const;
    void SetText(const QString &text);
    TColor CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(TColor color);
    QLabel *Label() const;

    // From the edit's event handler: move, resize, parent, font and show changes.
    void EditEvent(QEvent *event);
    void Place();

private:
    QLabel *ensureLabel() const;

    QWidget *m_edit;
    mutable QPointer<QLabel> m_label;
    mutable bool m_made = false;
    mutable QPointer<QObject> m_watch; // places the label again when its parent is resized
    TColor m_captionColor = clBlack;
};
