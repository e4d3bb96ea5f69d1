#pragma once

#include "ui/forms/nbasedialogform.h"

class QLabel;
class QPlainTextEdit;
class TNBackgroundWorker;
class TNTilePushButton;

// The second stage of the error report: the report text, mailed to the support mailbox on a
// background worker or copied to the clipboard.
class TEDetail : public TBaseDialogForm
{
public:
    enum TAction { acReport = 0, acCopy = 1, acCancel = 2 };

    explicit TEDetail(QWidget *owner = nullptr);
    ~TEDetail() override;

    void SetReport(const QString &logFile, const QString &report, const QString &subjectSuffix);
    int Action() const { return FAction; }

    QLabel *lblLogFile;
    QLabel *lblUserInfo1;
    QLabel *lblUserInfo2;
    QPlainTextEdit *FMemo;
    TNTilePushButton *btnReport;
    TNTilePushButton *btnCopy;
    TNTilePushButton *btnCancel;
    TNBackgroundWorker *FWorker;

    // Folder of the mail settings file (empty: the program's folder) and the time allowed for
    // connecting and for each server reply.
    static QString MailConfigFolder;
    static int MailTimeout;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;
    void KeyDown(int key, Qt::KeyboardModifiers shift) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ReportClick();
    void CopyClick();
    void CancelClick();

    QString FSubjectSuffix;
    QString FSendText; // the memo's text for the worker
    int FAction = acCancel;
};

// Shows the detail dialog modally with log-file name, report text and mail-subject suffix;
// returns the action last chosen (0 report, 1 copy, 2 cancel).
int ShowErrorDetail(const QStringList &lines);
