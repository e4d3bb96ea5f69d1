#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class QLabel;
class TManProVendaCasada;
class TNDBGrid;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNMercEdit;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagEdit;
class TNTagProvider;
class TTPLFocusStrip;

// Chooses goods for the tie-in promotion open in `casada` and associates them with it, or
// dissociates them from it, in one call. The filters and the work list live in the session's
// REST_ADM_PRECOS_SEL_MERC and RLOG_AUDIT_SEL_MERC.
class TManPromoVendaCasada_SelMerc : public TTPLModalDataForm
{
public:
    TManPromoVendaCasada_SelMerc(TManProVendaCasada *casada, QWidget *owner = nullptr);

    void NFormCreate() override;
    void ControlChanged(QObject *sender) override;

    // Filters as on opening; the result list closed.
    void ResetFilters();
    void ValidateMercadoria(QWidget *edit);
    void DeleteTypedGoods();
    // The search button (`requested`: an empty result is reported).
    void Search(bool requested);
    // Rebuilds and reopens the result list, then the work list.
    void RefreshLists();
    void AddCurrent(bool checkPromotion);
    void AddAll();
    void RemoveCurrent();
    void RemoveAll();
    void Confirm(bool associate);
    void UpdateButtons();
    // The SQL of the result list for the filters on screen.
    QString ResultSQL();

    QLabel *LBL_DESCRICAO, *LBL_SEQUENCIA, *LBL_CONTADOR_MERC, *LBL_STATUS_MERCADORIAS,
        *LBL_STATUS_SELECIONADOS;
    TNTagProvider *TAG_SELECAO;
    TNPanel *PNL_FILTROS, *PNL_GRUPO, *PNL_SUBGRUPO, *PNL_UNID_EXPEDICAO, *PNL_MERCADORIA;
    TNTagEdit *EDT_ATIVO_VENDA, *EDT_SELECAO_GRUPO, *EDT_SELECAO_SUBGRUPO,
        *EDT_SELECIONA_UNID_EXPEDICAO, *EDT_SELECAO_MERC;
    TNKeyEdit *EDT_CODIGO_GRUPO, *EDT_CODIGO_SUBGRUPO, *EDT_CODIGO_UNID_EXPEDICAO;
    TNMercEdit *EDT_MERCADORIA;
    TNDBSelection *DBS_GRUPOS, *DBS_SUBGRUPOS, *DBS_CODIGO_UNID_EXPEDICAO;
    TNKeyProvider *KP_GRUPO, *KP_SUBGRUPO, *KP_UNID_EXPEDICAO, *KP_MERCADORIA;
    TNQuery *QS_GRUPO, *QS_SUBGRUPO, *QS_UNID_EXPEDICAO, *QS_MERCADORIA, *QRY_MERC_DIGITADAS,
        *CDS_MERCADORIAS, *CDS_SELECIONADOS;
    TNDBGrid *GRD_MERC_DIGITADAS, *GRD_MERCADORIAS, *GRD_SELECIONADOS;
    TTPLFocusStrip *PNL_FIM_FILTROS;
    TNSpeedButton *BTN_BUSCAR, *BTN_LIMPAR_SELECAO, *BTN_ADICIONAR, *BTN_TODOS, *BTN_EXCLUIR,
        *BTN_LIMPAR, *BTN_CONFIRMAR_ASSOCIACAO, *BTN_CONFIRMAR_DESSASSOCIACAO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs one statement with bound values and commits.
    void exec(const QString &sql, const QVariantMap &params = {});
    void reopenTypedGoods();
    void lastFilterPassed();
    QString choice(TNTagEdit *edit) const;

    TManProVendaCasada *FCasada;
    int FPromotionCode = 0;
    QString FUnitId;
    bool FSearchRequested = false;
};
