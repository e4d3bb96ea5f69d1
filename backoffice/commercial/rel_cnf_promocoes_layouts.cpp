// The listing's layouts: the page header of each layout and the lines a promotion prints.
#include "commercial/rel_cnf_promocoes.h"

#include "core/common/ncurrency.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"
#include "core/report/nreport.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

namespace {

const QString SReportName = QStringLiteral("Relatorio de Conferencia de Promocoes");
// printPromotionBlock writes this caption from column 5, while the values below it use absolute
// columns, so a title's offset in the string plus 5 has to equal the column of its value. "Tipo"
// stands at offset 48 and its field is written at column 53. Changing the width of one title moves
// the titles after it away from their values.
const QString SBlockCaption =
    QStringLiteral("Qtde.Min.Ped Vlr.Min.Ped. *---- Virgencia ----* Tipo             Val.Cli. "
                   "Val.C.Venda Ap.Var.Prc Dis.ICMS.Subst Pg.Pr.Und.");

// The column titles of each layout.
const QString STitleA = QStringLiteral(
    "F Cod.Merc  Descricao                              Uf Referencia                 Qtde.Min  "
    "      Qtde.Max Prc.Cad. Prc.Prom  %Desc Pre.Un Fornecedor       ");
// The titles are fixed-width text, and their offsets have to agree with the columns that
// FReportPrintDetail and the layout methods write to. Here "Uf" begins at offset 33 and "Refere."
// at 37, the columns given there to RREL_UNIDADE_FISICA_FK and RREL_REFERENCIA.
const QString STitleB = QStringLiteral(
    "F Cod.Merc  Descricao            Uf  Refere. Fornecedor   Promocao            Qtde.Min     "
    "   Qtde.Max Prc.Cad. Prc.Prom  %Desc Pre.Un *---- Virgencia ----*");
const QString STitleC = QStringLiteral(
    "Cod.Cliente Nome Razao                             Nome Fantasia                            "
    "Vend Nome Vendedor             Cep.Cid. Municipio               ");
const QString STitleD = QStringLiteral(
    "Cod.   Nome Condicao Venda              Dt.Vencimento V.Normal Prevenda V.Prom. Ativa");
const QString STitleE = QStringLiteral(
    "Cod.Cliente Nome Razao                    Nome Fantasia          Vend Nome             "
    "Cep.Cid. Municipio   Promocao                   *---- Virgencia ----*");
const QString STitleF = QStringLiteral(
    "Cod.   Nome Condicao Venda              Dt.Vencimento V.Normal Prevenda V.Prom. Ativa "
    "Promocao                                         *---- Virgencia ----*");
// Upper line of a two-line title. Its two words stand above "Unit." and "Venda" of the line that
// follows, so the spacing of both strings has to change together.
const QString STitleG1 = QStringLiteral(
    "                                                                 Preco    Preco");
const QString STitleG2 = QStringLiteral(
    "Descrição Mercadoria                        UnF        Cod.Merc  Unit.    Venda");
// Same columns as STitleG2 with "Estoque" added at offset 86, where printLayoutG writes
// RREL_ESTOQUE. Both depend on the same test of EDT_LISTAR_DADOS_ESTOQUE, so the title and the
// figures appear together.
const QString STitleG2Stock =
    QStringLiteral("Descrição Mercadoria                        UnF        Cod.Merc  Unit.    "
                   "Venda       Estoque");
const QString STitleH = QStringLiteral(
    "Un Cod.Merc  Descricao                                      Unf Referencia                "
    "Prc. Cad         Prc. Prom   ");

// Builds the field name of one band: "RREL_PRECO_FAIXA" with 3 gives "RREL_PRECO_FAIXA3".
QString band(const char *column, int n)
{
    return QLatin1String(column) + QString::number(n);
}

// `amount` / `divisor` rounded half away from zero to four decimals; 0 for a zero divisor.
TCurrency divided(TCurrency amount, TCurrency divisor)
{
    if (divisor.Scaled() == 0)
        return TCurrency();
    // Both operands carry the factor Scale, which a plain division would cancel out, so the
    // dividend is multiplied by it once more. The 128-bit type keeps that product from overflowing
    // 64 bits. For 2 / 3 this is 20000 * 10000 / 30000, which gives 6666 with a remainder of
    // 20000.
    const __int128 num = __int128(amount.Scaled()) * TCurrency::Scale;
    const __int128 den = divisor.Scaled();
    __int128 q = num / den;
    const __int128 r = num % den;
    // Integer division truncates toward zero, so a remainder of at least half the divisor moves
    // the quotient one step away from zero: 6666 becomes 6667, that is 0.6667. The remainder has
    // the sign of the dividend, hence the absolute values. The direction comes from the signs of
    // the operands because the quotient may be 0 and then has no sign to go by.
    if ((r < 0 ? -r : r) * 2 >= (den < 0 ? -den : den))
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return TCurrency::FromScaled(qint64(q));
}

// Two decimals with the decimal comma, at least `width` wide ("%6.2f").
QString fixed2(TCurrency value, int width)
{
    // The width is a minimum: shorter text is padded on the left, and longer text is kept whole
    // rather than cut.
    return value.Round(2).ToText(2, false).rightJustified(width);
}

// AlignText hands its result back through a parameter; returning it here lets the callers use it
// directly inside a WriteText call.
QString aligned(const QString &text, int width)
{
    QString out;
    AlignText(text, width, 1, out, false);
    return out;
}

// A field of a detail line: its text at `column`, at most `width` long (0: all of it), or its
// plain value after a "-" when `dash`.
struct TLineField
{
    // Name has to be a field of the query, because writeFields dereferences the looked-up field
    // directly. Width and Dash have defaults so that most entries need only a name and a column.
    const char *Name;
    int Column;
    int Width = 0;
    bool Dash = false;
};

// Writes `fields` of the current row of `rows` on `line`, in their order.
void writeFields(TNTextReport &report, const TNQuery &rows, int line,
                 std::initializer_list<TLineField> fields)
{
    for (const TLineField &f : fields) {
        const TNField &value = *rows.FieldByName(QLatin1String(f.Name));
        // The dash is joined to the value before Width is passed on, so it counts toward the
        // limit: a width of 22 leaves 21 characters for the value itself. Dashed values are taken
        // with AsString and do not go through FieldText.
        report.WriteText(line, f.Column,
                         f.Dash ? QLatin1Char('-') + value.AsString() : FieldText(value, true),
                         f.Width);
    }
}

} // namespace

