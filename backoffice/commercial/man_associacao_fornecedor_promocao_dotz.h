#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_data_form.h"

class QLabel;
class QModelIndex;
class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// Ties the goods that five filters select, in the marked business units, to a main supplier
// and/or a DOTZ promotion, or unties them from their promotion. The selection lives in the
// session's work tables REST_SELE_UNID and REST_FILTRO_DOTZ between the selection and an action.
class TManAssociacaoFornecedorPromocaoDOTZ : public TTPLDataForm
{
public:
    explicit TManAssociacaoFornecedorPromocaoDOTZ(QWidget *owner = nullptr);

    void NFormCreate() override;
    void NFormShow() override;
    void ControlChanged(QObject *sender) override;

    // One filter ("T" all, "S" the codes of the list).
    struct Filter : TTPLCriterion
    {
        QString Column;  // the column the filter compares
        QString Message; // shown when "S" has no code
    };
    Filter SubGrupo, Mercadoria, Grupo, Fornecedor, Promocao;

    void ToggleUnit();
    void MarkAll(bool mark);
    void BtnSelecionarClick();
    void BtnAssociarClick();
    void BtnDesassociarClick();
    // The filter text of the five filters (groups, subgroups, goods, suppliers, promotions).
    QString FilterText() const;

    TNKeyEdit *EDT_FORNECEDOR, *EDT_PROMOCAO_DOTZ;
    TNDBGrid *GRD_UNIDADES = nullptr, *DBG_MERCADORIAS = nullptr;
    QLabel *PNL_INFO_SELECAO;
    TNSpeedButton *BtnMarcarTodos, *BtnDesmarcarTodos, *BtnSelecionar, *BtnAssociar,
        *BtnDesassociar;
    TNKeyProvider *KP_FORNECEDOR, *KP_PROMOCAO_DOTZ, *KP_GRUPO, *KP_SUB_GRUPO, *KP_MERCADORIA;
    TNQuery *QRY_FORNECEDOR, *QRY_PROMOCAO_DOTZ, *QRY_GRUPO, *QRY_SUB_GRUPO, *QRY_MERCADORIA,
        *CDS_UNIDADES, *QRY_FILTRO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Filter *> filters();
    // The other filters' clauses for the goods lookup, their values in `params`.
    QString goodsFilter(QVariantMap &params) const;
    void validateTarget(TNKeyEdit *edit);
    void associate(const QString &question, const QString &wait, const QString &action);
    void readUnits();
};
