/*
 * Checks the banded report from its prepared pages to what a user sees and saves: the preview
 * window, page drawing, exports, printing to a file and the fitting of texts into cells. Many
 * tests share one path: fill builds the dataset, define lays out the bands, PrepareReport makes
 * the pages, and a preview or an export then works on them. Results are judged from outside, by
 * pixels, by files read back and by the messages the scripted presenter recorded. PrepareReport
 * comes before a preview, drawing, export or BandedFitFaults, while BandedLayoutFaults also runs
 * on a layout that was never prepared.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/report/nbandedreport.h"
#include "core/report/tests/cupsspooler.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/readonlyfolder.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ngauge.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>

#include <zip.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace {
// The integer division i * 3 / rows splits the rows into three consecutive groups: of 120 rows, 0
// to 39 get A, 40 to 79 get B and 80 to 119 get C. Equal GRUPO values stay together, so the group
// header that define adds meets three changes of group and no value twice. With rows at zero the
// loop is skipped, so nothing is divided by zero and the dataset stays empty.
void fill(TNQuery &q, int rows)
{
    q.AddField(QStringLiteral("GRUPO"), TNFieldType::String, 10);
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
    q.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        q.Append();
        q.FieldByName(QStringLiteral("GRUPO"))->SetValue(QString(QChar(u'A' + i * 3 / rows)));
        q.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Nome %1").arg(i + 1));
        q.Post();
    }
}

// The report is given the address of q, so q has to outlive its use by the report; the tests
// declare the dataset before the report, which destroys them in the right order. Names in brackets
// that end in # are values of the report itself, the others are fields of the dataset. Rectangles
// and band heights are in millimetres.
void define(TNBandedReport &r, TNQuery &q)
{
    r.Title = QStringLiteral("Listagem de Teste");
    r.MasterDataSet = &q;
    r.AddBand(TBandKind::PageHeader, 15).memos = {
        {QRectF(0, 0, 100, 6), QStringLiteral("Listagem de Teste")},
        {QRectF(120, 0, 70, 6), QStringLiteral("Página: [Page#] / [TotalPages#]")}};
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 8);
    group.groupField = QStringLiteral("GRUPO");
    group.memos = {{QRectF(0, 0, 50, 6), QStringLiteral("Grupo [GRUPO]")}};
    r.AddBand(TBandKind::MasterData, 5).memos = {{QRectF(0, 0, 80, 5), QStringLiteral("[NOME]")}};
}

// The number of rows of the first sheet of an XLSX file; -1 when it cannot be read.
qsizetype xlsxRows(const QString &file)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!z)
        return -1;
    QByteArray data;
    zip_stat_t st;
    const char *entry = "xl/worksheets/sheet1.xml";
    // A workbook without this entry leaves data empty and ends as -1, like a file that is no
    // archive at all; a sheet that was read but holds no rows gives 0.
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entry, 0)) {
            // The buffer first takes the size stated in the archive, then shrinks to the bytes
            // really read. A failed read returns -1, which resize takes as zero, so it also ends
            // as the -1 of an unreadable file.
            data.resize(qsizetype(st.size));
            data.resize(qsizetype(zip_fread(f, data.data(), st.size)));
            zip_fclose(f);
        }
    }
    zip_close(z);
    // The space after the tag name keeps other elements that begin with the same letters, such as
    // rowBreaks, out of the count.
    return data.isEmpty() ? -1 : data.count("<row ");
}

// Runs pdftotext with "-" as its output name, so the text comes back through standard output and
// no second file is written. The -layout option keeps texts of one line side by side as on the
// page. A tool that does not start or takes over 30 seconds gives an empty string, which makes the
// callers' searches for a text fail.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(BandedPreview, PdfHoldsTitleAndPageTotals)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    TNQuery q;
    fill(q, 120);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    const int n = r.PageCount();
    // With a single page the test could not tell a correct total from a page number repeated as
    // the total.
    ASSERT_GT(n, 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(ExportBandedPDF(r, file, QStringLiteral("Titulo PDF")));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Listagem de Teste")));
    // Both places of %1 take n, so this looks for the last page's header: with 4 pages, "4 / 4".
    // It proves that the total, known only after the last page is made, reached the header.
    EXPECT_TRUE(text.contains(QStringLiteral("%1 / %1").arg(n))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nome 120")));
    // pdftotext ends each page with a form feed, so their number is the number of pages in the
    // PDF.
    EXPECT_EQ(text.count(QLatin1Char('\f')), n);

    // The title passed to the export is document metadata and not page text, so pdfinfo is asked
    // for it.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Titulo PDF")));
}

TEST(BandedPreview, NavigatesZoomsAndExports)
{
    Zemora::ScriptedPresenter presenter;
    TNQuery q;
    fill(q, 10000);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport(); // its speed is measured by the report benchmarks, not here
    TNBandedPreview preview(r);
    const int n = r.PageCount();
    EXPECT_GT(n, 100);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_FALSE(preview.FPrevButton->isEnabled());
    // The clicks go to the real buttons, so the test also covers their connection to the
    // navigation, not just the page arithmetic behind it.
    QTest::mouseClick(preview.FNextButton, Qt::LeftButton);
    EXPECT_EQ(preview.CurrentPage(), 2);
    QTest::mouseClick(preview.FLastButton, Qt::LeftButton);
    EXPECT_EQ(preview.CurrentPage(), n);
    EXPECT_FALSE(preview.FNextButton->isEnabled());
    const int width = preview.PagePixmap().width();
    QTest::mouseClick(preview.FZoomInButton, Qt::LeftButton);
    EXPECT_GT(preview.PagePixmap().width(), width);

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // One file name is queued and the CSV export uses it up; the XLSX export further down then
    // finds none, which stands for a dialog the user cancelled.
    presenter.pushFileName(csv);
    EXPECT_TRUE(preview.ExportCSV());
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Counting line ends also shows what is left out: page headers or the three group headers
    // would raise the number above 10001.
    EXPECT_EQ(in.readAll().count('\n'), 10001) << "the titles row and the 10000 rows";
    EXPECT_FALSE(preview.ExportXLSX()); // cancelled: no file name
}

TEST(BandedPreview, DrawsOnlyThePagesShown)
{
    TNQuery q;
    fill(q, 2000);
    TNBandedReport r;
    r.MasterDataSet = &q;
    // Each page header carries a drawing that tells its page when it is drawn.
    int printed = 0;
    QList<int> drawn;
    TReportMemo mark{QRectF(0, 0, 10, 5), QString()};
    // onPaint runs while the report is prepared, once for each header, and hands back the painter
    // that runs when the page is drawn. The two counters keep these moments apart: printed grows
    // in the first, drawn in the second.
    mark.onPaint = [&printed, &drawn]() -> TPagePainter {
        const int page = ++printed;
        // The page number is captured by value, since printed goes on rising with the later pages;
        // by reference, every painter would report the last page.
        return [page, &drawn](QPainter &, const QRectF &) { drawn << page; };
    };
    r.AddBand(TBandKind::PageHeader, 8).memos = {mark};
    r.AddBand(TBandKind::MasterData, 5).memos = {{QRectF(0, 0, 80, 5), QStringLiteral("[NOME]")}};
    r.PrepareReport();
    // The numbers in drawn can be read as page numbers only if the header was prepared exactly
    // once per page.
    ASSERT_EQ(printed, r.PageCount());
    ASSERT_GT(r.PageCount(), 20);
    TNBandedPreview preview(r);
    // Opening the preview draws the first page and no other, though the pages are all prepared by
    // then.
    EXPECT_EQ(drawn, QList<int>({1}));
    QTest::mouseClick(preview.FNextButton, Qt::LeftButton);
    QTest::mouseClick(preview.FLastButton, Qt::LeftButton);
    // The exact list also rules out a page drawn twice and the pages skipped by the jump from 2 to
    // the last.
    EXPECT_EQ(drawn, QList<int>({1, 2, r.PageCount()}));
}

TEST(BandedPreview, DrawsCellColoursAsBgrAndImages)
{
    TNQuery q;
    fill(q, 2);
    TNBandedReport r;
    r.MasterDataSet = &q;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray png;
    // The buffer writes into png, so the memo receives an encoded PNG file in memory rather than
    // raw pixels.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    TReportBand &data = r.AddBand(TBandKind::MasterData, 20);
    TReportMemo cell{QRectF(0, 0, 40, 20), QString()};
    // The colour is chosen while each row is current. In 0xFF0000 the high byte is blue, so row 1
    // must come out as QColor(0, 0, 255); read as RGB it would be red. Row 2 returns 0xFFFFFFFF
    // and its cell is expected to stay white.
    cell.onColor = [&q] { return q.RecNo() == 1 ? 0xFF0000u : 0xFFFFFFFFu; }; // $BBGGRR: blue
    TReportMemo picture{QRectF(50, 0, 40, 20), QString()};
    picture.image = png;
    data.memos = {cell, picture};
    r.PrepareReport();

    const QSize size(210 * 2, 297 * 2);
    // A new QImage has undefined pixels, so the white expected below depends on DrawBandedPage
    // painting the paper as well as the items.
    QImage page(size, QImage::Format_RGB32);
    QPainter painter(&page);
    DrawBandedPage(painter, r, 0, QSizeF(size));
    painter.end();
    // Row 1 at the top margin (10 mm), row 2 below it; 2 px per mm.
    EXPECT_EQ(page.pixelColor(2 * 30, 2 * 20), QColor(0, 0, 255));
    // Row 2 covers 30 to 50 mm from the top, so 40 mm is its middle; 30 mm across lies inside the
    // first cell, which runs from 10 to 50 mm.
    EXPECT_EQ(page.pixelColor(2 * 30, 2 * 40), QColor(Qt::white));
    // The picture's item starts at the 10 mm margin plus 50 and is 40 mm wide, so 80 mm across is
    // its centre.
    EXPECT_EQ(page.pixelColor(2 * 80, 2 * 20), QColor(255, 0, 0));
}

TEST(BandedPreview, DrawingsPaintedWithTheValuesOfTheirRow)
{
    TNQuery q;
    q.AddField(QStringLiteral("PERC"), TNFieldType::Integer);
    q.CreateDataSet();
    for (int v : {25, 75}) {
        q.Append();
        q.FieldByName(QStringLiteral("PERC"))->SetValue(v);
        q.Post();
    }
    TNBandedReport r;
    r.MasterDataSet = &q;
    TReportMemo bar{QRectF(0, 0, 100, 20), QString()};
    // A bar as long as the row's percentage; a stroke past the item's right edge is clipped.
    bar.onPaint = [&q]() -> TPagePainter {
        // The field is read now, while its row is current, and the painter keeps the plain number.
        // By the time the page is drawn the dataset no longer stands on that row, so a painter
        // that read the field itself would not give each bar its own length.
        const int percent = q.FieldByName(QStringLiteral("PERC"))->AsInteger();
        return [percent](QPainter &p, const QRectF &rect) {
            p.fillRect(QRectF(rect.topLeft(), QSizeF(rect.width() * percent / 100, rect.height())),
                       Qt::red);
            p.fillRect(QRectF(rect.right() + 2, rect.top(), 20, rect.height()), Qt::blue);
        };
    };
    r.AddBand(TBandKind::MasterData, 20).memos = {bar};
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);
    // A drawing without text still counts as an item of its page, hence one empty string for each
    // of the two rows.
    EXPECT_EQ(r.PageTexts(0), QStringList({QString(), QString()}));

    const QSize size(210 * 2, 297 * 2);
    QImage page(size, QImage::Format_RGB32);
    QPainter painter(&page);
    DrawBandedPage(painter, r, 0, QSizeF(size));
    painter.end();
    // 2 px per mm; the bars start at the left margin (10 mm), rows at 10 and 30 mm.
    struct Probe
    {
        int x, y;
        QColor color;
    } probes[] = {{10 + 20, 20, Qt::red},
                  {10 + 30, 20, Qt::white},
                  {10 + 70, 40, Qt::red},
                  {10 + 80, 40, Qt::white},
                  {10 + 105, 20, Qt::white}};
    // The item is 100 mm wide from the 10 mm margin, so 25 percent ends at 35 mm and 75 percent at
    // 85 mm. The probes at 30 and 40 mm enclose the first end, those at 80 and 90 mm the second.
    // The last, at 115 mm, is 5 mm past the item's right edge, where the blue stroke would show if
    // it were not clipped.
    for (const Probe &p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(page.pixelColor(2 * p.x, 2 * p.y), p.color);
    }
}

TEST(BandedPreview, ExcelButtonWritesTheDataRowsOverAnExistingFile)
{
    Zemora::ScriptedPresenter presenter;
    TNQuery q;
    fill(q, 120);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    TNBandedPreview preview(r);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
    {
        // The inner block closes the file before the export starts, so its bytes are on disk under
        // the name that is to be replaced.
        QFile old(xlsx);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
    }
    presenter.pushFileName(xlsx);
    QTest::mouseClick(preview.FXlsButton, Qt::LeftButton);
    ASSERT_EQ(presenter.fileRequests().size(), 1);
    // xlsxRows gives -1 for content that is no archive, so the old text left in place would fail
    // here too.
    EXPECT_EQ(xlsxRows(xlsx), 121) << "the titles row and the 120 rows";
    // Overwritten without a question; the progress went to the total and is hidden.
    EXPECT_TRUE(presenter.records().isEmpty());
    ASSERT_NE(Progress.Window(), nullptr);
    // The gauge counts data rows: its maximum is 120, without the titles row that makes the sheet
    // 121 rows long.
    EXPECT_EQ(Progress.Window()->Gauge->MaxValue(), 120);
    EXPECT_EQ(Progress.Window()->Gauge->Progress(), 120);
    EXPECT_FALSE(Progress.Window()->isVisible());
}

// A text item's face reaches the PDF: the bold caption and the bold values inside a text are
// drawn in a bold font, a report without them uses none.
TEST(BandedPreview, BoldTextsReachThePdf)
{
    // Without the tool the font listing would be empty, and the case without bold would pass
    // without having looked at anything.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty());
    const auto fonts = [](const QString &file) {
        QProcess p;
        p.start(QStringLiteral("pdffonts"), {file});
        return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    QTemporaryDir dir;
    // The same layout is printed both ways, so the plain run shows that a bold font in the other
    // comes from the two switches, caption.font.bold and term.boldValues, and not from the report
    // itself.
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        TNBandedReport r;
        // There is no dataset here: [NOME] is filled from the report's variables.
        r.Variables[QStringLiteral("NOME")] = QStringLiteral("MARIA");
        TReportBand &band = r.AddBand(TBandKind::Title, 40);
        TReportMemo caption{QRectF(0, 0, 80, 5), QStringLiteral("SEGURADO")};
        caption.font.bold = bold;
        TReportMemo term{QRectF(0, 10, 80, 20),
                         QStringLiteral("Eu, [NOME], autorizo a cobrança deste bilhete de seguro "
                                        "junto com a compra.")};
        term.font.size = 9;
        term.boldValues = bold;
        band.memos = {caption, term};
        r.PrepareReport();
        // The item's text is the plain sentence with the value filled in; the bold of MARIA must
        // leave no marks in it. Index 1 is the second memo of the band.
        ASSERT_EQ(r.PageTexts(0).value(1),
                  QStringLiteral("Eu, MARIA, autorizo a cobrança deste bilhete de seguro junto "
                                 "com a compra."));
        const QString file = dir.filePath(QStringLiteral("bold%1.pdf").arg(bold));
        ASSERT_TRUE(ExportBandedPDF(r, file, QStringLiteral("Negrito")));
        // The sentence wraps inside its 80 mm box, so simplified turns line breaks and runs of
        // spaces into single spaces before phrases are searched for.
        const QString text = pdfText(file).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("SEGURADO"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Eu, MARIA, autorizo"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("com a compra."))) << "wrapped, not cut";
        EXPECT_EQ(fonts(file).contains(QStringLiteral("Bold")), bold) << fonts(file).toStdString();
    }
}

// On a full disk every export fails whole: the earlier file of that name stays as it was, no
// part of the new one is left, and the user is told which file and why.
TEST(BandedPreview, ExportsOnAFullDiskKeepTheEarlierFileAndSayWhy)
{
    Zemora::ScriptedPresenter presenter;
    TNQuery q;
    // The rows have to outgrow the limit of 4096 bytes set below. In the CSV the names alone are
    // enough: 600 times "Nome " is 3000 bytes, the numbers 1 to 600 add 1692 and the line ends
    // 600, together 5292.
    fill(q, 600);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    TNBandedPreview preview(r);
    QTemporaryDir dir;
    const std::pair<const char *, QPushButton *> exports[] = {{"out.csv", preview.FCsvButton},
                                                              {"out.txt", preview.FTextButton},
                                                              {"out.xlsx", preview.FXlsButton},
                                                              {"out.pdf", preview.FPdfButton}};
    for (const auto &[name, button] : exports) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QLatin1String(name));
        {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export\n");
        }
        presenter.pushFileName(file);
        // The records pile up over the loop, so each round compares with the number it started
        // from.
        const qsizetype shown = presenter.records().size();
        {
            // The limit lasts for the click alone. The earlier file is written before it and read
            // after it, so neither step can fail because of it.
            FileSizeLimit full(4096);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("earlier export\n"));
        ASSERT_EQ(presenter.records().size(), shown + 1);
        const QString prefix =
            QStringLiteral("Não foi possível gravar o arquivo ") + file + QStringLiteral(": ");
        // The cause after the prefix must be there, but its wording is not compared.
        const QString text = presenter.records().last().text;
        EXPECT_TRUE(text.startsWith(prefix) && text.size() > prefix.size()) << text.toStdString();
    }
    // Hidden files are listed too, so a temporary file left behind by a failed export would show
    // up. The order is by name, which puts the PDF before the text file, unlike the loop.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("out.csv"), QStringLiteral("out.pdf"),
                           QStringLiteral("out.txt"), QStringLiteral("out.xlsx")}));

    // With room again the file is replaced whole.
    presenter.pushFileName(dir.filePath(QStringLiteral("out.pdf")));
    QTest::mouseClick(preview.FPdfButton, Qt::LeftButton);
    QFile pdf(dir.filePath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // The marker %%EOF closes a PDF, so finding it at the end shows that the file was not cut;
    // trimmed drops the line end that may follow it.
    EXPECT_TRUE(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"));
}

// An export to a name where a link to a file of its own was planted replaces the name with the
// export; the file linked to stays as it was.
TEST(BandedPreview, ExportsReplaceALinkAtTheirName)
{
    Zemora::ScriptedPresenter presenter;
    TNQuery q;
    fill(q, 50);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    TNBandedPreview preview(r);
    // The linked file lives in a second folder, so the listing of dir at the end holds nothing but
    // the exports.
    QTemporaryDir dir, elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("privado"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const std::pair<const char *, QPushButton *> exports[] = {{"out.csv", preview.FCsvButton},
                                                              {"out.txt", preview.FTextButton},
                                                              {"out.xlsx", preview.FXlsButton},
                                                              {"out.pdf", preview.FPdfButton}};
    for (const auto &[name, button] : exports) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::link(target, file));
        presenter.pushFileName(file);
        QTest::mouseClick(button, Qt::LeftButton);
        // Writing through the link would change this content, so it is read again after each
        // export.
        QFile linked(target);
        ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
        EXPECT_EQ(linked.readAll(), QByteArray("private\n"));
        const QFileInfo written(file);
        // This check has to stand beside the next two: isFile and size follow a link, so with the
        // link still in place they would describe the 8 bytes of the target and pass.
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_GT(written.size(), 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("out.csv"), QStringLiteral("out.pdf"),
                           QStringLiteral("out.txt"), QStringLiteral("out.xlsx")}));
}

// Printed to a PDF file from the print dialog on a full disk or into a read-only folder: the
// cause is shown, the earlier file stays as it was and nothing is left cut beside it; with room
// the file is written whole.
TEST(BandedPreview, PrintToAFileIsWholeOrRefusedWithItsCause)
{
    Zemora::ScriptedPresenter presenter;
    TNQuery q;
    fill(q, 600);
    TNBandedReport r;
    define(r, q);
    r.PrepareReport();
    TNBandedPreview preview(r);
    // The print dialog asks the print system for its queues, and the process's print library
    // keeps the first server it asked: the tests' own scheduler, as the queue tests use it.
    qputenv("CUPS_SERVER", Spooler::instance().server().toLocal8Bit());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("print.pdf"));
    const QByteArray earlier("earlier print\n");
    enum Way { FullDisk, ReadOnly, Room };
    for (const Way way : {FullDisk, ReadOnly, Room}) {
        SCOPED_TRACE(way);
        // The round before leaves a file of this name, and the dialog is to meet a free one.
        QFile::remove(file);
        // Both restrictions are declared outside the dialog's script so that they outlast it: they
        // start inside the script and stay in force while the preview writes the file. They are
        // lifted right after the click, before the folder is read and before the next round
        // removes the file.
        std::optional<FileSizeLimit> full;
        std::optional<ReadOnlyFolder> readOnly;
        // The dialog's own checks pass; the disk fills, or the folder turns read-only, once it
        // was confirmed, and an earlier file is there by then.
        presenter.push([&](QWidget &w) {
            auto *printers = w.findChild<QComboBox *>(QStringLiteral("printers"));
            auto *name = w.findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *buttons = w.findChild<QDialogButtonBox *>();
            // A failed ASSERT leaves just this lambda, not the test; it guards the pointers used
            // below.
            ASSERT_TRUE(printers && name && buttons);
            printers->setCurrentIndex(printers->count() - 1); // print to a PDF file
            name->setText(file);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(earlier);
            // The earlier file is closed before the limit or the read-only folder begins,
            // otherwise its own writing could be what fails.
            old.close();
            if (way == FullDisk)
                full.emplace(4096);
            else if (way == ReadOnly)
                readOnly.emplace(dir.path());
        });
        const qsizetype shown = presenter.records().size();
        QTest::mouseClick(preview.FPrintButton, Qt::LeftButton);
        full.reset();
        readOnly.reset();
        // The print dialog is itself one record, so a good print adds 1 and a refused one adds 2,
        // the second being the error message checked at the end of the round.
        ASSERT_EQ(presenter.records().size(), shown + 1 + (way == Room ? 0 : 1));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("print.pdf")});
        if (way == Room) {
            EXPECT_TRUE(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"));
            continue;
        }
        EXPECT_EQ(bytes, earlier);
        const QString prefix =
            QStringLiteral("Não foi possível gravar o arquivo ") + file + QStringLiteral(": ");
        const QString text = presenter.records().last().text;
        EXPECT_TRUE(text.startsWith(prefix) && text.size() > prefix.size()) << text.toStdString();
    }
}

// A figure wider than its cell is drawn whole in a smaller face, a name loses the whole
// characters that do not fit, a title shrinks and a wrapped text shrinks into its box; in the
// preview and in the PDF.
TEST(BandedPreview, TextsFittedToTheirCells)
{
    TNQuery q;
    q.AddField(QStringLiteral("DATA"), TNFieldType::Date);
    q.AddField(QStringLiteral("HORA"), TNFieldType::Time);
    q.AddField(QStringLiteral("VALOR"), TNFieldType::Currency);
    q.AddField(QStringLiteral("NOME"), TNFieldType::String, 60);
    q.CreateDataSet();
    q.Append();
    q.FieldByName(QStringLiteral("DATA"))->SetValue(QDate(2026, 12, 7));
    q.FieldByName(QStringLiteral("HORA"))->SetValue(QTime(12, 0));
    q.FieldByName(QStringLiteral("VALOR"))->SetAsCurrency(TCurrency::FromDouble(1234567.89));
    // Sixty letters, every one an "E" with a combining acute accent after it.
    QString name;
    // Each letter takes two code units, so the name has 120 of them, and a cut at an odd position
    // would part a letter from its accent.
    for (int i = 0; i < 60; ++i)
        name += QStringLiteral("E\u0301");
    q.FieldByName(QStringLiteral("NOME"))->SetValue(name);
    q.Post();
    TNBandedReport r;
    r.MasterDataSet = &q;
    r.AddBand(TBandKind::PageHeader, 6).memos = {
        {QRectF(0, 0, 14, 5), QStringLiteral("Operador(a)")},
        {QRectF(14, 0, 14, 5), QStringLiteral("C. Venda")}};
    // This memo sets its fit itself, as its text is empty and the value comes from onText; the
    // date and time memos below leave theirs to the report, and the cases check which fit they
    // get.
    TReportMemo money{QRectF(60, 0, 12, 5), QString()};
    money.onText = [&q] { return q.FieldByName(QStringLiteral("VALOR"))->DisplayText(); };
    money.fit = TReportFit::Shrink;
    TReportMemo wrapped{QRectF(0, 6, 40, 7),
                        QStringLiteral("•  Quebra Acidental: 20% do valor do orçamento\n"
                                       "• Roubo e Furto Qualificado: 20% do valor do bem "
                                       "segurado.")};
    wrapped.font.size = 8;
    r.AddBand(TBandKind::MasterData, 14).memos = {{QRectF(0, 0, 15, 5), QStringLiteral("[DATA]")},
                                                  {QRectF(15, 0, 10, 5), QStringLiteral("[HORA]")},
                                                  {QRectF(25, 0, 35, 5), QStringLiteral("[NOME]")},
                                                  money,
                                                  wrapped};
    // The format is set before PrepareReport because onText reads DisplayText while the pages are
    // made; it turns 1234567.89 into "1.234.567,89".
    q.FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral(",0.00"));
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);

    // An A4 page at 4 pixels per millimetre, the same scale as passed to FitBandedText; the test
    // hands it over as the device and never looks at its pixels.
    QImage page(QSize(210 * 4, 297 * 4), QImage::Format_RGB32);
    struct Case
    {
        QString text;
        TReportFit fit;
        bool shrinks; // else cut
    };
    const Case cases[] = {{QStringLiteral("Operador(a)"), TReportFit::Shrink, true},
                          {QStringLiteral("07/12/2026"), TReportFit::Shrink, true},
                          {QStringLiteral("12:00:00"), TReportFit::Shrink, true},
                          {QStringLiteral("1.234.567,89"), TReportFit::Shrink, true},
                          {name, TReportFit::Cut, false}};
    const TPageItems &items = r.Pages()[0].items;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&c](const TPageItem &i) { return i.text == c.text; });
        ASSERT_TRUE(it != items.end());
        const TPageItem item = *it;
        EXPECT_EQ(item.fit, c.fit);
        const double scale = 4;
        const QRectF rect(item.rect.topLeft() * scale, item.rect.size() * scale);
        const TFittedText f = FitBandedText(item, rect, scale, &page);
        // The text must leave the gap free as well: the 15 mm date cell is 60 pixels wide, less
        // BandedTextGap times 4.
        EXPECT_LE(f.size.width(), rect.width() - BandedTextGap * scale);
        if (c.shrinks) {
            EXPECT_EQ(f.text, c.text);
            EXPECT_LT(f.font.pixelSize(), f.nominalPixelSize) << "the cell is narrower than it";
        } else {
            // A cut text keeps its nominal size; what remains must be a real part of the name,
            // neither empty nor whole, and taken from its beginning.
            EXPECT_EQ(f.font.pixelSize(), f.nominalPixelSize);
            ASSERT_GT(f.text.size(), 0);
            ASSERT_LT(f.text.size(), c.text.size());
            EXPECT_TRUE(c.text.startsWith(f.text));
            EXPECT_TRUE(f.text.endsWith(QChar(0x0301))) << "ends after a whole letter";
        }
    }
    const auto wrappedItem = *std::find_if(items.begin(), items.end(), [](const TPageItem &i) {
        return i.text.startsWith(QStringLiteral("•"));
    });
    // A text that shrinks into its box loses no character, so the length stays the same while the
    // height comes down to the 7 mm, here 28 pixels.
    const TFittedText w = FitBandedText(wrappedItem, QRectF(0, 0, 40 * 4, 7 * 4), 4, &page);
    EXPECT_EQ(w.text.size(), wrappedItem.text.size());
    EXPECT_LE(w.size.height(), 7 * 4);
    EXPECT_TRUE(BandedFitFaults(r).isEmpty())
        << BandedFitFaults(r).join(QLatin1Char('\n')).toStdString();

    // The PDF holds the figures whole and the name's first letters only.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fit.pdf"));
    ASSERT_TRUE(ExportBandedPDF(r, file, QStringLiteral("Ajuste")));
    // The accent may come out of the PDF joined to its letter or apart from it; the composed form
    // makes both a single É, which is counted below.
    const QString text = pdfText(file).normalized(QString::NormalizationForm_C);
    for (const char *figure : {"07/12/2026", "12:00:00", "1.234.567,89", "Operador(a)"})
        EXPECT_TRUE(text.contains(QLatin1String(figure))) << figure << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Roubo e Furto")));
    const qsizetype letters = text.count(QChar(0x00C9));
    EXPECT_GT(letters, 3);
    EXPECT_LT(letters, 60);
}

// The check over a prepared report finds a figure that needs a face too small to read, a figure
// cut by a layout that took it for a name, and texts drawn over each other.
TEST(BandedPreview, FitCheckFindsNarrowColumnsAndOverlaps)
{
    TNBandedReport r;
    // The text begins with a word and the memo sets no fit, so it is treated as one that cuts, and
    // in 12 mm the cut falls in the amount.
    TReportMemo amount{QRectF(0, 12, 12, 5), QString()};
    amount.onText = [] { return QStringLiteral("Total 1.234.567,89"); };
    r.Variables[QStringLiteral("DIA")] = QDate(2026, 12, 13);
    // The two BRT. boxes stand on the same line, one from 20 to 50 mm and the other from 40 to 70,
    // so they share 10 mm. The date gets 4 mm, far too little for ten characters. "Data: [DIA]"
    // has 60 mm to itself and is the control that must not be reported.
    r.AddBand(TBandKind::Title, 20).memos = {{QRectF(0, 0, 4, 5), QStringLiteral("[DIA]")},
                                             {QRectF(20, 6, 30, 5), QStringLiteral("BRT. CUPOM")},
                                             {QRectF(40, 6, 30, 5), QStringLiteral("BRT. RZ")},
                                             {QRectF(100, 0, 60, 5), QStringLiteral("Data: [DIA]")},
                                             amount};
    r.PrepareReport();
    const QStringList faults = BandedFitFaults(r);
    const QString all = faults.join(QLatin1Char('\n'));
    // A date held in a variable prints in its year-first form, not as the day-first text that a
    // date field gives.
    EXPECT_TRUE(all.contains(QStringLiteral("\"2026-12-13\" in 4 x 5 mm: shrinks to")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("\"BRT. CUPOM\" drawn over \"BRT. RZ\"")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("cuts the figure \"1.234.567,89\"")))
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Data:"))) << all.toStdString();
}

// The check over a layout measures each field at the widest value of its column and format (an
// amount of numeric(13,2) with its sign and separators, a date of any month), page numbers and
// the report's date, whatever the rows hold: a column that fits the rows printed may still be
// too narrow.
TEST(BandedPreview, LayoutCheckFindsColumnsTooNarrowForTheirWidestValues)
{
    TNSession session(CentralParams());
    session.Connect();
    TNQuery q(&session, QStringLiteral("SELECT CAST(162.5 AS numeric(13,2)) AS valor, "
                                       "DATE '2026-12-07' AS data, CAST('Ana' AS varchar(20)) "
                                       "AS nome"));
    q.Open();
    q.FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral(",0.00"));
    // The memo's text names the column while onText supplies the formatted value. The width is the
    // one thing that varies, so the same amount is checked once with room and once without.
    auto money = [&q](double width) {
        TReportMemo m{QRectF(0, 0, width, 5), QStringLiteral("[VALOR]")};
        m.onText = [&q] { return q.FieldByName(QStringLiteral("VALOR"))->DisplayText(); };
        m.fit = TReportFit::Shrink;
        return m;
    };
    struct Case
    {
        TReportMemo memo;
        QString fault; // empty: fits
    };
    const Case cases[] = {
        {money(22), {}},
        {money(12), QStringLiteral("shrinks to")},
        {{QRectF(0, 0, 18, 5), QStringLiteral("[DATA]")}, {}},
        {{QRectF(0, 0, 7, 5), QStringLiteral("[DATA]")}, QStringLiteral("shrinks to")},
        {{QRectF(0, 0, 9, 5), QStringLiteral("[Date#] [Time#]")}, QStringLiteral("shrinks to")},
        {{QRectF(0, 0, 30, 5), QStringLiteral("Página [Page#] de [TotalPages#]")}, {}},
        // A name before an amount makes the memo one that cuts: the amount must fit whole.
        {{QRectF(0, 0, 25, 5), QStringLiteral("[NOME] Total: [VALOR]")},
         QStringLiteral("cuts the figure")},
        {{QRectF(0, 0, 60, 5), QStringLiteral("[NOME] Total: [VALOR]")}, {}},
        {{QRectF(0, 0, 40, 5), QStringLiteral("[VALORES]")},
         QStringLiteral("[VALORES] is in no dataset nor variable")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 in %2 mm").arg(c.memo.text).arg(c.memo.rect.width()).toStdString());
        // A new report for each case means that a fault found can come from no memo but this one.
        TNBandedReport r;
        r.MasterDataSet = &q;
        r.AddBand(TBandKind::MasterData, 6, QStringLiteral("Dados")).memos = {c.memo};
        const QStringList faults = BandedLayoutFaults(r);
        const QString all = faults.join(QLatin1Char('\n'));
        if (c.fault.isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << all.toStdString();
            continue;
        }
        ASSERT_FALSE(faults.isEmpty());
        // Not one fault of another kind may appear beside the expected one.
        for (const QString &fault : faults)
            EXPECT_TRUE(fault.contains(c.fault)) << fault.toStdString();
        // The layout is measured for the PDF and for the preview, and a column that is too narrow
        // must be reported for both, with the band's name.
        EXPECT_TRUE(all.contains(QStringLiteral("PDF band Dados"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("preview band Dados"))) << all.toStdString();
    }
    // The amount at its widest: eleven whole digits, two decimals, sign and separators; the
    // amount printed fits.
    TNBandedReport r;
    r.MasterDataSet = &q;
    // The same 12 mm column passes BandedFitFaults, which looks at the printed "162,50", and fails
    // BandedLayoutFaults, which looks at the widest value the column can hold.
    r.AddBand(TBandKind::MasterData, 6).memos = {money(12)};
    r.PrepareReport();
    ASSERT_EQ(r.DataRow(0), QStringList{QStringLiteral("162,50")});
    EXPECT_TRUE(BandedFitFaults(r).isEmpty())
        << BandedFitFaults(r).join(QLatin1Char('\n')).toStdString();
    // numeric(13,2) leaves 13 - 2 = 11 whole digits: two, then three groups of three, each after a
    // point. With the sign, the comma and two decimals that makes 18 characters against the 6 of
    // "162,50". The digits are left open, since which of them is widest depends on the font.
    static const QRegularExpression widest(
        QStringLiteral("widest \"-[0-9]{2}(\\.[0-9]{3}){3},[0-9]{2}\""));
    EXPECT_TRUE(widest.match(BandedLayoutFaults(r).value(0)).hasMatch())
        << BandedLayoutFaults(r).value(0).toStdString();
}
