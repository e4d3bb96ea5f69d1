#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "shell/templates/tpl_listing_header.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace {

// A listing of 60 columns and 9 lines a page: the header on every page, then `rows` detail
// lines, printed to a file and read back as text lines (codes and trailing blanks removed).
class ListingHeaderTest : public ReportTest
{
protected:
    QStringList print(const std::function<void(TNTextReport &)> &header, int rows, int columns = 60)
    {
        TNTextReport report;
        report.DefaultPath = dir.path() + QLatin1Char('/');
        report.DefaultHeader = false;
        report.setColumns(columns);
        report.setLines(9);
        report.OnPrintHeader = header;
        report.OnPrintDetail = [rows](TNTextReport &r) {
            for (int n = 1; n <= rows; ++n)
                r.WriteText(r.CurrentLine() + 1, 0, QStringLiteral("linha %1").arg(n));
        };
        host.answer = true; // no printer installed: go on
        host.confirmDialog = true;
        host.dialogInfo.destination = 1;
        host.dialogInfo.outputFile = path(QStringLiteral("lista.prn"));
        report.PrintTarget = ptDialog;
        EXPECT_TRUE(report.Print());
        QFile file(path(QStringLiteral("lista.prn")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines;
        const QString text =
            QString::fromLatin1(PreviewText(file.readAll(), report.PrinterCodes()));
        for (QString line : text.split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            lines << line;
        }
        return lines;
    }
};

const QString HeaderRule(60, QLatin1Char('-'));

TEST_F(ListingHeaderTest, HeaderOnEveryPageWithItsNumber)
{
    const QStringList lines = print(
        [](TNTextReport &r) {
            WriteListingHeader(r, QStringLiteral("LOJA"), QStringLiteral("LISTA"),
                               QStringLiteral("Ordem: Nome"));
        },
        7);
    const QStringList header = {
        HeaderRule, QStringLiteral(" LOJA - LISTA - DATA: 10/12/2026  HORA: 17:52:14  PAGINA: 1"),
        QStringLiteral("                         Ordem: Nome"), HeaderRule};
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4), header);
    EXPECT_EQ(lines.at(4), QStringLiteral("linha 1"));
    // The second page opens with the same header, numbered 2 (its rule follows the first page's
    // last line and form feed on the same text line).
    const QString second =
        QStringLiteral(" LOJA - LISTA - DATA: 10/12/2026  HORA: 17:52:14  PAGINA: 2");
    const qsizetype title = lines.indexOf(second);
    ASSERT_GT(title, 5);
    EXPECT_EQ(lines.at(title - 1), QStringLiteral("linha 5") + HeaderRule);
    EXPECT_EQ(lines.mid(title + 1, 3),
              QStringList({header.at(2), HeaderRule, QStringLiteral("linha 6")}));
}

TEST_F(ListingHeaderTest, TitleDate)
{
    const struct
    {
        const char *what;
        std::optional<QDate> date;
        QString title;
    } cases[] = {
        {"the clock's day", std::nullopt,
         QStringLiteral(" LOJA - LISTA - DATA: 10/12/2026  HORA: 17:52:14  PAGINA: 1")},
        {"a date of the listing's own, with the clock's hour", QDate(2026, 3, 5),
         QStringLiteral(" LOJA - LISTA - DATA: 05/03/2026  HORA: 17:52:14  PAGINA: 1")},
        {"a date the listing could not read stays blank", QDate(),
         QStringLiteral("      LOJA - LISTA - DATA:   HORA: 17:52:14  PAGINA: 1")},
    };
    for (const auto &c : cases) {
        const QStringList lines = print(
            [&c](TNTextReport &r) {
                const int line =
                    WriteListingTitle(r, QStringLiteral("LOJA"), QStringLiteral("LISTA"), c.date);
                r.WriteText(line + 2, 0, QStringLiteral("fim do cabecalho"));
            },
            1);
        ASSERT_GE(lines.size(), 4) << c.what;
        EXPECT_EQ(lines.mid(0, 4),
                  QStringList({HeaderRule, c.title, QStringLiteral("fim do cabecalho"),
                               QStringLiteral("linha 1")}))
            << c.what;
    }
}

