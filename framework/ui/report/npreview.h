#pragma once

#include "ui/forms/nforms.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TNTextReport;
class TTextPage;

// Full-screen preview of a text report's spool file, one page at a time, printer codes removed.
class TNFPreview : public TNForm
{
public:
    // `pages` must already have scanned the report's spool file.
    TNFPreview(TNTextReport &report, const TTextPage &pages, QWidget *owner = nullptr);

    int CurrentPage() const { return FCurrent; }
    int PageCount() const { return FCount; }
    // Shows page `page` clamped to 1..PageCount.
    void ShowPage(int page);

    QLabel *FCaptionPanel;
    QPushButton *FZoomInButton, *FZoomOutButton, *FPrevButton, *FNextButton, *FPrintButton,
        *FCloseButton;
    QLabel *FNumInfoLabel, *FNumLabel, *FMaxInfoLabel, *FMaxLabel, *FGoToLabel;
    QLineEdit *FNumEdit;
    QPlainTextEdit *FMemo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Zoom(int delta);
    void PageEditLeft();
    void PrintClick();

    TNTextReport &FReport;
    const TTextPage &FPages;
    QString FCannotOpen, FInfo;
    int FCount = 0;
    int FCurrent = 1;
};
