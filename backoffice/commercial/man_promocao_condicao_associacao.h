#pragma once

#include "commercial/promocao_associacao.h"
#include "commercial/promocao_criterio.h"

// Links the active sales conditions of the promotion's store, all or the chosen ones, to the
// promotion, and lists the conditions already linked.
class TManPromocaoCondicaoAssociacao : public TPromocaoAssociacaoForm
{
public:
    explicit TManPromocaoCondicaoAssociacao(QWidget *owner = nullptr);

    void NFormShow() override;
    void ControlChanged(QObject *sender) override;

    // The chosen conditions' filter (no leading " AND "); empty for "T".
    QString ConditionFilter();
    void BtnGravarClick() override;

    TTPLCriterion Condicao;
};