// Plain value of a field in the current row. The break tests and flag comparisons use this form,
// whereas fieldText gives the text produced by FieldText for printing.
QString TRelCnfPromocoes::field(const char *name) const
{
    return FQS_->FieldByName(QLatin1String(name))->AsString();
}

QString TRelCnfPromocoes::fieldText(const char *name) const
{
    return FieldText(*FQS_->FieldByName(QLatin1String(name)), true);
}

// Combines both parts of the goods code of the current row with FUnit, so the result depends on
// the cursor position and has to be read before the query moves on.
QString TRelCnfPromocoes::goodsCode() const
{
    return FormatMercCode(FQS_->FieldByName(QStringLiteral("RREL_CODIGO_PRI_FK_PK"))->AsInteger(),
                          FQS_->FieldByName(QStringLiteral("RREL_CODIGO_SEC_FK_PK"))->AsInteger(),
                          FUnit);
}

// Writes the title and a rule, then names the chosen units and promotions. Only a selector set to
// "S" adds its list; when both selectors are "T" there is nothing to name and the method stops
// after the rule.
void TRelCnfPromocoes::FReportPrintHeader(TNTextReport &report)
{
    const QString rule(report.Columns(), QLatin1Char('-'));
    WriteListingTitle(report, FStoreName, SReportName.toUpper(), FBillingDate);
    report.WriteText(report.CurrentLine() + 1, 0, rule);

    const bool units = EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S");
    const bool promotions = EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S");
    if (EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("T") &&
        EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("T"))
        return;
    QString selection;
    if (units)
        selection +=
            QStringLiteral("Unidade(s): ") + DBS_UNIDADE->GetValueList() + QStringLiteral(" - ");
    if (promotions)
        selection += QStringLiteral("Promocao(oes): ") + DBS_PROMOCAO->GetValueList() +
                     QStringLiteral(" - ");
    // Each list ends in " - ", so the last three characters are a separator with nothing after it.
    // With neither selector at "S" the text is empty, and chop leaves it empty.
    selection.chop(3);
    TArrayFormat lines;
    WrapText(selection, 130, 3, lines);
    for (const QString &line : std::as_const(lines)) {
        report.WriteText(report.CurrentLine() + 1, 0, line);
        // The empty write takes up a line of its own, which separates the wrapped lines from each
        // other and from the column titles.
        report.WriteText(report.CurrentLine() + 1, 0, QString());
    }
}

