#pragma once

#include "shell/templates/tpl_view_page_form.h"

#include <QList>
#include <QString>

class QButtonGroup;
class QLabel;
class QSpinBox;
class TNDateEdit;
class TNEdit;
class TNDBGrid;
class TNPanel;
class TNQuery;
class TNTagEdit;
class TNTagProvider;

// The day's sales of one store while it trades: per PDV with the means of payment, per goods,
// per operator, per hour against an earlier day, and the store's best sellers beside the
// network's. Every refresh has the server compute the active tab's group.
class TViwMonitorVenda : public TTPLViewPageForm
{
public:
    explicit TViwMonitorVenda(QWidget *owner = nullptr);
    ~TViwMonitorVenda() override;

    void NFormCreate() override;
    void SearchRecord() override;
    void SetMode(int mode) override;
    void UpdateButtons() override;

    // Runs the server's computation of `group` (the active tab's when 0) and reopens the view.
    void Refresh(int group = 0);
    // The ORDER BY addition of a tab (0 to 3) from its sort column.
    QString OrderAddition(int tab) const;
    // Makes `column` the sort column of a tab's grid (its title red) and refreshes.
    void SortBy(int tab, int column);
    int SortColumn(int tab) const { return FSort.value(tab); }
    // The comparison date of an item of RG_PERIODOANT for the base date.
    static QDate ComparisonDate(int item, const QDate &base, const QDate &custom);
    void BtnExportarClick();
    // "Mercadorias": goes to the first row whose search column starts with the typed text (or,
    // for the number columns, with the largest value not above it).
    void SearchGoods();

    TNDateEdit *EDT_DATA_BASE, *EDT_DATA;
    TNTagEdit *EDT_MODO, *EDT_SEGUNDOS, *EDT_CAMPO_MERCADORIA;
    TNEdit *EDT_CONSULTA_MERCADORIA;
    TNTagProvider *TAG_MODO, *TAG_SEGUNDOS, *TAG_CAMPO;
    TNPanel *PNL_MODO, *PNL_SEGUNDOS, *PNL_DATA_ANT;
    QLabel *PNLUnidades, *PNL_DT_ANT, *PNL_DT_SEL, *PNL_CRESCIMENTO;
    QList<QLabel *> LBL_ORDEM; // "Ordem: " + caption, per tab 0 to 3
    TNDBGrid *DBG_CAIXA, *DBG_MERCADORIA, *DBG_OPERADOR, *DBG_HORARIO, *GridMaisVendidos,
        *GridMaisvendidosRede;
    QList<TNDBGrid *> FGrids; // the first four tabs' grids
    QButtonGroup *RG_PERIODOANT;
    QSpinBox *EDT_QTD_ITENS;
    QPushButton *BtnMonitor, *btnExportar;
    TNQuery *QRY_MAIS_VEND_LOJA, *QRY_MAIS_VEND_REDE, *FQExp_, *QS_MAX;

    QString SNaoExporta;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void configureGrid(int tab, TNQuery &query, bool labelsOnly);
    void showComparison();
    void paintTitles(int tab);        // the sort column's title red, the others the header's colour
    void placeHourPanels();           // the panels over "Por Horário" follow its column widths
    void showRanking(TNQuery &query); // the best sellers' captions, the positions hidden
    QString UnitTradeName() const;

    QList<int> FSort;
    QWidget *FHoursHeader;
    QString FUnit;
    QDate FBase;
    bool FSearching = false;  // tab changes do not refresh
    bool FRefreshing = false; // the view query's state changes keep the mode
};
