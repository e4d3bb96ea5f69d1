/*
 * Shows one unit's sales of a day on five tabs: registers, goods, operators, hours and best
 * sellers. Refresh() is the centre: it runs a stored procedure for one group (tab index plus one)
 * and then rereads RCTR_MONITORACAO_VENDA, through FQV_ for the first four tabs and also through
 * two ranking queries for the fifth. A search, a tab change, a new sort column, a new comparison
 * date and the refresh button all end there. SearchRecord stores unit and date in FUnit and FBase,
 * and later refreshes use these rather than the edits. FSearching keeps tab switches made by the
 * code from refreshing again, and FRefreshing keeps the query's closing and reopening from
 * changing the form's mode.
 */
#include "fiscal_reports/viw_monitor_venda.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"
#include "ui/wizard/nqueryexportwizard.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Ends inside the ORDER BY on purpose: OrderAddition appends ", field ..." to it. Sorting by flag
// first puts the total row, flag 1, above the detail rows whatever column is chosen.
// BtnExportarClick looks for the leading "SELECT RCTR_MONITORACAO_VENDA.* " literally, so a change
// to that text must be made there too.
const QString STR_SQL =
    QStringLiteral("SELECT RCTR_MONITORACAO_VENDA.* FROM RCTR_MONITORACAO_VENDA "
                   "WHERE RCTR_MONITORACAO_VENDA.RCTR_FLAG <> 4 "
                   "ORDER BY RCTR_FLAG DESC");

// One grid column. Its index serves as grid column, sort column and, on the goods tab, search
// number minus one, so reordering a list also shifts InitialSort, the hour panels' spans and the
// default search column. A null format leaves the field's display format alone. The same table
// field carries different figures per tab: RCTR_TOTAL_PROM is "Promissórias", "Substituído" or
// "Tempo Médio por ítem".
struct Column
{
    const char *caption, *field, *format;
};
using Columns = QList<Column>;
const char *Money = ",0.00";
const char *Stock = ",0.000";
// The columns of the first four tabs' grids, in order.
const QList<Columns> TabColumns = {{{"Código", "RCTR_CODIGO", nullptr},
                                    {"Caixa", "RCTR_NOME", nullptr},
                                    {"Qtde", "RCTR_QUANTIDADE", nullptr},
                                    {"Pedidos", "RCTR_TOTAL_PEDIDO", Money},
                                    {"Desconto", "RCTR_TOTAL_DESCONTO", Money},
                                    {"Valor Fat Total", "RCTR_TOTAL_REC", Money},
                                    {"Pag. IBI", "RCTR_VALOR_AUX", Money},
                                    {"Saque IBI", "RCTR_VALOR_AUX2", Money},
                                    {"Recarga", "RCTR_VALOR_AUX3", Money},
                                    {"Dinheiro", "RCTR_TOTAL_DINHEIRO", Money},
                                    {"Cheq. a Vista", "RCTR_TOTAL_CHEQ_AVISTA", Money},
                                    {"Cheque Pré", "RCTR_TOTAL_CHEQ_PRE", Money},
                                    {"Ticket", "RCTR_TOTAL_TICKET", Money},
                                    {"Promissórias", "RCTR_TOTAL_PROM", Money},
                                    {"Boleto Banc.", "RCTR_TOTAL_BOLETO", Money},
                                    {"Cartão", "RCTR_TOTAL_CARTAO", Money},
                                    {"Vale Compra", "RCTR_TOTAL_NOTA_CRED", Money},
                                    {"Troco", "RCTR_TOTAL_TROCO", Money}},
                                   {{"Código", "RCTR_CODIGO_MERC", nullptr},
                                    {"Descrição", "RCTR_NOME", nullptr},
                                    {"Referência", "RCTR_REFERENCIA", nullptr},
                                    {"Qtde", "RCTR_QUANTIDADE", nullptr},
                                    {"Valor Líquido", "RCTR_TOTAL_DINHEIRO", Money},
                                    {"Valor Total", "RCTR_TOTAL_REC", Money},
                                    {"Substituído", "RCTR_TOTAL_PROM", Money},
                                    {"Descontos", "RCTR_TOTAL_DESCONTO", Money},
                                    {"Estoque Total", "RCTR_ESTOQUE_TOTAL", Stock},
                                    {"Estoque", "RCTR_ESTOQUE_EMB", Stock},
                                    {"Estq. Outras Emb.", "RCTR_ESTOQUE_OUTRAS", Stock}},
                                   {{"Código", "RCTR_CODIGO", nullptr},
                                    {"Nome", "RCTR_NOME", nullptr},
                                    {"Qtd. Pedidos", "RCTR_QUANTIDADE", nullptr},
                                    {"Qtde. Ítens", "RCTR_TOTAL_DINHEIRO", nullptr},
                                    {"Média de Ítens", "RCTR_TOTAL_REC", nullptr},
                                    {"Tempo Médio por ítem", "RCTR_TOTAL_PROM", nullptr}},
                                   {{"Horário", "RCTR_NOME", nullptr},
                                    {"Qtd. Anterior", "RCTR_ESTOQUE_EMB", ",0"},
                                    {"Valor Anterior", "RCTR_TOTAL_PEDIDO", Money},
                                    {"Acum. Anterior", "RCTR_TOTAL_CHEQ_AVISTA", Money},
                                    {"Qtd. Pedidos", "RCTR_QUANTIDADE", nullptr},
                                    {"Valor", "RCTR_TOTAL_DINHEIRO", Money},
                                    {"Acumulado", "RCTR_TOTAL_DESCONTO", Money},
                                    {"% Crescimento", "RCTR_TOTAL_CHEQ_PRE", Money}}};
