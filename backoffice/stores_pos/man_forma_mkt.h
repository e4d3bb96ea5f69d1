#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_unit_links.h"

class TNDBEdit;
class TNDBGrid;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;

// The payment forms of marketplace (delivery) orders and the stores that offer each: new and
// edit only; the store links are written at once, in browse.
class TManFormaMKT : public TTPLManForm
{
public:
    explicit TManFormaMKT(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Reopens the store list for the record's code, on its first row.
    void LoadUnidades();
    // Toggles the current store row (browse only).
    void ToggleUnidade();
    void BtnMarcarTodosClick();
    void BtnDesmarcarTodosClick();

    TNKeyEdit *EDT_CONSULTA_FORMA_MKT;
    TNKeyProvider *KP_CONSULTA_FORMA_MKT_, *KP_FILES_;
    TNQuery *QS_CONSULTA_FORMA_MKT_, *QS_FILES_, *QRY_UNIDADES, *QRY_PRE_INSERT_;
    TNDBEdit *EDT_TBAS_CODIGO_PK, *EDT_TBAS_DESCRICAO, *EDT_TBAS_FINALIZADORA_SAP,
        *EDT_TBAS_MEIO_VENDA, *EDT_TBAS_EMITE_CONTROLE_ENTREGA, *EDT_TBAS_EMITE_CONTROLE_DEST;
    TNTagDBEdit *EDT_TBAS_PERMITE_OUTRO_REC, *EDT_TBAS_SOLICITA_PEDIDO_ORIGEM,
        *EDT_TBAS_SOLICITA_PARCELAMENTO, *EDT_TBAS_ATIVO;
    TNKeyDBEdit *EDT_TBAS_ARQUIVO_CONTROLE_FK;
    TNPanel *PNL_EMITE_CONTROLE_ENTREGA, *PNL_EMITE_CONTROLE_DEST, *PNL_SELECAO_UNIDADES;
    TNDBGrid *GRD_UNIDADES;
    TNSpeedButton *BtnMarcarTodos, *BtnDesmarcarTodos;

private:
    TTPLUnitLinks FUnitLinks;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