// Writes the column titles of the chosen layout and a rule below them. A letter matching none of
// the branches gets the rule alone.
void TRelCnfPromocoes::FReportAfterPrintHeader(TNTextReport &report)
{
    const QString layout = Layout();
    const auto next = [&report](const QString &text) {
        report.WriteText(report.CurrentLine() + 1, 0, text);
    };
    if (layout == QLatin1String("A"))
        next(STitleA);
    else if (layout == QLatin1String("B"))
        next(STitleB);
    else if (layout == QLatin1String("C"))
        next(STitleC);
    else if (layout == QLatin1String("D"))
        next(STitleD), next(QString(84, QLatin1Char('-')));
    else if (layout == QLatin1String("E"))
        next(STitleE);
    else if (layout == QLatin1String("F"))
        next(STitleF);
    else if (layout == QLatin1String("G"))
        next(STitleG1),
            next(EDT_LISTAR_DADOS_ESTOQUE->Text() == QLatin1String("S") ? STitleG2Stock : STitleG2);
    else if (layout == QLatin1String("H"))
        next(STitleH);
    // Layout D has already drawn its own rule of 84 dashes with its title, so the full-width rule
    // is left out for it.
    if (layout != QLatin1String("D"))
        next(QString(report.Columns(), QLatin1Char('-')));
}

// Heads a new promotion with its code, name and order conditions. `first` suppresses the
// separating rule, which would otherwise stand directly under the rule of the page header.
void TRelCnfPromocoes::printPromotionBlock(TNTextReport &report, bool first)
{
    if (!first)
        report.WriteText(report.CurrentLine() + 1, 0, QString(report.Columns(), QLatin1Char('-')));
    report.WriteText(report.CurrentLine() + 2, 2,
                     QStringLiteral("Promocao: ") + field("RREL_PROMOCAO_PK") +
                         QStringLiteral(" - ") + field("RREL_NOME_PROMOCAO"));
    report.WriteText(report.CurrentLine() + 1, 5, SBlockCaption);
    // The line is fixed once so that the ten values share it. CurrentLine() is not asked again
    // inside the loop, since a write may move it on.
    const int line = report.CurrentLine() + 1;
    const std::pair<const char *, int> values[] = {{"RREL_UNIDADES_MINIMA_PEDIDO", 8},
                                                   {"RREL_VALOR_MINIMO_PEDIDO", 21},
                                                   {"RREL_DATA_INICIAL", 31},
                                                   {"RREL_DATA_FINAL", 42},
                                                   {"RREL_TIPO_PROMOCAO", 53},
                                                   {"RREL_TODOS_CLIENTES", 70},
                                                   {"RREL_TODAS_CONDICOES_VENDA", 79},
                                                   {"RREL_VARIACOES_COND_VENDA", 91},
                                                   {"RREL_DISPENSA_RESSARC_SUBST", 102},
                                                   {"RREL_PAGAMENTO_PREMIACAO", 117}};
    for (const auto &[name, column] : values)
        report.WriteText(line, column, fieldText(name));
    report.WriteText(report.CurrentLine() + 1, 0, QString());
}

// Bands 2 to 5 of the current row, each on a line of its own when its limit (rounded) reaches 1,
// numbered on from the band-1 line; `columns`: minimum, limit, price, discount, award.
void TRelCnfPromocoes::printBands(TNTextReport &report, const QList<int> &columns)
{
    // Counts printed lines rather than band numbers, with band 1 already printed by the caller. If
    // band 2 is skipped and band 3 has a limit of 50, band 3 is printed as "2".
    int number = 1;
    for (int n = 2; n <= 5; ++n) {
        // The limit is rounded to a whole number before the test, so a limit of 0.2 counts as 0
        // and the band is left out. A skipped band does not end the loop; later bands are still
        // tried.
        const TCurrency limit =
            FQS_->FieldByName(band("RREL_QTDE_LIMITE_FAIXA", n))->AsCurrency().Round(0);
        if (limit < TCurrency::FromUnits(1))
            continue;
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 0, QString::number(++number));
        // The order here is the order of `columns`, which needs at least five entries. Swapping
        // two names without swapping the callers' columns would print values under the wrong
        // titles.
        const char *names[] = {"RREL_QTDE_MINIMA_FAIXA", "RREL_QTDE_LIMITE_FAIXA",
                               "RREL_PRECO_FAIXA", "RREL_DESCONTO_FAIXA",
                               "RREL_PREMIO_UNIDADE_FAIXA"};
        for (int i = 0; i < 5; ++i)
            report.WriteText(line, columns.at(i),
                             FieldText(*FQS_->FieldByName(band(names[i], n)), true));
    }
}

