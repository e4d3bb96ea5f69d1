#pragma once

#include "ui/forms/modalpresenter.h"
#include "ui/forms/nbasesystemdialogform.h"
#include "ui/forms/ndialog.h"

class QLabel;
class TNTilePushButton;

// The system message box: a band across the screen, always in tiOcean, no icon; buttons at
// 491/593/695 px of the 800-px panel with the results and focus of ShowDialog.
class TSystemDialog : public TBaseSystemDialogForm, public Zemora::DescribedDialog
{
public:
    explicit TSystemDialog(QWidget *owner = nullptr);

    void SetDefaultButton(TDefaultButton value) { FDefaultButton = value; }
    void SetDialogOption(TDialogOption value) { FDialogOption = value; }
    TDialogResult DialogResult() const { return FDialogResult; }
    void SetDialogHeader(const QString &text) override
    {
        TBaseSystemDialogForm::SetDialogHeader(text);
    }
    // The message; the form grows by its wrapped lines, then is arranged.
    void SetDialogText(const QString &text);

    QString describedHeader() const override;
    QString describedText() const override { return FText; }

    QLabel *sttMessage;
    QWidget *bvlSpacer;
    TNTilePushButton *btnLeft;
    TNTilePushButton *btnMid;
    TNTilePushButton *btnRight;

    static constexpr int DesignHeight = 125; // header, strip, borders and spacer

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDefaultButton FDefaultButton = dbDefault;
    TDialogOption FDialogOption = doOk;
    TDialogResult FDialogResult = drNone;
    QString FText;
    QString FCaptions[4];
};

TDialogResult ShowSystemDialog(const QString &text, const QString &header, TDialogOption option,
                               TDefaultButton defaultButton);
