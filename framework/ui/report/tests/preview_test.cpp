/*
 * Drives the preview window with real key presses and clicks, then checks the rendered output,
 * once painted straight into a PDF and once sent through a print queue. The preview tests spool a
 * report with the fixture, hand the report and the scanned pages to the window, and compare page
 * number, labels and memo text after each step. A test that spools a report removes the spool file
 * itself at its end.
 */
#include "core/report/tests/cupsspooler.h"
#include "ui/report/tests/reportuifixture.h"

#include <QPdfWriter>

TEST_F(ReportUiTest, PageEditClampsTheTypedPage)
{
    TNTextReport r;
    spool(r, 3);
    TNFPreview preview(r, pages);
    activate(preview);
    EXPECT_EQ(preview.FNumLabel->text(), QStringLiteral("00001"));
    EXPECT_EQ(preview.FMaxLabel->text(), QStringLiteral("00003"));
    EXPECT_EQ(firstLine(preview.FMemo), QStringLiteral("Pagina 1"));

    // The cases share one preview, so each starts on the page the last one left: "9" falls to 3,
    // "0" rises to 1, and the empty text typed on page 2 goes to 1 instead of staying there.
    struct Case
    {
        QString typed;
        int page;
    };
    const Case cases[] = {{"9", 3}, {"0", 1}, {"2", 2}, {"", 1}, {"3", 3}};
    for (const Case &c : cases) {
        typeAndLeave(preview.FNumEdit, c.typed);
        EXPECT_EQ(preview.CurrentPage(), c.page) << c.typed.toStdString();
        // The four fixed zeros fit one-digit pages only.
        EXPECT_EQ(preview.FNumLabel->text(), QStringLiteral("0000%1").arg(c.page));
        EXPECT_EQ(preview.FNumEdit->text(), QString::number(c.page));
        EXPECT_EQ(firstLine(preview.FMemo), QStringLiteral("Pagina %1").arg(c.page));
    }
    QFile::remove(r.SpoolFileName());
}

TEST_F(ReportUiTest, PreviewKeysNavigateZoomAndClose)
{
    TNTextReport r;
    spool(r, 3);
    TNFPreview preview(r, pages);
    activate(preview);
    preview.FMemo->setFocus();

    QTest::keyClick(preview.FMemo, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(preview.FMemo, Qt::Key_Right, Qt::AltModifier);
    // Two presses reach page 3 from page 1; this third one has nowhere to go and must not pass the
    // end.
    QTest::keyClick(preview.FMemo, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(preview.CurrentPage(), 3);
    // The double-strike codes are not shown.
    EXPECT_EQ(shownText(preview.FMemo), QStringLiteral("Pagina 3\n\nTotal"));
    QTest::keyClick(preview.FMemo, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(preview.CurrentPage(), 2);
    QTest::mouseClick(preview.FPrevButton, Qt::LeftButton);
    QTest::mouseClick(preview.FPrevButton, Qt::LeftButton);
    EXPECT_EQ(preview.CurrentPage(), 1);

    preview.FMemo->setFocus(); // the clicks focused the button
    const int size = preview.FMemo->font().pointSize();
    EXPECT_EQ(size, 8);
    // Seven presses are more than the range allows: at one point each, 8 would reach 15 and 12
    // would then fall to 5, so 12 and 6 are the bounds.
    QTest::keyClicks(preview.FMemo, QStringLiteral("+++++++"));
    EXPECT_EQ(preview.FMemo->font().pointSize(), 12);
    QTest::keyClicks(preview.FMemo, QStringLiteral("-------"));
    EXPECT_EQ(preview.FMemo->font().pointSize(), 6);

    QTest::keyClick(preview.FMemo, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    QFile::remove(r.SpoolFileName());
}

TEST_F(ReportUiTest, OnePageDisablesNavigation)
{
    TNTextReport r;
    spool(r, 1);
    TNFPreview preview(r, pages);
    activate(preview);
    EXPECT_FALSE(preview.FPrevButton->isEnabled());
    EXPECT_FALSE(preview.FNextButton->isEnabled());
    EXPECT_FALSE(preview.FNumEdit->isEnabled());
    EXPECT_EQ(preview.FMaxLabel->text(), QStringLiteral("00001"));
    QFile::remove(r.SpoolFileName());
}

TEST_F(ReportUiTest, RenderedTextStartsAPagePerFormFeed)
{
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    {
        // The inner block destroys the writer before the file is read back, so the PDF is complete
        // on disk.
        QPdfWriter writer(pdf);
        ASSERT_TRUE(ReportUi::paintText(
            RenderedText("Um\r\n\fDois\r\n\fTres\r\n\f", TPrinterCodes::defaults()), writer));
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Page objects, not the page tree.
    EXPECT_EQ(data.count("/Type /Page") - data.count("/Type /Pages"), 3);
}

TEST_F(ReportUiTest, RenderedModePrintsThroughTheQueue)
{
    Spooler &spooler = Spooler::instance();
    if (!spooler.real())
        GTEST_SKIP() << "cupsd is not installed: no queue for the rendered output";
    spooler.reset();
    // SetUp pointed this variable at a socket with no queue; it must change before Refresh looks
    // for printers.
    qputenv("CUPS_SERVER", spooler.server().toLocal8Bit());
    Printers::Refresh();

    TNTextReport r;
    r.DefaultDialog = false;
    spool(r, 2);
    TPrinterInfo info;
    ASSERT_TRUE(Printers::CurrentInfo(info));
    info.outputMode = 1;
    info.orientation = 1;
    r.OutputDocument(1, 1, 2, 1, 2, 0, info);
    QFile::remove(r.SpoolFileName());

    const QByteArray out = spooler.waitFor(1);
    ASSERT_TRUE(out.startsWith("%PDF")) << out.left(200).toStdString();
    EXPECT_EQ(out.count("/Type /Page") - out.count("/Type /Pages"), 2);
    const qsizetype box = out.indexOf("/MediaBox [");
    ASSERT_GE(box, 0);
    // "/MediaBox [" has 11 characters, so box + 11 is the first byte after the bracket; the last
    // two of the four numbers are compared as width and height.
    const QList<QByteArray> numbers =
        out.mid(box + 11, out.indexOf(']', box) - box - 11).simplified().split(' ');
    ASSERT_EQ(numbers.size(), 4);
    EXPECT_GT(numbers[2].toDouble(), numbers[3].toDouble()) << "landscape page";
}