// Prints the whole listing in one call, reading FQS_ from its current row to the end without
// rewinding. Layouts G and H run their own loops with their own breaks, and the loop here serves
// A, B, C and E. Whichever path is taken, the closing line follows. Rows carry a flag, and only
// those with "0" are printed as detail lines.
void TRelCnfPromocoes::FReportPrintDetail(TNTextReport &report)
{
    const QString layout = Layout();
    if (layout == QLatin1String("G")) {
        printLayoutG(report);
    } else if (layout == QLatin1String("H")) {
        printLayoutH(report);
    } else if (layout != QLatin1String("D") && layout != QLatin1String("F")) {
        QString previousPromotion, previousGoods;
        bool first = true;
        for (; !FQS_->Eof(); FQS_->Next()) {
            const QString promotion = field("RREL_PROMOCAO_PK");
            const QString goods = field("RREL_CODIGO_PRI_FK_PK");
            if (field("RREL_FLAG") == QLatin1String("0")) {
                // A and C put the promotion's data in a block above its rows, while B and E repeat
                // it on the rows themselves. The test looks only at the preceding row, so the rows
                // have to arrive grouped by promotion: the order P1, P2, P1 would print the block
                // of P1 twice.
                if ((layout == QLatin1String("A") || layout == QLatin1String("C")) &&
                    promotion != previousPromotion)
                    printPromotionBlock(report, first);
                // Taken after the block has been printed, because the block moves the current line
                // down. All fields of the row then share this number.
                const int line = report.CurrentLine() + 1;
                if (layout == QLatin1String("A")) {
                    report.WriteText(line, 0, QStringLiteral("1"));
                    report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
                    writeFields(report, *FQS_, line,
                                {{"RREL_NOME_MERC", 12},
                                 {"RREL_UNIDADE_FISICA_FK", 51},
                                 {"RREL_REFERENCIA", 54},
                                 {"RREL_FORNECEDOR_PRINCIPAL_FK", 138},
                                 {"RREL_NOME_RAZAO_FORNECEDOR", 143, 0, true},
                                 {"RREL_QTDE_MINIMA_FAIXA1", 74},
                                 {"RREL_QTDE_LIMITE_FAIXA1", 90},
                                 {"RREL_PRC_CADASTRO", 107},
                                 {"RREL_PRECO_FAIXA1", 115},
                                 {"RREL_DESCONTO_FAIXA1", 125},
                                 {"RREL_PREMIO_UNIDADE_FAIXA1", 131}});
                    // These are the columns of the band-1 fields written just above, in the order
                    // printBands expects, so the further bands line up below the first. Move a
                    // band-1 column and its entry here has to move too.
                    printBands(report, {74, 90, 115, 125, 131});
                } else if (layout == QLatin1String("B")) {
                    report.WriteText(line, 0, QStringLiteral("1"));
                    // Consecutive rows with the same RREL_CODIGO_PRI_FK_PK show the goods columns
                    // only on the first of them. The following lines leave that area blank and
                    // carry just the promotion, its dates and the bands, so goods in three
                    // promotions read as one group.
                    if (goods != previousGoods) {
                        report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
                        writeFields(report, *FQS_, line,
                                    {{"RREL_NOME_MERC", 12, 19},
                                     {"RREL_UNIDADE_FISICA_FK", 33},
                                     {"RREL_REFERENCIA", 37, 7},
                                     {"RREL_FORNECEDOR_PRINCIPAL_FK", 45},
                                     {"RREL_NOME_RAZAO_FORNECEDOR", 50, 7, true}});
                    }
                    writeFields(report, *FQS_, line,
                                {{"RREL_PROMOCAO_PK", 59},
                                 {"RREL_NOME_PROMOCAO", 63, 7, true},
                                 {"RREL_DATA_INICIAL", 135},
                                 {"RREL_DATA_FINAL", 146},
                                 {"RREL_PRC_CADASTRO", 104},
                                 {"RREL_QTDE_MINIMA_FAIXA1", 71},
                                 {"RREL_QTDE_LIMITE_FAIXA1", 87},
                                 {"RREL_PRECO_FAIXA1", 112},
                                 {"RREL_DESCONTO_FAIXA1", 122},
                                 {"RREL_PREMIO_UNIDADE_FAIXA1", 128}});
                    // As in layout A, the list repeats the band-1 columns of this layout, all
                    // three positions further left than there.
                    printBands(report, {71, 87, 112, 122, 128});
                } else if (layout == QLatin1String("C")) {
                    writeFields(report, *FQS_, line,
                                {{"RREL_COD_CLIENTE", 0},
                                 {"RREL_NOME_CLIENTE", 12, 40},
                                 {"RREL_NOME_FANTASIA_CLIENTE", 51, 40},
                                 {"RREL_COD_VENDEDOR", 93, 4},
                                 {"RREL_NOME_VENDEDOR", 98, 24},
                                 {"RREL_CEP_CLIENTE", 123, 8},
                                 {"RREL_NOME_MUNICIPIO", 132, 25}});
                } else if (layout == QLatin1String("E")) {
                    // The widths keep long names out of the next column: the customer name starts
                    // at 12 and takes at most 29, ending before 42, and the promotion name starts
                    // at 112 and takes at most 22, ending before 135.
                    writeFields(report, *FQS_, line,
                                {{"RREL_COD_CLIENTE", 0},
                                 {"RREL_NOME_CLIENTE", 12, 29},
                                 {"RREL_NOME_FANTASIA_CLIENTE", 42, 22},
                                 {"RREL_COD_VENDEDOR", 65, 4},
                                 {"RREL_NOME_VENDEDOR", 70, 16, true},
                                 {"RREL_CEP_CLIENTE", 87, 8},
                                 {"RREL_NOME_MUNICIPIO", 96, 12},
                                 {"RREL_PROMOCAO_PK", 109},
                                 {"RREL_NOME_PROMOCAO", 112, 22, true},
                                 {"RREL_DATA_INICIAL", 135},
                                 {"RREL_DATA_FINAL", 146}});
                }
            }
            // Remembered for the next row's break tests, and therefore set only after the current
            // row has been compared and printed.
            previousPromotion = promotion;
            previousGoods = goods;
            first = false;
        }
    }
    // Reached by all layouts, also when the query has no rows. It reads nothing from FQS_, which
    // by then may stand past its last row.
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-----Fim") +
                         QString(layout == QLatin1String("E") ? 100 : 50, QLatin1Char('-')));
}

