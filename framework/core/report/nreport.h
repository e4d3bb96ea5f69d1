#pragma once

#include "core/report/nprn.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class Ti18n;
class TTextPage;
class TNTextReport;

// Printer control codes, in the order of Printer.ini's keys.
struct TPrinterCodes
{
    enum Code {
        CondensedOn = 1,
        CondensedOff,
        SuperCondensedOn,
        SuperCondensedOff,
        BoldOn,
        BoldOff,
        ItalicsOn,
        ItalicsOff,
        LineFeed,
        EjectPage,
        DoubleStrikeOn,
        DoubleStrikeOff,
        UnderlineOn,
        UnderlineOff,
        LineSpacing16,
        LineSpacing18,
        Reset
    };
    static constexpr int Count = 18;

    QString printerName = QStringLiteral("Default");
    std::array<QByteArray, Count> codes; // index 0 unused (the printer name)

    const QByteArray &operator[](Code c) const { return codes[c]; }
    static TPrinterCodes defaults();
    static const char *keyName(int index); // "PrinterName", "CondensedOn", ...
};

// Reads Printer.ini: Name=Value lines, each code a list of decimal byte values joined by "#".
namespace TPrinterINI {
// Any failure (missing file, blank printer name, an item that is not a byte value) gives the
// defaults. A code key the file does not hold takes its default; one present and blank is empty.
TPrinterCodes load(const QString &fileName);
} // namespace TPrinterINI

// Code insertions of one page: at most one per (line, position); the first one added wins.
class TSerialize
{
public:
    struct Item
    {
        quint16 line;
        quint16 column; // 1-based position in the line
        QByteArray code;
        bool before;
    };
    void Add(quint16 line, quint16 column, const QByteArray &code, bool before);
    const Item *Find(quint16 line, quint16 column) const;
    void Clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<Item> m_items;
};

// Carries the message of a refused property change or a failed output.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What a text report needs of the user interface: messages, the wait window, the preview, the
// print dialog and output on a printer in a fixed-pitch font. The widgets library installs one.
class TextReportHost
{
public:
    virtual ~TextReportHost() = default;
    // Yes/No question with the warning image.
    virtual bool askYesNo(const QString &header, const QString &text) = 0;
    // Message with a blank header, OK and the information image.
    virtual void showError(const QString &text) = 0;
    virtual void showWait(const QString &text) = 0;
    virtual void hideWait() = 0;
    virtual void showPreview(TNTextReport &report, const TTextPage &pages) = 0;
    virtual bool showPrintDialog(TNTextReport &report, TPrinterDialogInfo &info) = 0;
    // Prints `text` (already stripped of codes other than line feed and form feed) in a
    // fixed-pitch font at 7 points, with the orientation of `info`, titled `title`.
    virtual bool printRendered(const QByteArray &text, const TPrinterInfo &info,
                               const QString &title) = 0;
};

// The buffer of the rendered mode: every code except LineFeed and EjectPage removed, a CR after
// every form feed and the last form feed turned into a blank.
QByteArray RenderedText(const QByteArray &buffer, const TPrinterCodes &codes);
// A page as the preview shows it: every code except LineFeed removed.
QByteArray PreviewText(const QByteArray &page, const TPrinterCodes &codes);

enum TPrintMode { pmNormal, pmCondensed, pmSuperCondensed };
enum TLineSpacing { ls16, ls18 };
enum TPrintTarget { ptPreview, ptDirect, ptDialog };

struct TReportInfo
{
    QString ReportName;
    QString Application;
};

// Character-mode report: the handlers write texts at line and column positions into a page
// buffer of Lines x Columns characters; finished pages go to a spool file in DefaultPath, which
// Print then shows, prints or writes to a file and deletes.
class TNTextReport
{
public:
    using Event = std::function<void(TNTextReport &)>;
    using LoadBufferEvent = std::function<void(TNTextReport &, QByteArray &)>;

