#pragma once

#include "ui/forms/nbasedialogform.h"

#include <functional>

class QLabel;
class TNTilePushButton;

// The first stage of the error report: says that something went wrong and offers to report it,
// carry on or restart the program.
class TEHeader : public TBaseDialogForm
{
public:
    explicit TEHeader(QWidget *owner = nullptr);

    // explanation, log-file name, report text, mail-subject suffix.
    void SetLines(const QStringList &lines);

    QLabel *sttMessage;
    TNTilePushButton *btnReport;
    TNTilePushButton *btnContinue;
    TNTilePushButton *btnRestart;

    // Starts the running executable again and ends this one; tests replace it.
    static std::function<void()> RestartProgram;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    void ReportClick();
    void RestartClick();

    QString FLogFile;
    QString FReport;
    QString FSubjectSuffix;
};

// Shows the header dialog modally with the first four of `lines`.
void ShowErrorDialog(const QStringList &lines);