// Price list broken by promotion and, on request, by supplier. `promotion` and `supplier` hold the
// names last headed, and an empty string means that no heading has been printed yet. `count` runs
// alongside them until a row with flag "9" prints it.
void TRelCnfPromocoes::printLayoutG(TNTextReport &report)
{
    const bool stock = EDT_LISTAR_DADOS_ESTOQUE->Text() == QLatin1String("S");
    const QString breakType = EDT_QUEBRAR_FORNECEDOR->Text();
    TCurrency percent;
    // The result of the conversion decides whether prices are adjusted at all; when the text does
    // not convert, they are printed as stored.
    const bool adjust = TCurrency::TryFromText(EDT_PERC_DIFER_PRECOS_2_3->Text(), &percent);
    QString promotion, supplier;
    int count = 0;
    for (; !FQS_->Eof(); FQS_->Next()) {
        const QString flag = field("RREL_FLAG");
        // The total row prints the goods counted since the last promotion heading and is not
        // counted itself: three rows with flag "0" followed by this one print 3. It has to come
        // before the next promotion's rows, which reset the count.
        if (flag == QLatin1String("9")) {
            report.WriteText(report.CurrentLine() + 2, 0,
                             QStringLiteral("Total de Mercadorias.: ") + QString::number(count));
            continue;
        }
        if (flag != QLatin1String("0"))
            continue;
        const QString name = field("RREL_NOME_PROMOCAO");
        // The break goes by the promotion's name here, while printLayoutH goes by its code. A new
        // promotion starts a new page, except for the first, which stays below the page header.
        if (name != promotion) {
            if (!promotion.isEmpty())
                report.NewPage();
            report.WriteDoubleStrike(report.CurrentLine() + 2, 0,
                                     QStringLiteral("Promocao : ") + name);
            promotion = name;
            report.WriteText(report.CurrentLine() + 1, 0, QString());
            // Forgetting the supplier makes the new promotion print its supplier heading even when
            // the supplier is unchanged. It also prevents a second page break under "P", since
            // that break requires a supplier already headed.
            supplier.clear();
            count = 0; // each promotion counts its own goods
        }
        ++count;
        const QString supplierName = field("RREL_NOME_RAZAO_FORNECEDOR");
        // "L" and "P" both print a heading when the supplier changes, but only "P" puts it on a
        // new page. With another value `supplier` stays empty and the goods follow one another
        // without headings.
        if (supplierName != supplier &&
            (breakType == QLatin1String("L") || breakType == QLatin1String("P"))) {
            if (breakType == QLatin1String("P") && !supplier.isEmpty())
                report.NewPage();
            report.WriteText(report.CurrentLine() + 2, 0,
                             QStringLiteral("Fornecedor: ") +
                                 field("RREL_FORNECEDOR_PRINCIPAL_FK") + QLatin1Char('-') +
                                 supplierName);
            supplier = supplierName;
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        TCurrency price = FQS_->FieldByName(QStringLiteral("RREL_PRECO_FAIXA1"))->AsCurrency();
        // The adjustment is made before the price is divided by the pack, so the sale price and
        // the unit price both include it.
        if (adjust)
            price += price.Percent(percent);
        const TCurrency pack = FQS_->FieldByName(QStringLiteral("RREL_EMB_VDA"))->AsCurrency();
        // Determined only after the headings and page breaks above, which change the current line.
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 0, fieldText("RREL_NOME_MERC"), 43);
        report.WriteText(
            line, 44,
            FieldText(*FQS_->FieldByName(QStringLiteral("RREL_UNIDADE_FISICA_FK")), false));
        report.WriteText(line, 55, aligned(goodsCode(), 8));
        if (stock)
            report.WriteText(line, 86, aligned(field("RREL_ESTOQUE"), 7));
        report.WriteText(line, 71, aligned(fixed2(price, 6), 8));
        // Price of one unit: 25.00 for a pack of 12 gives 2.0833 and prints as "2,08". A pack of 0
        // gives 0 from `divided`, so the column shows "0,00" instead of failing on the division.
        report.WriteText(line, 64, aligned(fixed2(divided(price, pack), 4), 6));
    }
}