// The column captions two lines under the header and a rule across the page beneath them, the
// detail lines after.
TEST_F(ListingHeaderTest, ColumnCaptionsWithTheirRule)
{
    const QStringList lines = print(
        [](TNTextReport &r) {
            const int line = WriteListingHeader(r, QStringLiteral("LOJA"), QStringLiteral("LISTA"));
            WriteListingColumns(r, line + 5, QStringLiteral("Codigo  Nome"));
        },
        1);
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.mid(4, 4), QStringList({QString(), QStringLiteral("Codigo  Nome"), HeaderRule,
                                            QStringLiteral("linha 1")}));
}

// Every listing's title line at the listing's width, headed by the longest unit name of the demo
// set and by a name as long as a unit's name may be: the date, the hour and the page stay whole at
// the end of the line, and the unit's name and the title give way, each keeping a beginning of
// itself.
TEST_F(ListingHeaderTest, EveryListingKeepsDateHourAndPageWhole)
{
    const struct
    {
        const char *listing;
        int columns;
        QString title;
    } listings[] = {
        {"clientes", 160, QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE CLIENTES")},
        {"condicoes de venda", 132,
         QStringLiteral("RELATORIO DE CONFERENCIA DAS CONDICOES DE VENDA")},
        {"fornecedores", 130, QStringLiteral("LISTAGEM DE FORNECEDOR")},
        {"periodos de venda", 132,
         QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE PERIODO DE VENDAS")},
        {"promocoes Dotz", 130,
         QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE PROMOCAO DOTZ")},
        {"promocoes, lista de precos", 95, QStringLiteral("RELATORIO DE CONFERENCIA DE PROMOCOES")},
        {"promocoes", 156, QStringLiteral("RELATORIO DE CONFERENCIA DE PROMOCOES")},
        {"inconsistencias REDF", 137, QStringLiteral("INCONSISTENCIAS ENCONTRADAS NO PROCESSO.")},
        {"inconsistencias de equipamentos ECF", 154,
         QStringLiteral("LISTAGEM DE INCONSISTENCIAS EQUIPAMENTOS ECFS.")},
        {"usuarios", 132, QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE USUARIOS")},
        {"cartoes de credito", 132,
         QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE CARTOES DE CREDITO")},
        {"municipios", 132, QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE MUNICIPIOS")},
        {"grupos de unidade", 80, QStringLiteral("RELATORIO DE CONFERENCIA DE GRUPOS DE UNIDADE")},
    };
    const QString tail = QStringLiteral("DATA: 10/12/2026  HORA: 17:52:14  PAGINA: 1");
    const QString units[] = {QStringLiteral("LOJA CENTRO"),
                             QStringLiteral("UNIDADE DE NOME LONGO ").repeated(3).left(60)};
    for (const auto &l : listings)
        for (const QString &unit : units) {
            const QStringList lines =
                print([&](TNTextReport &r) { WriteListingTitle(r, unit, l.title); }, 1, l.columns);
            ASSERT_GE(lines.size(), 2) << l.listing;
            const QString title = lines.at(1).trimmed();
            EXPECT_LE(lines.at(1).size(), l.columns) << l.listing;
            EXPECT_TRUE(title.endsWith(QStringLiteral(" - ") + tail))
                << l.listing << ": " << title.toStdString();
            const QString heading = title.chopped(tail.size() + 3);
            const qsizetype separator = heading.indexOf(QStringLiteral(" - "));
            ASSERT_GT(separator, 0) << l.listing << ": " << title.toStdString();
            EXPECT_TRUE(unit.startsWith(heading.left(separator))) << l.listing;
            const QString shownTitle = heading.mid(separator + 3);
            EXPECT_TRUE(l.title.startsWith(shownTitle)) << l.listing;
            // Each gives way only as far as the line needs: at least half the room left, or
            // whole.
            const int room = l.columns - int(tail.size()) - 6;
            EXPECT_GE(separator, std::min<qsizetype>(unit.size(), room / 2 - 1)) << l.listing;
            EXPECT_GE(shownTitle.size(), std::min<qsizetype>(l.title.size(), room / 2 - 1))
                << l.listing;
        }
}

} // namespace
