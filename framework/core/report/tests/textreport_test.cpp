/*
 * Runs TNTextReport from its write calls to the finished output. The layout tests print through
 * the dialog into out.prn and compare either exact bytes or lines split by page. Other tests check
 * property limits, the life of the spool file, the preview, and OutputDocument with page ranges
 * and copies. Two ways lead to output: Print does everything and shows errors through the host,
 * while BeginDoc, the writes, EndDoc and OutputDocument are called one by one and throw
 * ReportError.
 */
#include "core/report/tests/reportfixture.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
// A report that prints through the dialog into out.prn (all pages, `copies` copies).
QByteArray printToFile(ReportTest *, RecordingHost &host, TNTextReport &r, const QString &file,
                       int copies = 1)
{
    r.PrintTarget = ptDialog;
    host.answer = true; // no print queue here: go on anyway
    host.confirmDialog = true;
    // Starts from a fresh record so that nothing set for an earlier report carries over;
    // destination 1 sends the output to outputFile.
    host.dialogInfo = TPrinterDialogInfo{};
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = file;
    host.dialogInfo.copies = copies;
    EXPECT_TRUE(r.Print()) << host.errors.join(QLatin1Char('\n')).toStdString();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Pages of an output with form feeds, each as its lines without line ends and trailing blanks.
QList<QStringList> pagesOf(const QByteArray &out)
{
    QList<QStringList> pages;
    for (const QByteArray &page : out.split('\f')) {
        QStringList lines;
        for (QByteArray line : page.split('\n')) {
            while (line.endsWith(' ') || line.endsWith('\r'))
                line.chop(1);
            lines << QString::fromLatin1(line);
        }
        pages << lines;
    }
    // Splitting yields one piece more than there are form feeds. It is empty, or a lone line end
    // that splits into two empty lines, and neither is a page.
    if (pages.last() == QStringList{QString(), QString()} || pages.last() == QStringList{QString()})
        pages.removeLast(); // what follows the last form feed
    return pages;
}

// A line that is followed by a line end is padded to one more than the 40 columns. The last line
// before a form feed is not padded.
QByteArray line41(const QByteArray &s)
{
    return s.leftJustified(41, ' ') + "\r\n";
}
} // namespace

TEST_F(ReportTest, TwoPageReportWrittenToFileHasExactBytes)
{
    TNTextReport r;
    r.setColumns(40);
    r.setLines(10);
    r.DefaultPath = dir.path();
    r.ReportInfo = {QStringLiteral("Lista"), QStringLiteral("App")};
    r.OnPrintDetail = [](TNTextReport &rep) {
        rep.WriteText(6, 2, QStringLiteral("Preço A"));
        rep.WriteDoubleStrike(7, 0, QStringLiteral("Total"));
        rep.NewPage();
        rep.WriteText(6, 0, QStringLiteral("Fim"));
    };
    const QByteArray out = printToFile(this, host, r, path(QStringLiteral("out.prn")));

    const QByteArray rule = "+" + QByteArray(38, '-') + "+";
    // Each row of the box is 40 characters wide: in the second, "| App     Lista" has 15, then
    // come 24 blanks and the closing bar. The page number is padded to five digits.
    auto header = [&](const QByteArray &page) -> QByteArray {
        return line41(rule) + line41("| App     Lista" + QByteArray(24, ' ') + "|") +
               line41("| Data: 10/12/2026 17:52:14" + QByteArray(12, ' ') + "|") +
               line41("| Pagina: 0000" + page + QByteArray(24, ' ') + "|") + line41(rule);
    };
    const QByteArray expected = header("1") + "\r\n" + line41("  Pre\xE7o A") +
                                "\x1bW1Total \x1bW0\f" // end code after the following blank
                                + header("2") + "\r\n" + "Fim\f" + "\r\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(spoolFiles().isEmpty()) << "spool file left behind";
    EXPECT_EQ(r.PageNumber(), 2);
}

