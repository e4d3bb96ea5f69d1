// The analysis's report: its layouts, the columns of each kind of page and the reasons' chart.
#include "fiscal_reports/rel_analise_cancelamentos_paginas.h"
#include "fiscal_reports/rel_analise_cancelamentos.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nbandedreport.h"
#include "core/validation/ntagprovider.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace AnaliseCancelamentos {

// Each row gives a code, the RREL_FLAG values its rows carry, the title, the message for a layout
// without rows, and the caption of the quantity column. Codes 0 to 5 are detail lists with one
// flag and a null caption; A to F are totals with three. The null caption is what tells the two
// sorts apart when the sort order and the columns are chosen, so a new total needs one. A total's
// three flags must be consecutive and run PDV, operator, supervisor, because groupOf works by
// subtraction.
const Layout Layouts[LayoutCount] = {
    {"0", "1", "Análise de Cancelamentos Ocorridos nos PDVs",
     "Não foi encontrado registros cancelados, por isto o relatório de Cancelamento de Vendas "
     "não será exibido.",
     nullptr},
    {"1", "5", "Análise de Cancelamentos Ocorridos nos PDVs - Itens Cancelados",
     "Não foi encontrado itens cancelados, por isto o relatório de Cancelamento de Itens não "
     "será exibido.",
     nullptr},
    {"2", "14", "Análise de Abandonos Ocorridos nos PDVs",
     "Não foi encontrado registros abandonados, por isto o relatório de Abandono de Cupons não "
     "será exibido.",
     nullptr},
    {"3", "15", "Análise de Descontos Concedidos nos PDVs",
     "Não foi encontrado registros com desconto, por isto o relatório de Descontos Concedidos "
     "não será exibido.",
     nullptr},
    {"4", "16", "Análise de Reimpressão de Cupons nos PDVs",
     "Não foi encontrado registros de nova impressão, por isto o relatório de Reimpressão de "
     "Notas não será exibido.",
     nullptr},
    {"5", "17", "Análise de Consultas de Preço nos PDVs",
     "Não foi encontrado registros de consultas, por isto o relatório de Consultas de Preço não "
     "será exibido.",
     nullptr},
    {"A", "2,3,4", "Total Cupons Cancelados",
     "Não há registros para calcular, por isto o relatório Total de Cupons Cancelados não será "
     "exibido.",
     "Qtd. Cancelados"},
    {"B", "6,7,8", "Total Itens Cancelados",
     "Não há registros para calcular, por isto o relatório Total de Itens Cancelados não será "
     "exibido.",
     "Qtd. Cancelados"},
    {"C", "21,22,23", "Total Abandono de Vendas ",
     "Não há registros para calcular, por isto o relatório Total de Abandonos não será "
     "exibido.",
     "Qtd. Abandonos"},
    {"D", "24,25,26", "Total de Descontos",
     "Não há registros para calcular, por isto o relatório Total de Descontos não será exibido.",
     "Qtd. Descontos"},
    {"E", "27,28,29", "Total de Reimpressões",
     "Não há registros para calcular, por isto o relatório Total de Reimpressões não será "
     "exibido.",
     "Qtd. Reimpressões"},
    {"F", "30,31,32", "Total de Consultas de Produto",
     "Não há registros para calcular, por isto o relatório Total de Consultas de Preço não será "
     "exibido.",
     "Qtd. Consultas"}};

// Compares codes exactly and returns a pointer into the static table, or null for an unknown code.
// buildReport uses the result unchecked, so the codes handed to it must come from this table.
const Layout *layoutOf(const QString &code)
{
    for (const Layout &l : Layouts)
        if (code == QLatin1String(l.code))
            return &l;
    return nullptr;
}

} // namespace AnaliseCancelamentos

using namespace AnaliseCancelamentos;

