/*
 * Declares the maintenance form for goods groups on top of the single-record template. The
 * overrides plug this form into the template's steps for creation, search, button state, saving
 * and audit, while the two click handlers belong to the detail forms kept in FDescontoUnidade and
 * FGrupoCartao.
 */
#pragma once

#include "shell/templates/tpl_man_form.h"

class TManGrupoParcelamento;
class TManGrupoUnidadePerc;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;
class TNTagProvider;

// The sale attributes of an existing goods group (no new groups, no deletes) and, in browse, its
// per-unit card-activation discounts and its allowed card plans.
class TManGruposMercadoria : public TTPLManSingleForm
{
public:
    explicit TManGruposMercadoria(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void BtnDescontoUnidadeClick();
    void BtnGrupoCartaoClick();

    TNKeyEdit *EDT_CONSULTA_GRUPO;
    TNKeyDBEdit *EDT_TMER_GRUPO_MERCADORIA_PK;
    TNDBEdit *EDT_TMER_DESCRICAO, *EDT_TMER_NOME_IMAGEM;
    TNTagDBEdit *EDT_TMER_TIPO_SERVICO, *EDT_TMER_SOLIC_DESC_COMPLEMENTAR,
        *EDT_TMER_PERMITE_SELF_CHECKOUT, *EDT_TMER_COLETA_DADO;
    TNFloatDBEdit *EDT_TMER_DESC_MAX_INDIVIDUAL, *EDT_TMER_DESC_ATV_CARTAO;
    TNPanel *PNL_TMER_NOME_IMAGEM;
    TNTagProvider *TAG_TIPO_SERVICO, *TAG_COLETA_DADO;
    TNKeyProvider *KP_GRUPO_MERCADORIA, *KP_LOCALIZA_CHAVE;
    TNQuery *QRY_GRUPO_MERCADORIA, *QS_LOCALIZA_CHAVE;
    TNSpeedButton *BtnDescontoUnidade, *BtnGrupoCartao;
    // Starts null, as does FGrupoCartao, so a detail form that was never opened can be told from
    // an open one.
    TManGrupoUnidadePerc *FDescontoUnidade = nullptr;
    TManGrupoParcelamento *FGrupoCartao = nullptr;

private:
    // Takes the pointer itself by reference, so one body can serve both detail forms and set their
    // pointers.
    template <class F> void openDetail(F *&reference);
};
