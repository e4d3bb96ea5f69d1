/*
 * Exercises the banded report end to end on small in-memory data sets: bands and memos are
 * declared, PrepareReport lays out the pages, and the checks read back page texts, data rows and
 * exported files. Each test owns its data sets and declares them before the report, because the
 * report and its lambdas reach them by pointer or reference. Expected page counts and file lines
 * follow from the band heights, memo positions and row counts. Exports are taken after
 * PrepareReport, go to temporary folders and are compared as CSV, fixed-width text or XLSX parts.
 */
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "testsupport/delimitedcases.h"
#include "testsupport/xlsxsheet.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// 120 rows in groups A, B, C (40 each), ordered by group.
void fill(TNQuery &q)
{
    q.AddField(QStringLiteral("GRUPO"), TNFieldType::String, 10);
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
    q.CreateDataSet();
    for (int i = 0; i < 120; ++i) {
        q.Append();
        // Integer division makes the runs: i from 0 to 39 gives A, 40 to 79 gives B and 80 to 119
        // gives C. The names count from 1, so Nome 40, Nome 80 and Nome 120 are the last rows of
        // their groups, which the footer checks rely on.
        q.FieldByName(QStringLiteral("GRUPO"))->SetValue(QString(QChar(u'A' + i / 40)));
        q.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Nome %1").arg(i + 1));
        q.Post();
    }
}

// Builds the layout several tests share: page header, group header, data, page footer and summary,
// with heights 15, 8, 5, 6 and 6. With groupPages each group starts a page; with repeatGroup its
// header is printed again where the group runs on to another page. The report keeps the address of
// q and the colour lambda a reference to it, so q must outlive r.
void define(TNBandedReport &r, TNQuery &q, bool groupPages = false, bool repeatGroup = false)
{
    r.MasterDataSet = &q;
    r.Variables[QStringLiteral("Titulo")] = QStringLiteral("Listagem");
    // The two memos take indexes 0 and 1 of a page's texts. Tests that look for the group header
    // at index 2 depend on that number.
    r.AddBand(TBandKind::PageHeader, 15, QStringLiteral("Cabecalho")).memos = {
        {QRectF(0, 0, 100, 5), QStringLiteral("[Titulo]")},
        {QRectF(100, 0, 90, 5), QStringLiteral("Página: [Page#] / [TotalPages#]")}};
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 8, QStringLiteral("Grupo"));
    group.groupField = QStringLiteral("GRUPO");
    group.startNewPage = groupPages;
    group.repeatOnNewPage = repeatGroup;
    group.memos = {{QRectF(0, 0, 50, 5), QStringLiteral("Grupo [GRUPO]")}};
    TReportBand &data = r.AddBand(TBandKind::MasterData, 5, QStringLiteral("Dados"));
    // These two memos make up a whole entry of DataRows, so the last one reads 120 and Nome 120.
    data.memos = {{QRectF(0, 0, 20, 5), QStringLiteral("[Line#]")},
                  {QRectF(20, 0, 80, 5), QStringLiteral("[NOME]")}};
    // The colour comes from the record the data set stands on, so it follows the row's number and
    // not its place on the page.
    data.rowColor = [&q] { return q.RecNo() % 2 ? 0xEEEEEEu : 0xFFFFFFFFu; };
    r.AddBand(TBandKind::PageFooter, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(0, 0, 100, 5), QStringLiteral("Fim da página [Page#]")}};
    r.AddBand(TBandKind::Summary, 6, QStringLiteral("Resumo")).memos = {
        {QRectF(0, 0, 100, 5), QStringLiteral("Quantidade de registro(s): [Line#]")}};
}
} // namespace

TEST(BandedReport, GroupsPagesAndPageTotals)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    const int n = r.PageCount();
    ASSERT_GT(n, 1);
    int groups = 0;
    QStringList all;
    for (int p = 0; p < n; ++p) {
        const QStringList texts = r.PageTexts(p);
        // The total is known only once the last row has been laid out, yet the first page must
        // already show it.
        EXPECT_TRUE(texts.contains(QStringLiteral("Página: %1 / %2").arg(p + 1).arg(n))) << p;
        EXPECT_TRUE(texts.contains(QStringLiteral("Fim da página %1").arg(p + 1))) << p;
        for (const QString &t : texts)
            groups += t.startsWith(QLatin1String("Grupo ")) ? 1 : 0;
        all += texts;
        // Nothing is drawn below the bottom margin.
        for (const TPageItem &item : r.Pages()[p].items)
            EXPECT_LE(item.rect.bottom(), r.PageHeight - r.MarginBottom + 1e-6);
    }
    // Without repeatOnNewPage a group's header appears once, even when its 40 rows run over a page
    // end.
    EXPECT_EQ(groups, 3);
    // Nome 40 is the last text of group A's last row. Being neighbours also means that no page
    // break falls between the two at the default page size, since a break would put the page
    // header's texts in between.
    EXPECT_EQ(all.indexOf(QStringLiteral("Grupo B")), all.indexOf(QStringLiteral("Nome 40")) + 1);
    // In the summary [Line#] still holds the number of the last data row, which is how it serves
    // as the record count.
    EXPECT_TRUE(all.contains(QStringLiteral("Quantidade de registro(s): 120")));
    EXPECT_EQ(r.DataRows().size(), 120);
    // The line number runs on through the groups: restarting it for each one would end at 40 here.
    EXPECT_EQ(r.DataRows().last(),
              (QStringList{QStringLiteral("120"), QStringLiteral("Nome 120")}));
    // Per-row colour: the odd rows' two memos.
    int coloured = 0;
    for (const TPreparedPage &page : r.Pages()) {
        for (const TPageItem &item : page.items)
            coloured += item.band == QLatin1String("Dados") && item.color == 0xEEEEEEu ? 1 : 0;
    }
    // 60 odd rows with two memos each.
    EXPECT_EQ(coloured, 120);

    // Preparing again gives the same model.
    r.PrepareReport();
    // Pages kept from the first run would make this 2 * n.
    EXPECT_EQ(r.PageCount(), n);
}

