/*
 * Turns a report written cell by cell into printer bytes in a spool file, then previews, prints or
 * saves that file. Print() drives a run: BeginDoc() makes the spool and the first page, the detail
 * event writes through WriteAt(), which breaks full pages with NewPage(), and EndDoc() flushes the
 * last page. Text waits in a grid of cells and its control codes beside it in TSerialize until
 * flushPage() merges the two. OutputDocument() reads the spool back for a raw queue, the host or a
 * file. Reports share one host for user interaction, a silent one until another is installed.
 */
#include "core/report/nreport.h"

#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/common/ni18n.h"
#include "core/common/ninifile.h"
#include "core/common/nprocs.h"
#include "core/report/ntextpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The order must follow the TPrinterCodes enum, since load() stores the value of key i in
// codes[i]. Entry 0 is the printer's name and not a code, so loops over codes start at 1.
const char *const kKeys[TPrinterCodes::Count] = {
    "PrinterName",       "CondensedOn", "CondensedOff", "SuperCondensedOn",
    "SuperCondensedOff", "BoldOn",      "BoldOff",      "ItalicsOn",
    "ItalicsOff",        "LineFeed",    "EjectPage",    "DoubleStrikeOn",
    "DoubleStrikeOff",   "UnderlineOn", "UnderlineOff", "LineSpacing16",
    "LineSpacing18",     "Reset"};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// Everything up to 0x20 counts as blank, so control characters do as well as spaces.
bool isBlank(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

bool isBlank(const QByteArray &s)
{
    for (const char c : s) {
        // Without the cast, bytes from 0x80 up, such as accented letters in Windows-1252, would be
        // negative where char is signed and count as blank.
        if (uchar(c) > 0x20)
            return false;
    }
    return true;
}

// Runs `fn` on scope exit.
template <typename F> struct Finally
{
    F fn;
    // Runs during exception unwinding too, so `fn` must not throw: an exception leaving a
    // destructor ends the program.
    ~Finally() { fn(); }
};
// Lets the call sites write `Finally name{lambda}` without naming the lambda's type.
template <typename F> Finally(F) -> Finally<F>;

// Not owned: whoever installs a host keeps it alive while reports use it. Null means the silent
// host.
TextReportHost *installedHost = nullptr;

// Without a user interface: questions answer No, nothing is shown or printed.
class SilentHost : public TextReportHost
{
public:
    bool askYesNo(const QString &, const QString &) override { return false; }
    void showError(const QString &text) override { qWarning("%s", qPrintable(text)); }
    void showWait(const QString &) override {}
    void hideWait() override {}
    void showPreview(TNTextReport &, const TTextPage &) override {}
    bool showPrintDialog(TNTextReport &, TPrinterDialogInfo &) override { return false; }
    // Returning false makes OutputDocument() fail, so a rendered print without a user interface is
    // reported as an error and not taken as done.
    bool printRendered(const QByteArray &, const TPrinterInfo &, const QString &) override
    {
        return false;
    }
};
} // namespace

// --- printer codes ---

TPrinterCodes TPrinterCodes::defaults()
{
    // Slot 0 stays empty because it belongs to the name. CondensedOff and SuperCondensedOff are
    // both the byte 18, so either one ends both modes.
    TPrinterCodes c;
    c.printerName = QStringLiteral("Default");
    c.codes[CondensedOn] = bytes({15});
    c.codes[CondensedOff] = bytes({18});
    c.codes[SuperCondensedOn] = bytes({15, 27, 77});
    c.codes[SuperCondensedOff] = bytes({18});
    c.codes[BoldOn] = bytes({27, 69});
    c.codes[BoldOff] = bytes({27, 70});
    c.codes[ItalicsOn] = bytes({27, 52});
    c.codes[ItalicsOff] = bytes({27, 53});
    c.codes[LineFeed] = bytes({13, 10});
    c.codes[EjectPage] = bytes({12});
    c.codes[DoubleStrikeOn] = bytes({27, 87, 49});
    c.codes[DoubleStrikeOff] = bytes({27, 87, 48});
    c.codes[UnderlineOn] = bytes({27, 45, 49});
    c.codes[UnderlineOff] = bytes({27, 45, 48});
    c.codes[LineSpacing16] = bytes({27, 50});
    c.codes[LineSpacing18] = bytes({27, 48});
    c.codes[Reset] = bytes({27, 64});
    return c;
}