// Goods by promotion and supplier. The headings compare each row with the one before it, so rows
// of one supplier have to be adjacent within a promotion or its heading is repeated.
void TRelCnfPromocoes::printLayoutH(TNTextReport &report)
{
    QString promotion, supplier;
    while (!FQS_->Eof()) {
        const QString code = field("RREL_PROMOCAO_PK");
        const QString supplierCode = field("RREL_FORNECEDOR_PRINCIPAL_FK");
        if (field("RREL_FLAG") == QLatin1String("0")) {
            if (code != promotion) {
                // The rule separates two promotions, so the first one goes without it.
                if (!promotion.isEmpty())
                    report.WriteText(report.CurrentLine() + 1, 0,
                                     QString(report.Columns(), QLatin1Char('-')));
                report.WriteText(report.CurrentLine() + 2, 2,
                                 QStringLiteral("Promocao: ") + code + QStringLiteral(" - ") +
                                     field("RREL_NOME_PROMOCAO"));
                supplier.clear(); // every promotion names its first supplier
            }
            // True for the first row of a promotion too, because the supplier has just been
            // cleared. Two promotions in a row from the same supplier therefore each show its
            // heading.
            if (supplierCode != supplier) {
                report.WriteText(report.CurrentLine() + 1, 5,
                                 QStringLiteral("Fornecedor: ") + supplierCode +
                                     QStringLiteral(" - ") + field("RREL_NOME_RAZAO_FORNECEDOR"));
                report.WriteText(report.CurrentLine() + 1, 0, QString());
            }
            const int line = report.CurrentLine() + 1;
            report.WriteText(line, 0, QStringLiteral("1"));
            report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
            writeFields(report, *FQS_, line,
                        {{"RREL_NOME_MERC", 12},
                         {"RREL_UNIDADE_FISICA_FK", 60},
                         {"RREL_REFERENCIA", 64},
                         {"RREL_PRC_CADASTRO", 88},
                         {"RREL_PRECO_FAIXA1", 103}});
        }
        // Both values are stored before Next(), because the test after it compares the new row
        // with the one just handled.
        promotion = code;
        supplier = supplierCode;
        FQS_->Next();
        // Looks ahead to leave a blank line after the last goods of a supplier. Eof() is tested
        // first so that no field is read once the rows have run out.
        if (!FQS_->Eof() && field("RREL_FORNECEDOR_PRINCIPAL_FK") != supplier)
            report.WriteText(report.CurrentLine() + 1, 0, QString());
    }
}