TEST(BandedReport, RowsAreReadOnceAndThePageCountFilledIn)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    r.MasterDataSet = &q;
    r.AddBand(TBandKind::PageHeader, 10).memos = {
        {QRectF(0, 0, 90, 5), QStringLiteral("Página: [Page#] / [TotalPages#]")}};
    // Each row's memo computed once; a data row may carry the page count too.
    int computed = 0;
    // The memo has no fixed text: onText supplies it, and the placeholders in what it returns are
    // expanded afterwards, so [NOME] becomes the row's value and [TotalPages#] the final count.
    TReportMemo counted{QRectF(0, 0, 90, 5), QString()};
    counted.onText = [&computed]() -> QString {
        ++computed;
        return QStringLiteral("[NOME] de [TotalPages#]");
    };
    r.AddBand(TBandKind::MasterData, 5).memos = {counted};
    r.PrepareReport();
    // One call per row shows that the page count is filled into texts already made, not found by a
    // trial run that would call onText 240 times. That matters for handlers that accumulate
    // totals.
    EXPECT_EQ(computed, 120);
    const int n = r.PageCount();
    ASSERT_GT(n, 2);
    EXPECT_EQ(r.DataRows().first(), QStringList{QStringLiteral("Nome 1 de %1").arg(n)});
    EXPECT_EQ(r.DataRows().last(), QStringList{QStringLiteral("Nome 120 de %1").arg(n)});
    // Both %1 markers take the same argument, so on the last page the page number has to equal the
    // total.
    EXPECT_EQ(r.PageTexts(n - 1).first(), QStringLiteral("Página: %1 / %1").arg(n));
    // Index 0 is the page header's only memo, so index 1 is the first data row.
    EXPECT_EQ(r.PageTexts(0).value(1), QStringLiteral("Nome 1 de %1").arg(n));
}

TEST(BandedReport, GroupOnItsOwnPageWithItsFooter)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    define(r, q, true);
    // A group needs 8 for its header, 200 for 40 rows and 5 for its footer, so 1000 leaves ample
    // room, also for the summary on the last page.
    r.PageHeight = 1000; // every group fits on one page
    r.AddBand(TBandKind::GroupFooter, 5, QStringLiteral("FimGrupo")).memos = {
        {QRectF(0, 0, 100, 5), QStringLiteral("Fim do grupo [GRUPO]: [NOME]")}};
    r.PrepareReport();
    // The first group asks for a new page too, but the page it stands on holds no group yet, so no
    // break is made: three groups give three pages, not four.
    ASSERT_EQ(r.PageCount(), 3) << "no empty first page";
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = r.PageTexts(p);
        // Index 2 is the group header and index 3 the [Line#] of the group's first row: 1, 41 and
        // 81 for pages 0, 1 and 2.
        EXPECT_EQ(texts.mid(2, 2), (QStringList{QStringLiteral("Grupo %1").arg(QChar(u'A' + p)),
                                                QString::number(p * 40 + 1)}))
            << "after the page header";
        // A group's end shows only when the next group's row is reached, yet the footer must still
        // print the values of the row before it: Nome 40, Nome 80 and Nome 120.
        EXPECT_TRUE(texts.contains(
            QStringLiteral("Fim do grupo %1: Nome %2").arg(QChar(u'A' + p)).arg(p * 40 + 40)))
            << "the footer shows its group's last row";
    }
}

TEST(BandedReport, GroupHeaderRepeatedOnTheGroupsFollowingPages)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    define(r, q, true, true);
    // Header, group header and page footer take 15 + 8 + 6 = 29 of the 150, so at most 24 rows of
    // height 5 fit even before the margins are taken off, and 40 rows need a second page.
    r.PageHeight = 150; // a group of 40 rows takes two pages
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 7); // the summary on a page of its own
    for (int p = 0; p < 6; ++p) {
        const QStringList texts = r.PageTexts(p);
        // p / 2 maps pages 0 and 1 to A, 2 and 3 to B, 4 and 5 to C.
        EXPECT_EQ(texts.value(2), QStringLiteral("Grupo %1").arg(QChar(u'A' + p / 2)))
            << "page " << p;
        EXPECT_EQ(texts.filter(QStringLiteral("Grupo ")).size(), 1) << "page " << p;
    }
    // The summary's page follows the end of group C, so the repeated header must stop with the
    // last row of the group and not appear here.
    EXPECT_TRUE(r.PageTexts(6).filter(QStringLiteral("Grupo ")).isEmpty());
}

