/*
 * Tests the helpers below the report: control codes read from Printer.ini, spool file names, page
 * lookup by form feed, file reading and writing, and the removal of codes from finished text. The
 * fixture tests put small files in the temporary folder and compare the bytes or counts that come
 * back. The last test needs no files, as it hands buffers and the default codes straight to the
 * functions.
 */
#include "core/report/tests/reportfixture.h"

TEST_F(ReportTest, PrinterIniCodes)
{
    struct Case
    {
        const char *name;
        QByteArray file; // empty: no file
        QString printerName;
        QByteArray boldOn, lineFeed, reset;
    };
    const TPrinterCodes d = TPrinterCodes::defaults();
    const QByteArray defBold = d[TPrinterCodes::BoldOn], defLf = d[TPrinterCodes::LineFeed],
                     defReset = d[TPrinterCodes::Reset];
    // One bad value or a blank printer name rejects the whole file, so even a valid LineFeed=10
    // beside it is dropped and the name is "Default" again. An empty value is not an error:
    // "Reset=" gives an empty code, while a missing key keeps its default. 27#71## gives the bytes
    // 27 and 71, which is ESC G.
    const Case cases[] = {
        {"missing file", {}, "Default", defBold, defLf, defReset},
        {"own codes, blank items skipped",
         "PrinterName=Epson LX\r\nBoldOn=27#71##\r\nLineFeed=10\r\nReset=\r\n", "Epson LX", "\x1bG",
         "\n", ""},
        {"malformed value", "PrinterName=Epson LX\nBoldOn=27#E\nLineFeed=10\n", "Default", defBold,
         defLf, defReset},
        {"value above a byte", "PrinterName=Epson LX\nBoldOn=27#300\n", "Default", defBold, defLf,
         defReset},
        {"blank printer name", "PrinterName=  \nBoldOn=27#71\n", "Default", defBold, defLf,
         defReset},
        {"keys the file lacks keep their defaults", "PrinterName=Demo\r\nBoldOn=27#71\r\n", "Demo",
         "\x1bG", defLf, defReset},
    };
    for (const Case &c : cases) {
        // Each case starts without the file of the one before, so empty contents really mean a
        // missing file and not an empty one.
        QFile::remove(path(QStringLiteral("Printer.ini")));
        if (!c.file.isEmpty())
            writeFile(QStringLiteral("Printer.ini"), c.file);
        const TPrinterCodes codes = TPrinterINI::load(path(QStringLiteral("Printer.ini")));
        EXPECT_EQ(codes.printerName, c.printerName) << c.name;
        EXPECT_EQ(codes[TPrinterCodes::BoldOn], c.boldOn) << c.name;
        EXPECT_EQ(codes[TPrinterCodes::LineFeed], c.lineFeed) << c.name;
        EXPECT_EQ(codes[TPrinterCodes::Reset], c.reset) << c.name;
    }
    EXPECT_EQ(d[TPrinterCodes::SuperCondensedOn], QByteArray("\x0f\x1bM"));
    EXPECT_EQ(d[TPrinterCodes::DoubleStrikeOff], QByteArray("\x1bW0"));
    // The literal is split because a hex escape takes every hex digit that follows: "\x1b0" would
    // be read as a single escape.
    EXPECT_EQ(d[TPrinterCodes::LineSpacing18], QByteArray("\x1b"
                                                          "0"));
}

TEST_F(ReportTest, ReportReadsPrinterIniFromTheCurrentFolder)
{
    writeFile(
        QStringLiteral("Printer.ini"),
        "PrinterName=Teste\nLineFeed=10\nEjectPage=12\nDoubleStrikeOn=2\nDoubleStrikeOff=3\n");
    TNTextReport r;
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    r.setColumns(5);
    ASSERT_TRUE(r.BeginDoc());
    r.WriteDoubleStrike(1, 1, QStringLiteral("ab"));
    ASSERT_TRUE(r.EndDoc());
    QFile spool(r.SpoolFileName());
    ASSERT_TRUE(spool.open(QIODevice::ReadOnly));
    EXPECT_EQ(spool.readAll(), QByteArray("\n \x02"
                                          "ab \x03\f"));
    spool.remove();
}

TEST_F(ReportTest, UniqueFileNameUsesClockAndRandom)
{
    // Day, month and year give 101226, the time gives 175214, and the random 7 is padded to two
    // digits.
    EXPECT_EQ(UniqueFileName(QStringLiteral("TMP"), QStringLiteral(".PRN")),
              QStringLiteral("TMP_101226_175214_07.PRN"));
}