TEST_F(ReportTest, FooterLinesKeepTheWritingLimit)
{
    TNTextReport r;
    r.setLines(12);
    r.setFooterLines(2);
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    int newPages = 0;
    // This handler runs on every page even though the built-in header is switched off.
    r.OnPrintHeader = [](TNTextReport &rep) {
        rep.WriteText(0, 0, QStringLiteral("H%1").arg(rep.PageNumber()));
    };
    // Counts page breaks only; the first page does not raise the event, so two pages give 1.
    r.OnNewPage = [&](TNTextReport &) { ++newPages; };
    // Inside the footer the lines up to Lines - 1 are allowed.
    r.OnPrintFooter = [](TNTextReport &rep) {
        rep.WriteText(rep.Lines() - 2, 0, QStringLiteral("F1"));
        rep.WriteText(rep.Lines() - 1, 0, QStringLiteral("F2"));
    };
    r.OnPrintDetail = [](TNTextReport &rep) {
        for (int i = 1; i <= 12; ++i)
            rep.WriteText(rep.CurrentLine() + 1, 0, QStringLiteral("L%1").arg(i));
    };
    const QList<QStringList> pages = pagesOf(printToFile(this, host, r, path("out.prn")));

    const QStringList page1{"H1", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "F1", "F2"};
    // L10 reached the footer: a new page, written on the line after the header.
    const QStringList page2{"H2", "L10", "L11", "L12", "", "", "", "", "", "", "F1", "F2"};
    EXPECT_EQ(pages, (QList<QStringList>{page1, page2}));
    EXPECT_EQ(newPages, 1);
}

TEST_F(ReportTest, LineBelowCurrentLineFollowsDefaultRender)
{
    struct Case
    {
        bool defaultRender;
        QStringList page;
    };
    const Case cases[] = {
        {true, {"", "", "", "", "", "B"}},
        {false, {"", "", "", "B", "", "A"}},
    };
    for (const Case &c : cases) {
        TNTextReport r;
        r.setDefaultRender(c.defaultRender);
        r.DefaultHeader = false;
        r.DefaultPath = dir.path();
        r.OnPrintDetail = [](TNTextReport &rep) {
            rep.WriteText(5, 0, QStringLiteral("A"));
            rep.WriteText(3, 0, QStringLiteral("B"));
        };
        EXPECT_EQ(pagesOf(printToFile(this, host, r, path("out.prn"))), QList<QStringList>{c.page})
            << "DefaultRender " << c.defaultRender;
    }
}

TEST_F(ReportTest, WriteCutsToMaxLengthAndRemovesAccents)
{
    struct Case
    {
        bool removeAccents;
        int maxLength;
        QStringList page;
    };
    // A length of 0 means no limit, and the limit counts characters of the text: 3 leaves "Aca", 4
    // leaves the four letters of the first word.
    const Case cases[] = {
        {true, 0, {"Acao Sao"}},
        {true, 3, {"Aca"}},
        {false, 4, {"Ação"}},
        {false, 81, {"Ação São"}}, // above Columns: no limit
    };
    for (const Case &c : cases) {
        TNTextReport r;
        r.RemoveAccents = c.removeAccents;
        r.DefaultHeader = false;
        r.DefaultPath = dir.path();
        r.OnPrintDetail = [&c](TNTextReport &rep) {
            rep.WriteText(0, 0, QStringLiteral("Ação São"), c.maxLength);
        };
        EXPECT_EQ(pagesOf(printToFile(this, host, r, path("out.prn"))), QList<QStringList>{c.page})
            << c.removeAccents << " " << c.maxLength;
    }
}

