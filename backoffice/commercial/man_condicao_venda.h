#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class TManCondicaoVendaPrazo;
class TNDateDBEdit;
class TNDBEdit;
class TNEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;

// The sales conditions of a store: name, instalment count, minimum order, general discount or
// surcharge, usage password, expiry of a temporary condition; the instalment plan is kept by
// the detail form TManCondicaoVendaPrazo and written in the same transaction.
class TManCondicaoVenda : public TTPLManPageForm
{
public:
    explicit TManCondicaoVenda(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void SetMode(quint8 mode) override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void BtnPrazoClick();

    void ValidateVencimento(QWidget *edit);
    void ValidateQtdeParcelas(QWidget *edit);
    void ValidatePercentual(QWidget *edit);
    void ValidateSenha(QWidget *edit);
    void ValidateConfirmacao(QWidget *edit);

    TNKeyEdit *EDT_CONSULTA_CONDICAO_VENDA;
    TNKeyProvider *KP_CONDICAO_VENDA_;
    TNQuery *QS_CONDICAO_VENDA_;
    TNDBEdit *EDT_TPED_CODICAO_VENDA_PK, *EDT_TPED_NOME, *EDT_TPED_QTDE_PARCELAS;
    TNTagDBEdit *EDT_TPED_TEMPORARIA, *EDT_TPED_ATIVA, *EDT_TPED_TODOS_CLIENTES;
    TNDateDBEdit *EDT_TPED_DATA_VENCIMENTO;
    TNFloatDBEdit *EDT_TPED_VALOR_MINIMO_PEDIDO, *EDT_TPED_ACRESCIMO_GERAL,
        *EDT_TPED_DESCONTO_GERAL;
    TNEdit *EDT_SENHA_1, *EDT_SENHA_2;
    TNPanel *PNL_TPED_DATA_VENCIMENTO, *PNL_SENHA_1, *PNL_SENHA_2;
    TNSpeedButton *BtnPrazo;
    QStringList STR_EXCLUI;
    TManCondicaoVendaPrazo *FPrazo = nullptr;

private:
    bool editing() const;
    TNField *field(const char *name) const;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