// Initial sort columns: "Valor Fat Total", "Valor Total", "Tempo Médio por ítem", "Horário".
const QList<int> InitialSort = {5, 5, 5, 0};
// Indexed by the id of the comparison radio button, 0 to 4, and sent as pi_op_ant; the order must
// match the buttons.
const char *const PeriodLetters[] = {"A", "B", "C", "D", "E"};
// A TColor keeps red in its low byte, so this is RGB (249, 0, 0).
const TColor SortTitleColor = 249;
const QColor GrowthDown = Qt::red, GrowthUp = QColor(0, 0x80, 0);

// Gives an invalid QDate when the edit is empty or does not hold a full dd/MM/yyyy date.
QDate dateOf(const TNDateEdit *edit)
{
    return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Builds the controls and connects them, but runs no view query; the data waits for a search. Tabs
// 0 to 3 are built by one loop and then completed one by one, and FGrids and LBL_ORDEM are filled
// in tab order, since the other methods index them by tab.
TViwMonitorVenda::TViwMonitorVenda(QWidget *owner) : TTPLViewPageForm(owner), FSort(InitialSort)
{
    setObjectName(QStringLiteral("ViwMonitorVenda"));
    setWindowTitle(QStringLiteral("Monitoração de Vendas On-Line"));
    SNaoExporta = QStringLiteral("Não é possível exportar os dados dessa visão.");
    FUseUnit = true;
    FUseSearchPanel = true;
    FSP_ =
        std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PCTR_MONITORACAO_VENDA3"));
    FQV_->SetSQL(STR_SQL);
    // A query of its own, so that an export can select fewer fields and relabel them without
    // disturbing the rows and the position of the view.
    FQExp_ = ManNamed(new TNQuery(GetDatabase(), QString(), this), "FQExp_");

    // Search panel: base date and the refresh mode (collapsed).
    auto *search = FSearchSubPanel->layout();
    search->addWidget(new QLabel(QStringLiteral("Data Base"), FSearchSubPanel));
    EDT_DATA_BASE = ManNamed(new TNDateEdit(FSearchSubPanel), "EDT_DATA_BASE");
    EDT_DATA_BASE->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_DATA_BASE->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    search->addWidget(EDT_DATA_BASE);
    TAG_MODO = ManNamed(new TNTagProvider(this), "TAG_MODO");
    TAG_MODO->TagList().Strings() = {QStringLiteral("1 - Atualizar Automaticamente"),
                                     QStringLiteral("2 - Atualizar Quando Solicitado")};
    PNL_MODO = ManPanel(FSearchSubPanel, "PNL_MODO");
    auto *modeLayout = new QVBoxLayout(PNL_MODO);
    EDT_MODO = ManNamed(new TNTagEdit(PNL_MODO), "EDT_MODO");
    EDT_MODO->SetTagProvider(TAG_MODO);
    modeLayout->addWidget(EDT_MODO);
    search->addWidget(PNL_MODO);
    // Refresh is on request only: the seconds edit (Alt+Z) holds its one value, collapsed.
    TAG_SEGUNDOS = ManNamed(new TNTagProvider(this), "TAG_SEGUNDOS");
    TAG_SEGUNDOS->TagList().Strings() = {QStringLiteral("0 - Atualização Manual")};
    PNL_SEGUNDOS = ManPanel(FSearchSubPanel, "PNL_SEGUNDOS");
    auto *secondsLayout = new QHBoxLayout(PNL_SEGUNDOS);
    auto *secondsLabel = new QLabel(QStringLiteral("Atuali&zação"), PNL_SEGUNDOS);
    EDT_SEGUNDOS = ManNamed(new TNTagEdit(PNL_SEGUNDOS), "EDT_SEGUNDOS");
    EDT_SEGUNDOS->SetTagProvider(TAG_SEGUNDOS);
    secondsLabel->setBuddy(EDT_SEGUNDOS);
    secondsLayout->addWidget(secondsLabel);
    secondsLayout->addWidget(EDT_SEGUNDOS);
    search->addWidget(PNL_SEGUNDOS);

    BtnMonitor = new QPushButton(QStringLiteral("&Atualizar"), FButtonsPanel);
    BtnMonitor->setObjectName(QStringLiteral("BtnMonitor"));
    btnExportar = new QPushButton(QStringLiteral("&Exportar"), FButtonsPanel);
    btnExportar->setObjectName(QStringLiteral("btnExportar"));
    FButtonsPanel->layout()->addWidget(BtnMonitor);
    FButtonsPanel->layout()->addWidget(btnExportar);
    // The lambda drops the signal's checked flag, which would otherwise arrive as Refresh's group
    // number.
    connect(BtnMonitor, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(btnExportar, &QPushButton::clicked, this, [this] { BtnExportarClick(); });

    PNLUnidades = new QLabel(FContent0);
    PNLUnidades->setObjectName(QStringLiteral("PNLUnidades"));
    FContent0->layout()->addWidget(PNLUnidades);

    // The tabs: the template's first page and four more.
    const char *tabs[] = {"Faturamento", "Mercadorias", "Operadores", "Por Horário",
                          "Mais Vendidos"};
    const char *titles[] = {"  Vendas por Faturamento", "  Vendas por Mercadoria",
                            "  Desempenho de Operadores de Caixa", "  Faturamento por Horário", ""};
    const char *grids[] = {"DBG_CAIXA", "DBG_MERCADORIA", "DBG_OPERADOR", "DBG_HORARIO"};
    FPageControl->setTabText(0, QString::fromUtf8(tabs[0]));
    // Page 0 already exists in the template, so the loop creates pages 1 to 4 and the list lets
    // the code below treat all five alike.
    QList<QWidget *> pages = {FContent0};
    for (int i = 1; i < 5; ++i) {
        auto *page = new QWidget;
        page->setLayout(new QVBoxLayout);
        FPageControl->addTab(page, QString::fromUtf8(tabs[i]));
        pages << page;
    }
    for (int t = 0; t < 4; ++t) {
        pages[t]->layout()->addWidget(new QLabel(QString::fromUtf8(titles[t]), pages[t]));
        auto *order = new QLabel(pages[t]);
        pages[t]->layout()->addWidget(order);
        LBL_ORDEM << order;
        auto *grid = ManNamed(new TNDBGrid(pages[t]), grids[t]);
        // Lets eventFilter() see the arrow keys before the grid does.
        grid->installEventFilter(this);
        grid->OnTitleClick = [this, t](TNCustomDBGrid &, int column) { SortBy(t, column); };
        // Rows of flag 1 in bold red; on "Por Horário" the growth in bold, red when negative and
        // green when positive.
        grid->OnDrawColumnCell = [t](TNCustomDBGrid &g, TNGridDrawCell &cell) {
            // The selected cell keeps the default highlight, and a cell without a field has
            // nothing to colour.
            if (cell.Selected || !cell.Field)
                return;
            bool drawn = false;
            const TNField *flag = g.DataSet()->FindField(QStringLiteral("RCTR_FLAG"));
            // Reads the flag of the row being painted by its number; the data set's current record
            // is another row as a rule, and moving it while painting would disturb the view.
            if (flag && g.DataSet()->RowValue(cell.Row, flag->Index()).toInt() == 1) {
                cell.FontColor = Qt::red;
                cell.Font.setBold(true);
                if (t == 0)
                    cell.BrushColor = QColor(0xC0, 0xC0, 0xC0);
                drawn = true;
            }
            // Comes after the flag test, so the growth's sign decides the colour of this cell even
            // if its row has flag 1. A growth of exactly zero is bold in the colour it already
            // had.
            if (t == 3 && cell.Field->FieldName() == QLatin1String("RCTR_TOTAL_CHEQ_PRE")) {
                const double growth = cell.Value.toDouble();
                cell.Font.setBold(true);
                if (growth < 0)
                    cell.FontColor = GrowthDown;
                else if (growth > 0)
                    cell.FontColor = GrowthUp;
                drawn = true;
            }
            if (drawn)
                TNCustomDBGrid::DefaultDrawColumnCell(cell);
        };
        pages[t]->layout()->addWidget(grid);
        FGrids << grid;
    }
    // Needs the finished grids, as it colours the titles through FGrids.
    for (int t = 0; t < 4; ++t)
        paintTitles(t);
    DBG_CAIXA = FGrids[0];
    DBG_MERCADORIA = FGrids[1];
    DBG_OPERADOR = FGrids[2];
    DBG_HORARIO = FGrids[3];

    // "Por Horário": the comparison period.
    QWidget *hours = pages[3];
    RG_PERIODOANT = new QButtonGroup(this);
    RG_PERIODOANT->setObjectName(QStringLiteral("RG_PERIODOANT"));
    const char *periods[] = {"Dia Anterior", "Semana Anterior", "Mês Anterior", "Ano Anterior",
                             "Customizado"};
    auto *periodRow = new QHBoxLayout;
    auto *periodBox = new QGroupBox(QStringLiteral(" Referência Anterior "), hours);
    auto *periodLayout = new QHBoxLayout(periodBox);
    for (int i = 0; i < 5; ++i) {
        auto *item = new QRadioButton(QString::fromUtf8(periods[i]), periodBox);
        RG_PERIODOANT->addButton(item, i);
        periodLayout->addWidget(item);
    }
    RG_PERIODOANT->button(0)->setChecked(true);
    periodRow->addWidget(periodBox);
    PNL_DATA_ANT = ManPanel(hours, "PNL_DATA_ANT");
    auto *dateLayout = new QVBoxLayout(PNL_DATA_ANT);
    EDT_DATA = ManNamed(new TNDateEdit(PNL_DATA_ANT), "EDT_DATA");
    EDT_DATA->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // Leaving the date edit is what makes "Customizado" take effect: the date is validated first,
    // then the panels and the data follow it.
    EDT_DATA->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        showComparison();
        Refresh();
    };
    dateLayout->addWidget(EDT_DATA);
    periodRow->addWidget(PNL_DATA_ANT);
    // addLayout() belongs to the box layouts and not to QLayout, hence the cast; the loop above
    // gave this page a QVBoxLayout.
    static_cast<QVBoxLayout *>(hours->layout())->addLayout(periodRow);
    // Matches the initially checked button 0, as the date can be edited for "Customizado" (id 4)
    // alone.
    PNL_DATA_ANT->setEnabled(false);
    // Panels over the grid's column groups: the comparison day, the base day, the growth.
    FHoursHeader = new QWidget(hours);
    auto panel = [this](const char *name) {
        auto *label = new QLabel(FHoursHeader);
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    PNL_DT_ANT = panel("PNL_DT_ANT");
    PNL_DT_SEL = panel("PNL_DT_SEL");
    PNL_CRESCIMENTO = panel("PNL_CRESCIMENTO");
    FHoursHeader->setFixedHeight(PNL_DT_ANT->sizeHint().height() + 4);
    // Reports when the strip is shown or resized. Together with the three connections below it
    // covers what moves the columns relative to the panels: column widths, header geometry and
    // horizontal scrolling.
    FHoursHeader->installEventFilter(this);
    hours->layout()->addWidget(FHoursHeader);
    QHeaderView *hoursTitles = DBG_HORARIO->horizontalHeader();
    connect(hoursTitles, &QHeaderView::sectionResized, this, [this] { placeHourPanels(); });
    connect(hoursTitles, &QHeaderView::geometriesChanged, this, [this] { placeHourPanels(); });
    connect(DBG_HORARIO->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeHourPanels(); });
    connect(RG_PERIODOANT, &QButtonGroup::idClicked, this, [this](int id) {
        PNL_DATA_ANT->setEnabled(id == 4);
        // The custom period has no date of its own yet, so nothing is refreshed here; the date
        // edit's validation does it.
        if (id == 4) {
            FocusControlSafely(EDT_DATA);
            return;
        }
        // Ids 0 to 3 are computed from the searched day FBase and written to the disabled edit,
        // from which showComparison() and Refresh() read the date.
        EDT_DATA->SetText(
            ComparisonDate(id, FBase, dateOf(EDT_DATA)).toString(QStringLiteral("dd/MM/yyyy")));
        showComparison();
        Refresh();
    });
    // "Mercadorias": the search column (numbered titles of the grid) and the search text.
    TAG_CAMPO = ManNamed(new TNTagProvider(this), "TAG_CAMPO");
    for (int i = 0; i < TabColumns[1].size(); ++i)
        TAG_CAMPO->TagList().Strings() << QString::number(i + 1) + QStringLiteral(" - ") +
                                              QString::fromUtf8(TabColumns[1][i].caption);
    QWidget *goods = pages[1];
    EDT_CAMPO_MERCADORIA = ManNamed(new TNTagEdit(goods), "EDT_CAMPO_MERCADORIA");
    EDT_CAMPO_MERCADORIA->SetTagProvider(TAG_CAMPO);
    EDT_CAMPO_MERCADORIA->SetMaxLength(2);
    EDT_CAMPO_MERCADORIA->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    EDT_CONSULTA_MERCADORIA = ManNamed(new TNEdit(goods), "EDT_CONSULTA_MERCADORIA");
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Pe&squisar por"), goods);
    searchLabel->setBuddy(EDT_CAMPO_MERCADORIA);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(EDT_CAMPO_MERCADORIA);
    searchRow->addWidget(EDT_CONSULTA_MERCADORIA, 1);
    static_cast<QVBoxLayout *>(goods->layout())->insertLayout(0, searchRow);
    // Text typed for one column makes no sense for another. Clearing it fires the next connection
    // too, but SearchGoods returns at once on an empty text and leaves the current row alone.
    connect(EDT_CAMPO_MERCADORIA, &QLineEdit::textChanged, this,
            [this] { EDT_CONSULTA_MERCADORIA->setText(QString()); });
    connect(EDT_CONSULTA_MERCADORIA, &QLineEdit::textChanged, this, [this] { SearchGoods(); });
    QS_MAX = ManNamed(new TNQuery(GetDatabase(), QString(), this), "QS_MAX");
    // Replaces the handler that the loop gave this grid. A title click here also selects the
    // search column, and by that clears the search text, before it sorts.
    FGrids[1]->OnTitleClick = [this](TNCustomDBGrid &, int column) {
        EDT_CAMPO_MERCADORIA->SetText(QString::number(column + 1));
        SortBy(1, column);
    };

    // The loop added the grid before the period row and the panel strip existed. Taking it out and
    // adding it again puts it last, directly below the panels.
    FGrids[3]->parentWidget()->layout()->removeWidget(FGrids[3]);
    hours->layout()->addWidget(FGrids[3]);

    // "Mais Vendidos": the store's and the network's rankings.
    QWidget *best = pages[4];
    best->layout()->addWidget(new QLabel(QStringLiteral("Quantidade de Ítens:"), best));
    EDT_QTD_ITENS = new QSpinBox(best);
    EDT_QTD_ITENS->setObjectName(QStringLiteral("EDT_QTD_ITENS"));
    EDT_QTD_ITENS->setRange(1, 999);
    best->layout()->addWidget(EDT_QTD_ITENS);
    auto ranking = [this](const char *name, const QString &sql) {
        auto *q = ManNamed(new TNQuery(GetDatabase(), sql, this), name);
        return q;
    };
    // The store's ranking has flag 3 and keeps its position in RCTR_TOTAL_TROCO. POS_REDE is the
    // article's position in the network's ranking, or 0 when it is not there.
    QRY_MAIS_VEND_LOJA = ranking(
        "QRY_MAIS_VEND_LOJA",
        QStringLiteral("SELECT L.RCTR_TOTAL_TROCO, L.RCTR_CODIGO_MERC, L.RCTR_NOME, "
                       "L.RCTR_QUANTIDADE, L.RCTR_TOTAL_DINHEIRO, COALESCE((SELECT "
                       "R.RCTR_TOTAL_TROCO FROM RCTR_MONITORACAO_VENDA R WHERE R.RCTR_FLAG = 2 "
                       "AND R.RCTR_CODIGO_MERC = L.RCTR_CODIGO_MERC), 0) AS POS_REDE FROM "
                       "RCTR_MONITORACAO_VENDA L WHERE L.RCTR_FLAG = 3 ORDER BY "
                       "L.RCTR_TOTAL_TROCO"));
    // The reverse view, flag 2: POS_LOJA is null for an article outside the store's ranking, and
    // toInt() turns that into 0 when the row is drawn.
    QRY_MAIS_VEND_REDE = ranking(
        "QRY_MAIS_VEND_REDE",
        QStringLiteral("SELECT R.RCTR_TOTAL_TROCO, R.RCTR_CODIGO_MERC, R.RCTR_NOME, "
                       "R.RCTR_QUANTIDADE, R.RCTR_TOTAL_DINHEIRO, R.RCTR_TOTAL_PEDIDO, (SELECT "
                       "L.RCTR_TOTAL_TROCO FROM RCTR_MONITORACAO_VENDA L WHERE L.RCTR_FLAG = 3 "
                       "AND L.RCTR_CODIGO_MERC = R.RCTR_CODIGO_MERC) AS POS_LOJA FROM "
                       "RCTR_MONITORACAO_VENDA R WHERE R.RCTR_FLAG = 2 ORDER BY "
                       "R.RCTR_TOTAL_TROCO"));
    best->layout()->addWidget(new QLabel(QStringLiteral("Loja"), best));
    GridMaisVendidos = ManNamed(new TNDBGrid(best), "GridMaisVendidos");
    best->layout()->addWidget(GridMaisVendidos);
    best->layout()->addWidget(new QLabel(QStringLiteral("Rede"), best));
    GridMaisvendidosRede = ManNamed(new TNDBGrid(best), "GridMaisvendidosRede");
    best->layout()->addWidget(GridMaisvendidosRede);
    best->layout()->addWidget(new QLabel(
        QStringLiteral("Produto no Top da Loja e que está também no Top da Rede."), best));
    best->layout()->addWidget(
        new QLabel(QStringLiteral("Produto no Top da Rede e não constante no Top da Loja."), best));
    // Store rows also in the network's top on green; network rows not in the store's on red.
    GridMaisVendidos->OnDrawColumnCell = [](TNCustomDBGrid &g, TNGridDrawCell &cell) {
        // Uses the row being painted, not the current record. POS_REDE is hidden in the grid but
        // can still be read from the data set.
        const int pos = g.DataSet()->FieldByName(QStringLiteral("POS_REDE"))->Index();
        if (!cell.Selected && g.DataSet()->RowValue(cell.Row, pos).toInt() > 0) {
            cell.BrushColor = Qt::green;
            TNCustomDBGrid::DefaultDrawColumnCell(cell);
        }
    };
    GridMaisvendidosRede->OnDrawColumnCell = [](TNCustomDBGrid &g, TNGridDrawCell &cell) {
        const int pos = g.DataSet()->FieldByName(QStringLiteral("POS_LOJA"))->Index();
        // Zero means no position in the store's list, since a null value converts to 0 as well.
        if (!cell.Selected && g.DataSet()->RowValue(cell.Row, pos).toInt() == 0) {
            cell.BrushColor = Qt::red;
            TNCustomDBGrid::DefaultDrawColumnCell(cell);
        }
    };

    // A user's tab change computes the new tab's group. Before a search there is nothing to
    // refresh, and with FSearching set the switch came from the code, which refreshes by itself.
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] {
        if (!FSearching && FQV_->Active())
            Refresh();
    });
}

