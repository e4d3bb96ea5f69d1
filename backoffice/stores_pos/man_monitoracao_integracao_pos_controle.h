#pragma once

#include "shell/templates/tpl_report_select_form.h"

class TNDateEdit;
class TNDBGrid;
class TNDBSelection;
class TNKeyEdit;
class TNPanel;
class TNTagEdit;
class TNTagProvider;

// The sales received from POS CONTROLE, by period, unit and integration state, listed in a grid
// on the selection screen (nothing is printed); a title click sorts the grid.
class TManMonitoracaoIntegracaoPosControle : public TTPLReportSelectForm
{
public:
    explicit TManMonitoracaoIntegracaoPosControle(QWidget *owner = nullptr);

    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;
    bool Confirm() override;

    // Descending unless the grid is sorted descending now, whatever the column.
    void DBG_VENDASTitleClick(int column);

    TNTagProvider *TAG_TIPO_SELECAO;
    TNTagEdit *EDT_TIPO_SELECAO_UNIDADE, *EDT_TIPO_SELECAO;
    TNPanel *PNL_UNIDADE;
    TNKeyEdit *EDT_UNIDADE;
    TNDBSelection *DBS_UNIDADE;
    TNDateEdit *EDT_DATA_INI, *EDT_DATA_FIM;
    TNDBGrid *DBG_VENDAS;

private:
    bool unitsSelected() const;
};
