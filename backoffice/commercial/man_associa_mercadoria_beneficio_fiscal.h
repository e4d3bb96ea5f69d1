#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// Writes one fiscal benefit code into the stock rows of the goods that six filters select (units,
// suppliers, groups, subgroups, goods, outgoing ICMS groups), through a server procedure.
class TManAssociaMercadoriaBeneficioFiscal : public TTPLReportSelectForm
{
public:
    explicit TManAssociaMercadoriaBeneficioFiscal(QWidget *owner = nullptr);

    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetProcFilter(QString &text) override;
    void SetProcParams(const QString &filter) override;
    bool Confirm() override;

    TNKeyEdit *EDT_BENEFICIO_FISCAL;
    // The filters: "T" all, "S" the codes of the list.
    TTPLCriterion Unidade, Fornecedor, Grupo, SubGrupo, Mercadoria, GrupoIcms;
    TNKeyProvider *KP_BENEFICIO_FISCAL, *KP_GRUPO_MER_, *KP_SUB_GRUPO_MER_, *KP_FORNECEDOR_,
        *KP_MERCADORIA, *KP_ICMS_;
    TNQuery *QRY_BENEFICIO_FISCAL, *QRY_GRUPO_MER_, *QRY_SUB_GRUPO_MER_, *QRY_FORNECEDOR_,
        *QRY_MERCADORIA, *QRY_ICMS_;

private:
    QList<TTPLCriterion *> filters();
    // The column a filter compares.
    QString column(const TTPLCriterion &filter) const;
    // The other filters' clauses for the goods lookup, their values in `params`.
    QString goodsFilter(QVariantMap &params) const;
};