TEST_F(ReportTest, TextPageReadsPagesUpToTheirFormFeed)
{
    // Only a form feed closes a page: three.prn has three, tail.prn has one because "no feed"
    // after it does not count, and none.prn has none.
    writeFile(QStringLiteral("three.prn"), "A\r\n\fBB\fC\f");
    writeFile(QStringLiteral("tail.prn"), "A\fno feed");
    writeFile(QStringLiteral("none.prn"), "no feed at all");
    TTextPage pages;
    EXPECT_EQ(pages.Scan(path(QStringLiteral("missing.prn"))), 0);
    EXPECT_EQ(pages.Scan(path(QStringLiteral("none.prn"))), 0);

    ASSERT_EQ(pages.Scan(path(QStringLiteral("three.prn"))), 3);
    // The old content shows that ReadPage replaces the buffer instead of appending to it.
    QByteArray text = "old";
    const QByteArray expected[] = {"A\r\n\f", "BB\f", "C\f"};
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(pages.ReadPage(path(QStringLiteral("three.prn")), p, text)) << p;
        EXPECT_EQ(text, expected[p - 1]) << p;
    }
    EXPECT_FALSE(pages.ReadPage(path(QStringLiteral("three.prn")), 4, text));

    // A new scan replaces the page table of the previous file, so the count drops from 3 to 1.
    ASSERT_EQ(pages.Scan(path(QStringLiteral("tail.prn"))), 1);
    EXPECT_TRUE(pages.ReadPage(path(QStringLiteral("tail.prn")), 1, text));
    EXPECT_EQ(text, QByteArray("A\f"));
    // The file ends before the next form feed.
    EXPECT_FALSE(pages.ReadPage(path(QStringLiteral("none.prn")), 1, text));
}

TEST_F(ReportTest, FileReaderAndWriter)
{
    TFileWriter writer;
    EXPECT_FALSE(writer.Open(QStringLiteral("  "), 0));
    EXPECT_EQ(writer.Write("x"), -1);
    EXPECT_FALSE(writer.Open(path(QStringLiteral("absent.txt")), 1)) << "mode 1 needs the file";

    ASSERT_TRUE(writer.Open(path(QStringLiteral("f.txt")), 0));
    EXPECT_EQ(writer.Write("0123456789"), 10);
    EXPECT_TRUE(writer.Close());
    // Mode 1 keeps the content and writes from the start, so "ab" replaces only "01". Mode 0
    // creates the file or empties it, even when nothing is written afterwards.
    ASSERT_TRUE(writer.Open(path(QStringLiteral("f.txt")), 1));
    EXPECT_EQ(writer.Write("ab"), 2);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(readFile(QStringLiteral("f.txt")), QByteArray("ab23456789"));
    ASSERT_TRUE(writer.Open(path(QStringLiteral("f.txt")), 0));
    writer.Close();
    EXPECT_EQ(readFile(QStringLiteral("f.txt")), QByteArray());

    TFileReader reader;
    EXPECT_FALSE(reader.Open(QString()));
    // Opening a missing file for reading succeeds and creates it empty, unlike the writer's mode
    // 1.
    ASSERT_TRUE(reader.Open(path(QStringLiteral("created.txt"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("created.txt"))));
    EXPECT_EQ(reader.Size(), 0);
    writeFile(QStringLiteral("r.txt"), "hello world");
    ASSERT_TRUE(reader.Open(path(QStringLiteral("r.txt"))));
    EXPECT_EQ(reader.Size(), 11);
    // From position 6 only 5 of the 11 bytes remain, so a request for 100 returns 5.
    ASSERT_TRUE(reader.Seek(6));
    QByteArray text;
    EXPECT_EQ(reader.Read(text, 100), 5);
    EXPECT_EQ(text, QByteArray("world"));
}

TEST(RenderedText, KeepsOnlyLineFeedAndEjectCodes)
{
    const TPrinterCodes codes = TPrinterCodes::defaults();
    struct Case
    {
        QByteArray buffer, expected;
    };
    // An inner form feed stays and gets a CR after it; the last one becomes a blank and a CR. Text
    // without any form feed gets nothing added.
    const Case cases[] = {
        {"\x1bW1T \x1bW0\r\n\f", "T \r\n \r"},
        // super-condensed begins with the condensed code: it goes whole
        {"\x0f\x1bMa\x12\fb\f", "a\f\rb \r"},
        {"no feed\r\n", "no feed\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RenderedText(c.buffer, codes), c.expected);
    // PreviewText also drops the form feed and adds no CR. E and F are hex digits, hence the split
    // literals.
    EXPECT_EQ(PreviewText("\x1b"
                          "E"
                          "bold\x1b"
                          "F\r\n\f",
                          codes),
              QByteArray("bold\r\n"));
}
