#pragma once

#include "ui/forms/nbasedialogform.h"

#include <QPointer>

class QLabel;

// The wait window: "AGUARDE", an animated icon (running only while visible), a text and, on
// request, a Cancel strip whose button sets the global Wait's Canceled.
class TWaitDialog : public TBusyDialogForm
{
public:
    explicit TWaitDialog(QWidget *owner = nullptr);

    QLabel *txtInfo;

protected:
    void LoadTexts() override;
};

// The program's one wait window. Not modal: the caller keeps the UI thread busy and lets events
// through where the window should repaint or the Cancel button react.
class TWait
{
public:
    TWait() = default;
    ~TWait();
    TWait(const TWait &) = delete;
    TWait &operator=(const TWait &) = delete;

    // Clears Canceled, creates the window on first use, shows the text (with the Cancel strip
    // when asked), shows and repaints the window and brings it to the front.
    void Show(const QString &textInfo, bool cancel);
    void Hide();
    // When visible: lets pending events through and brings the window to the front.
    void Update();
    // When the window exists: lets pending events through; when visible, replaces the text.
    void SetTextInfo(const QString &text);
    bool Canceled() const { return FCanceled; }

    // The window (nullptr before the first Show).
    TWaitDialog *Window() const { return FWindow; }

private:
    bool FCanceled = false;
    QPointer<TWaitDialog> FWindow;
};

extern TWait Wait;
