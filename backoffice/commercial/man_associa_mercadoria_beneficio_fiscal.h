#pragma once

#include "shell/templates/tpl_report_select_form.h"

class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagEdit;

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

    // One filter: its selector ("T" all, "S" selected), its panel, code edit and list.
    struct Filter
    {
        TNTagEdit *Selector = nullptr;
        TNPanel *Panel = nullptr;
        TNKeyEdit *Edit = nullptr;
        TNDBSelection *List = nullptr;
        bool selected() const;
    };

    TNKeyEdit *EDT_BENEFICIO_FISCAL;
    Filter Unidade, Fornecedor, Grupo, SubGrupo, Mercadoria, GrupoIcms;
    TNKeyProvider *KP_BENEFICIO_FISCAL, *KP_GRUPO_MER_, *KP_SUB_GRUPO_MER_, *KP_FORNECEDOR_,
        *KP_MERCADORIA, *KP_ICMS_;
    TNQuery *QRY_BENEFICIO_FISCAL, *QRY_GRUPO_MER_, *QRY_SUB_GRUPO_MER_, *QRY_FORNECEDOR_,
        *QRY_MERCADORIA, *QRY_ICMS_;

private:
    QList<Filter *> filters();
    void showFilter(Filter &filter);
    // The clauses of the selected filters, in the order of the WHERE text.
    QString clause(const Filter &filter) const;
};
