#pragma once

#include "core/common/nfiles.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <iterator>
#include <utility>

class QPainter;
class TNField;
class TNQuery;

// Draws into `rect` (device pixels) when the page is drawn.
using TPagePainter = std::function<void(QPainter &painter, const QRectF &rect)>;

// A banded report defined in code, prepared into a page model in one pass over the rows
// ([TotalPages#] is filled in once the last page is known). Sizes in millimetres; band heights are
// fixed, texts are not measured. Memo texts expand [Page#], [TotalPages#], [Line#], [Date#] and
// [Time#] (when prepared, dd/MM/yyyy and HH:mm:ss), report variables [Name] and fields of the
// master or detail row [FIELD]. Every detail band prints for each detail row (its print condition
// choosing); a data band without memos adds no data row.
enum class TBandKind {
    Title,
    PageHeader,
    PageFooter,
    GroupHeader,
    GroupFooter,
    MasterData,
    DetailData,
    Summary
};

// The face of a text item. A text with a size wraps at its item's width from the top; a text
// without one is one line, sized from its item's height.
struct TReportFont
{
    QString family;  // empty: the report's face
    double size = 0; // points
    bool bold = false;
    bool italic = false;
};

// How a one-line text wider than its item is fitted: Shrink draws it whole in a smaller face
// (figures, dates, times, titles), Cut keeps the whole characters that fit (names). Auto: a fixed
// text, or one whose references all expand to numbers, dates or times, shrinks; any other is cut.
// A wrapped text always shrinks until it fits its box.
enum class TReportFit { Auto, Shrink, Cut };

struct TReportMemo
{
    QRectF rect; // within the band
    QString text;
    quint32 color = 0xFFFFFFFF; // background as $BBGGRR; 0xFFFFFFFF none
    // Per-row (per-cell) background: returns $BBGGRR or 0xFFFFFFFF for none.
    std::function<quint32()> onColor;
    QByteArray image; // an image's bytes instead of text
    // The text when the band prints (e.g. totals of the group just ended), expanded like text.
    std::function<QString()> onText;
    // A drawing instead of text: called when the band prints, it returns the painter that
    // draws the item (holding the values it needs, since the rows move on).
    std::function<TPagePainter()> onPaint;
    TReportFont font;
    // The values the text's [FIELD] and [Variable] references expand to are drawn bold.
    bool boldValues = false;
    TReportFit fit = TReportFit::Auto; // a text given by onText is cut unless it says Shrink
    // The title of the item's column in the exports. Empty: the nearest title printed above
    // it; for a group header's value, its text before the first reference.
    QString exportTitle;
};

struct TReportBand
{
    TBandKind kind = TBandKind::MasterData;
    QString name;
    double height = 5;
    QList<TReportMemo> memos;
    QString groupField;                // group header/footer: the key field of the master row
    std::function<bool()> printIf;     // print condition; printed when empty or true
    std::function<quint32()> rowColor; // data bands: the row's background ($BBGGRR)
    // Begins on a new page unless nothing but the page header is on the current one.
    bool startNewPage = false;
    // Group header: printed again below the page header of each page its group continues on.
    bool repeatOnNewPage = false;
    // Group header: when set, the exports put the group's key (the text of groupField) under
    // this title in front of each of its rows.
    QString exportKey;
    // Each line of the band (its items at one height) that holds an item with an exportTitle is
    // an export row too, the items of the line its cells under their exportTitles (totals).
    bool exportLines = false;
};

// One drawn item of a prepared page, in millimetres from the paper's top-left corner.
struct TPageItem
{
    QRectF rect;
    QString text;
    quint32 color = 0xFFFFFFFF;
    QByteArray image;
    QString band;
    TPagePainter paint; // a drawing instead of text
    TReportFont font;
    QList<std::pair<qsizetype, qsizetype>> boldRanges; // (start, length) within the text
    TReportFit fit = TReportFit::Cut;                  // as prepared: Shrink or Cut
};

// The items of a prepared page, kept compact: per item its memo, where its band printed and
// its colour; the texts that differ from the memo's in one buffer. An item is made whole when
// it is read. The page refers to the bands of its report and lives no longer than it.
class TPageItems
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TPageItem;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = TPageItem;

        const_iterator() = default;
        const_iterator(const TPageItems *items, qsizetype index) : FItems(items), FIndex(index) {}
        TPageItem operator*() const { return FItems->at(FIndex); }
        const_iterator &operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++FIndex;
            return old;
        }
        bool operator==(const const_iterator &other) const { return FIndex == other.FIndex; }

    private:
        const TPageItems *FItems = nullptr;
        qsizetype FIndex = 0;
    };

    qsizetype size() const { return FRecords.size(); }
    bool isEmpty() const { return FRecords.isEmpty(); }
    TPageItem at(qsizetype index) const;
    TPageItem operator[](qsizetype index) const { return at(index); }
    QString text(qsizetype index) const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    friend class TNBandedReport;
    enum : quint8 { OwnText = 1, MemoText = 2, HasExtra = 4, Shrink = 8 };
    struct Record
    {
        const TReportBand *band;
        double top; // of the band on the paper
        quint32 color;
        quint32 textFrom; // OwnText: where the text lies in FTexts
        quint32 textLength;
        quint16 memo; // index in the band's memos
        quint8 flags;
    };
    // What few items carry beyond the record (a drawing, bold ranges), by record index.
    struct Extra
    {
        qsizetype record;
        TPagePainter paint;
        QList<std::pair<qsizetype, qsizetype>> boldRanges;
    };

    void append(const TReportBand &band, qsizetype memo, double top, quint32 color,
                const QString &text, TPagePainter paint,
                QList<std::pair<qsizetype, qsizetype>> boldRanges, bool shrink);
    void setText(qsizetype index, const QString &text);
    void squeeze();

    QList<Record> FRecords;
    QString FTexts;
    QList<Extra> FExtras;
    double FLeft = 0; // the left margin when prepared
};

