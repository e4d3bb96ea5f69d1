#pragma once

#include "ui/forms/nbasedialogform.h"

#include <QPointer>

class TNGauge;

// The progress window: the caller's text as header, a percentage gauge and, on request, a
// Cancel strip whose button sets the global Progress's Canceled.
class TProgDialog : public TBusyDialogForm
{
public:
    explicit TProgDialog(QWidget *owner = nullptr);

    void SetDialogHeaderText(const QString &text) { SetDialogHeader(text); }

    TNGauge *Gauge;

protected:
    void LoadTexts() override;
};

// The program's one progress window (not modal, like the wait window).
class TProgress
{
public:
    TProgress() = default;
    ~TProgress();
    TProgress(const TProgress &) = delete;
    TProgress &operator=(const TProgress &) = delete;

    // Clears Canceled, creates the window on first use, sets header and gauge range and
    // position, shows and repaints the window. A Min above the gauge's current maximum fails
    // with the gauge's range error.
    void Show(const QString &text, int position, int min, int max, bool cancel);
    void Hide();
    bool Canceled() const { return FCanceled; }

    TProgDialog *Window() const { return FWindow; }

private:
    bool FCanceled = false;
    QPointer<TProgDialog> FWindow;
};

extern TProgress Progress;
