#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class QModelIndex;
class TNDBGrid;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagEdit;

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

    // One filter: its type edit ("T" all, "S" selected), its panel, code edit and list.
    struct Filter
    {
        TNTagEdit *Selector = nullptr;
        TNPanel *Panel = nullptr;
        TNKeyEdit *Edit = nullptr;
        TNDBSelection *List = nullptr;
        QString Column;  // the column the filter compares
        QString Message; // shown when "S" has no code
        bool selected() const;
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
    void showFilter(Filter &f);
    void validateTarget(TNKeyEdit *edit);
    void associate(const QString &question, const QString &wait, const QString &action);
    void readUnits();
};