TEST_F(ReportTest, WithoutAutoFeedEveryPageHasAllLineEndsAndNoEject)
{
    TNTextReport r;
    r.setLines(4);
    r.AutoFeed = false;
    r.DefaultHeader = false;
    r.DefaultPath = dir.path();
    r.OnPrintDetail = [](TNTextReport &rep) {
        rep.WriteText(1, 0, QStringLiteral("X"));
        rep.NewPage();
        rep.WriteText(2, 0, QStringLiteral("Y"));
    };
    const QByteArray out = printToFile(this, host, r, path("out.prn"));
    const QByteArray blanks(80, ' ');
    // Each page has exactly four line ends: one before X and three after it, then two before Y and
    // two after it. No line end follows the last page, unlike output with form feeds.
    EXPECT_EQ(out, "\r\nX" + blanks + "\r\n\r\n\r\n" + "\r\n\r\nY" + blanks + "\r\n\r\n");
}

TEST_F(ReportTest, HeaderTallerThanThePageEnds)
{
    // The built-in header has five lines; on a three-line page its last lines fall outside the
    // page and must not break the page again and again.
    TNTextReport r;
    r.setColumns(40);
    r.setLines(3);
    r.DefaultPath = dir.path();
    r.OnPrintDetail = [](TNTextReport &rep) {
        rep.WriteText(rep.CurrentLine() + 1, 0, QStringLiteral("detalhe"));
    };
    const QList<QStringList> pages = pagesOf(printToFile(this, host, r, path("out.prn")));
    ASSERT_EQ(pages.size(), 2);
    for (const QStringList &page : pages) {
        ASSERT_EQ(page.size(), 3);
        EXPECT_TRUE(page.at(0).startsWith(QLatin1String("+---")));
        EXPECT_TRUE(page.at(2).startsWith(QLatin1String("| Data: 10/12/2026")));
    }
}

