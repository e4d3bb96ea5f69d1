#pragma once

#include "ui/forms/nbasedialogform.h"

class QListWidget;

// The list chooser: a header and a list of lines. On show it sizes itself to the widest line
// and the number of lines (list at most 400 pixels high) and selects the first line; Enter
// with a line selected or a double click chooses, Esc cancels.
class TNFSelect : public TBaseDialogForm
{
public:
    explicit TNFSelect(QWidget *owner = nullptr);

    void SetHeader(const QString &text) { SetDialogHeader(text); }
    // Runs modally; true when the user chose a line.
    bool Execute();
    bool Ok() const { return FOk; }
    int ItemIndex() const;
    QString SelectedText() const;

    QListWidget *lstItems;

    static constexpr int MaxListHeight = 400;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Choose(bool ok);
    void FitToLines();

    bool FOk = false;
};
