#pragma once

#include "ui/forms/nforms.h"

#include <QHash>
#include <QPointer>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TNTextReport;
struct TPrinterDialogInfo;

// Print options of a text report: printer or file, dot-matrix or rendered output,
// orientation, page range and copies.
class TFPrintDialog : public TNForm
{
public:
    explicit TFPrintDialog(TNTextReport &report, QWidget *owner = nullptr);

    // Shows the dialog modally; true with `info` filled when the user confirmed.
    bool Execute(TPrinterDialogInfo &info);

    QLabel *FHeaderLabel;
    QFrame *FBorderPanel; // the option controls
    QComboBox *FSelectCombo, *FDeviceCombo, *FSelPrinterCombo, *FModeCombo, *FOrientCombo;
    QLineEdit *FIniPageEdit, *FEndPageEdit, *FNumCopyEdit;
    QPushButton *FPrintButton, *FCancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Prepare();
    QString Msg(const char *key) const;
    bool ValidEdit(QLineEdit *edit) const;
    bool Validate(QLineEdit *edit);
    void PrintClick();
    void CancelClick();
    void DeviceChanged();
    void ModeChanged();
    void RangeChanged();
    void BorderPanelEnter(QWidget *entered);

    TNTextReport &FReport;
    bool FConfirmed = false;
    bool FValidate = false;
    QString FFileName;
    QPointer<QWidget> FLastTabControl; // the control last left by Tab or Shift+Tab
    QHash<QString, QString> FTexts;    // messages of "NPRINTDIALOG"
};
