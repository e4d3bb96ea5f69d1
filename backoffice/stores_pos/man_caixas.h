#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class QFrame;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagSelection;

// The points of sale of a store: name, default sales condition, change fund, operational block,
// virtual fiscal-printer number and serial, and the payment kinds the PDV accepts. The PDV
// number is unique over all stores.
class TManCaixas : public TTPLManPageForm
{
public:
    explicit TManCaixas(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ValidateCodigo(QWidget *edit);
    void ShowTiposPagamento();
    QString CheckedTiposPagamento() const;
    void WriteCaixaAudit();

    TNKeyEdit *EDT_CONSULTA_CAIXA;
    TNKeyProvider *KP_CAIXA, *KP_CONDICAO_VENDA;
    TNQuery *QRY_CAIXA, *QRY_CONDICAO_VENDA, *QS_VALIDA_CODIGO;
    TNDBEdit *EDT_TCXA_CAIXA_PK, *EDT_TCXA_NOME, *EDT_TCXA_NUMECF_NFCE, *EDT_TCXA_NUMERO_SERIAL_ECF;
    TNTagDBEdit *EDT_TCXA_BLOQUEIO_OPERACIONAL, *EDT_TCXA_ALTERA_CONDICAO_VENDA;
    TNFloatDBEdit *EDT_TCXA_FUNDO_TROCO_PADRAO;
    TNKeyDBEdit *EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN;
    TNTagSelection *EDT_TCXA_TIPO_PAGAMENTO;
    QFrame *FBillingPanel = nullptr;

private:
    QString FOperacao; // I, A or E: the change being made, for the audit
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
