#pragma once

#include "commercial/promocao_criterio.h"
#include "shell/templates/tpl_custom_select_form.h"

class TNTagEdit;

// Copies a promotion of one store into another store with the customers, sales conditions and
// cards the copy applies to, and shows the result.
class TManPromocaoReplicada : public TTPLCustomSelectForm
{
public:
    explicit TManPromocaoReplicada(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    bool Confirm() override;

    // The promotion typed, checked: its flags taken over by the choices.
    void ChoosePromotion();
    // Offers the origin's customer (condition) links for the lists.
    void ImportCustomers();
    void ImportConditions();
    // Empties the lists and the choices and recomputes the panels.
    void Reset();
    void UpdatePanels();

    TNKeyEdit *EDT_PROMOCAO, *EDT_UNIDADE_DESTINO;
    TNTagEdit *EDT_PROMOCAO_VIGENTE;
    TNKeyProvider *KP_PROMOCAO, *FKeyDestino;
    TNQuery *QRY_PROMOCAO, *FQA_DESTINO, *QRY_CLIENTES_ORIGEM, *QRY_CONDICOES_ORIGEM;
    TTPLCriterion Clientes, Condicoes, Cartoes;
    QWidget *PNL_SELECAO_CARTAO;

private:
    QString FTodosClientes, FTodasCondicoes, FVarejo;
};
