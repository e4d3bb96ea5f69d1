#pragma once

#include "commercial/cliente_criterio.h"
#include "shell/templates/tpl_custom_select_form.h"

class TManAssExluiCondicoesVenda;
class TNDBGrid;

// Links the customers of a store to its sales conditions in bulk: the customers filtered by
// customer, default seller and city become the candidates of TManAssExluiCondicoesVenda, which
// links them to the chosen conditions or removes those links. The default panel reviews the
// customers linked to each active condition and deletes single links.
class TManCondicaoVendaClientes : public TTPLCustomSelectForm
{
public:
    explicit TManCondicaoVendaClientes(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetProcFilter(QString &text) override;
    void SetPanelMode(int panel, bool clear) override;

    void FConfirmButtonClick();
    void BTN_VISUALIZA_LINHAClick();
    // Deletes the link of the customer under the cursor of the review grid.
    void DeleteAssociation();
    // "WHERE  TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (...)" or empty.
    QString ConditionFilter() const;
    QString Unit() const;
    // The audit entry written whenever the candidate dialog has closed.
    void WriteFormAudit();

    TNTagEdit *EDT_TIPO_CONDICAO, *EDT_TIPO_SELECAO_CLIENTES, *EDT_TIPO_SELECAO_VENDEDOR,
        *EDT_TIPO_SELECAO_CIDADE;
    TNPanel *PNL_CONDICAO_VENDA, *PNL_CLIENTES, *PNL_VENDEDOR, *PNL_CIDADE;
    TNKeyEdit *EDT_CONDICAO, *EDT_CLIENTES, *EDT_VENDEDOR, *EDT_CIDADE;
    TNDBSelection *DBS_CONDICAO, *DBS_CLIENTES, *DBS_VENDEDOR, *DBS_CIDADE;
    TNKeyProvider *KP_CONDICAO_VENDA, *KP_CLIENTES, *KP_VENDEDOR, *KP_CIDADE, *KP_CONDICAO,
        *KP_ASSO_CLIENTE;
    TNQuery *FQS_CONDICOES, *QRY_CLIENTES, *QRY_VENDEDOR, *QRY_CIDADE_CEP_EX_, *QRY_CONDICAO,
        *QRY_ASSO_CLIENTE;
    TNDBGrid *DBG_CONDICAO_CLI, *DBG_CLIENTES;
    QPushButton *BTN_VISUALIZA_LINHA, *BtnFechar;
    QStringList STR_CLIENTE_ASSOCIADO;
    TManAssExluiCondicoesVenda *FDialog = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool selected(TNTagEdit *edit) const;
    void reopenCustomers();
    TClienteCriterio FClienteCriterio;
};