namespace {

// Splits the layout's flags and quotes them one by one for an IN list: "2,3,4" becomes three
// literals, not one string holding commas.
QString flagList(const Layout &l)
{
    QStringList flags;
    for (const QString &f : QString::fromLatin1(l.flags).split(QLatin1Char(',')))
        flags << QuoteSQL(f);
    return flags.join(QLatin1Char(','));
}

// A reason of the chart: its text, its uses and their share of all uses.
struct TReasonBar
{
    QString label;
    int count;
    // On a scale of 0 to 100, not a fraction.
    double percent;
};
// Limits the bars drawn and also the height reserved for them in the chart's band: at 6 mm a bar,
// 180 mm at most.
constexpr int MaxReasonBars = 30;
constexpr double ReasonBarHeight = 6; // mm
const QColor ReasonBarColor(0x3A, 0x6E, 0xB4);

// Horizontal bars of the reasons, one per row in the order given: the text, the bar as long as
// the share (half the width for 100 %), the uses and the share.
TPagePainter ReasonChart(const QList<TReasonBar> &reasons)
{
    // The list is captured by value, since the painter is called after ReasonChart has returned
    // and the caller's list may be gone.
    return [reasons](QPainter &p, const QRectF &rect) {
        const qsizetype n = qMin(reasons.size(), qsizetype(MaxReasonBars));
        // With no reasons the row height below would be a division by zero.
        if (n == 0)
            return;
        // The rows share the given height evenly. The rectangle is sized for the longest chart, so
        // a shorter one gets thicker bars: in 60 mm, ten reasons take 6 mm each and four take 15
        // mm.
        const double h = rect.height() / double(n);
        // The text takes 35 % of the width and a full bar 50 %, which leaves 15 % for the figures
        // beside a bar of 100 %.
        const double labelWidth = rect.width() * 0.35, barWidth = rect.width() * 0.5;
        QFont font(QStringLiteral("DejaVu Sans"));
        // The letters follow the row height; the lower bound matters because Qt rejects a pixel
        // size of zero, which the truncation could give on very low rows.
        font.setPixelSize(qMax(1, int(h * 0.5)));
        p.setFont(font);
        p.setPen(Qt::black);
        const QFontMetricsF metrics(font);
        for (qsizetype i = 0; i < n; ++i) {
            const TReasonBar &b = reasons[i];
            const double top = rect.top() + h * double(i);
            // The text ends 0.3 of a row before the bars' base line, so that right-aligned letters
            // don't touch it.
            const QRectF label(rect.left(), top, labelWidth - h * 0.3, h);
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       metrics.elidedText(b.label, Qt::ElideRight, label.width()));
            // The share is clamped so that a value outside 0 to 100 can't draw a bar to the left
            // of the base line or over the figures' space. With a bar area of 100, a share of 25
            // gives a length of 25.
            const double length = barWidth * qBound(0.0, b.percent, 100.0) / 100.0;
            // The bar fills the middle 70 % of its row, and the 15 % above and below separates it
            // from its neighbours.
            p.fillRect(QRectF(rect.left() + labelWidth, top + h * 0.15, length, h * 0.7),
                       ReasonBarColor);
            // The figures start just after the bar's own end, not in a fixed column. A count of 12
            // with a share of 7.5 reads "12 (7,50%)", the point being replaced by a decimal comma.
            p.drawText(QRectF(rect.left() + labelWidth + length + h * 0.3, top,
                              rect.width() - labelWidth - length, h),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QStringLiteral("%1 (%2%)")
                           .arg(b.count)
                           .arg(QString::number(b.percent, 'f', 2)
                                    .replace(QLatin1Char('.'), QLatin1Char(','))));
        }
        p.drawLine(QPointF(rect.left() + labelWidth, rect.top()),
                   QPointF(rect.left() + labelWidth, rect.top() + h * double(n)));
    };
}

} // namespace

