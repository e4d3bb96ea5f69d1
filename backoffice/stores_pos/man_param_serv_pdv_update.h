#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class QPushButton;
class TNBackgroundWorker;
class TNDBEdit;
class TNEdit;
class TNQuery;

// Packs DBUPDATE.GDB into the password-protected DBUPDATE.ZIP, publishes it with its MD5 in every
// store-server row of TSYS_EXPORT_PARAMETRO and releases it to the stores; both run on a worker
// thread with a connection of its own while the form is disabled.
class TManParamServPdvUpdate : public TTPLDataForm
{
public:
    enum class Mode { Browse, New, Empty };

    explicit TManParamServPdvUpdate(QWidget *owner = nullptr);
    ~TManParamServPdvUpdate() override;

    void NFormCreate() override;
    void NFormShow() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    void SetMode(Mode mode);
    Mode CurrentMode() const { return FMode; }
    void NewClick();
    void CancelClick();
    void SaveClick();
    void DeployClick();
    void FileClick();

    static const char *const PackagePassword;

    TNQuery *Qm;
    QWidget *PNL_REGISTRO;
    QLabel *LBL_SEM_SERVIDOR;
    TNDBEdit *EDT_TSYS_DBUPDATE_DATA, *EDT_TSYS_DBUPDATE_MD5;
    TNEdit *EDT_FILE;
    QPushButton *BtnFile, *BtnNew, *BtnSave, *BtnDeploy, *BtnCancel;
    TNBackgroundWorker *Worker;

private:
    void openQm();
    void run(int process, const QString &waitText);
    void execute(int process);

    Mode FMode = Mode::Empty;
    QString FSourcePath;
};
