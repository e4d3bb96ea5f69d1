#pragma once

#include "fiscal_reports/rel_fat_vendas_desconto.h"

// The discounts of the sales of a period read directly, one line each, with totals per
// description, per author and per store.
class TRelFatVendasComDescontoSumarizado : public TRelFatVendasDescontoBase
{
public:
    explicit TRelFatVendasComDescontoSumarizado(QWidget *owner = nullptr);

    void GetWhereClause(QString &text) override;
    bool Confirm() override;

    QString SNoData;
    QString SListar;
    QString SConfirmacao;

private:
    QVariantMap periodParams() const;
    QString FFilter;
};
