#pragma once

#include "core/common/ncurrency.h"
#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class QLabel;
class TNDateDBEdit;
class TNDBEdit;
class TNDBGrid;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSession;
class TNTagDBEdit;
class TNTagProvider;

// "(1,2,5)": the units that hold a stock row of the goods, ascending; empty when none.
QString GoodsUnitList(TNSession &session, int primary, int secondary);
// The first query column of every row as "(a,b,...)"; empty without rows.
QString UnitListOf(TNQuery &query);
// Whether every code of `promotionUnits` occurs whole in `goodsUnits` (both "(a,b,...)");
// false when either list is empty.
bool UnitListCovers(const QString &promotionUnits, const QString &goodsUnits);

// Tie-in promotions: the header through the single-record cycle; while a saved promotion is
// browsed, its goods and units are changed row by row through PFAT_PROMOCA_VDA_CASADA.
class TManProVendaCasada : public TTPLManSingleForm
{
public:
    explicit TManProVendaCasada(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void ControlChanged(QObject *sender) override;
    void BeforeApply(TNQuery *dataSet) override;
    void UpdateButtons() override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Used by the goods selection dialog.
    void GetPromotionUnits(QString &text);
    void GetGoodsUnits(int primary, int secondary, QString &text);
    bool CoversUnits(const QString &promotionUnits, const QString &goodsUnits);
    int PromotionCode() const;
    QString PromotionDescription() const;

    // Runs PFAT_PROMOCA_VDA_CASADA and commits; its PO_MENSAGEM. Null goods codes when
    // `primary` is 0 and `secondary` negative.
    QString CallPromotion(const QString &kind, int unit, int primary = 0, int secondary = -1);

    // The goods actions B, F, G, L and M on the current goods row.
    void GoodsAction(const QString &kind);
    void ToggleUnit();
    void ToggleGroup();
    void SelectGoods();
    // Reopens the goods grid (prices in the unit under the units grid's cursor) and the totals.
    void LoadGoods();
    void LoadUnitGrids();
    void UpdateGoodsButtons();

    TNKeyEdit *EDT_CODIGO_PROMOCAO;
    TNKeyProvider *KP_PROMO_VDA_CASADA;
    TNQuery *QS_PROMO_VDA_CASADA, *CDS_MERC_PROMOCAO, *QRY_TOTAL_MERCADORIAS, *CDS_SELECAO_UNIDADES,
        *CDS_SELECAO_GRUPO, *QRY_VALOR_ITEM_BASE, *QRY_UNIT_LIST_;
    TNTagProvider *TAG_TIPO_PROMOCAO, *TAG_VALORES;
    TNDBEdit *EDT_TPED_CODIGO_PROMO_PK, *EDT_TPED_DESCRICAO;
    TNTagDBEdit *EDT_TPED_TIPO_PROMOCAO, *EDT_TPED_TIPO_VALOR, *EDT_TPED_ATIVA;
    TNFloatDBEdit *EDT_TPED_QUANTIDADE_VENDA, *EDT_TPED_VALOR_DESCONTO;
    TNDateDBEdit *EDT_TPED_DATA_INICIAL, *EDT_TPED_DATA_FINAL;
    QLabel *LBL_VALOR_DESCONTO, *LBL_STATUS_MERCADORIAS;
    TNPanel *PNL_QUANTIDADE_VENDA, *PNL_MERCADORIAS, *PNL_UNIDADES, *PNL_GRUPOS;
    TNDBGrid *GRD_MERCADORIAS, *GRD_TOTAL, *GRD_UNIDADES, *GRD_GRUPOS;
    TNSpeedButton *BTN_SELECIONAR_MERCADORIAS, *BTN_EXCLUIR_MERCADORIA, *BTN_MARCAR_ITEM_BASE,
        *BTN_INVERTER_OBRIGATORIEDADE, *BTN_QUANTIDADE_MAIS, *BTN_QUANTIDADE_MENOS;
    TCurrency FBasePrice;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString kind() const;
    QString valueKind() const;
    int currentUnit() const;
    QString auditCode() const;
    bool FLoading = false;
    QString FDeletedAuditCode;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