TEST_F(ReportTest, PropertyChecks)
{
    struct Case
    {
        const char *name;
        std::function<void(TNTextReport &)> change;
        QString error; // empty: accepted
    };
    const QString columns = QStringLiteral("Valor invalido para a propriedade columns.");
    const QString lines = QStringLiteral("Valor invalido para a propriedade lines.");
    const QString footer = QStringLiteral("Valor invalido para a propriedade footerlines.");
    // The cases sit on both sides of each limit: columns run from 5 to 280, and lines must be
    // above 0, below 281 and greater than the footer. With the default 64 lines a footer of 62
    // passes and 63 fails, so at least two lines remain for the text.
    const Case cases[] = {
        {"columns 5", [](TNTextReport &r) { r.setColumns(5); }, {}},
        {"columns 280", [](TNTextReport &r) { r.setColumns(280); }, {}},
        {"columns 4", [](TNTextReport &r) { r.setColumns(4); }, columns},
        {"columns 281", [](TNTextReport &r) { r.setColumns(281); }, columns},
        {"lines 0", [](TNTextReport &r) { r.setLines(0); }, lines},
        {"lines 281", [](TNTextReport &r) { r.setLines(281); }, lines},
        {"lines not above footer",
         [](TNTextReport &r) {
             // A footer of 10 is valid against the default 64 lines, so the error can only come
             // from setLines, where 10 is not greater than 10.
             r.setFooterLines(10);
             r.setLines(10);
         },
         lines},
        {"footer 62 of 64", [](TNTextReport &r) { r.setFooterLines(62); }, {}},
        {"footer 63 of 64", [](TNTextReport &r) { r.setFooterLines(63); }, footer},
        {"copies 0", [](TNTextReport &r) { r.setCopies(0); },
         QStringLiteral("O numero de copias nao pode ser zero.")},
    };
    for (const Case &c : cases) {
        // A new report for each case keeps the defaults of 80 columns and 64 lines that the limits
        // above rely on.
        TNTextReport r;
        QString error;
        try {
            c.change(r);
        } catch (const ReportError &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }

    // While spooling, the page geometry is fixed.
    TNTextReport r;
    r.DefaultPath = dir.path();
    ASSERT_TRUE(r.BeginDoc());
    const std::function<void()> changes[] = {[&] { r.setColumns(100); }, [&] { r.setLines(30); },
                                             [&] { r.setFooterLines(2); },
                                             [&] { r.setDefaultRender(false); }};
    for (const auto &change : changes) {
        try {
            change();
            // Reached only when the setter did not throw.
            ADD_FAILURE() << "change accepted while spooling";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Esta propriedade nao pode ser alterada durante o spooling."));
        }
    }
    // The refused change left the old value in place; after EndDoc the same call is accepted.
    EXPECT_EQ(r.Columns(), 80);
    ASSERT_TRUE(r.EndDoc());
    r.setColumns(100);
    EXPECT_EQ(r.Columns(), 100);
    QFile::remove(r.SpoolFileName());
}

TEST_F(ReportTest, PrintWithoutPrinterAsksFirst)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    bool detail = false;
    r.OnPrintDetail = [&](TNTextReport &) { detail = true; };
    // The fixture offers no queue, so Print asks first. A refusal makes it return false before the
    // detail handler runs or a spool file appears.
    host.answer = false;
    EXPECT_FALSE(r.Print());
    EXPECT_EQ(host.questions,
              QStringList{QStringLiteral("ATENÇÃO|Não foi possivel identificar a impressora "
                                         "conectada ao sistema. Deseja continuar mesmo assim?")});
    EXPECT_FALSE(detail);
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(ReportTest, PreviewTargetShowsPagesAndRemovesTheSpool)
{
    struct Case
    {
        bool defaultHeader;
        int previews;
        int pages;
    };
    // Without the header and without writes the spool has no page: no preview.
    const Case cases[] = {{true, 1, 2}, {false, 0, 0}};
    for (const Case &c : cases) {
        // The host collects across reports, so it is cleared for each case. Assigning in place
        // keeps the address that was given to setHost.
        host = RecordingHost{};
        host.answer = true;
        TNTextReport r;
        r.DefaultPath = dir.path();
        r.DefaultHeader = c.defaultHeader;
        // The header alone makes a page, and NewPage adds the second. Without the header nothing
        // is written at all, and Print still returns true.
        r.OnPrintDetail = [](TNTextReport &rep) {
            if (rep.DefaultHeader)
                rep.NewPage();
        };
        EXPECT_TRUE(r.Print());
        EXPECT_EQ(host.previews, c.previews);
        EXPECT_EQ(host.previewPages, c.pages);
        EXPECT_EQ(host.previewSpoolFiles.size(), c.previews) << "spool missing during preview";
        EXPECT_TRUE(spoolFiles().isEmpty());
        // value(0) gives an empty string when no wait text was recorded, so the check fails
        // instead of reading past the list.
        EXPECT_EQ(host.waits.value(0), QStringLiteral("Gerando o relatório..."));
    }
}

TEST_F(ReportTest, ErrorWhileGeneratingIsShownAndTheSpoolRemoved)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    // Changing the lines while spooling throws inside the handler. Print catches the error, shows
    // its text through the host and returns false, with the report no longer printing.
    r.OnPrintDetail = [](TNTextReport &rep) { rep.setLines(20); };
    host.answer = true;
    EXPECT_FALSE(r.Print());
    EXPECT_EQ(host.errors, QStringList{QStringLiteral(
                               "Esta propriedade nao pode ser alterada durante o spooling.")});
    EXPECT_FALSE(r.Printing());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(ReportTest, SpoolOfAnotherReportIsNotReplaced)
{
    writeFile(QStringLiteral("TMP_101226_175214_07.PRN"), "other report\f");
    quint32 next = 7;
    // Replaces the constant random number with one that grows on each call; 07 is taken, so the
    // report has to end up with 08.
    Clock::setRandomSource([&next](quint32) { return next++; });
    TNTextReport r;
    r.DefaultPath = dir.path();
    ASSERT_TRUE(r.BeginDoc());
    EXPECT_EQ(QFileInfo(r.SpoolFileName()).fileName(), QStringLiteral("TMP_101226_175214_08.PRN"));
    ASSERT_TRUE(r.EndDoc());
    EXPECT_EQ(readFile(QStringLiteral("TMP_101226_175214_07.PRN")), QByteArray("other report\f"));
    QFile::remove(r.SpoolFileName());
}

TEST_F(ReportTest, SpoolIsANewFileOfItsOwnerUnderTheNextFreeName)
{
    // Under the expected name a link to a file, then a dangling link, then another file: the
    // spool takes the name after them and leaves all three as they were.
    writeFile(QStringLiteral("target.txt"), "kept");
    // The random number stays 7 in this test, so a spool numbered 10 shows that the report counts
    // up past the taken names.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")),
                            path(QStringLiteral("TMP_101226_175214_07.PRN"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("missing.txt")),
                            path(QStringLiteral("TMP_101226_175214_08.PRN"))));
    writeFile(QStringLiteral("TMP_101226_175214_09.PRN"), "other report\f");
    TNTextReport r;
    r.DefaultPath = dir.path();
    ASSERT_TRUE(r.BeginDoc());
    EXPECT_EQ(QFileInfo(r.SpoolFileName()).fileName(), QStringLiteral("TMP_101226_175214_10.PRN"));
    r.WriteText(0, 0, QStringLiteral("linha"));
    ASSERT_TRUE(r.EndDoc());
    EXPECT_TRUE(readFile(QFileInfo(r.SpoolFileName()).fileName()).contains("linha"));
    // The mask keeps all permission bits, including the special ones, so the file must be readable
    // and writable by its owner and nothing more.
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(r.SpoolFileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), QByteArray("kept"));
    // Creating a file through the dangling link would have made this target; its absence shows
    // that the link was not followed.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.txt"))));
    EXPECT_EQ(readFile(QStringLiteral("TMP_101226_175214_09.PRN")), QByteArray("other report\f"));
    QFile::remove(r.SpoolFileName());

    // Every number of the second taken: the document does not start and Print removes nothing.
    for (int n = 0; n < 100; ++n) {
        const QString name =
            QStringLiteral("TMP_101226_175214_%1.PRN").arg(n, 2, 10, QLatin1Char('0'));
        // exists() follows links and is false for a dangling one, so links are tested separately.
        // Name 10 is free again after the removal above and is filled here too.
        if (!QFileInfo(path(name)).isSymLink() && !QFileInfo::exists(path(name))) {
            ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(name)));
        }
    }
    TNTextReport full;
    full.DefaultPath = dir.path();
    host.answer = true;
    EXPECT_FALSE(full.Print());
    EXPECT_EQ(host.errors, QStringList{QStringLiteral(
                               "Não foi possivel iniciar o documento. Verifique se a pasta para o "
                               "arquivo de spool local foi configurada.")});
    // QDir::System is needed because a dangling link is not listed under Files. The count of 100
    // shows that the failed Print deleted none of the names.
    EXPECT_EQ(QDir(dir.path())
                  .entryList({QStringLiteral("TMP_*.PRN")}, QDir::Files | QDir::System)
                  .size(),
              100);
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), QByteArray("kept"));
    EXPECT_EQ(readFile(QStringLiteral("TMP_101226_175214_09.PRN")), QByteArray("other report\f"));
}

