/*
 * Checks the raw printing path from a report to a print queue. The Spooler object stands either
 * for a real CUPS server or for a replaced print command, and real() decides which details can be
 * compared. Each case prints a small two-page report and expects its control codes and pages to
 * arrive byte for byte in one job. The last test makes the queue refuse the data and expects a
 * ReportError.
 */
#include "core/report/tests/cupsspooler.h"
#include "core/report/tests/reportfixture.h"

#include <iostream>

namespace {
class RawPrintTest : public ReportTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it points CUPS_SERVER at a socket for no queues; run later,
        // it would undo the server set below. Refresh has to follow the variable so that the queue
        // list comes from the new server.
        ReportTest::SetUp();
        Spooler &s = Spooler::instance();
        s.reset();
        s.restoreCommand(); // a test that replaced the command may have failed before restoring
        if (s.real()) {
            qputenv("CUPS_SERVER", s.server().toLocal8Bit());
            Printers::Refresh();
        }
    }
};
} // namespace

TEST_F(RawPrintTest, QueueReceivesStartSequenceAndPagesUnchanged)
{
    Spooler &spooler = Spooler::instance();
    if (spooler.real()) {
        EXPECT_EQ(Printers::Names(), QStringList{QStringLiteral("capq")});
        EXPECT_EQ(Printers::CurrentName(), QStringLiteral("capq"));
    } else {
        std::cout << "cupsd is not installed: raw jobs checked at the lp command\n";
    }

    struct Case
    {
        const char *name;
        TPrintTarget target;
        bool autoFeed;
        TPrintMode mode;
        bool autoReset;
        TLineSpacing spacing;
        int copies;
        QByteArray start, pages;
    };
    // With automatic feed each page ends in a form feed, and a line end follows the last one.
    const QByteArray fed = "\x1bW1A \x1bW0\fB\f\r\n";
    // Without it each page is filled to its two line ends. Written lines are padded to one more
    // than the 80 columns: "A", its own blank and 79 more make 81.
    const QByteArray unfed =
        "\x1bW1A \x1bW0" + QByteArray(79, ' ') + "\r\n\r\nB" + QByteArray(80, ' ') + "\r\n\r\n";
    // The start sequence is the optional reset ESC @, then the print mode, then the line spacing.
    // The digits 2 and 0 are written as \x32 and \x30 because a plain digit would join the hex
    // escape before it.
    const Case cases[] = {
        {"direct, normal", ptDirect, true, pmNormal, false, ls16, 1, "\x12\x1b\x32", fed},
        {"direct, two copies", ptDirect, true, pmCondensed, false, ls18, 2, "\x0f\x1b\x30", fed},
        {"direct, reset, super-condensed", ptDirect, true, pmSuperCondensed, true, ls16, 1,
         "\x1b@\x0f\x1bM\x1b\x32", fed},
        {"preview without feed prints directly", ptPreview, false, pmNormal, false, ls16, 1,
         "\x12\x1b\x32", unfed},
    };
    for (const Case &c : cases) {
        spooler.reset();
        TNTextReport r;
        r.DefaultPath = dir.path();
        r.DefaultHeader = false;
        r.DocumentName = QStringLiteral("Listagem de teste");
        r.setLines(2);
        r.PrintTarget = c.target;
        r.AutoFeed = c.autoFeed;
        r.PrintMode = c.mode;
        r.AutoReset = c.autoReset;
        r.LineSpacing = c.spacing;
        r.setCopies(c.copies);
        r.OnPrintDetail = [](TNTextReport &rep) {
            rep.WriteDoubleStrike(0, 0, QStringLiteral("A"));
            rep.NewPage();
            rep.WriteText(0, 0, QStringLiteral("B"));
        };
        host.answer = true; // the stand-in has no queue list
        EXPECT_TRUE(r.Print()) << c.name << ": "
                               << host.errors.join(QLatin1Char('|')).toStdString();
        // Every copy repeats the start sequence and the pages, yet all copies travel in one job,
        // as the job count below requires.
        QByteArray expected;
        for (int i = 0; i < c.copies; ++i)
            expected += c.start + c.pages;
        EXPECT_EQ(spooler.waitFor(expected.size()), expected) << c.name;
        // One raw job titled with the document name.
        const QStringList jobs = spooler.jobs();
        // This has to stop the test on a wrong count, since jobs[0] is read next.
        ASSERT_EQ(jobs.size(), 1) << c.name;
        if (spooler.real())
            EXPECT_EQ(jobs[0], QStringLiteral("application/vnd.cups-raw|Listagem de teste"));
        else
            EXPECT_TRUE(jobs[0].contains(QLatin1String("-t Listagem de teste -o raw")))
                << jobs[0].toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << c.name;
    }
}

TEST_F(RawPrintTest, RefusedJobReportsTheDeviceFailure)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    ASSERT_TRUE(r.BeginDoc());
    r.WriteText(0, 0, QStringLiteral("x"));
    ASSERT_TRUE(r.EndDoc());
    TPrinterInfo info;
    info.device = QStringLiteral("no-such-queue");
    // The command "false" exits with an error for any arguments, which gives the refusal that an
    // unknown queue causes on a real server.
    if (!Spooler::instance().real())
        TRawPrinter::setCommand(QStringLiteral("false"));
    QString error;
    try {
        r.OutputDocument(1, 1, 1, 1, 0, 0, info);
    } catch (const ReportError &e) {
        error = e.message();
    }
    // Runs after the catch, so the command is restored whether or not OutputDocument threw a
    // ReportError.
    Spooler::instance().restoreCommand();
    EXPECT_EQ(error, QStringLiteral("Não foi possivel enviar dados para o dispositivo de saida."));
    QFile::remove(r.SpoolFileName());
}
