#pragma once

#include "core/common/ncurrency.h"
#include "shell/templates/tpl_detail_fixed_form.h"
#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_modal_data_form.h"

#include <QStringList>

class QLabel;
class TNDBGrid;
class TNEdit;
class TNFloatDBEdit;
class TNKeyProvider;
class TNMercEdit;
class TNQuery;
class TNSpeedButton;

// The goods of one promotion with their quantity limits and up to five bands of promotional
// price (price promotions) or discount (discount promotions) and award; each saved or deleted
// row is applied at once, carrying the change to the goods of the same family and sale package.
class TManPromocaoItens : public TTPLDetailFixedForm
{
public:
    explicit TManPromocaoItens(QWidget *owner = nullptr);

    void NFormCreate() override;
    // Promotion code, name, award flag, store, promotion type, "Sugerir preço de venda".
    void SetMasterKeys(const QStringList &values) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void UpdateButtons() override;
    void ControlChanged(QObject *sender) override;
    void BeforeApply(TNQuery *dataSet) override;
    void ExecuteAction(quint8 action) override;
    void MercDataBrowse(QWidget *edit, bool refresh) override;
    void DataChanged() override;
    void QueryClose(QObject *sender, bool &canClose) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // The goods check of the goods edit; `full`: every step (a new row), else the lookup only.
    void CheckMercadoria(bool full);
    // The band limit check of band n (1..4) for the limit `limit` (its refusals).
    // AdjustBands: its last step, on the fields.
    void CheckBandLimit(int band, TCurrency limit);
    void AdjustBands(int band);
    // Lower bounds and enabled rows of the section of the promotion type.
    void RefreshBands();
    void SyncMercadoria();
    // Filters (or searches) the loaded rows by the typed text.
    void Buscar();

    // The family statements of one apply or delete (queues emptied first).
    void PrepareFamilyInsert();
    void PrepareFamilyUpdate();
    void PrepareFamilyDelete();
    // The statement template with the item's values written in.
    QString Substitute(const QString &statement) const;
    // Shows the warning list of `query` for the goods of the record.
    void ShowInfo(TNQuery *query, int primary, int secondary, const QString &name);

    TNQuery *QRY_MERCADORIA, *QS_INFO_MERC, *QRY_VALIDA_ITEM, *QRY_PROMOCAO_VIG_, *QRY_FAMILIA_,
        *QRY_FAM_PROM_;
    TNKeyProvider *KP_MERCADORIA;
    TNMercEdit *EDT_MERCADORIA;
    QLabel *LBL_NOME_MERCADORIA, *LBL_CODIGO_PROMOCAO, *LBL_NOME_PROMOCAO;
    TNEdit *EDT_UNIDADE, *EDT_PRECO_VENDA;
    TNFloatDBEdit *EDT_TPED_QTDE_MINIMA, *EDT_TPED_QTDE_MAXIMA;
    // One band section per promotion type: "PR" (prices) and "DS" (discounts).
    struct TBandSection
    {
        TNPanel *Panel = nullptr;
        TNEdit *Lower[5] = {};
        TNFloatDBEdit *Limit[5] = {};
        TNFloatDBEdit *Value[5] = {};
        TNFloatDBEdit *Award[5] = {};
        TNPanel *Row[5] = {};
    };
    TBandSection PNL_PRECO, PNL_DESCONTO;
    TNPanel *PNL_LOCALIZAR;
    QWidget *RB_FILTRAR, *RB_PESQUISAR, *RB_MERCADORIA, *RB_CODIGO;
    TNEdit *EDT_LOCALIZAR;
    QLabel *LBL_LOCALIZAR;
    TNSpeedButton *BtnSelecao, *BtnLocalizar, *BtnBuscar;
    // "&Seleções": goods put into or taken out of the promotion in bulk, then the list reloaded.
    void BtnSelecaoClick();

    QString InsertTemplate, UpdateTemplate, DeleteTemplate;
    QStringList Values() const { return FValues; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The family queries and statement templates; `cols`: the item columns.
    void CreateFamilyQueries(const QStringList &cols);
    // The band sections of the record panel (PNL_PRECO, PNL_DESCONTO) and the locate panel.
    void createBandSections();
    void createBandSection(TBandSection &s, const char *name, const QString &title,
                           const QString &valueCaption, const char *valuePrefix, bool discount);
    void createSearchPanel();
    // A quantity or value edit on the item field `field`, added to `parent`'s layout.
    TNFloatDBEdit *numberEdit(QWidget *parent, const char *field, int base, int decimals);
    static QString bandField(const char *prefix, int band);
    TBandSection &section();
    bool isDiscount() const { return FValues.value(4) == QLatin1String("DS"); }
    TCurrency fieldValue(const QString &name) const;
    TCurrency limit(int band) const;
    void setField(const QString &name, const QVariant &value);
    void attention(const QString &text);
    // Writes the edit's value into its field (a float edit writes it only after its exit event).
    void commit(TNFloatDBEdit *edit);
    void checkValue(int band, TCurrency value);
    void runSave(const std::function<void()> &save, bool family, const QString &waitFamily,
                 const QString &waitPlain);

    QStringList FValues;
    QString FAuditName; // goods of the last apply or deletion
    TCurrency FSalePrice;
    bool FNewRow = false;
    bool FSyncing = false;
    // Last: the detail query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};

// The warning list of the promotion items: the rows of one of their queries, shown only when
// there are any.
class TManPromocaoItensInfo : public TTPLModalDataForm
{
public:
    explicit TManPromocaoItensInfo(QWidget *owner = nullptr);

    // Store, primary code, the query (open), goods name, secondary code; true when shown.
    bool Execute(int unit, int primary, TNQuery *query, const QString &name, int secondary);

    QLabel *LBL_MERCADORIA, *LBL_CABECALHO;
    TNDBGrid *GRD_INFO;
    TNSpeedButton *BtnOk;
};
