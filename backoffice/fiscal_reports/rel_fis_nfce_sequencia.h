#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <memory>

class TNBandedReport;
class TNDateEdit;

// The breaks in the NFC-e numbering of a store's PDVs in a period, found by the server and
// printed one group per PDV.
class TRelFisNfceSequencia : public TTPLReportSelectForm
{
public:
    explicit TRelFisNfceSequencia(QWidget *owner = nullptr);
    ~TRelFisNfceSequencia() override;

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void ControlChanged(QObject *sender) override;
    void SetProcParams(const QString &filter) override;
    bool RunProcedure() override;
    bool Confirm() override;

    void ValidatePdv(QWidget *edit);
    void ValidateSerie(QWidget *edit);
    // The layout of FQS_'s rows, prepared.
    void BuildReport();

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNTagEdit *EDT_TIPO_SELECAO_PDV, *EDT_TIPO_SELECAO_SERIE;
    TNPanel *PNL_PDV, *PNL_TIPO_SELECAO_SERIE, *PNL_SERIES;
    TNKeyEdit *EDT_PDV, *EDT_SERIE;
    TNDBSelection *DBS_PDV, *DBS_SERIES;
    TNKeyProvider *KP_CAIXA_, *KP_SERIES, *KP_INSERE_SERIE_GRID;
    TNQuery *QS_CAIXA_, *QS_SERIES, *QS_INSERE_SERIE_GRID;
    std::unique_ptr<TNBandedReport> frReport;

    QString SWaitServer;
    QString SSelecionePdv;
    QString SSemSaltos;
    QString SSerieNaoEncontrada;
    QString SSerieRepetida;

private:
    // The first column of a selection's rows, in selection order.
    static QStringList selectionValues(TNDBSelection &selection);
    void writeSelection();
};
