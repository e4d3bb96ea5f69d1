#pragma once

#include "ui/graphics/nuiclasses.h"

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
    bool runExit();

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
    TColor m_captionColor = clBlack;
};