// Builds a master list of layouts, a query that is reopened for each of them, and bands whose
// callbacks look at the current layout, then prepares the report. The chart query runs at once, so
// the server's rows must already be in RREL_ANALISE_CANCELAMENTOS, and frxReport must exist.
void TRelAnaliseCancelamentos::buildReport(const QStringList &layouts)
{
    // "S" marks a filter limited to chosen entries; other values print the text for no
    // restriction.
    auto chosen = [](TNTagEdit *e) { return e->Text() == QLatin1String("S"); };
    auto list = [&](const QString &caption, TNTagEdit *type, TNDBSelection *grid,
                    const QString &all) -> QString {
        return caption +
               (chosen(type) ? QLatin1Char('(') + grid->GetValueList() + QLatin1Char(')') : all);
    };
    // Products are named as specific or all, without their values, unlike the other filters. Each
    // part brings its own leading space, as they are joined without a separator.
    const QString filtro =
        list(QStringLiteral(" Unidades: "), EDT_UNIDADE, DBS_UNIDADES, QStringLiteral("(Todas)")) +
        list(QStringLiteral(" PDV: "), EDT_PDV, DBS_PDV, QStringLiteral("(Todos)")) +
        list(QStringLiteral(" Operadores: "), EDT_OPERADOR, DBS_OPERADOR,
             QStringLiteral("(Todos)")) +
        list(QStringLiteral(" Supervisores: "), EDT_SUPERVISOR, DBS_SUPERVISOR,
             QStringLiteral("(Todos)")) +
        list(QStringLiteral(" Grupos de Mercadoria: "), EDT_GRUPO_MERC, DBS_GRUPO_MERC,
             QStringLiteral("(Todos)")) +
        (chosen(EDT_PRODUTO) ? QStringLiteral(" Produtos: (Específicos)")
                             : QStringLiteral(" Produtos: (Todos)")) +
        QStringLiteral(" De ") + EDT_DATA_INICIAL->Text().trimmed() + QStringLiteral(" até ") +
        EDT_DATA_FIM->Text().trimmed() + QStringLiteral(" Das ") + EDT_HORA_INICIAL->text() +
        QStringLiteral(" às ") + EDT_HORA_FINAL->text() + QStringLiteral(" Horas");
    auto name = [](TNTagProvider *tags, const QString &code) {
        QString entry;
        tags->TagList().FindEntry(code.trimmed(), entry);
        return TNTag::ExtractName(entry);
    };

    // The pages: one group per remaining layout, its rows read when the group prints.
    auto *pages = new TNQuery(this);
    // The codes are one character long, which this field's size relies on. The longest title in
    // the table has 62 characters, within the 80 of the next field.
    pages->AddField(QStringLiteral("LAYOUT"), TNFieldType::String, 1);
    pages->AddField(QStringLiteral("TITULO"), TNFieldType::String, 80);
    pages->CreateDataSet();
    // The rows keep the order of the given list, which becomes the order of the page groups.
    for (const QString &code : layouts) {
        pages->Append();
        pages->FieldByName(QStringLiteral("LAYOUT"))->SetValue(code);
        pages->FieldByName(QStringLiteral("TITULO"))
            ->SetValue(QString::fromUtf8(layoutOf(code)->title));
        pages->Post();
    }
    // Read once and captured by value below, so a later change of the ordering field doesn't alter
    // this report. The code has to be a known one, since an empty result would leave ORDER BY
    // without columns.
    const QString order = OrderColumns(EDT_ORDENACAO->Text());
    // Looks at the master's row at the moment of the call, so the callbacks that capture it follow
    // the report from layout to layout.
    auto current = [pages] {
        return layoutOf(pages->FieldByName(QStringLiteral("LAYOUT"))->AsString());
    };

    // The charts of the reasons of cancelled sales (flag 10) and items (12), the most used first.
    QMap<QString, QList<TReasonBar>> charts;
    {
        TNQuery chart(GetDatabase(),
                      QStringLiteral("SELECT RREL_FLAG, RREL_MOTIVO_DESCRICAO, "
                                     "RREL_QTD_CANCELADOS, RREL_PERCENTUAL FROM "
                                     "RREL_ANALISE_CANCELAMENTOS WHERE RREL_FLAG IN ('10', '12') "
                                     "ORDER BY RREL_FLAG, RREL_PERCENTUAL DESC, "
                                     "RREL_MOTIVO_DESCRICAO"));
        chart.Open();
        // Rows are appended as they arrive, so each list keeps the query's order: largest share
        // first, ties by description. The flag is trimmed because it serves as the map key and is
        // later looked up as exactly "10" or "12".
        for (chart.First(); !chart.Eof(); chart.Next())
            charts[chart.Fields(0)->AsString().trimmed()].append(
                {chart.Fields(1)->AsString().trimmed(), chart.Fields(2)->AsInteger(),
                 chart.Fields(3)->AsFloat()});
    }
    // Layout 0 takes the reasons of flag 10 and layout 1 those of flag 12. Other layouts look up a
    // null key that the query can't have stored, and get an empty list.
    auto chartOf = [charts](const Layout *l) {
        return charts.value(QLatin1String(l->code) == QLatin1String("0")   ? QStringLiteral("10")
                            : QLatin1String(l->code) == QLatin1String("1") ? QStringLiteral("12")
                                                                           : QString());
    };
    // The longest chart decides the height for both, because the band's height is fixed before
    // printing. Lists of 12 and 45 reasons give 30, the cap; no reasons give 0.
    qsizetype bars = 0;
    for (const QList<TReasonBar> &c : std::as_const(charts))
        bars = qMax(bars, qMin(c.size(), qsizetype(MaxReasonBars)));

    TNBandedReport &r = *frxReport;
    // The report object is kept between runs, so it is reset before being filled; otherwise the
    // bands added below would join those of the previous run.
    r = TNBandedReport();
    r.Title = windowTitle();
    r.MasterDataSet = pages;
    r.DetailDataSet = QRY_DETALHE;
    r.Variables[QStringLiteral("vFiltro")] = filtro;
    r.Variables[QStringLiteral("vOrigem")] = name(TG_ORIGEM, EDT_ORIGEM->Text());
    r.Variables[QStringLiteral("vOrdenacao")] = name(TG_ORDENACAO, EDT_ORDENACAO->Text());
    r.Variables[QStringLiteral("vLayout")] = layouts.join(QStringLiteral(", "));
    // An ordering code that is a number is passed on as that number, "3" as 3; a code with letters
    // gives 0.
    bool numeric = false;
    const int grouping = EDT_ORDENACAO->Text().trimmed().toInt(&numeric);
    r.Variables[QStringLiteral("vAgrupamento")] = numeric ? grouping : 0;
    // Runs for the master's current layout and replaces the detail query's text, so one dataset
    // serves the differing flags and orders. It captures the ordering by value because it is
    // called later.
    r.OnDetailLink = [this, current, order] {
        const Layout *l = current();
        QRY_DETALHE->Close();
        // Totals ignore the chosen ordering: sorting by flag as a number keeps the PDV, operator
        // and supervisor blocks together and in that sequence. Detail lists use the chosen
        // columns.
        QRY_DETALHE->SetSQL(
            QStringLiteral("SELECT * FROM RREL_ANALISE_CANCELAMENTOS WHERE RREL_FLAG IN (") +
            flagList(*l) + QStringLiteral(") ORDER BY ") +
            (l->quantity ? QStringLiteral("CAST(RREL_FLAG AS INTEGER), RREL_PDV, "
                                          "RREL_OPERADOR, RREL_FISCAL")
                         : order));
        // The display formats follow the opening because they are set on the fields of the result,
        // and they are set again each time the query is reopened.
        QRY_DETALHE->Open();
        // Amounts and percentages with two decimals and thousands separators.
        for (const char *amount : {"RREL_VALOR_ITEM", "RREL_VALOR_CUPOM", "RREL_PERCENTUAL"})
            QRY_DETALHE->FieldByName(QLatin1String(amount))
                ->SetDisplayFormat(QStringLiteral(",0.00"));
    };

    // The columns of each kind of page: caption and width (mm), and the cell of the current row.
    auto field = [this](const char *name) {
        return QRY_DETALHE->FieldByName(QLatin1String(name))->AsString().trimmed();
    };
    // Uses the display text, which carries the format set when the query was opened; field above
    // takes the plain value and would lose the separators.
    auto money = [this](const char *name) {
        return QRY_DETALHE->FieldByName(QLatin1String(name))->DisplayText();
    };
    // A cell shrinks (a figure, a date, a time, a code) unless it is marked as a name, which
    // wraps. Its memo's text names the fields the cell prints.
    struct Column
    {
        const char *caption;
        double width;
        std::function<QString()> cell;
        const char *fields;
        bool name = false;
    };
    // Makes a cell function for one field. It keeps the bare pointer to the name, so it must be
    // given a string literal or something that lives as long.
    auto text = [field](const char *name) { return [field, name] { return field(name); }; };
    // The widths add up to 190 mm, as do those of the items, so widening one column means taking
    // the room from another.
    const QList<Column> sales = {
        {"Data", 18, text("RREL_DATA"), "[RREL_DATA]"},
        {"Hora", 14, text("RREL_HORA"), "[RREL_HORA]"},
        {"Unid.", 10, text("RREL_UNIDADE"), "[RREL_UNIDADE]"},
        {"Cupom", 13, text("RREL_COO_CUPOM"), "[RREL_COO_CUPOM]"},
        {"PDV", 10, text("RREL_PDV"), "[RREL_PDV]"},
        {"Operador", 33,
         [field]() -> QString {
             // The outer trim removes the joining space when the code or the name is empty.
             return QString(field("RREL_OPERADOR") + QLatin1Char(' ') + field("RREL_NOME_OPERADOR"))
                 .trimmed();
         },
         "[RREL_OPERADOR] [RREL_NOME_OPERADOR]", true},
        {"Fiscal", 33,
         [field]() -> QString {
             return QString(field("RREL_FISCAL") + QLatin1Char(' ') +
                            field("RREL_NOME_AUTORIZADOR"))
                 .trimmed();
         },
         "[RREL_FISCAL] [RREL_NOME_AUTORIZADOR]", true},
        // The discounts' value is the discount granted (the item
        // value of their rows), the other pages' the coupon's.
        {"Valor", 18,
         [money, current] {
             return money(QLatin1String(current()->code) == QLatin1String("3")
                              ? "RREL_VALOR_ITEM"
                              : "RREL_VALOR_CUPOM");
         },
         "[RREL_VALOR_CUPOM]"},
        {"Motivo", 41, text("RREL_MOTIVO_DESCRICAO"), "[RREL_MOTIVO_DESCRICAO]", true}};
    const QList<Column> items = {
        {"Data", 18, text("RREL_DATA"), "[RREL_DATA]"},
        {"Hora", 14, text("RREL_HORA"), "[RREL_HORA]"},
        {"Unid.", 10, text("RREL_UNIDADE"), "[RREL_UNIDADE]"},
        {"Cupom", 13, text("RREL_COO_CUPOM"), "[RREL_COO_CUPOM]"},
        {"PDV", 10, text("RREL_PDV"), "[RREL_PDV]"},
        {"Operador", 13, text("RREL_OPERADOR"), "[RREL_OPERADOR]"},
        {"Fiscal", 13, text("RREL_FISCAL"), "[RREL_FISCAL]"},
        {"Código", 19,
         [field]() -> QString {
             // The dash is printed even when one of the two codes is empty.
             return field("RREL_CODIGO_PRI") + QLatin1Char('-') + field("RREL_CODIGO_SEC");
         },
         "[RREL_CODIGO_PRI]-[RREL_CODIGO_SEC]"},
        {"Descrição", 30, text("RREL_DESCRICAO"), "[RREL_DESCRICAO]", true},
        {"Qtde", 17, text("RREL_QUANTIDADE"), "[RREL_QUANTIDADE]"},
        {"Valor", 16, [money] { return money("RREL_VALOR_ITEM"); }, "[RREL_VALOR_ITEM]"},
        {"Motivo", 17, text("RREL_MOTIVO_DESCRICAO"), "[RREL_MOTIVO_DESCRICAO]", true}};
    // A total row's grouping: the first of the layout's three flags per PDV, the second per
    // operator, the third per supervisor.
    auto groupOf = [field, current] {
        // The distance from the layout's first flag: for the flags 6,7,8 a row with flag 7 gives
        // 1, the operator. This holds only while the three flags are consecutive.
        return field("RREL_FLAG").toInt() -
               QString::fromLatin1(current()->flags).section(QLatin1Char(','), 0, 0).toInt();
    };
    const QList<Column> totals = {
        {"", 60,
         [groupOf] {
             const int g = groupOf();
             return g == 0   ? QStringLiteral("AGRUPAMENTO POR PDV")
                    : g == 1 ? QStringLiteral("AGRUPAMENTO POR OPERADOR")
                             : QStringLiteral("AGRUPAMENTO POR FISCAL");
         },
         ""},
        {"Código", 30,
         [groupOf, field] {
             const int g = groupOf();
             // The code comes from the column that matches the row's grouping, so it must use the
             // same 0, 1 and other cases as the caption cell before it.
             return field(g == 0 ? "RREL_PDV" : g == 1 ? "RREL_OPERADOR" : "RREL_FISCAL");
         },
         "[RREL_PDV]"},
        // The layout's quantity caption.
        {nullptr, 40, text("RREL_QTD_CANCELADOS"), "[RREL_QTD_CANCELADOS]"},
        {"% S/ Total", 30, [money] { return money("RREL_PERCENTUAL"); }, "[RREL_PERCENTUAL]"}};
    enum Kind { Sales, Items, Totals };
    // The quantity caption is tested first, so the totals are settled before codes are compared.
    // Cancelled items and price queries share the item columns; codes 0, 2, 3 and 4 fall through
    // to the sales columns.
    auto kindOf = [](const Layout *l) {
        return l->quantity ? Totals
               : QLatin1String(l->code) == QLatin1String("1") ||
                       QLatin1String(l->code) == QLatin1String("5")
                   ? Items
                   : Sales;
    };
    // The pointers refer to lists local to this method, so the callbacks below copy the column or
    // the function they need instead of keeping a pointer.
    const std::pair<Kind, const QList<Column> *> kinds[] = {
        {Sales, &sales}, {Items, &items}, {Totals, &totals}};

    const double width = r.PageWidth - r.MarginLeft - r.MarginRight;
    TReportBand &header = r.AddBand(TBandKind::PageHeader, 29, QStringLiteral("Cabecalho"));
    // The filter wraps: its period and hours are never cut off.
    TReportMemo filter{QRectF(0, 0, width, 6), QStringLiteral("[vFiltro]")};
    filter.font.size = 7;
    header.memos = {
        filter,
        {QRectF(0, 6, width, 5), QStringLiteral("Ordenação: [vOrdenacao]  Origem: [vOrigem]")},
        {QRectF(0, 13, width, 6), QStringLiteral("[TITULO]")}};
    // A name wraps in a smaller face over two lines of its row, so that it reads whole.
    constexpr double NameHeight = 8;
    constexpr double NamePoints = 7;
    for (const auto &[kind, columns] : kinds) {
        // One name column is enough to make the whole row 8 mm high; the totals have none and stay
        // at 5 mm.
        const bool names =
            std::any_of(columns->cbegin(), columns->cend(), [](const Column &c) { return c.name; });
        TReportBand &detail = r.AddBand(TBandKind::DetailData, names ? NameHeight : 5,
                                        QStringLiteral("Linhas%1").arg(int(kind)));
        // Three detail bands hang on the same dataset, and each layout has exactly one kind, so
        // one of them prints its rows and the other two stay out.
        detail.printIf = [current, kindOf, kind = kind] { return kindOf(current()) == kind; };
        double x = 0;
        for (const Column &c : *columns) {
            // The captions of the three kinds lie over each other at the same height of the one
            // page header; the callback blanks those of the kinds not being printed. The
            // millimetre taken off the width keeps neighbouring columns apart.
            TReportMemo caption{QRectF(x, 22, c.width - 1, 5), QString()};
            caption.fit = TReportFit::Shrink;
            caption.onText = [current, kindOf, kind = kind, c]() -> QString {
                const Layout *l = current();
                if (kindOf(l) != kind)
                    return QString();
                // A null caption occurs only in the totals' quantity column, and a layout of that
                // kind has a quantity text, so this never reads a null pointer.
                return QString::fromUtf8(c.caption ? c.caption : l->quantity);
            };
            header.memos.append(caption);
            // The cell uses the same x and width as its caption, which keeps the two aligned.
            TReportMemo cell{QRectF(x, 0, c.width - 1, c.name ? NameHeight : 5),
                             QString::fromUtf8(c.fields)};
            cell.onText = c.cell;
            cell.fit = c.name ? TReportFit::Cut : TReportFit::Shrink;
            if (c.name)
                cell.font.size = NamePoints;
            detail.memos.append(cell);
            x += c.width;
        }
    }
    // Each layout on pages of its own; the chart of the reasons below the cancelled sales and
    // items.
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 0, QStringLiteral("Layout"));
    // The master has one row per layout, so each row opens a group of its own and with it a new
    // page. This band and the master band have no height and serve just to drive the grouping.
    group.groupField = QStringLiteral("LAYOUT");
    group.startNewPage = true;
    r.AddBand(TBandKind::MasterData, 0, QStringLiteral("Pagina"));
    // The extra 8 mm are split evenly, as the picture starts 4 mm down: with 12 reasons the band
    // is 80 mm high and the picture 72.
    TReportBand &chart = r.AddBand(TBandKind::GroupFooter, 8 + ReasonBarHeight * double(bars),
                                   QStringLiteral("Grafico"));
    // Skips the footer for layouts without a chart and for the two cancellation lists when they
    // have no reasons, so no blank space is left.
    chart.printIf = [current, chartOf] { return !chartOf(current()).isEmpty(); };
    TReportMemo picture{QRectF(0, 4, width, ReasonBarHeight * double(bars)), QString()};
    // The painter is made when the picture is drawn, so that it holds the reasons of the layout
    // then current.
    picture.onPaint = [current, chartOf] { return ReasonChart(chartOf(current())); };
    chart.memos = {picture};
    r.AddBand(TBandKind::PageFooter, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(width - 40, 0, 40, 5), QStringLiteral("[Page#]/[TotalPages#]")}};
    // Comes last, as the bands, variables and callbacks must be in place before the report is
    // prepared.
    r.PrepareReport();
}