const char *TPrinterCodes::keyName(int index)
{
    return index >= 0 && index < Count ? kKeys[index] : "";
}

// Reads the file's "name=value" lines over the default codes. It is all or nothing: a missing
// printer name or a single bad number gives the complete defaults, never a mix with the codes read
// so far.
TPrinterCodes TPrinterINI::load(const QString &fileName)
{
    QByteArray text;
    if (!TNIniFile::ReadFile(fileName, &text))
        return TPrinterCodes::defaults();
    QHash<QString, QString> values; // first occurrence of a name wins, names case-insensitive
    for (const QByteArray &raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those that begin with it, so section lines like "[Name]" are
        // passed over and sections are not told apart.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).toLower();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    TPrinterCodes codes = TPrinterCodes::defaults();
    codes.printerName = values.value(QStringLiteral("printername"));
    if (codes.printerName.trimmed().isEmpty())
        return TPrinterCodes::defaults();
    for (int i = 1; i < TPrinterCodes::Count; ++i) {
        // A key the file lacks keeps its default; one present and blank sends nothing.
        const auto found = values.constFind(QString::fromLatin1(kKeys[i]).toLower());
        if (found == values.constEnd())
            continue;
        const QString &value = *found;
        QByteArray code;
        // A value is a list of decimal bytes parted by "#": "#27#69" and "27#69" both give the
        // bytes 27 and 69, since empty parts are skipped.
        for (const QString &item : value.split(QLatin1Char('#'))) {
            if (item.trimmed().isEmpty())
                continue;
            bool ok = false;
            const int b = item.trimmed().toInt(&ok);
            if (!ok || b < 0 || b > 255)
                return TPrinterCodes::defaults();
            code.append(char(b));
        }
        codes.codes[i] = code;
    }
    return codes;
}

namespace {
// Removes every occurrence of the codes not in `keep`, longest codes first so that a code that
// begins with a shorter one (SuperCondensedOn after CondensedOn) goes whole.
QByteArray stripCodes(QByteArray buffer, const TPrinterCodes &codes,
                      std::initializer_list<TPrinterCodes::Code> keep)
{
    QList<QByteArray> strip;
    for (int i = 1; i < TPrinterCodes::Count; ++i) {
        // An empty code has nothing to remove and is left out of the list.
        if (std::find(keep.begin(), keep.end(), i) == keep.end() && !codes.codes[i].isEmpty())
            strip << codes.codes[i];
    }
    // With the default codes, removing 15 before 15 27 77 would leave 27 77 behind in the text.
    std::stable_sort(strip.begin(), strip.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    for (const QByteArray &code : strip)
        buffer.replace(code, QByteArray());
    return buffer;
}
} // namespace

// Prepares text for a host that draws it: line feeds and page ejects stay, other codes go. Each
// form feed gets a carriage return after it, and the last one becomes a blank so that no page
// break follows the last page: "A\fB\f" turns into "A\f\rB \r".
QByteArray RenderedText(const QByteArray &buffer, const TPrinterCodes &codes)
{
    QByteArray out = stripCodes(buffer, codes, {TPrinterCodes::LineFeed, TPrinterCodes::EjectPage});
    out.replace("\f", "\f\r");
    const qsizetype last = out.lastIndexOf('\f');
    if (last >= 0)
        out[last] = ' ';
    return out;
}

// Takes the eject code out as well, since the preview is given one page at a time.
QByteArray PreviewText(const QByteArray &page, const TPrinterCodes &codes)
{
    return stripCodes(page, codes, {TPrinterCodes::LineFeed});
}

// --- TSerialize ---

void TSerialize::Add(quint16 line, quint16 column, const QByteArray &code, bool before)
{
    // A cell holds one code: the first one added stays and a later one for the same cell is
    // ignored.
    if (!Find(line, column))
        m_items.append({line, column, code, before});
}

// The pointer goes into the list and is good only until an item is added or the list is cleared.
const TSerialize::Item *TSerialize::Find(quint16 line, quint16 column) const
{
    for (const Item &item : m_items) {
        if (item.line == line && item.column == column)
            return &item;
    }
    return nullptr;
}

// --- TNTextReport ---

TNTextReport::TNTextReport()
    : DefaultPath(QDir::tempPath()), m_texts(std::make_unique<Ti18n>(QStringLiteral("NREPORT"))),
      m_codes(TPrinterCodes::defaults())
{
}

QString TNTextReport::Text(const char *key) const
{
    return m_texts->Get(QLatin1String(key));
}

TNTextReport::~TNTextReport()
{
    // Closes the spool but leaves the file on disk; Print() is what deletes it.
    m_spool.Close();
}

void TNTextReport::setHost(TextReportHost *host)
{
    installedHost = host;
}

TextReportHost &TNTextReport::host()
{
    static SilentHost silent;
    return installedHost ? *installedHost : silent;
}

// The page grid is sized from lines and columns when a page begins, so the layout must stay fixed
// while a document is open.
void TNTextReport::checkChangeable() const
{
    if (m_open)
        throw ReportError(Text("SCannotChange"));
}

void TNTextReport::setColumns(int value)
{
    checkChangeable();
    if (value < 5 || value > 280)
        throw ReportError(Text("SInvalidColumns"));
    m_columns = quint16(value);
}

void TNTextReport::setLines(int value)
{
    checkChangeable();
    // The page must stay longer than its footer, so to shrink a page below its present footer,
    // lower the footer first.
    if (value < 1 || value > 280 || value <= m_footerLines)
        throw ReportError(Text("SInvalidLines"));
    m_lines = quint16(value);
}

void TNTextReport::setFooterLines(int value)
{
    checkChangeable();
    // Leaves at least two lines for the body: with 66 lines the largest footer is 64.
    if (value < 0 || value >= m_lines - 1)
        throw ReportError(Text("SInvalidFooter"));
    m_footerLines = quint16(value);
}

void TNTextReport::setDefaultRender(bool value)
{
    checkChangeable();
    m_defaultRender = value;
}

// Allowed while a document is open, since copies matter only at output. The upper bound is what
// the 16-bit member can hold.
void TNTextReport::setCopies(int value)
{
    if (value <= 0 || value > 0xFFFF)
        throw ReportError(Text("SInvalidCopies"));
    m_copies = quint16(value);
}

QString TNTextReport::SpoolFileName() const
{
    // Put together from DefaultPath at each call, so DefaultPath must not change between
    // BeginDoc() and the removal of the file.
    return m_spoolName.isEmpty() ? QString() : QDir(DefaultPath).filePath(m_spoolName);
}

void TNTextReport::clearPage()
{
    // Each line has one cell more than there are columns: a text that ends in the last column
    // files its end code in the cell after it.
    m_page = QList<QString>(m_lines, QString(m_columns + 1, QLatin1Char(' ')));
    m_currentLine = 0;
    m_currentColumn = 0;
    m_pageWritten = false;
}

// Opens the spool, loads the printer codes and starts page 1. The codes are loaded before any
// event runs because writes take their start and end codes from them. False means that no spool
// could be made, and then no event is called.
bool TNTextReport::BeginDoc()
{
    if (!m_open) {
        m_spool.Close();
        // The spool is a new file of the user's own. Another report's spool of the same second
        // (its preview), or anything else under the name, a link too, is never opened: the
        // next number is taken instead.
        const QString suffix = QStringLiteral(".PRN");
        const QString first = UniqueFileName(QStringLiteral("TMP"), suffix);
        // Splits the two random digits off: "TMP_101226_175214_07.PRN" gives the stem
        // "TMP_101226_175214_" and the number 7. The loop then tries 07, 08 and so on, going from
        // 99 to 00, each number at most once.
        const QString stem = first.left(first.size() - suffix.size() - 2);
        const int number = first.mid(stem.size(), 2).toInt();
        for (int i = 0; i < 100 && !m_open; ++i) {
            m_spoolName = stem +
                          QStringLiteral("%1").arg((number + i) % 100, 2, 10, QLatin1Char('0')) +
                          suffix;
            m_open = m_spool.Open(SpoolFileName(), 2);
            // exists() follows links and is false for a dangling one, so the link itself is asked
            // about too; otherwise a name taken that way would look like a folder that cannot be
            // written.
            const QFileInfo taken(SpoolFileName());
            if (!m_open && !taken.exists() && !taken.isSymLink())
                break; // not for the name: the folder cannot take the file
        }
        // A name that is not this document's file is never removed at the end.
        if (!m_open)
            m_spoolName.clear();
    }
    m_codes = TPrinterINI::load(QDir::current().filePath(QStringLiteral("Printer.ini")));
    clearPage();
    m_serialize.Clear();
    m_pageNumber = 0;
    if (m_open) {
        DoBeginDoc();
        // Flushes nothing here unless OnBeginDoc wrote something; it raises the page number from 0
        // to 1 and prints the first header.
        NewPage();
    }
    return m_open;
}

void TNTextReport::WriteText(int line, int column, const QString &text, int maxLength)
{
    WriteAt(line, column, text, {}, {}, maxLength);
}

void TNTextReport::WriteDoubleStrike(int line, int column, const QString &text, int maxLength)
{
    WriteAt(line, column, text, m_codes[TPrinterCodes::DoubleStrikeOn],
            m_codes[TPrinterCodes::DoubleStrikeOff], maxLength);
}

// Puts a text into the page grid and files its codes beside it; the other write methods come
// through here. Lines and columns count from 0. In default rendering the line only moves forward:
// a line at or above the current one writes on the current line, while with it off the given line
// is always taken. Reaching the footer's first line breaks the page.
void TNTextReport::WriteAt(int line, int column, const QString &text, const QByteArray &startCode,
                           const QByteArray &endCode, int maxLength)
{
    // The `::` is needed because the member of the same name hides the function.
    QString s = RemoveAccents ? ::RemoveAccents(text) : text;
    // A maxLength of 0 or less, or above the column count, sets no limit; the loop below still
    // stops at the last column.
    if (maxLength > 0 && maxLength <= m_columns)
        s.truncate(maxLength);
    // Set before the possible break, since NewPage() flushes only a page marked as written.
    m_pageWritten = true;

    if (line > m_currentLine || !m_defaultRender) {
        m_currentLine = line;
        const int limit = m_inFooter ? m_lines : m_lines - m_footerLines;
        // While a page is being broken (its footer, header and new-page events run) a write
        // past the limit must not break again: that would never end.
        if (line >= limit && !m_breaking) {
            NewPage();
            ++m_currentLine;
        }
    }
    // Lines outside the page buffer (before BeginDoc, or beyond the last line) are dropped.
    if (m_currentLine < 0 || m_currentLine >= m_page.size())
        return;

    QString &buffer = m_page[m_currentLine];
    int first = 0;
    int last = 0;
    for (qsizetype i = 1; i <= s.size(); ++i) {
        // `pos` counts cells from 1. A negative column cuts the text on the left: column -2 with
        // "ABCD" puts "CD" into cells 1 and 2.
        const qsizetype pos = column + i;
        if (pos < 1)
            continue;
        if (pos > m_columns)
            break;
        buffer[pos - 1] = s.at(i - 1);
        if (first == 0)
            first = int(pos);
        last = int(pos);
    }
    // No character fell inside the page, so there is no place for the codes either.
    if (last == 0)
        return;
    m_currentColumn = last;
    if (!startCode.isEmpty())
        m_serialize.Add(quint16(m_currentLine), quint16(first), startCode, true);
    // flushPage() sends the start code before the first character's cell and the end code after
    // the cell that follows the text: "AB" at column 0 files them at cells 1 and 3.
    if (!endCode.isEmpty())
        m_serialize.Add(quint16(m_currentLine), quint16(last + 1), endCode, false);
}

// Finishes the current page, if anything was written on it, and starts the next with its header.
// The order matters: the new-page event and the footer still write on the old page, so they come
// before the flush, and the header after the grid is cleared.
void TNTextReport::NewPage()
{
    if (!m_open)
        return;
    // The old value is restored, not simply false, because an event may call NewPage() itself and
    // the outer break must still be marked when the inner one ends.
    const bool wasBreaking = m_breaking;
    m_breaking = true;
    Finally restore{[&] { m_breaking = wasBreaking; }};
    if (m_pageWritten) {
        DoNewPage();
        // A break made from inside the footer event must not start the footer again.
        if (m_footerLines > 0 && !m_inFooter)
            DoPrintFooter();
        flushPage();
    }
    ++m_pageNumber;
    clearPage();
    DoBeforePrintHeader();
    DoPrintHeader();
    DoAfterPrintHeader();
}

void TNTextReport::flushPage()
{
    // Codes are filed by line and cell, so any left over would show up on the next page. The reset
    // runs when the write fails too.
    Finally reset{[this] {
        m_pageWritten = false;
        m_serialize.Clear();
    }};
    QByteArray out;
    const QByteArray &lineFeed = m_codes[TPrinterCodes::LineFeed];
    for (int l = 0; l < m_page.size(); ++l) {
        const QString &line = m_page.at(l);
        // A blank line sends its line feed alone, without any codes filed on it.
        if (!isBlank(line)) {
            for (int pos = 1; pos <= line.size(); ++pos) {
                const TSerialize::Item *item = m_serialize.Find(quint16(l), quint16(pos));
                if (item && item->before)
                    out += item->code;
                // Converted one character at a time so that codes can go in between.
                out += ToWindows1252(QStringView(line).mid(pos - 1, 1));
                if (item && !item->before)
                    out += item->code;
            }
        }
        out += lineFeed;
    }
    if (AutoFeed) {
        const QByteArray &eject = m_codes[TPrinterCodes::EjectPage];
        // Strips blanks and line ends from the end of the page, so that the eject code follows the
        // last text directly: with "AB" on the first of 66 lines, the 66 line feeds go and "AB" is
        // followed by the eject code. Form feeds met on the way are kept and stepped over.
        qsizetype k = out.size() - 1;
        while (k >= 0) {
            const char c = out.at(k);
            if (c == ' ' || c == '\r' || c == '\n')
                out.remove(k, 1);
            else if (c != '\f')
                break;
            --k;
        }
        out += eject;
    }
    // A page with no byte above 0x20 is not written at all, not even its eject code when that is a
    // control byte like 12.
    if (!isBlank(out) && m_spool.Write(out) != out.size())
        throw ReportError(Text("SEndDocError"));
}

// Prints the last footer, flushes the last page and closes the spool. False means that buffered
// data could not be written; a failed page write is thrown instead.
bool TNTextReport::EndDoc()
{
    if (m_open && m_pageWritten) {
        try {
            if (m_footerLines > 0) {
                m_currentLine = m_lines - m_footerLines;
                DoPrintFooter();
            }
            flushPage();
        } catch (...) {
            // The end event runs even when the last page fails, and then the error goes on to the
            // caller. The spool is still open at this point; Print() or the destructor closes it.
            m_open = false;
            DoEndDoc();
            throw;
        }
    }
    const bool closed = m_spool.Close();
    m_open = false;
    DoEndDoc();
    return closed;
}

void TNTextReport::DoBeginDoc()
{
    if (OnBeginDoc)
        OnBeginDoc(*this);
}

void TNTextReport::DoEndDoc()
{
    if (OnEndDoc)
        OnEndDoc(*this);
}

void TNTextReport::DoPrintDetail()
{
    if (OnPrintDetail)
        OnPrintDetail(*this);
}

void TNTextReport::PrintDefaultHeader()
{
    const int l = m_currentLine;
    const int c = m_columns;
    // With 40 columns this is a plus, 38 dashes and a plus.
    const QString rule = QLatin1Char('+') + QString(c - 2, QLatin1Char('-')) + QLatin1Char('+');
    const QString bar = QStringLiteral("|");
    WriteText(l, 0, rule);
    WriteText(l + 1, 0, bar);
    WriteText(l + 1, 2,
              ReportInfo.Application + QString(5, QLatin1Char(' ')) + ReportInfo.ReportName);
    // The right edge is written after the text, so a long report name is overwritten there and the
    // frame stays closed.
    WriteText(l + 1, c - 1, bar);
    WriteText(l + 2, 0,
              QStringLiteral("| Data: ") +
                  Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    WriteText(l + 2, c - 1, bar);
    WriteText(l + 3, 0, QStringLiteral("| Pagina:"));
    WriteText(l + 3, 10, QStringLiteral("%1").arg(m_pageNumber, 5, 10, QLatin1Char('0')));
    WriteText(l + 3, c - 1, bar);
    WriteText(l + 4, 0, rule);
}

void TNTextReport::DoPrintHeader()
{
    // The default header takes precedence: OnPrintHeader is not called while it is on.
    if (DefaultHeader)
        PrintDefaultHeader();
    else if (OnPrintHeader)
        OnPrintHeader(*this);
}

void TNTextReport::DoBeforePrintHeader()
{
    if (OnBeforePrintHeader)
        OnBeforePrintHeader(*this);
}

void TNTextReport::DoAfterPrintHeader()
{
    if (OnAfterPrintHeader)
        OnAfterPrintHeader(*this);
}

void TNTextReport::DoNewPage()
{
    if (OnNewPage)
        OnNewPage(*this);
}

void TNTextReport::DoPrintFooter()
{
    if (!OnPrintFooter)
        return;
    // Inside the footer WriteAt() allows lines up to the page's end; otherwise the footer's own
    // first line would break the page.
    m_inFooter = true;
    Finally leave{[this] { m_inFooter = false; }};
    OnPrintFooter(*this);
}

void TNTextReport::DoLoadBuffer(QByteArray &buffer)
{
    if (OnLoadBuffer)
        OnLoadBuffer(*this, buffer);
}

// Reads the document back from the spool: range 0 the whole file, 1 the current page, 2 the pages
// from first to last. Anything else, a reversed range or a page that cannot be read throws.
QByteArray TNTextReport::loadBuffer(int currentPage, int firstPage, int lastPage, int range) const
{
    const QString spool = SpoolFileName();
    QByteArray buffer;
    if (range == 0) {
        QFile file(spool);
        if (spool.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw ReportError(Text("SLoadFailure"));
        const QByteArray text = file.readAll();
        // Read as text lines (ended by CR LF, CR or LF) and joined with CR LF after each.
        qsizetype start = 0;
        // A CR LF pair counts as one line end: "A\rB\r\nC" becomes "A\r\nB\r\nC\r\n", the
        // unfinished last line being closed as well.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c != '\r' && c != '\n')
                continue;
            buffer += text.mid(start, i - start);
            buffer += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        if (start < text.size()) {
            buffer += text.mid(start);
            buffer += "\r\n";
        }
        return buffer;
    }
    TTextPage pages;
    pages.Scan(spool);
    int from = currentPage;
    int to = currentPage;
    if (range == 2) {
        from = firstPage;
        to = lastPage;
    } else if (range != 1) {
        throw ReportError(Text("SLoadFailure"));
    }
    if (to < from)
        throw ReportError(Text("SLoadFailure"));
    for (int p = from; p <= to; ++p) {
        QByteArray page;
        if (!pages.ReadPage(spool, p, page))
            throw ReportError(Text("SLoadFailure"));
        buffer += page;
    }
    return buffer;
}

// The reset goes first, since after the others it would undo them. With the default codes, reset
// on, normal mode and ls16, the bytes are 27 64 18 27 50.
QByteArray TNTextReport::startSequence() const
{
    QByteArray seq;
    if (AutoReset)
        seq += m_codes[TPrinterCodes::Reset];
    switch (PrintMode) {
    case pmNormal:
        seq += m_codes[TPrinterCodes::CondensedOff];
        break;
    case pmCondensed:
        seq += m_codes[TPrinterCodes::CondensedOn];
        break;
    case pmSuperCondensed:
        seq += m_codes[TPrinterCodes::SuperCondensedOn];
        break;
    }
    seq +=
        m_codes[LineSpacing == ls16 ? TPrinterCodes::LineSpacing16 : TPrinterCodes::LineSpacing18];
    return seq;
}

void TNTextReport::OutputDocument(int currentPage, int firstPage, int lastPage, int copies,
                                  int range, int destination, const TPrinterInfo &info)
{
    QByteArray buffer = loadBuffer(currentPage, firstPage, lastPage, range);
    // The handler gets the buffer by reference, so what it changes is what is printed or saved.
    if (PrintTarget == ptDirect || HandleDeviceBuffer)
        DoLoadBuffer(buffer);
    copies = qMax(copies, 1);

    // Read once, so that the wait message is hidden exactly when it was shown.
    const bool wait = DefaultDialog;
    if (wait)
        host().showWait(Text("SCopies").replace(QLatin1String("%d"), QString::number(copies)) +
                        (destination == 1 ? info.outputFile : info.device));
    Finally hide{[wait] {
        if (wait)
            host().hideWait();
    }};

    bool ok = true;
    if (destination == 1) {
        // Every copy into the file, put in place whole or not at all.
        QString error;
        if (!WriteWholeFile(info.outputFile, buffer.repeated(copies), &error))
            throw ReportError(Text("SDeviceFailure") + QLatin1Char('\n') + error);
    } else if (info.outputMode == 0) {
        TRawPrinter printer;
        ok = printer.Open(info.device, info.port, DocumentName);
        if (ok) {
            const QByteArray start = startSequence();
            for (int i = 0; i < copies; ++i) {
                // A failed copy fails the output; the others are still sent.
                if (!start.isEmpty() && !printer.Write(start))
                    ok = false;
                if (!buffer.isEmpty() && !printer.Write(buffer))
                    ok = false;
            }
            // Close() stands first so that it is called even when a write has failed.
            ok = printer.Close() && ok;
        }
    } else {
        // Any output mode other than 0 is drawn by the host, which gets the text without font
        // codes and is called once for each copy.
        const QByteArray text = RenderedText(buffer, m_codes);
        for (int i = 0; i < copies; ++i) {
            if (!host().printRendered(text, info, DocumentName))
                ok = false;
        }
    }
    if (!ok)
        throw ReportError(Text("SDeviceFailure"));
}

void TNTextReport::ShowPreview()
{
    TTextPage pages;
    // A spool without pages shows nothing.
    if (pages.Scan(SpoolFileName()) == 0)
        return;
    host().showPreview(*this, pages);
}

bool TNTextReport::ShowPrintDialog(TPrinterDialogInfo &info)
{
    return host().showPrintDialog(*this, info);
}

// Runs the whole report and returns true only when the chosen target has been served. A cancelled
// print dialog gives false without a message.
bool TNTextReport::Print()
{
    if (!Printers::Installed() && !host().askYesNo(Text("SAlertHeader"), Text("SPrintNotFound")))
        return false;
    // The printer that is current before any event runs. Without printers, when the user goes on
    // anyway, its device stays empty and a raw job goes to the default queue.
    TPrinterInfo startPrinter;
    Printers::CurrentInfo(startPrinter);

    // Runs at each return from here on, so the spool lasts only as long as this call and a preview
    // cannot read it afterwards. After a failed BeginDoc() the name is empty and nothing is
    // deleted.
    Finally removeSpool{[this] {
        m_spool.Close();
        if (!m_spoolName.isEmpty())
            QFile::remove(SpoolFileName());
    }};
    if (!BeginDoc()) {
        host().showError(Text("SBeginError"));
        return false;
    }
    try {
        if (DefaultDialog)
            host().showWait(Text("SGenerating"));
        Finally hide{[this] {
            if (DefaultDialog)
                host().hideWait();
        }};
        DoPrintDetail();
    } catch (const ReportError &e) {
        // Marks the document as closed, so that the layout can be changed and the report started
        // again.
        m_open = false;
        host().showError(e.message());
        return false;
    } catch (...) {
        m_open = false;
        throw;
    }
    bool ended = false;
    try {
        ended = EndDoc();
    } catch (const ReportError &) {
        ended = false;
    }
    if (!ended) {
        host().showError(Text("SEndDocError"));
        return false;
    }

    try {
        switch (PrintTarget) {
        case ptPreview:
            if (AutoFeed) {
                // Only a document with page ejects is previewed; without AutoFeed this target
                // prints the whole spool on the current printer, with no dialog.
                ShowPreview();
            } else {
                TPrinterInfo info;
                Printers::CurrentInfo(info);
                OutputDocument(1, 1, m_pageNumber, m_copies, 0, 0, info);
            }
            break;
        case ptDirect: {
            Printers::Refresh();
            // Refresh() goes back to the system's default queue, but the job still goes to the
            // printer noted at the start, always raw and in portrait.
            TPrinterInfo info = startPrinter;
            info.outputMode = 0;
            info.orientation = 0;
            OutputDocument(1, 1, m_pageNumber, m_copies, 0, 0, info);
            break;
        }
        case ptDialog: {
            TPrinterDialogInfo info;
            if (!ShowPrintDialog(info))
                return false;
            // The current page passed is 1, so range 1 from the dialog prints the first page.
            OutputDocument(1, info.firstPage, info.lastPage, info.copies, info.range,
                           info.destination, info);
            break;
        }
        }
    } catch (const ReportError &e) {
        host().showError(e.message());
        return false;
    }
    return true;
}
