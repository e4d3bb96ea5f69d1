#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class QLabel;
class TManCampanhaRegra;
class TNDBEdit;
class TNDBGrid;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;
class TNTagProvider;

// The open discount campaigns: searched and shown, only the coupon image is edited; the units
// taking part are toggled through PFAT_CAMPANHA_DESCONTO and the rules kept in a detail form.
class TManCampanhaDesconto : public TTPLManPageForm
{
public:
    explicit TManCampanhaDesconto(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Re-reads the unit list, the current unit kept.
    void ReadUnits();
    // Adds or removes the current unit of the list.
    void ToggleUnit();
    void BtnRegrasClick();
    QString CampaignCode() const;

    TNKeyEdit *EDT_CODIGO_CAMPANHA;
    TNDBEdit *EDT_TCAM_CAMPANHA_PK, *EDT_TCAM_TITULO, *EDT_TCAM_DATA_INICIO, *EDT_TCAM_DATA_FIM,
        *EDT_TCAM_STATUS, *EDT_TCAM_CUPOM_MAX;
    TNTagDBEdit *EDT_TCAM_CUPOM_MULTIPLE, *EDT_TCAM_NUBELO;
    TNKeyDBEdit *EDT_TCAM_IMAGEM;
    QLabel *LBL_CUPONS;
    TNPanel *PNL_UNIDADES;
    TNDBGrid *GRID_SELECAO_UNIDADES = nullptr;
    TNSpeedButton *BtnRegras;
    TNTagProvider *TAG_YES_NO;
    TNKeyProvider *KP_CAMPANHA, *KP_CUPOM_DESC;
    TNQuery *QRY_CAMPANHA, *QRY_CUPOM_DESC, *QRY_COUNT_CUPONS, *CDS_UNIDADES;
    TManCampanhaRegra *FRegras = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readCoupons();
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
