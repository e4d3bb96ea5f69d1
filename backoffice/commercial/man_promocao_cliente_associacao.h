#pragma once

#include "commercial/promocao_associacao.h"
#include "commercial/promocao_criterio.h"

// Links the customers of the promotion's store that pass the chosen criteria to the promotion,
// and lists the customers already linked.
class TManPromocaoClienteAssociacao : public TPromocaoAssociacaoForm
{
public:
    explicit TManPromocaoClienteAssociacao(QWidget *owner = nullptr);

    void NFormShow() override;
    void ControlChanged(QObject *sender) override;

    // The customer filter: " AND " + each chosen list's filter, rewritten onto the customer
    // tables; empty when nothing is chosen.
    QString CustomerFilter();
    void BtnGravarClick() override;

    TTPLCriterion Rede, Tipo, Grupo, Cliente, Vendedor, Rota, Regiao, Cidade, Estado;

private:
    QList<TTPLCriterion *> criteria();
};
