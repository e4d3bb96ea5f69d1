#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

#include <QList>

class QLabel;
class QLineEdit;
class TNDateDBEdit;
class TNDBEdit;
class TNDBGrid;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// Cascade promotions: the header through the single-record cycle; its selections (units,
// groups, subgroups, goods, cards) edited in the session's RPED_PROMO_CASCATA_SEL and copied
// into TPED_PROMO_CASCA_SEL in the header's transaction.
class TManProVendaCascata : public TTPLManSingleForm
{
public:
    // One kind of selected item: its choice edit, panel, code edit and list.
    struct TSelection
    {
        QString Id; // A unit, B group, C subgroup, E goods, H card
        TNTagDBEdit *Choice = nullptr;
        TNPanel *Panel = nullptr;
        QLineEdit *Code = nullptr;
        TNQuery *List = nullptr;
        TNDBGrid *Grid = nullptr;
        QString Duplicate, InsertFailed, Empty;
    };

    explicit TManProVendaCascata(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void ControlChanged(QObject *sender) override;
    void BeforeApply(TNQuery *dataSet) override;
    void SetMode(quint8 mode) override;
    void UpdateButtons() override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void GetPromotionUnits(QString &text);
    void GetGoodsUnits(int primary, int secondary, QString &text);
    bool CoversUnits(const QString &promotionUnits, const QString &goodsUnits);

    // The work table emptied and, for a saved record, filled from TPED_PROMO_CASCA_SEL.
    void LoadSelection();
    void ReopenLists();
    // Adds the code typed into the selection's code edit.
    void AddItem(TSelection &selection);
    void RemoveItem(TSelection &selection);
    // The base-formation list for the kind on screen.
    void RebuildBaseTags();

    TNKeyEdit *EDT_CODIGO_PROMOCAO;
    TNKeyProvider *KP_PROMO_VDA_CASADA, *KP_UNIDADE, *KP_GRUPO, *KP_SUBGRUPO, *KP_MERCADORIA,
        *KP_CARTAO;
    TNQuery *QS_PROMO_VDA_CASADA;
    TNTagProvider *TAG_TIPO_PROMOCAO, *TAG_VALOR_BASE, *TAG_CUPOM_BRINDE;
    TNDBEdit *EDT_TPED_CODIGO_PK, *EDT_TPED_DESCRICAO, *EDT_TPED_QTDE_POR_VENDA;
    TNTagDBEdit *EDT_TPED_TIPO_PROM, *EDT_TPED_ATIVA, *EDT_TPED_BASE_VALOR_ITENS,
        *EDT_TPED_CUPOM_BRINDE, *EDT_TPED_SELE_UNIDADE, *EDT_TPED_SELE_GRUPO,
        *EDT_TPED_SELE_SUBGRUPO, *EDT_TPED_SELE_MERCS, *EDT_TPED_SELE_CARTAO;
    TNDateDBEdit *EDT_TPED_DATA_INICIO, *EDT_TPED_DATA_FIM;
    TNFloatDBEdit *EDT_TPED_QTD_BASE, *EDT_TPED_PERCENTUAL, *EDT_TPED_VALOR_DESCONTO;
    QLabel *LBL_PERCENTUAL;
    TNPanel *PNL_QTD_BASE, *PNL_VALOR_DESCONTO, *PNL_PERCENTUAL, *PNL_BASE_VALOR, *PNL_CUPOM_BRINDE,
        *PNL_QTDE_POR_VENDA, *PNL_SELE_CARTAO;
    TSelection Units, Groups, Subgroups, Goods, Cards;

private:
    QList<TSelection *> selections() { return {&Units, &Groups, &Subgroups, &Goods, &Cards}; }
    QString kind() const;
    QString code() const;
    QString auditCode() const;
    void exec(const QString &sql, const QVariantMap &params = {});
    QString FDeletedAuditCode;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