struct TPreparedPage
{
    TPageItems items;
};

class TNBandedReport
{
public:
    TNBandedReport();

    QString Title;
    double PageWidth = 210, PageHeight = 297;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    TNQuery *MasterDataSet = nullptr;
    TNQuery *DetailDataSet = nullptr;
    // Called before the detail rows of a master row (e.g. to re-open the detail query).
    std::function<void()> OnDetailLink;
    QMap<QString, QVariant> Variables;

    // The band stays where it is while others are added.
    TReportBand &AddBand(TBandKind kind, double height, const QString &name = {});
    const std::deque<TReportBand> &Bands() const { return FBands; }

    // Builds the page model; rows of the master (and detail) dataset are read from the first.
    void PrepareReport();
    const QList<TPreparedPage> &Pages() const { return FPages; }
    int PageCount() const { return int(FPages.size()); }
    // The texts of a page, in drawing order.
    QStringList PageTexts(int page) const;
    // Data-band rows of the last preparation: each the texts of its memos.
    QList<QStringList> DataRows() const;
    int DataRowCount() const { return int(FDataRows.size()); }
    QStringList DataRow(int row) const;

    // Export tables: each data row (and line of a band that exports its lines) one row, the
    // values of the group headers it prints under first, each run of rows with the same titles
    // under a row of the column titles (the group values' titles, then the header texts printed
    // above the band's columns or the items' export titles, as the row's page shows them). The
    // page's heading (the other texts of its page and group headers, a page number excepted, and
    // the report title's on its page) goes before the rows under it whenever it changes, one
    // heading row a text, so that each page or layout reads under its own title. A file is written
    // whole or not at all, replacing one of that name; false when it cannot be written,
    // ExportError() saying why, an earlier file of that name left as it was.
    bool ExportCSV(const QString &fileName, QChar separator = QLatin1Char(';')) const;
    // One line per row, the columns of each run of rows padded to their widest text. A line
    // break in a value becomes a blank, each line where one did noted in the client's log
    // (LineBreakNote, nfiles.h); false as well when the log cannot be written.
    bool ExportText(const QString &fileName) const;
    // One worksheet; numbers, dates and times as such in the format their texts show.
    bool ExportXLSX(const QString &fileName) const;
    QString ExportError() const { return FExportError; }
    // The rows the exports write: titles rows flagged.
    struct ExportRow
    {
        bool titles = false;
        QStringList cells;
        bool heading = false; // a titles row of one text: the page's heading
    };
    QList<ExportRow> ExportTable() const;
    // Progress of the exports: position of max, one step per data row and per exported line.
    std::function<void(int position, int max)> OnProgress;
    std::function<void()> OnProgressEnd;

private:
    void progress(int position) const;
    void run();
    // Writes the page count where [TotalPages#] was expanded.
    void fillTotalPages();
    void newPage();
    void endPage();
    void printBand(const TReportBand &band);
    // `values`, when given, receives where each expanded value lies in the result; `figures`,
    // whether every reference expanded to a number, a date or a time.
    QString expand(const QString &text, QList<std::pair<qsizetype, qsizetype>> *values = nullptr,
                   bool *figures = nullptr) const;
    // The field `name` of the detail row, else of the master row; null when neither has it.
    const TNField *rowField(const QString &name) const;
    const TReportBand *band(TBandKind kind) const;
    QList<const TReportBand *> bands(TBandKind kind) const;
    double footerHeight() const;

    std::deque<TReportBand> FBands;
    QDateTime FPrepared;
    QList<TPreparedPage> FPages;
    // A data row: the items of one band's print on a page, and the group headers it printed
    // under (an index in FContexts, -1 for none).
    struct DataRowItems
    {
        int page;
        int first;
        int count;
        const TReportBand *band = nullptr;
        int context = -1;
    };
    QList<DataRowItems> FDataRows;
    // The exported lines of bands that export them: the items of the line, printed before
    // data row `beforeRow`.
    struct ExportLine
    {
        int beforeRow = 0;
        int page = 0;
        QList<int> items;
        const TReportBand *band = nullptr;
        int context = -1;
    };
    QList<ExportLine> FExportLines;
    // Per group print: the group's key when its header exports it.
    QList<QString> FGroupKeys;
    // The prints of group headers, and the lists of them in progress that data rows refer to.
    QList<DataRowItems> FGroupPrints;
    QHash<const TReportBand *, int> FLastGroupPrint;
    QList<QList<int>> FContexts;
    bool FContextChanged = true;
    QStringList titlesOf(const DataRowItems &row) const;
    // The heading texts of `page` printed before its item `before`: those of the title band,
    // then those of the page and group headers (not column `titles`, not group values, not page
    // numbers).
    std::pair<QStringList, QStringList> headingOf(int page, qsizetype before,
                                                  const QSet<QString> &titles) const;
    QStringList groupValues(int context) const;
    QStringList groupTitles(int context) const;
    // Records the group context of the rows that print now (once it changed).
    int currentContext();
    mutable QString FExportError;
    double FY = 0;
    // [TotalPages#] met while expanding the current memo; where it was met: (page, item).
    mutable bool FTotalPagesMet = false;
    QList<std::pair<int, int>> FTotalPagesItems;
    int FLine = 0;
    bool FFinishing = false;
    bool FBodyPrinted = false; // a band other than the page header is on the current page
    QList<const TReportBand *> FOpenHeaders; // the group headers of the groups in progress
};