TEST(BandedReport, PrintConditionAndCsvExport)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    define(r, q);
    // The title band is added after all the others and still prints on the first page: the kind of
    // a band decides its place, not the order of the calls.
    TReportBand &filter = r.AddBand(TBandKind::Title, 6, QStringLiteral("Filtros"));
    filter.memos = {{QRectF(0, 0, 100, 5), QStringLiteral("[Filtro0]")}};
    // The condition is read at each PrepareReport. While the variable is unset the value is null
    // and the band is skipped, so its raw placeholder never reaches the page; once the variable is
    // set, the second run prints it.
    filter.printIf = [&r] { return !r.Variables.value(QStringLiteral("Filtro0")).isNull(); };
    r.PrepareReport();
    EXPECT_FALSE(r.PageTexts(0).contains(QStringLiteral("[Filtro0]")));
    r.Variables[QStringLiteral("Filtro0")] = QStringLiteral("Grupo = A; B");
    r.PrepareReport();
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("Grupo = A; B")));
    // Counting from page 1 leaves out the first page, the only one that carries the title band.
    for (int p = 1; p < r.PageCount(); ++p)
        EXPECT_FALSE(r.PageTexts(p).contains(QStringLiteral("Grupo = A; B")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The export runs over an existing file that is longer than its own output of some 2 KB.
        old.write(QByteArray(10000, 'x'));
    }
    ASSERT_TRUE(r.ExportCSV(file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Lines end in CR LF, so splitting at LF leaves the CR on each piece and an empty piece after
    // the last line.
    const QList<QByteArray> lines = in.readAll().split('\n');
    // The heading (the filter of the first page, the page header's title; not its page
    // number), the titles row, 120 rows and what follows the last line end: the heading is
    // the same on every page.
    EXPECT_EQ(lines.size(), 124);
    // The value is quoted because it holds the separator; Listagem below needs no quotes.
    EXPECT_EQ(lines.first(), QByteArray("\"Grupo = A; B\"\r"));
    EXPECT_EQ(lines.at(1), QByteArray("Listagem\r"));
    // Each row carries its group's value, under the group's title; the other columns have no
    // title above them.
    EXPECT_EQ(lines.at(2), QByteArray("Grupo;;\r"));
    // Three lines stand before the data, so row n is at index n + 2: row 1 at 3 and row 41, the
    // first of group B, at 43.
    EXPECT_EQ(lines.at(3), QByteArray("Grupo A;1;Nome 1\r"));
    EXPECT_EQ(lines.at(43), QByteArray("Grupo B;41;Nome 41\r"));
    // The folder does not exist, so the file cannot be created. The failure comes back as false,
    // with the path in ExportError for the user to see.
    EXPECT_FALSE(r.ExportCSV(dir.filePath(QStringLiteral("missing/out.csv"))));
    EXPECT_TRUE(r.ExportError().contains(QStringLiteral("missing/out.csv")))
        << r.ExportError().toStdString();

    // XLSX: the titles row and one sheet row per data row, with progress up to the total;
    // overwritten as it is.
    const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
    QList<int> positions;
    r.OnProgress = [&](int position, int max) {
        EXPECT_EQ(max, 120);
        // Both passes append to the same list, so its last entry is the end of the second export.
        positions << position;
    };
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(r.ExportXLSX(xlsx));
    EXPECT_EQ(positions.last(), 120);
    const QByteArray sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
    // Two heading rows, the titles row and 120 data rows; unlike the CSV split there is no empty
    // piece at the end.
    EXPECT_EQ(sheet.count("<row "), 123);
    EXPECT_TRUE(ZipEntry(xlsx, "xl/sharedStrings.xml").contains("Nome 120"));
}

TEST(BandedReport, MemoTextComputedWhenTheBandPrints)
{
    TNQuery q;
    fill(q);
    TNBandedReport r;
    define(r, q, true);
    // Each group's footer: a text of its last row, computed when the footer prints.
    TReportBand &footer = r.AddBand(TBandKind::GroupFooter, 6, QStringLiteral("Total"));
    TReportMemo total{QRectF(0, 0, 100, 5), QString()};
    // The text mixes a placeholder, expanded after the lambda returns, with a field read straight
    // from q. Both must see the last row of the group, so the data set itself has to stand on that
    // row while the footer prints.
    total.onText = [&q]() -> QString {
        return QStringLiteral("Total [NOME] ") + q.FieldByName(QStringLiteral("GRUPO"))->AsString();
    };
    footer.memos = {total};
    r.PrepareReport();
    QStringList totals;
    // Only the footers' texts start with "Total ", so the list holds one entry per group, in page
    // order.
    for (int p = 0; p < r.PageCount(); ++p)
        for (const QString &text : r.PageTexts(p))
            if (text.startsWith(QStringLiteral("Total ")))
                totals << text;
    EXPECT_EQ(totals,
              QStringList({QStringLiteral("Total Nome 40 A"), QStringLiteral("Total Nome 80 B"),
                           QStringLiteral("Total Nome 120 C")}));
}

TEST(BandedReport, DetailRowsFollowTheirMasterRow)
{
    TNQuery master;
    master.AddField(QStringLiteral("ID"), TNFieldType::Integer);
    master.CreateDataSet();
    TNQuery detail;
    detail.AddField(QStringLiteral("MASTER"), TNFieldType::Integer);
    detail.AddField(QStringLiteral("ITEM"), TNFieldType::String, 10);
    detail.CreateDataSet();
    for (int id = 1; id <= 3; ++id) {
        master.Append();
        master.FieldByName(QStringLiteral("ID"))->SetValue(id);
        master.Post();
        // Master n gets n detail rows, numbered from 0: I1.0, then I2.0 and I2.1, then I3.0 to
        // I3.2. Different counts make a detail row printed under the wrong master visible.
        for (int k = 0; k < id; ++k) {
            detail.Append();
            detail.FieldByName(QStringLiteral("MASTER"))->SetValue(id);
            detail.FieldByName(QStringLiteral("ITEM"))
                ->SetValue(QStringLiteral("I%1.%2").arg(id).arg(k));
            detail.Post();
        }
    }
    TNBandedReport r;
    r.MasterDataSet = &master;
    r.DetailDataSet = &detail;
    // The detail set holds the rows of all the masters. The link handler narrows it to the current
    // master row, for example to MASTER = 2, so it has to run after the master moves and before
    // the detail rows are read.
    r.OnDetailLink = [&] {
        detail.SetFilter(QStringLiteral("MASTER = ") +
                         master.FieldByName(QStringLiteral("ID"))->AsString());
        detail.SetFiltered(true);
    };
    r.AddBand(TBandKind::MasterData, 5).memos = {{QRectF(0, 0, 20, 5), QStringLiteral("M[ID]")}};
    r.AddBand(TBandKind::DetailData, 5).memos = {{QRectF(0, 0, 20, 5), QStringLiteral("[ITEM]")}};
    r.PrepareReport();
    // Three master rows and six detail rows, all on the first page and each master directly above
    // its own rows.
    EXPECT_EQ(
        r.PageTexts(0),
        (QStringList{QStringLiteral("M1"), QStringLiteral("I1.0"), QStringLiteral("M2"),
                     QStringLiteral("I2.0"), QStringLiteral("I2.1"), QStringLiteral("M3"),
                     QStringLiteral("I3.0"), QStringLiteral("I3.1"), QStringLiteral("I3.2")}));
}

TEST(BandedReport, DetailBandsChosenPerRowUnderAPageHeaderOfTheirMasterRow)
{
    TNQuery master;
    master.AddField(QStringLiteral("KIND"), TNFieldType::String, 1);
    master.CreateDataSet();
    TNQuery detail;
    detail.AddField(QStringLiteral("OWNER"), TNFieldType::String, 1);
    detail.AddField(QStringLiteral("ITEM"), TNFieldType::String, 10);
    detail.CreateDataSet();
    for (const char *kind : {"A", "B"}) {
        master.Append();
        master.FieldByName(QStringLiteral("KIND"))->SetValue(QLatin1String(kind));
        master.Post();
        for (int k = 1; k <= 2; ++k) {
            detail.Append();
            detail.FieldByName(QStringLiteral("OWNER"))->SetValue(QLatin1String(kind));
            detail.FieldByName(QStringLiteral("ITEM"))
                ->SetValue(QString(QLatin1String(kind) + QString::number(k)));
            detail.Post();
        }
    }
    TNBandedReport r;
    r.MasterDataSet = &master;
    r.DetailDataSet = &detail;
    r.OnDetailLink = [&] {
        // OWNER is a text field, so the value goes between quotes: OWNER = 'A'.
        detail.SetFilter(QStringLiteral("OWNER = '") +
                         master.FieldByName(QStringLiteral("KIND"))->AsString() +
                         QLatin1Char('\''));
        detail.SetFiltered(true);
    };
    // Makes a condition for printIf that tests the master's current row. The inner lambda keeps
    // the pointer to the text, which stays valid because the callers pass string literals, and a
    // reference to master, which is declared before the report.
    auto kindIs = [&master](const char *kind) {
        return [&master, kind] {
            return master.FieldByName(QStringLiteral("KIND"))->AsString() == QLatin1String(kind);
        };
    };
    // The page header names the master row its page belongs to; the master band only breaks.
    r.AddBand(TBandKind::PageHeader, 5).memos = {
        {QRectF(0, 0, 50, 5), QStringLiteral("Kind [KIND]")}};
    // With height 0 and no memos the band draws nothing and adds no entry to DataRows. As with
    // groups, the first row causes no empty page, so two master rows give two pages.
    r.AddBand(TBandKind::MasterData, 0).startNewPage = true;
    TReportBand &a = r.AddBand(TBandKind::DetailData, 5);
    a.memos = {{QRectF(0, 0, 20, 5), QStringLiteral("a [ITEM]")}};
    // Both detail bands are tried for each detail row, and their conditions exclude each other, so
    // exactly one prints.
    a.printIf = kindIs("A");
    TReportBand &b = r.AddBand(TBandKind::DetailData, 5);
    // The detail set has no KIND field: the second memo shows that a placeholder can also be
    // filled from the master row.
    b.memos = {{QRectF(0, 0, 20, 5), QStringLiteral("b [ITEM]")},
               {QRectF(20, 0, 20, 5), QStringLiteral("[KIND]")}};
    b.printIf = kindIs("B");
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(r.PageTexts(0), QStringList({QStringLiteral("Kind A"), QStringLiteral("a A1"),
                                           QStringLiteral("a A2")}));
    // The page header must already see master row B when the break is made, or this page would
    // begin with Kind A.
    EXPECT_EQ(r.PageTexts(1),
              QStringList({QStringLiteral("Kind B"), QStringLiteral("b B1"), QStringLiteral("B"),
                           QStringLiteral("b B2"), QStringLiteral("B")}));
    // An entry holds just the memos of the band that printed, so its length varies: one text for
    // kind A, two for kind B.
    EXPECT_EQ(r.DataRows(), (QList<QStringList>{{QStringLiteral("a A1")},
                                                {QStringLiteral("a A2")},
                                                {QStringLiteral("b B1"), QStringLiteral("B")},
                                                {QStringLiteral("b B2"), QStringLiteral("B")}}));
}

TEST(BandedReport, CsvAndTextExportsAreWindows1252)
{
    TNQuery q;
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
    q.CreateDataSet();
    q.Append();
    q.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Ação € 1"));
    q.Post();
    TNBandedReport r;
    r.MasterDataSet = &q;
    r.AddBand(TBandKind::MasterData, 5, QStringLiteral("Dados")).memos = {
        {QRectF(0, 0, 80, 5), QStringLiteral("[NOME]")}};
    r.PrepareReport();

    QTemporaryDir dir;
    // The euro sign tells the code pages apart: it is byte 80 hex in Windows-1252 and has no place
    // in Latin-1, while the bytes E7 and E3 of the accented letters are the same in both.
    const QByteArray expected("A\xe7\xe3o \x80 1\r\n");
    for (const bool csv : {true, false}) {
        const QString name = dir.filePath(csv ? QStringLiteral("a.csv") : QStringLiteral("a.txt"));
        ASSERT_TRUE(csv ? r.ExportCSV(name) : r.ExportText(name));
        QFile in(name);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_TRUE(in.readAll().contains(expected)) << (csv ? "csv" : "text");
    }
}

namespace {
// Sales of two stores under a page header with the column titles: a store's group header names
// it; the cells are texts as the display formats write them.
void defineSales(TNBandedReport &r, TNQuery &q)
{
    for (const char *name : {"LOJA", "DIA", "HORA", "VALOR", "PERC", "CODIGO"})
        q.AddField(QLatin1String(name), TNFieldType::String, 20);
    q.CreateDataSet();
    // The values are picked for the exports: thousands points, a negative number, an empty
    // percentage, a code with leading zeros, a plain numeric code and a text holding the CSV
    // separator.
    const char *const rows[][6] = {
        {"1", "05/03/2024", "09:00:00", "1.234.567,89", "10,00%", "0012"},
        {"1", "06/03/2024", "17:30:05", "162,50", "", "301"},
        {"2", "31/12/2026", "23:59:59", "-7,00", "2,5%", "A; B"}};
    for (const auto &row : rows) {
        q.Append();
        for (int c = 0; c < 6; ++c)
            q.Fields(c)->SetValue(QLatin1String(row[c]));
        q.Post();
    }
    r.MasterDataSet = &q;
    // The first memo spans the whole width above the others and is exported as a heading line; the
    // memos at height 6 are column titles. Valor starts at 52 while its column starts at 50, so
    // titles have to be matched to columns by the space they share, not by equal left edges.
    r.AddBand(TBandKind::PageHeader, 12).memos = {
        {QRectF(0, 0, 190, 5), QStringLiteral("Vendas por loja")},
        {QRectF(0, 6, 30, 5), QStringLiteral("Dia")},
        {QRectF(30, 6, 20, 5), QStringLiteral("Hora")},
        {QRectF(52, 6, 28, 5), QStringLiteral("Valor")},
        {QRectF(80, 6, 20, 5), QStringLiteral("%")},
        {QRectF(100, 6, 30, 5), QStringLiteral("Código")}};
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 6, QStringLiteral("Loja"));
    group.groupField = QStringLiteral("LOJA");
    group.memos = {{QRectF(0, 0, 100, 5), QStringLiteral("Loja [LOJA]")}};
    r.AddBand(TBandKind::MasterData, 5).memos = {
        {QRectF(0, 0, 30, 5), QStringLiteral("[DIA]")},
        {QRectF(30, 0, 20, 5), QStringLiteral("[HORA]")},
        {QRectF(50, 0, 30, 5), QStringLiteral("[VALOR]")},
        {QRectF(80, 0, 20, 5), QStringLiteral("[PERC]")},
        {QRectF(100, 0, 30, 5), QStringLiteral("[CODIGO]")}};
}

// The cells of one row of the sheet XML: "type:value" or "s<style>:value" as written.
QMap<QString, QString> sheetCells(const QByteArray &sheet)
{
    // Maps a cell reference such as B3 to its stored value, prefixed "text:" when the cell has
    // t="s" and "number:" otherwise. For a text cell the value is an index into the shared
    // strings, so callers check only its prefix. Cells without a value are not in the map, and
    // looking one up gives an empty string.
    QMap<QString, QString> cells;
    // The optional middle group skips a formula, so that the cached result after it is what gets
    // captured.
    static const QRegularExpression cell(
        QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>"));
    for (auto it = cell.globalMatch(QString::fromUtf8(sheet)); it.hasNext();) {
        const auto m = it.next();
        cells.insert(m.captured(1), (m.captured(2).contains(QStringLiteral("t=\"s\""))
                                         ? QStringLiteral("text:")
                                         : QStringLiteral("number:")) +
                                        m.captured(3));
    }
    return cells;
}
} // namespace

TEST(BandedReport, ExportsRowsUnderTheirTitlesWithTheGroupValues)
{
    TNQuery q;
    TNBandedReport r;
    defineSales(r, q);
    r.PrepareReport();
    QTemporaryDir dir;
    auto read = [&dir](const char *name) {
        QFile in(dir.filePath(QLatin1String(name)));
        // The marker keeps a file that cannot be opened apart from one that is merely empty.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    };

    ASSERT_TRUE(r.ExportCSV(dir.filePath(QStringLiteral("v.csv"))));
    // The page's heading, then the titles and the rows.
    EXPECT_EQ(read("v.csv"), QByteArray("Vendas por loja\r\n"
                                        "Loja;Dia;Hora;Valor;%;C\xf3"
                                        "digo\r\n"
                                        "Loja 1;05/03/2024;09:00:00;1.234.567,89;10,00%;0012\r\n"
                                        "Loja 1;06/03/2024;17:30:05;162,50;;301\r\n"
                                        "Loja 2;31/12/2026;23:59:59;-7,00;2,5%;\"A; B\"\r\n"));

    ASSERT_TRUE(r.ExportText(dir.filePath(QStringLiteral("v.txt"))));
    // Each column is as wide as its longest text plus two blanks: 1.234.567,89 has 12 characters,
    // so the next column starts 14 further on. An empty cell is padded like the others, and the
    // last column gets no padding.
    EXPECT_EQ(read("v.txt"),
              QByteArray("Vendas por loja\r\n"
                         "Loja    Dia         Hora      Valor         %       C\xf3"
                         "digo\r\n"
                         "Loja 1  05/03/2024  09:00:00  1.234.567,89  10,00%  0012\r\n"
                         "Loja 1  06/03/2024  17:30:05  162,50                301\r\n"
                         "Loja 2  31/12/2026  23:59:59  -7,00         2,5%    A; B\r\n"));

    // XLSX: the heading, the titles row, then numbers, dates and times as numbers in their formats.
    const QString xlsx = dir.filePath(QStringLiteral("v.xlsx"));
    ASSERT_TRUE(r.ExportXLSX(xlsx));
    const QMap<QString, QString> cells = sheetCells(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    // Row 1 is the heading, row 2 the titles and rows 3 to 5 the data; column A is the group's
    // value and B to F are the data memos.
    EXPECT_EQ(cells.value(QStringLiteral("B2")).left(5), QStringLiteral("text:"));
    EXPECT_EQ(cells.value(QStringLiteral("A3")).left(5), QStringLiteral("text:"));
    // Dates are day first and stored as day serials, so 05/03/2024 is 45356. A time is a fraction
    // of a day: 17:30:05 is 63005 of 86400 seconds, or 0.7292. A percentage is stored divided by
    // 100, so 2,5% is 0.025.
    const QMap<QString, QString> numbers = {
        {QStringLiteral("B3"), QStringLiteral("45356")},
        {QStringLiteral("C4"), QStringLiteral("0.72922453703703")},
        {QStringLiteral("D3"), QStringLiteral("1234567.89")},
        {QStringLiteral("D5"), QStringLiteral("-7")},
        {QStringLiteral("E3"), QStringLiteral("0.1")},
        {QStringLiteral("E5"), QStringLiteral("0.025")},
        {QStringLiteral("F4"), QStringLiteral("301")}};
    // Only the beginning is compared, because the number of digits written after a fraction such
    // as the time's may vary.
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        EXPECT_TRUE(cells.value(it.key()).startsWith(QStringLiteral("number:") + it.value()))
            << it.key().toStdString() << " " << cells.value(it.key()).toStdString();
    EXPECT_EQ(cells.value(QStringLiteral("F3")).left(5), QStringLiteral("text:"))
        << "a code with a leading zero stays text";
    const QByteArray styles = ZipEntry(xlsx, "xl/styles.xml");
    // The number formats keep the decimals of the text: 10,00% needs 0.00% and 2,5% needs 0.0%.
    for (const char *format : {"dd/mm/yyyy", "hh:mm:ss", "#,##0.00", "0.00%", "0.0%"})
        EXPECT_TRUE(styles.contains(QByteArray(QByteArray("formatCode=\"") + format + '"')))
            << format;
    EXPECT_TRUE(ZipEntry(xlsx, "xl/sharedStrings.xml").contains("Loja 2"));
}

// Every value keeps its row and its column: the CSV quotes a value holding the separator, a
// double quote or any line break (a lone CR too) as spreadsheets read it; the text export, whose
// columns cannot quote, turns each line break into a blank and notes each line where it did in
// the client's log, by the column's title; a log it cannot write fails the export.
TEST(BandedReport, ExportsKeepEachValueOnItsRow)
{
    QTemporaryDir logs;
    struct LogFolder
    {
        explicit LogFolder(const QString &folder) { SetClientLogFolder(folder); }
        // The folder is a setting outside the test, so it is reset in a destructor, which also
        // runs when a failed ASSERT leaves the test early.
        ~LogFolder() { SetClientLogFolder(QString()); }
    } logFolder(logs.filePath(QStringLiteral("LOG")));
    const QChar separator = QLatin1Char(';');
    const QList<TDelimitedCase> cases = DelimitedCases(separator);
    TNQuery q;
    q.AddField(QStringLiteral("CASO"), TNFieldType::String, 20);
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 40);
    q.CreateDataSet();
    for (const TDelimitedCase &c : cases) {
        q.Append();
        q.FieldByName(QStringLiteral("CASO"))->SetValue(QLatin1String(c.what));
        q.FieldByName(QStringLiteral("NOME"))->SetValue(c.value);
        q.Post();
    }
    TNBandedReport r;
    r.MasterDataSet = &q;
    // Both titles sit directly above their columns and no other memo is in the header, so the
    // exports have one titles line and no heading before the data.
    r.AddBand(TBandKind::PageHeader, 6).memos = {{QRectF(0, 0, 40, 5), QStringLiteral("Caso")},
                                                 {QRectF(40, 0, 100, 5), QStringLiteral("Nome")}};
    r.AddBand(TBandKind::MasterData, 5).memos = {{QRectF(0, 0, 40, 5), QStringLiteral("[CASO]")},
                                                 {QRectF(40, 0, 100, 5), QStringLiteral("[NOME]")}};
    r.PrepareReport();
    QTemporaryDir dir;
    const auto read = [&dir](const char *name) {
        QFile in(dir.filePath(QLatin1String(name)));
        // Latin-1 maps each byte to one character, so no byte of the file is lost or merged before
        // the comparison.
        return in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll()) : QString();
    };

    ASSERT_TRUE(r.ExportCSV(dir.filePath(QStringLiteral("v.csv")), separator));
    const QList<QStringList> records = ReadDelimited(read("v.csv"), separator);
    // One record more than the cases, for the titles. A line break left outside quotes would split
    // a record and raise the number.
    ASSERT_EQ(records.size(), cases.size() + 1) << read("v.csv").toStdString();
    EXPECT_EQ(records.first(), QStringList({QStringLiteral("Caso"), QStringLiteral("Nome")}));
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(records.at(i + 1), QStringList({QLatin1String(cases[i].what), cases[i].value}))
            << cases[i].what;

    ASSERT_TRUE(r.ExportText(dir.filePath(QStringLiteral("v.txt"))));
    QStringList lines = read("v.txt").split(QStringLiteral("\r\n"));
    // The last line ends in CR LF too, so the split leaves an empty piece, which is taken off
    // before counting.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), cases.size() + 1) << read("v.txt").toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_FALSE(lines.at(i + 1).contains(QLatin1Char('\r'))) << cases[i].what;
        // The position of Nome in the titles line is where the column starts in every line. It is
        // the last column and has no padding, so the rest of the line is exactly the value.
        EXPECT_EQ(lines.at(i + 1).mid(lines.first().indexOf(QStringLiteral("Nome"))),
                  OneLineValue(cases[i].value))
            << cases[i].what;
    }
    QFile log(ClientLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString notes = QString::fromUtf8(log.readAll());
    // Closed here because the file is removed further down, which some platforms refuse while it
    // is open.
    log.close();
    qsizetype broken = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // A case counts as broken when putting it on one line changes it; the flag then serves
        // both as the expected result of the search and as 0 or 1 in the sum.
        const bool breaks = OneLineValue(cases[i].value) != cases[i].value;
        broken += breaks;
        EXPECT_EQ(notes.contains(QStringLiteral(" : Exportação em texto: %1, linha %2: quebra de "
                                                "linha trocada por espaço em Nome\n")
                                     .arg(dir.filePath(QStringLiteral("v.txt")))
                                     .arg(i + 2)),
                  breaks)
            << cases[i].what << "\n"
            << notes.toStdString();
    }
    // The total rules out notes beyond the expected ones, which the searches above would not
    // notice.
    EXPECT_EQ(notes.count(QStringLiteral("Exportação em texto: ")), broken) << notes.toStdString();

    // The log's folder taken by a file: the export fails, saying so.
    ASSERT_TRUE(QFile::remove(ClientLogFile()));
    ASSERT_TRUE(QDir(logs.filePath(QStringLiteral("LOG"))).removeRecursively());
    QFile blocker(logs.filePath(QStringLiteral("LOG")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder of w.txt can be written, as v.txt showed, so the log alone makes this export
    // fail.
    EXPECT_FALSE(r.ExportText(dir.filePath(QStringLiteral("w.txt"))));
    EXPECT_TRUE(r.ExportError().contains(ClientLogFile())) << r.ExportError().toStdString();
}

// A report whose layouts follow each other on pages of their own, each under its title and its
// own caption: every export puts each layout's rows under that layout's title and caption.
TEST(BandedReport, EachLayoutExportedUnderItsOwnTitles)
{
    TNQuery q;
    q.AddField(QStringLiteral("LAYOUT"), TNFieldType::String, 1);
    q.AddField(QStringLiteral("TITULO"), TNFieldType::String, 30);
    q.AddField(QStringLiteral("VALOR"), TNFieldType::String, 10);
    q.CreateDataSet();
    const char *const rows[][3] = {{"A", "Vendas canceladas", "1,50"},
                                   {"A", "Vendas canceladas", "2,00"},
                                   {"D", "Total de Descontos", "3"},
                                   {"D", "Total de Descontos", "4"}};
    for (const auto &row : rows) {
        q.Append();
        for (int c = 0; c < 3; ++c)
            q.Fields(c)->SetValue(QLatin1String(row[c]));
        q.Post();
    }
    TNBandedReport r;
    r.MasterDataSet = &q;
    TReportMemo caption{QRectF(0, 6, 40, 5), QString()};
    // The caption depends on the row the page begins with, so it has to be computed for each page
    // while the data set stands on that row; one computed once would put Valor over the discounts
    // as well.
    caption.onText = [&q] {
        return q.FieldByName(QStringLiteral("LAYOUT"))->AsString() == QLatin1String("D")
                   ? QStringLiteral("Qtd. Descontos")
                   : QStringLiteral("Valor");
    };
    r.AddBand(TBandKind::PageHeader, 12).memos = {
        {QRectF(0, 0, 100, 5), QStringLiteral("[TITULO]")},
        {QRectF(150, 0, 40, 5), QStringLiteral("Página [Page#]")},
        caption};
    // With height 0 and no memos the group only breaks the page where LAYOUT changes. It has no
    // text to repeat, so the exports get no extra column for it.
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 0, QStringLiteral("Layout"));
    group.groupField = QStringLiteral("LAYOUT");
    group.startNewPage = true;
    r.AddBand(TBandKind::MasterData, 5).memos = {{QRectF(0, 0, 40, 5), QStringLiteral("[VALOR]")}};
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 2);

    QTemporaryDir dir;
    const auto read = [&dir](const char *name) {
        QFile in(dir.filePath(QLatin1String(name)));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    };
    ASSERT_TRUE(r.ExportCSV(dir.filePath(QStringLiteral("v.csv"))));
    // The second title and caption are written where the layout changes, and the page number
    // beside the title is left out.
    EXPECT_EQ(read("v.csv"), QByteArray("Vendas canceladas\r\nValor\r\n1,50\r\n2,00\r\n"
                                        "Total de Descontos\r\nQtd. Descontos\r\n3\r\n4\r\n"));
    ASSERT_TRUE(r.ExportText(dir.filePath(QStringLiteral("v.txt"))));
    // The text export also puts an empty line between the two layouts, which the CSV does not.
    EXPECT_EQ(read("v.txt"), QByteArray("Vendas canceladas\r\nValor\r\n1,50\r\n2,00\r\n\r\n"
                                        "Total de Descontos\r\nQtd. Descontos\r\n3\r\n4\r\n"));
    const QString xlsx = dir.filePath(QStringLiteral("v.xlsx"));
    ASSERT_TRUE(r.ExportXLSX(xlsx));
    const QByteArray strings = ZipEntry(xlsx, "xl/sharedStrings.xml");
    for (const char *text : {"Vendas canceladas", "Valor", "Total de Descontos", "Qtd. Descontos"})
        EXPECT_TRUE(strings.contains(text)) << text;
    const QMap<QString, QString> cells = sheetCells(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    // The sheet follows the CSV line by line: rows 1 and 2 are the first title and caption, 3 and
    // 4 its values, 5 and 6 the second title and caption, 7 and 8 its values. A3 is therefore 1,50
    // stored as 1.5, and A6 is the caption Qtd. Descontos.
    EXPECT_TRUE(cells.value(QStringLiteral("A3")).startsWith(QStringLiteral("number:1.5")));
    EXPECT_TRUE(cells.value(QStringLiteral("A7")).startsWith(QStringLiteral("number:3")));
    EXPECT_EQ(cells.value(QStringLiteral("A6")).left(5), QStringLiteral("text:"));
}
