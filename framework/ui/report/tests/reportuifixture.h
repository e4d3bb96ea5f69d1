/*
 * Gives each report window test a closed environment: a temporary current folder, a fixed clock
 * and a print server address with no queue behind it, undone in TearDown except for the
 * environment variable, which the next SetUp sets again. The helpers spool a numbered report,
 * activate a window, type into an edit as a user would, and read a memo's text. A test normally
 * calls spool first, since it also fills the page table that the preview is built from.
 */
#pragma once

#include "core/clock.h"
#include "core/report/nreport.h"
#include "core/report/ntextpage.h"
#include "ui/forms/modalpresenter.h"
#include "ui/report/npreview.h"
#include "ui/report/nprintdialog.h"
#include "ui/report/reportui.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

class ReportUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Saved before the change, because TearDown has to leave the temporary folder before the
        // dir member deletes it.
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path()); // no Printer.ini: default codes
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
        // No print queue here.
        qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
        // Comes after the variable is set, so the printer list is built from the empty address and
        // not from the machine's own queues.
        Printers::Refresh();
        ReportUi::install();
    }
    void TearDown() override
    {
        ReportUi::uninstall();
        Clock::setSource({});
        QDir::setCurrent(previousDir);
    }

    // A spooled report of `count` pages; page n reads "Pagina n", the last one also has a
    // double-struck total.
    void spool(TNTextReport &r, int count)
    {
        r.DefaultPath = dir.path();
        r.DefaultHeader = false;
        r.ReportInfo.ReportName = QStringLiteral("Teste");
        // ASSERT_TRUE returns without a value on failure, so these helpers have to be void.
        ASSERT_TRUE(r.BeginDoc());
        for (int p = 1; p <= count; ++p) {
            // BeginDoc already opens page 1: three pages take two NewPage calls.
            if (p > 1)
                r.NewPage();
            r.WriteText(0, 0, QStringLiteral("Pagina %1").arg(p));
        }
        // Row 2 leaves row 1 blank, so the last of three pages shows as "Pagina 3", an empty line
        // and "Total".
        r.WriteDoubleStrike(2, 0, QStringLiteral("Total"));
        ASSERT_TRUE(r.EndDoc());
        ASSERT_EQ(pages.Scan(r.SpoolFileName()), count);
    }

    static void activate(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Focuses `edit`, replaces its text by typing and leaves it with Tab.
    static void typeAndLeave(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Selecting all and deleting empties the edit first, so an empty text, for which no key is
        // sent, still tests a blank field. The Tab at the end makes the edit lose the focus, which
        // is when its value is checked.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QString previousDir;
    TTextPage pages;
};

// The memo's text without the blanks that end its lines.
inline QString shownText(const QPlainTextEdit *memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    for (QString &line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines.join(QLatin1Char('\n'));
}

inline QString firstLine(const QPlainTextEdit *memo)
{
    return shownText(memo).section(QLatin1Char('\n'), 0, 0);
}
