#pragma once

#include "shell/templates/tpl_man_form.h"

class TManMotivoOperacoesGrupo;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;
class TNTagProvider;

// The reasons a PDV asks for when a receipt or an item is cancelled or a discount is given;
// "&Grupos" links a reason to goods groups.
class TManMotivoOperacoes : public TTPLManSingleForm
{
public:
    explicit TManMotivoOperacoes(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ShowDesconto();
    void BtnGruposClick();

    TNKeyEdit *EDT_PESQUISA_MOTIVO;
    TNKeyProvider *KP_MOTIVO;
    TNQuery *QS_MOTIVO;
    TNTagProvider *TAG_TIPO_CANCELAMENTO;
    TNDBEdit *EDT_TBAS_PK, *EDT_TBAS_TEXTO;
    TNTagDBEdit *EDT_TBAS_TIPO, *EDT_TBAS_ATIVO;
    TNPanel *PNL_DESC_MAX_ITEM;
    TNFloatDBEdit *EDT_TBAS_DESC_MAX_ITEM;
    TNSpeedButton *BtnGrupos;
    TManMotivoOperacoesGrupo *FGrupos = nullptr;
};
