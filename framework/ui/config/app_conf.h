#pragma once

#include "ui/forms/nforms.h"

class QLabel;
class QPushButton;
class TNApplication;
class TNBackgroundWorker;
class TNEdit;
class TNImageManager;
class TNKernel;

// The connection configuration form: where the central database and the application server
// are. Ok checks the fields, tests the connection on the form's worker (a connection of the
// worker's own) and, once the user confirms, saves the connection properties file (result 1).
// Cancel and Esc ask first (result 2); both are disabled while a test runs, since the test's
// completion works on the form.
class TFormConfig : public TNForm
{
public:
    explicit TFormConfig(TNApplication &application, QWidget *owner = nullptr);
    ~TFormConfig() override;

    static constexpr int mrSaved = 1;
    static constexpr int mrCancelled = 2;

    bool Testing() const;

    QLabel *lblHeader;
    QLabel *lblInfo;
    QLabel *lblHost1, *lblSid, *lblPort, *lblUser, *lblHost2;
    TNEdit *edtHost1;
    TNEdit *edtSid;
    TNEdit *edtPort;
    TNEdit *edtUser;
    TNEdit *edtHost2;
    QLabel *lblVersion;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QWidget *pnlSpin;
    QLabel *imgSpin;
    QLabel *lblSpin;
    TNImageManager *mgrSpin;
    TNBackgroundWorker *Worker;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A press on the form's bare surface drags the borderless window.
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString Text(const char *key) const;
    void OkClick();
    void CancelClick();
    void Validate();
    void SetBusy(bool busy, const QString &text = {});
    void WorkerFinish();
    // The kernel's connection may save the properties file when it finds the working password
    // row; the test writes nothing before the user confirms, so the file is put back.
    void KeepPropertiesFile();
    void RestorePropertiesFile();

    TNApplication &FApplication;
    TNKernel &FKernel;
    bool FFileExisted = false;
    QByteArray FFileBefore;
};

// Runs the configuration form for the application's kernel; true when it was tested, confirmed
// and saved.
bool ShowConnectionConfig(TNApplication &application);
