#pragma once

#include "shell/templates/tpl_custom_select_form.h"

class TManAssociaClienteVendedorConfirma;
class TNDBGrid;

// Links customers to sellers of a unit, or removes the links, through
// PGER_ASSOCIA_CLIENTE_VENDEDOR: the sellers and customers are narrowed down on the selection
// panel, reviewed on the chosen-data panel (1 view of the links, 2 chosen data).
class TManAssociaClienteVendedor : public TTPLCustomSelectForm
{
public:
    explicit TManAssociaClienteVendedor(QWidget *owner = nullptr);
    ~TManAssociaClienteVendedor() override;

    void NFormCreate() override;
    void NFormShow() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void ControlChanged(QObject *sender) override;
    bool Confirm() override;
    void SetPanelMode(int panel, bool clear) override;

    void BtnVerAssociacoesClick();
    void BtnAssociarClick();
    void BtnExcluirClick();
    void BtnCancelarClick();
    // The customer filter of the chosen data (with the exclusions) or of the view.
    QString CustomerFilter(bool chosenData) const;
    QString SellerFilter(bool chosenData) const;
    QString Exclusions() const { return FExclusions; }

    TNTagEdit *EDT_CONSULTA_VENDEDOR, *EDT_TIPO_SELECAO_VENDEDOR, *EDT_TIPO_SELECAO_CIDADE,
        *EDT_TIPO_SELECAO_ESTADO, *EDT_TIPO_SELECAO_CLIENTES;
    TNPanel *PNL_VENDEDOR_1, *PNL_VENDEDOR, *PNL_CIDADE, *PNL_ESTADO, *PNL_CLIENTES;
    TNKeyEdit *EDT_VENDEDOR_1, *EDT_VENDEDOR, *EDT_CIDADE, *EDT_ESTADO, *EDT_CLIENTES;
    TNDBSelection *DBS_VENDEDOR_1, *DBS_VENDEDOR, *DBS_CIDADE, *DBS_ESTADO, *DBS_CLIENTES;
    TNKeyProvider *KP_VENDEDOR, *KP_VENDEDOR_CLIENTE, *KP_CIDADE, *KP_ESTADO, *KP_CLIENTES;
    TNQuery *QS_VENDEDOR, *QS_VENDEDOR_CLIENTE, *QS_CIDADE, *QS_ESTADO, *QS_CLIENTES;
    TNQuery *QRY_VENDEDOR_V, *QRY_CLIENTE_V, *QRY_VENDEDOR_D, *QRY_CLIENTE_D;
    TNDBGrid *GRID_VENDEDOR_V, *GRID_CLIENTE_V, *GRID_VENDEDOR_D, *GRID_CLIENTE_D;
    QPushButton *BtnVerAssociacoes, *BtnAssociar, *BtnExcluir, *BtnCancelar;
    TManAssociaClienteVendedorConfirma *FConfirma = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int unit() const;
    bool chosen(TNTagEdit *edit) const;
    // Runs the procedure with `action`; its PO_MENSAGEM.
    QString runProcedure(const QString &action);
    void readView();
    void readViewCustomers();
    void readChosenData();
    void readChosenCustomers(); // again whenever the current seller changes
    // Deletes the link of the view's current row; false when it failed.
    void deleteLink();
    void removeFromChosenData();
    void writeAudit();
    void clearCustomerSide();

    QString FExclusions;    // " AND TCLI_CLIENTE.TCLI_CLIENTE_PK <> n" per removed customer
    QString FWhereClientes; // the customer filter of the last chosen-data reading
    QString FAuditSuffix;
};
