#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_unit_links.h"

class QModelIndex;
class TNDBEdit;
class TNDBGrid;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;

// The freight values the PDV may apply to a sale and the stores that offer each: new and edit
// only (never deleted, switched off by TBAS_ATIVO); the store links are written at once.
class TManFretePDV : public TTPLManForm
{
public:
    explicit TManFretePDV(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ValidateValor(QWidget *edit);
    // Reopens the store list for the record's freight code, on its first row.
    void LoadUnidades();
    // Toggles the current store row (browse only).
    void ToggleUnidade();
    void BtnMarcarTodosClick();
    void BtnDesmarcarTodosClick();

    TNKeyEdit *EDT_CONSULTA_FRETE;
    TNKeyProvider *KP_CONSULTA_FRETE_;
    TNQuery *QS_CONSULTA_FRETE_, *QRY_VALIDA_VALOR_, *QRY_UNIDADES, *QRY_PRE_INSERT_;
    TNDBEdit *EDT_TBAS_CODIGO_PK, *EDT_TBAS_DESCRICAO;
    TNFloatDBEdit *EDT_TBAS_VALOR;
    TNTagDBEdit *EDT_TBAS_ATIVO;
    TNPanel *PNL_SELECAO_UNIDADES;
    TNDBGrid *GRD_UNIDADES;
    TNSpeedButton *BtnMarcarTodos, *BtnDesmarcarTodos;

private:
    TTPLUnitLinks FUnitLinks;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
