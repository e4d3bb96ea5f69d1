#pragma once

#include "commercial/promocao_criterio.h"
#include "shell/templates/tpl_custom_select_form.h"

class TNTagProvider;

// The goods filter for a bulk inclusion into a promotion: per criterion all, chosen or all but
// the chosen; "A&grupamento" hands the filter to the bulk form.
class TManPromocaoSelecao : public TTPLCustomSelectForm
{
public:
    explicit TManPromocaoSelecao(QWidget *owner = nullptr);

    // Store and promotion code; shows the form modally.
    void AbreSelecao(const QString &unit, const QString &promotion);
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetProcFilter(QString &text) override;
    // "A&grupamento": the checks, the filter and the bulk form.
    bool Confirm() override;

    TNTagProvider *TAG_SELECAO, *TAG_TIPO_MERCADORIA;
    TTPLCriterion Fornecedor, Grupo, Subgrupo, GrupoPrazo, LinhaVenda, Mercadoria, Tipos;
    TNQuery *QRY_MERCADORIA_EXISTE;

private:
    QList<TTPLCriterion *> criteria();
    // The criteria that narrow the goods, each with the column it compares.
    QList<std::pair<TTPLCriterion *, QString>> columns();
    // " AND column IN (...)", NOT IN for "D"; empty for "T".
    QString clause(TTPLCriterion &c, const QString &column);
    // The goods lookup's addition: the same clauses, their values in `params`.
    QString goodsFilter(QVariantMap &params);
    void addGoods();
    QString FUnit, FPromotion;
};
