#pragma once

#include "shell/templates/tpl_custom_select_form.h"

#include <QMap>
#include <QStringList>

#include <memory>

class TNBandedReport;
class TNDateEdit;
class TNEdit;
class TNTagProvider;
class TNTagSelection;

// What happened at the PDVs in a period (cancelled sales and items, abandoned sales, discounts,
// reprints, price queries) as detail lists and totals, computed by the server for the chosen
// layouts, one report page group per layout.
class TRelAnaliseCancelamentos : public TTPLCustomSelectForm
{
public:
    explicit TRelAnaliseCancelamentos(QWidget *owner = nullptr);
    ~TRelAnaliseCancelamentos() override;

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void ControlChanged(QObject *sender) override;
    bool Confirm() override;

    // The selection rows of the current fields: flag and column values, in writing order.
    struct TSelectionRow
    {
        QString flag;
        QVariantMap columns;
    };
    QList<TSelectionRow> SelectionRows() const;
    // The checked layout codes, in list order.
    QStringList CheckedLayouts() const;
    // The ORDER BY columns of an ordering code; empty for an unknown code.
    static QString OrderColumns(const QString &code);

    TNTagEdit *EDT_UNIDADE, *EDT_PDV, *EDT_OPERADOR, *EDT_SUPERVISOR, *EDT_GRUPO_MERC, *EDT_PRODUTO,
        *EDT_ORDENACAO, *EDT_ORIGEM;
    TNPanel *PNL_UNIDADES, *PNL_PDV, *PNL_OPERADOR, *PNL_SUPERVISOR, *PNL_GRUPO_MERC, *PNL_PRODUTO,
        *PNL_SEL_GRUPO_MERC, *PNL_SEL_PRODUTO, *PNL_ORIGEM;
    TNKeyEdit *EDT_SEL_UNIDADE, *EDT_SEL_PDV, *EDT_SEL_OPERADOR, *EDT_SEL_SUPERVISOR,
        *EDT_SEL_GRUPO_MERC, *EDT_SEL_PRODUTO;
    TNDBSelection *DBS_UNIDADES, *DBS_PDV, *DBS_OPERADOR, *DBS_SUPERVISOR, *DBS_GRUPO_MERC,
        *DBS_PRODUTO;
    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FIM;
    TNEdit *EDT_HORA_INICIAL, *EDT_HORA_FINAL;
    TNTagSelection *EDT_LAYOUT;
    TNTagProvider *TG_ORDENACAO, *TG_LAYOUT, *TG_ORIGEM;
    TNKeyProvider *KP_PDV, *KP_OPERADOR, *KP_SUPERVISOR, *KP_GRUPO_MERC, *KP_PRODUTO;
    TNQuery *QRY_DETALHE;
    std::unique_ptr<TNBandedReport> frxReport;

private:
    void writeSelection();
    void runProcedure();
    void buildReport(const QStringList &layouts);
    bool itemLayouts() const;
    bool originLayouts() const;
};