    TNTextReport();
    virtual ~TNTextReport();
    TNTextReport(const TNTextReport &) = delete;
    TNTextReport &operator=(const TNTextReport &) = delete;

    // Installs the user-interface side for every report; null restores the silent default.
    static void setHost(TextReportHost *host);
    static TextReportHost &host();

    // Properties.
    bool AutoFeed = true;
    bool AutoReset = false;
    QString DefaultPath;
    bool DefaultDialog = true;
    QString DocumentName;
    TPrintMode PrintMode = pmNormal;
    TLineSpacing LineSpacing = ls16;
    bool RemoveAccents = false;
    bool DefaultHeader = true;
    TReportInfo ReportInfo;
    TPrintTarget PrintTarget = ptPreview;
    bool HandleDeviceBuffer = false;

    // Checked properties: throw ReportError with the refusal's message.
    quint16 Columns() const { return m_columns; }
    void setColumns(int value);
    quint16 Lines() const { return m_lines; }
    void setLines(int value);
    quint16 FooterLines() const { return m_footerLines; }
    void setFooterLines(int value);
    bool DefaultRender() const { return m_defaultRender; }
    void setDefaultRender(bool value);
    quint16 Copies() const { return m_copies; }
    void setCopies(int value);

    Event OnBeginDoc, OnEndDoc, OnPrintDetail, OnPrintHeader, OnBeforePrintHeader,
        OnAfterPrintHeader, OnNewPage, OnPrintFooter;
    LoadBufferEvent OnLoadBuffer;

    int CurrentLine() const { return m_currentLine; }
    int PageNumber() const { return m_pageNumber; }
    bool Printing() const { return m_open; }

    // The spool file of the current document (DefaultPath + its unique name).
    QString SpoolFileName() const;
    const TPrinterCodes &PrinterCodes() const { return m_codes; }

    // Generates the report and outputs it by PrintTarget; false when it failed or was declined.
    bool Print();
    void WriteText(int line, int column, const QString &text, int maxLength = 0);
    void WriteDoubleStrike(int line, int column, const QString &text, int maxLength = 0);
    virtual void WriteAt(int line, int column, const QString &text, const QByteArray &startCode,
                         const QByteArray &endCode, int maxLength);
    void NewPage();
    virtual bool BeginDoc();
    virtual bool EndDoc();

    // Sends the generated document to a printer (raw or rendered) or a file. Throws ReportError.
    void OutputDocument(int currentPage, int firstPage, int lastPage, int copies, int range,
                        int destination, const TPrinterInfo &info);
    void ShowPreview();
    bool ShowPrintDialog(TPrinterDialogInfo &info);

protected:
    virtual void DoBeginDoc();
    virtual void DoEndDoc();
    virtual void DoPrintDetail();
    virtual void PrintDefaultHeader();
    virtual void DoPrintHeader();
    virtual void DoBeforePrintHeader();
    virtual void DoAfterPrintHeader();
    virtual void DoNewPage();
    virtual void DoPrintFooter();
    virtual void DoLoadBuffer(QByteArray &buffer);

private:
    QString Text(const char *key) const; // message of the table "NREPORT"
    void clearPage();
    void flushPage();
    void checkChangeable() const;
    QByteArray loadBuffer(int currentPage, int firstPage, int lastPage, int range) const;
    QByteArray startSequence() const;

    std::unique_ptr<Ti18n> m_texts;
    quint16 m_columns = 80;
    quint16 m_lines = 64;
    quint16 m_footerLines = 0;
    bool m_defaultRender = true;
    quint16 m_copies = 1;

    QList<QString> m_page;
    int m_currentLine = 0;
    int m_currentColumn = 0;
    int m_pageNumber = 0;
    bool m_pageWritten = false;
    bool m_inFooter = false;
    bool m_breaking = false;
    bool m_open = false;
    TSerialize m_serialize;
    TPrinterCodes m_codes;
    TFileWriter m_spool;
    QString m_spoolName;
};
