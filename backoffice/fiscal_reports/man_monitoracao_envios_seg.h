#pragma once

#include "shell/templates/tpl_data_form.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class TNDBGrid;
class TNQuery;
class TManEdicaoEnviosSeg;

// The monitor of the items sent to the insurer over the last 15 days: rejected ones with the
// insurer's fields and messages (Enter opens their correction), corrected ones waiting to be sent
// again, and sent ones.
class TManMonitoracaoEnviosSeg : public TTPLDataForm
{
public:
    explicit TManMonitoracaoEnviosSeg(QWidget *owner = nullptr);

    void NFormCreate() override;

    // Enter on the problems grid.
    void EditErrors();
    // The four error boxes for the current problem row.
    void ShowErrors();

    QTabWidget *PGC_ENVIOS;
    TNQuery *FQS_, *QRY_A_ENVIAR, *QRY_ENVIADOS;
    TNDBGrid *GRID_PROBLEMAS_A_RESOLVER_, *GRID_A_ENVIAR, *GRID_ENVIADOS;
    QGroupBox *GRP_ERRO[4];
    QLabel *LBL_CAMPO[4], *LBL_MENSAGEM[4], *LBL_ENVIADO[4];
    TManEdicaoEnviosSeg *FEdicao = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tabShown(int index);
};
