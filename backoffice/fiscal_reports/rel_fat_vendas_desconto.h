#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TNBandedReport;
class TNCustomEditBtn;
class TNDateEdit;
class TNEdit;
class TNTagProvider;
class TNTagSelection;

// The selection shared by the two sales-with-discount reports: period, units, sellers, goods
// (detailed only), discount kinds, percentage range, operators, authors and customers, the logo
// and the layout; the filter lists, the layout variables and the per-store banded layout.
class TRelFatVendasDescontoBase : public TTPLReportSelectForm
{
public:
    TRelFatVendasDescontoBase(bool summarised, QWidget *owner);
    ~TRelFatVendasDescontoBase() override;

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void ControlChanged(QObject *sender) override;

    // "(" + the chosen units + ")" for "S", else the units the user reaches through the form.
    QString StoreList();
    // The percentage typed as a fraction: the value ÷ 100, at least two decimals ("0.10",
    // "0.125"); an empty edit counts as 0.
    static QString PercentFraction(const QString &typed);
    // " (TTRANSACAO.VALOR_DESCONTO /TTRANSACAO.VALOR_BRUTO) BETWEEN min AND max", empty when
    // both are 0.
    QString PercentClause() const;
    QString IntervalText() const;
    // The checked kinds, quoted and joined by ", ".
    QString KindList() const;
    // A selection's first-column values for an IN list: numbers checked, codes quoted.
    static QString InList(TNDBSelection *selection, bool quoted);
    bool Chosen(TNTagEdit *type) const;
    // The logo: a picture file chosen in the open dialog.
    void EDT_IMAGEMButtonClick();
    // Sets UNIDADES, DATAINI, DATAFIN, AUTORES, AUTORIZADORES, TIPOS_DESCONTO and
    // INTERVALO_DESCONTO on `report`.
    void SetLayoutVariables(TNBandedReport &report);
    // The layout: header, a group per store with `detail` rows (none when empty), its totals
    // from `totals` (by store: kinds, authors, total value and percentage texts).
    void BuildLayout(TNQuery *rows, bool detail);

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNTagEdit *EDT_TIPO_SELECAO_UNIDADE, *EDT_TIPO_SELECAO_VENDEDOR,
        *EDT_SELECAO_GRUPO_MERCADORIAS = nullptr, *EDT_SELECAO_SUBGRUPO_MERCADORIAS = nullptr,
        *EDT_SELECAO_MERCADORIA = nullptr, *EDT_INFORMAR_AUTOR_DESCONTO,
        *EDT_INFORMAR_AUTORIZADOR_DESCONTO, *EDT_TIPO_SELECAO_CLIENTE, *EDT_LAYOUT;
    TNPanel *PNL_TIPO_UNIDADE, *PNL_UNIDADE, *PNL_VENDEDOR,
        *PNL_GRUPO_MERCADORIAS = nullptr, *PNL_SUBGRUPO_MERCADORIAS = nullptr,
        *PNL_MERCADORIA = nullptr, *PNL_AUTOR_DESCONTO, *PNL_AUTORIZADOR_DESCONTO, *PNL_CLIENTE;
    TNKeyEdit *EDT_UNIDADE, *EDT_VENDEDOR,
        *EDT_GRUPO_MERCADORIAS = nullptr, *EDT_SUBGRUPO_MERCADORIAS = nullptr,
        *EDT_MERCADORIA = nullptr, *EDT_AUTOR_DESCONTO, *EDT_AUTORIZADOR_DESCONTO, *EDT_CLIENTE;
    TNDBSelection *DBS_UNIDADE, *DBS_VENDEDOR,
        *DBS_GRUPO_MERCADORIAS = nullptr, *DBS_SUBGRUPO_MERCADORIAS = nullptr,
        *DBS_MERCADORIA = nullptr, *DBS_AUTOR_DESCONTO, *DBS_AUTORIZADOR_DESCONTO, *DBS_CLIENTE;
    TNTagSelection *EDT_TIPO_DESCONTO;
    TNEdit *EDT_MIN_PERC_APLICADO, *EDT_MAX_PERC_APLICADO;
    TNCustomEditBtn *EDT_IMAGEM;
    TNKeyProvider *KP_VENDEDOR, *KP_GRUPO = nullptr, *KP_SUBGRUPO = nullptr,
                                *KP_MERCADORIA = nullptr, *KP_USUARIO, *KP_CLIENTE;
    TNTagProvider *TAG_TIPODESCONTO, *TAG_LAYOUT;
    std::unique_ptr<TNBandedReport> frxReport;

    // Totals texts of each store, filled before the layout is prepared: rows of group, value
    // and percentage by kind and by author; the store's value and percentage.
    struct TStoreTotals
    {
        QList<QStringList> kinds, authors;
        QString value, percent;
    };
    QHash<QString, TStoreTotals> FTotals;

protected:
    // Fills FTotals from three queries of LOJA, GRUPO, VALOR and PERC rows: per kind, per
    // author and per store.
    void LoadTotals(const QString &kinds, const QString &authors, const QString &stores,
                    const QVariantMap &params = {});

    bool FSummarised;

private:
    QString FUnitType, FSellerType;
};

// The sales with discount of a period, listed by the server's procedure per store and
// discount, in detail (layout "A") or as the totals only (layout "B").
class TRelFatVendasComDesconto : public TRelFatVendasDescontoBase
{
public:
    explicit TRelFatVendasComDesconto(QWidget *owner = nullptr);

    void GetProcFilter(QString &text) override;
    void SetProcParams(const QString &filter) override;
    bool RunProcedure() override;
    bool Confirm() override;
    // Reads the procedure's rows and the totals of each store; false when there are no rows.
    bool ReadResult();

    // The two filters of the last GetProcFilter.
    QString WhereProcess() const { return FWhere1; }
    QString WhereProcess2() const { return FWhere2; }

private:
    QString FWhere1, FWhere2;
};