TEST_F(ReportTest, SpoolFolderMissingFailsTheStart)
{
    TNTextReport r;
    // The report does not create the folder; the start fails with the same message as when no name
    // is free.
    r.DefaultPath = path(QStringLiteral("missing/folder"));
    host.answer = true;
    EXPECT_FALSE(r.Print());
    EXPECT_EQ(host.errors, QStringList{QStringLiteral(
                               "Não foi possivel iniciar o documento. Verifique se a pasta para o "
                               "arquivo de spool local foi configurada.")});
}

TEST_F(ReportTest, OutputDocumentByRangeAndCopies)
{
    struct Case
    {
        const char *name;
        int range, current, first, last, copies;
        bool handleBuffer;
        QByteArray expected; // empty: fails to load
    };
    // Range 0 sends the whole spool, with the line end after the last form feed. Range 1 takes the
    // current page and range 2 the pages from first to last; both stop at a form feed. A reversed
    // range, or page 4 of 3, fails instead of being clipped.
    const Case cases[] = {
        {"all", 0, 1, 1, 3, 1, false, "P1\fP2\fP3\f\r\n"},
        {"current page", 1, 2, 1, 1, 1, false, "P2\f"},
        {"current page twice", 1, 2, 1, 1, 2, false, "P2\fP2\f"},
        {"from to", 2, 1, 1, 2, 1, false, "P1\fP2\f"},
        {"one page range", 2, 1, 3, 3, 1, false, "P3\f"},
        {"last before first", 2, 1, 3, 2, 1, false, {}},
        {"beyond the end", 2, 1, 2, 4, 1, false, {}},
        {"buffer handed to the form", 1, 3, 1, 1, 1, true, "P3\f<fim>"},
    };
    for (const Case &c : cases) {
        TNTextReport r;
        r.DefaultPath = dir.path();
        r.DefaultHeader = false;
        r.DefaultDialog = false;
        r.HandleDeviceBuffer = c.handleBuffer;
        // Set in every case, but the marker appears only in the one where HandleDeviceBuffer is
        // true.
        r.OnLoadBuffer = [](TNTextReport &, QByteArray &buffer) { buffer += "<fim>"; };
        ASSERT_TRUE(r.BeginDoc());
        r.WriteText(0, 0, QStringLiteral("P1"));
        r.NewPage();
        r.WriteText(0, 0, QStringLiteral("P2"));
        r.NewPage();
        r.WriteText(0, 0, QStringLiteral("P3"));
        ASSERT_TRUE(r.EndDoc());

        TPrinterInfo info;
        info.outputFile = path(QStringLiteral("range.prn"));
        // Removes the output of the previous case, which could otherwise pass for the result of
        // this one.
        QFile::remove(info.outputFile);
        QString error;
        try {
            // The arguments are current page, first, last, copies and range; the 1 after them
            // selects output to the file named in info.
            r.OutputDocument(c.current, c.first, c.last, c.copies, c.range, 1, info);
        } catch (const ReportError &e) {
            error = e.message();
        }
        if (c.expected.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("Não foi possivel carregar o buffer de impressão."))
                << c.name;
        } else {
            EXPECT_EQ(error, QString()) << c.name;
            EXPECT_EQ(readFile(QStringLiteral("range.prn")), c.expected) << c.name;
        }
        QFile::remove(r.SpoolFileName());
    }
}

TEST_F(ReportTest, RenderedModeStripsCodesForEveryCopy)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    ASSERT_TRUE(r.BeginDoc());
    r.WriteDoubleStrike(0, 0, QStringLiteral("A"));
    r.NewPage();
    r.WriteText(0, 0, QStringLiteral("B"));
    ASSERT_TRUE(r.EndDoc());
    TPrinterInfo info;
    // Output mode 1 goes to the host's printRendered instead of the raw path. The call below asks
    // for pages 1 to 2 in two copies, and the host gets the full text once per copy.
    info.outputMode = 1;
    r.OutputDocument(1, 1, 2, 2, 2, 0, info);
    QFile::remove(r.SpoolFileName());
    // Codes gone, a CR after every form feed, the last form feed a blank.
    EXPECT_EQ(host.rendered, (QList<QByteArray>{"A \f\rB \r", "A \f\rB \r"}));
    // The wait text appears once for both copies, not once per copy.
    EXPECT_EQ(host.waits, QStringList{QStringLiteral("Enviando 2 cópia(s) em ")});
}