TViwMonitorVenda::~TViwMonitorVenda() = default;

// Sets the defaults for a first search: today's date, refresh on request, and search column 5 of
// the goods, "Valor Líquido". The mode and seconds panels stay collapsed, as their values are
// fixed.
void TViwMonitorVenda::NFormCreate()
{
    TTPLViewPageForm::NFormCreate();
    EDT_DATA_BASE->SetText(Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
    EDT_MODO->SetText(QStringLiteral("2"));
    EDT_SEGUNDOS->SetText(QStringLiteral("0"));
    ExpandPanels({PNL_MODO, PNL_SEGUNDOS}, false, false);
    EDT_CAMPO_MERCADORIA->SetText(QStringLiteral("5"));
}

// Moves the view to the first goods row that matches the text and runs at every change of it.
// Code, description, 10 and 11 match by the start of the text, ignoring case. For columns 3 to 9
// the text is first replaced by the column's largest value not above it: with quantities 1 and 3,
// typing 5 gives 3 and the search stops at the row with 3.
void TViwMonitorVenda::SearchGoods()
{
    const QString column = EDT_CAMPO_MERCADORIA->Text().trimmed();
    QString text = EDT_CONSULTA_MERCADORIA->text();
    const int index = column.toInt() - 1;
    // The data set check matters because the tabs share FQV_: when another tab has it, its rows
    // are not goods.
    if (column.isEmpty() || text.isEmpty() || index < 0 || index >= TabColumns[1].size() ||
        !FQV_->Active() || FGrids[1]->DataSet() != FQV_)
        return;
    const QString field = QLatin1String(TabColumns[1][index].field);
    // Compared as text, as the number columns 10 and 11 are searched like the texts.
    if (column > QLatin1String("2")) {
        try {
            QS_MAX->Close();
            // The column name is built into the statement because a parameter cannot stand for a
            // column; it comes from TabColumns, while the typed text is bound. NVL gives 0 when no
            // value is small enough.
            QS_MAX->SetSQL(QStringLiteral("SELECT   NVL(MAX(") + field +
                           QStringLiteral("),0)  AS MAXIMO ") + QStringLiteral("  FROM ") +
                           QStringLiteral("    RCTR_MONITORACAO_VENDA ") +
                           QStringLiteral("  WHERE ") + field + QStringLiteral(" <= :MAXIMO ") +
                           QStringLiteral("  AND ") +
                           QStringLiteral("    RCTR_MONITORACAO_VENDA.RCTR_FLAG = 3 "));
            QS_MAX->SetParam(QStringLiteral("MAXIMO"), text);
            QS_MAX->Open();
            text = QS_MAX->Fields(0)->AsString();
        } catch (const std::exception &) {
            return; // a text that is not a number finds nothing
        }
    }
    // A hit leaves the query on that row, which is how the grid shows the result.
    for (FQV_->First(); !FQV_->Eof(); FQV_->Next())
        if (FQV_->FieldByName(field)->AsString().startsWith(text, Qt::CaseInsensitive))
            return;
    // Without a hit the view goes back to its first row instead of staying at the end.
    FQV_->First();
}

// Returns the day to compare `base` with, by radio button id. For 31/03/2024: 0 gives 30/03, 1
// gives 24/03, 2 gives 29/02 and 3 gives 31/03/2023. Other ids give `custom` unchanged.
QDate TViwMonitorVenda::ComparisonDate(int item, const QDate &base, const QDate &custom)
{
    switch (item) {
    case 0:
        return base.addDays(-1);
    case 1:
        return base.addDays(-7);
    case 2:
        return base.addMonths(-1); // the same day, clipped to the month's last
    case 3:
        // Twelve months rather than 365 days keep the calendar day; 29/02/2024 becomes 28/02/2023.
        return base.addMonths(-12);
    default:
        return custom;
    }
}

// Lays the three panels exactly over their column groups. It is called on each change of the
// columns' geometry and computes everything afresh, so repeated calls do no harm.
void TViwMonitorVenda::placeHourPanels()
{
    QHeaderView *titles = DBG_HORARIO->horizontalHeader();
    if (titles->count() < TabColumns[3].size())
        return; // no rows shown yet: the panels wait for the columns
    // Column indexes in the order of TabColumns[3]: the previous day's quantity, value and running
    // total, the same three for the searched day, and the growth.
    const struct
    {
        QLabel *panel;
        int first, last;
    } spans[] = {{PNL_DT_ANT, 1, 3}, {PNL_DT_SEL, 4, 6}, {PNL_CRESCIMENTO, 7, 7}};
    for (const auto &s : spans) {
        const int left = titles->sectionViewportPosition(s.first);
        const int right = titles->sectionViewportPosition(s.last) + titles->sectionSize(s.last);
        // The title viewport and the strip are not ancestors of one another, so the position goes
        // up to the form and down again. A group scrolled partly out gets a negative x, and the
        // strip clips it.
        const int x =
            FHoursHeader->mapFrom(this, titles->viewport()->mapTo(this, QPoint(left, 0))).x();
        s.panel->setGeometry(x, 0, right - left, FHoursHeader->height());
    }
}

// Call it after EDT_DATA or FBase has changed, as the panels keep no link to either.
void TViwMonitorVenda::showComparison()
{
    PNL_DT_ANT->setText(EDT_DATA->Text().trimmed());
    PNL_DT_SEL->setText(FBase.toString(QStringLiteral("dd/MM/yyyy")));
}

// The search's unit edit has no info label: the title takes the unit's trade name from the table.
QString TViwMonitorVenda::UnitTradeName() const
{
    // A query of its own, so the lookup does not touch the view. A unit without a row gives an
    // empty name and leaves just the caption in the title.
    TNQuery query(
        GetDatabase(),
        QStringLiteral("SELECT TUND_FANTASIA FROM TUND_UNIDADE WHERE TUND_UNIDADE_PK = :UNIDADE"));
    query.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
    query.Open();
    return query.IsEmpty() ? QString() : query.Fields(0)->AsString().trimmed();
}

// Runs one search: fixes unit and day, resets the options, computes group 1, switches to the view
// and then computes the tab that was active. With tab 2 the procedure runs for group 1 and then
// for group 3; with tab 0 it runs twice for group 1.
void TViwMonitorVenda::SearchRecord()
{
    TTPLViewPageForm::SearchRecord();
    TPLForceValidateDate(EDT_DATA_BASE);
    // Kept apart from the edits, so later refreshes stay with the unit and day searched and not
    // with what is typed afterwards.
    FUnit = FEditUnit->Text().trimmed();
    FBase = dateOf(EDT_DATA_BASE);
    EDT_QTD_ITENS->setValue(20);
    EDT_MODO->SetText(QStringLiteral("2"));
    EDT_SEGUNDOS->SetText(QStringLiteral("0"));
    ExpandPanels({PNL_MODO, PNL_SEGUNDOS}, false, false);
    PNLUnidades->setText(QStringLiteral("Unidade de Negócios: ") + UnitTradeName());
    const int checked = RG_PERIODOANT->checkedId();
    // A custom date is the user's and survives the search; the other periods follow the new base
    // day.
    if (checked != 4)
        EDT_DATA->SetText(ComparisonDate(checked, FBase, dateOf(EDT_DATA))
                              .toString(QStringLiteral("dd/MM/yyyy")));
    showComparison();
    const int tab = FPageControl->currentIndex();
    // Holds back the refresh that a tab switch would start while the form changes to the view, so
    // the tab's group is computed once, by the call at the end.
    FSearching = true;
    try {
        Refresh(1);
        SetMode(1);
        FPageControl->setCurrentIndex(tab);
    } catch (...) {
        // Must be undone on failure too, as a flag left set would stop tab changes from refreshing
        // from then on.
        FSearching = false;
        throw;
    }
    FSearching = false;
    Refresh();
}

// Switches between selection (0) and view, keeping the tab the user had chosen and putting the
// focus on the control that tab is worked with.
void TViwMonitorVenda::SetMode(int mode)
{
    // The view query is closed and reopened by every refresh: its state changes keep the mode.
    if (FRefreshing)
        return;
    const int tab = FPageControl->currentIndex();
    TTPLViewPageForm::SetMode(mode);
    if (mode == 0) {
        // Back at the selection, the comparison date starts from today again.
        EDT_DATA->SetText(Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
    } else {
        // Restores the previous value instead of false, because SearchRecord calls this with the
        // flag already set and still needs it.
        const bool saved = FSearching;
        FSearching = true;
        FPageControl->setCurrentIndex(tab);
        FSearching = saved;
        // Goods are worked from the search text, the other three grid tabs from the grid; on the
        // ranking tab the focus is left alone.
        if (tab == 1)
            FocusControlSafely(EDT_CONSULTA_MERCADORIA);
        else if (tab < 4)
            FocusControlSafely(FGrids[tab]);
    }
    UpdateButtons();
}

void TViwMonitorVenda::UpdateButtons()
{
    TTPLViewPageForm::UpdateButtons();
    const bool view = FQV_->Active();
    // A null BtnMonitor skips both buttons, which the constructor creates together.
    if (BtnMonitor) {
        BtnMonitor->setEnabled(view);
        btnExportar->setEnabled(view);
    }
}

// Builds the part appended to STR_SQL's ORDER BY, so it begins with a comma. Tab 0 with column 5
// gives ", RCTR_TOTAL_REC DESC, RCTR_CODIGO ". The code at the end gives rows with equal values a
// fixed order. `tab` must be 0 to 3, as the ranking tab has no columns here.
QString TViwMonitorVenda::OrderAddition(int tab) const
{
    const Columns &columns = TabColumns[tab];
    const int sort = FSort.value(tab);
    QString field = QLatin1String(columns[sort].field);
    // The hours tab always sorts ascending by the chosen field alone.
    if (tab == 3)
        return QStringLiteral(", ") + field;
    const QString key =
        tab == 1 ? QStringLiteral("RCTR_CODIGO_CALCULADO") : QStringLiteral("RCTR_CODIGO");
    // Columns 0 and 1, code and name, read best ascending; the others put the largest first.
    QString addition =
        sort < 2
            ? QStringLiteral(", ") + field + QStringLiteral(", ") + key + QLatin1Char(' ')
            : QStringLiteral(", ") + field + QStringLiteral(" DESC, ") + key + QLatin1Char(' ');
    // The goods code shown is not the one sorted by, so its name is swapped for the calculated
    // code's. With column 0 both sort terms then become the same field.
    if (tab == 1)
        addition.replace(QLatin1String("RCTR_CODIGO_MERC"), QLatin1String("RCTR_CODIGO_CALCULADO"));
    return addition;
}

// Takes the new sort column and reloads. Refresh() works on the current tab, so `tab` should be
// that one; clicks and keys come from its visible grid. The choice stays in FSort, so the tab
// still has it when the user returns.
void TViwMonitorVenda::SortBy(int tab, int column)
{
    FSort[tab] = column;
    paintTitles(tab);
    LBL_ORDEM[tab]->setText(QStringLiteral("Ordem: ") +
                            QString::fromUtf8(TabColumns[tab][column].caption));
    Refresh();
}

void TViwMonitorVenda::paintTitles(int tab)
{
    // An invalid QColor gives a title back its default colour, which clears the mark from the
    // previous sort column.
    for (int c = 0; c < TabColumns[tab].size(); ++c)
        FGrids[tab]->SetTitleColor(c, c == FSort.value(tab) ? TColorToQColor(SortTitleColor)
                                                            : QColor());
}

// Fits an open query's fields to one tab: captions, formats and order for the listed columns, the
// rest hidden. With labelsOnly it stops there, which suits the export query, as no grid is to show
// it.
void TViwMonitorVenda::configureGrid(int tab, TNQuery &query, bool labelsOnly)
{
    const Columns &columns = TabColumns[tab];
    for (TNField *f : query.FieldList())
        f->SetVisible(false);
    for (int i = 0; i < columns.size(); ++i) {
        TNField *f = query.FieldByName(QLatin1String(columns[i].field));
        f->SetVisible(true);
        f->SetDisplayLabel(QString::fromUtf8(columns[i].caption));
        if (columns[i].format)
            f->SetDisplayFormat(QLatin1String(columns[i].format));
        // Positions are filled from left to right, so moving a field to place i does not disturb
        // those already placed.
        query.MoveField(f, i);
    }
    if (labelsOnly)
        return;
    // The grids share one query whose fields are set up for one tab at a time, so the others are
    // detached. SearchGoods relies on this to tell whether the view holds goods.
    for (int t = 0; t < FGrids.size(); ++t)
        FGrids[t]->SetDataSet(t == tab ? &query : nullptr);
    LBL_ORDEM[tab]->setText(QStringLiteral("Ordem: ") +
                            QString::fromUtf8(columns[FSort.value(tab)].caption));
}

// Shows the listed fields in the order of the SELECT. FindField lets one table of labels serve
// both queries, as the store's has no RCTR_TOTAL_PEDIDO; the position in the other ranking stays
// hidden for the colouring to read.
void TViwMonitorVenda::showRanking(TNQuery &query)
{
    const char *const labels[][2] = {
        {"RCTR_TOTAL_TROCO", "Pos."},     {"RCTR_CODIGO_MERC", "Código"},
        {"RCTR_NOME", "Descrição"},       {"RCTR_QUANTIDADE", "Qtd. Vendida"},
        {"RCTR_TOTAL_DINHEIRO", "Valor"}, {"RCTR_TOTAL_PEDIDO", "Estq. Loja"}};
    for (TNField *f : query.FieldList())
        f->SetVisible(false);
    for (const auto &l : labels)
        if (TNField *f = query.FindField(QLatin1String(l[0]))) {
            f->SetVisible(true);
            f->SetDisplayLabel(QString::fromUtf8(l[1]));
        }
}

// Computes a group in the database and shows it. Group 0 means the current tab: tab 3 gives group
// 4. All parameters are set on each run because the procedure object is reused and would otherwise
// keep the comparison date or item count of an earlier group.
void TViwMonitorVenda::Refresh(int group)
{
    const int tab = FPageControl->currentIndex();
    if (group == 0)
        group = tab + 1;
    TNStoredProc &proc = *FSP_;
    proc.SetParam(QStringLiteral("pi_unidade"), FUnit.toInt());
    proc.SetParam(QStringLiteral("pi_data"), FBase);
    proc.SetParam(QStringLiteral("pi_acao"), QStringLiteral("A"));
    proc.SetParam(QStringLiteral("pi_op_ant"), QVariant());
    proc.SetParam(QStringLiteral("pi_data_ant"), FBase);
    proc.SetParam(QStringLiteral("pi_vendedor"), QVariant());
    proc.SetParam(QStringLiteral("pi_grupo"), group);
    if (group == 4) {
        // checkedId() is -1 when no button is checked; the max() turns that into "Dia Anterior"
        // and keeps the index inside PeriodLetters.
        const int item = std::max(0, RG_PERIODOANT->checkedId());
        proc.SetParam(QStringLiteral("pi_op_ant"), QLatin1String(PeriodLetters[item]));
        proc.SetParam(QStringLiteral("pi_data_ant"), dateOf(EDT_DATA));
    } else if (group == 5) {
        // For the rankings this parameter carries the number of items to list; for the other
        // groups it stays null.
        proc.SetParam(QStringLiteral("pi_vendedor"), EDT_QTD_ITENS->value());
    }
    // Saved and put back rather than cleared, as SearchRecord calls this with the flag set.
    const bool saved = FSearching;
    FSearching = true;
    FRefreshing = true;
    Wait.Show(QStringLiteral("Atualizando consulta"), false);
    try {
        // The procedure has to finish before the query opens, since the query reads the table
        // whose rows the procedure prepares.
        proc.ExecProc();
        FQV_->Close();
        // The ranking tab has no sort columns, so FQV_ keeps its last statement. It is reopened
        // all the same, because an active FQV_ is what keeps the buttons enabled and tab changes
        // refreshing.
        if (group < 5)
            FQV_->SetSQL(STR_SQL + QLatin1Char('\n') + OrderAddition(group - 1));
        FQV_->Open();
        if (group < 5) {
            configureGrid(group - 1, *FQV_, false);
        } else {
            for (TNQuery *q : {QRY_MAIS_VEND_LOJA, QRY_MAIS_VEND_REDE}) {
                // Closing first makes the queries read the new rows.
                q->Close();
                q->Open();
            }
            showRanking(*QRY_MAIS_VEND_LOJA);
            showRanking(*QRY_MAIS_VEND_REDE);
            GridMaisVendidos->SetDataSet(QRY_MAIS_VEND_LOJA);
            GridMaisvendidosRede->SetDataSet(QRY_MAIS_VEND_REDE);
        }
    } catch (...) {
        // The wait window and both flags are restored before the error goes on; with FRefreshing
        // left set, SetMode would do nothing any more.
        Wait.Hide();
        FSearching = saved;
        FRefreshing = false;
        throw;
    }
    Wait.Hide();
    FSearching = saved;
    FRefreshing = false;
}

// Keeps the hour panels in place and turns Left and Right in a grid into a change of sort column.
bool TViwMonitorVenda::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FHoursHeader &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeHourPanels();
    // The cast pointer is just compared with the list's entries, so a watched object that is not a
    // grid simply gives -1.
    const int tab = FGrids.indexOf(static_cast<TNDBGrid *>(watched));
    if (tab >= 0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Right || key == Qt::Key_Left) {
            const int count = int(TabColumns[tab].size());
            const int step = key == Qt::Key_Right ? 1 : -1;
            // Adding count keeps the remainder from going negative: with 18 columns, Left from 0
            // gives (0 - 1 + 18) % 18 = 17.
            SortBy(tab, (FSort.value(tab) + step + count) % count);
            // Consumes the key, so the grid does not also move its current cell; other keys, Esc
            // among them, go on to the template.
            return true;
        }
    }
    return TTPLViewPageForm::eventFilter(watched, event);
}

void TViwMonitorVenda::BtnExportarClick()
{
    const int tab = FPageControl->currentIndex();
    // Comes first because TabColumns has no entry for the fifth tab.
    RaiseValidationIf(SNaoExporta, tab >= 4, nullptr);
    // The view's rows with the grid's columns only, captioned and in the grid's order.
    QStringList fields;
    for (const Column &c : TabColumns[tab])
        fields << QLatin1String(c.field);
    QString sql = FQV_->SQL();
    // Swaps just the field list, so the flag condition and the current sort stay as in the view.
    // The text must match the start of STR_SQL exactly, or the replacement does nothing and all
    // fields are selected.
    sql.replace(QLatin1String("SELECT RCTR_MONITORACAO_VENDA.* "),
                QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QLatin1Char(' '));
    FQExp_->Close();
    FQExp_->SetSQL(sql);
    FQExp_->Open();
    // Needs the open query, as the labels are set on its fields.
    configureGrid(tab, *FQExp_, true);
    TNQueryExportWizard wizard(this);
    wizard.ExportQuery(FQExp_);
}
