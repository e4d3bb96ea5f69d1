#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <QDate>

class TNDateEdit;
class TNEdit;
class TNTagEdit;

// The state fiscal export of the day-closes: unit and period, the destination folder and the
// time option as local parameters; the procedure's lines written as signed files.
class TManExportacaoNFA : public TTPLReportSelectForm
{
public:
    explicit TManExportacaoNFA(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;
    bool Confirm() override;

    void ForceValidateDirectory(QWidget *edit);
    // The period's start: the empty edit's zero date when left blank.
    QDate StartDate() const;
    QDate EndDate() const;
    int Unit() const;

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNEdit *EDT_DESTINO_ARQUIVO, *EDT_VERSAO;
    TNTagEdit *EDT_ADD_HORA;

protected:
    // Runs the export's procedure and writes its files under `baseName`.
    virtual void Export(const QString &baseName);
    // The printer codes the export is limited to, separated by ","; empty for all.
    virtual QString EquipmentList();
    // The local parameters the form stores.
    virtual QList<QWidget *> LocalParams() const;
};
