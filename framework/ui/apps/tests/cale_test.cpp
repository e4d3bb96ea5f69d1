/*
 * Tests the calendar form and the schedule it opens against a real test database. A fixed clock
 * makes the current day predictable, and Client clears the agenda rows and provides the connection
 * of user 701. ScriptedPresenter runs one pushed callback for each modal window, in the order the
 * windows open. The first test follows a note from the schedule grid to the stored row and back to
 * the mark in the calendar; the second removes the table to make the read fail.
 */
#include "ui/apps/app_cale.h"
#include "ui/apps/app_sche.h"

#include "core/clock.h"
#include "ui/apps/tests/agendaclient.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nimage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using AgendaTest::Client;
using AgendaTest::psql;
using Zemora::ScriptedPresenter;

namespace {

const QDate Today(2026, 3, 10);

struct FixedClock
{
    // Replaces the clock source for the lifetime of the object. The destructor takes the lambda
    // out again, so the fixed day does not outlive the test.
    FixedClock()
    {
        Clock::setSource([] { return QDateTime(Today, QTime(9, 30)); });
    }
    ~FixedClock() { Clock::setSource({}); }
};

} // namespace

TEST(Calendar, MarksDaysWithARowAndOpensTheSchedule)
{
    FixedClock clock;
    Client c;
    psql(QStringLiteral("INSERT INTO tsys_usuario_agenda VALUES (701, '%1', NULL)")
             .arg(Today.toString(Qt::ISODate))); // a row without text still marks the day
    // The callbacks are pushed before ExecuteCalendar because it is modal. The calendar's callback
    // comes first, and the schedule's runs nested inside it, while the Return key is being
    // handled.
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TCaleForm &>(w);
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("Março de 2026"));
        EXPECT_TRUE(form.HasNotes());
        EXPECT_TRUE(form.FLabelInfo->isVisible());
        EXPECT_EQ(form.FLabelInfo->text(), QStringLiteral("Você possui anotações nesta data."));

        form.FCalendar->setFocus();
        QTest::keyClick(form.FCalendar, Qt::Key_Right);
        // An ASSERT in a callback leaves only that callback, so the checks after ExecuteCalendar
        // still run.
        ASSERT_EQ(form.FCalendar->Date(), Today.addDays(1));
        EXPECT_FALSE(form.FLabelInfo->isVisible());
        EXPECT_FALSE(form.FimgInfo->isVisible());

        // Enter opens the schedule of the selected day; a note stored there marks the day.
        QTest::keyClick(form.FCalendar, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The label was hidden for this day a moment ago; it shows now because the schedule
        // callback has stored a note.
        EXPECT_TRUE(form.FLabelInfo->isVisible());

        QTest::mouseClick(form.FTodayButton, Qt::LeftButton);
        EXPECT_EQ(form.FCalendar->Date(), Today);
        EXPECT_TRUE(form.FLabelInfo->isVisible());
    });
    p.push([&](QWidget &w) {
        auto &sched = static_cast<TScheForm &>(w);
        EXPECT_EQ(sched.Day(), Today.addDays(1));
        sched.FGrid->setFocus();
        sched.FGrid->setCurrentCell(3, 1);
        QTest::keyClick(sched.FGrid, Qt::Key_F2);
        // F2 opens an editor inside the grid, and the focus moves to it. If the focus were still
        // on the grid, the text would go to the wrong widget, hence the check below.
        QWidget *editor = sched.focusWidget();
        ASSERT_NE(editor, sched.FGrid);
        QTest::keyClicks(editor, QStringLiteral("dentista"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits the editor queued
    });
    ExecuteCalendar(c.connection);
    ASSERT_EQ(p.records().size(), 2);
    // Lines in the stored text are separated by carriage returns, so the third part is the one for
    // grid row 3. It carries the row number as three digits before the text: "003" and "dentista".
    EXPECT_EQ(psql(QStringLiteral("SELECT split_part(tsys_stream, chr(13), 3) FROM "
                                  "tsys_usuario_agenda WHERE tsys_data_pk = '%1'")
                       .arg(Today.addDays(1).toString(Qt::ISODate))),
              QStringLiteral("003dentista"));
}

TEST(Calendar, FailedReadCountsAsNoNotes)
{
    FixedClock clock;
    Client c;
    psql(QStringLiteral("INSERT INTO tsys_usuario_agenda VALUES (701, '%1', '001x')")
             .arg(Today.toString(Qt::ISODate)));
    // Renames the table so that reading it fails, and renames it back in the destructor, which
    // runs even if the test ends early. Being declared after the client, it is destroyed first,
    // while the connection still exists.
    struct TableAway
    {
        TableAway()
        {
            psql(QStringLiteral("ALTER TABLE tsys_usuario_agenda RENAME TO agenda_fora"));
        }
        ~TableAway()
        {
            psql(QStringLiteral("ALTER TABLE agenda_fora RENAME TO tsys_usuario_agenda"));
        }
    } away;
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TCaleForm &>(w);
        // A row for this day does exist, so a false result here comes from the failed read and not
        // from an empty table.
        EXPECT_FALSE(form.HasNotes());
        EXPECT_FALSE(form.FLabelInfo->isVisible());
    });
    ExecuteCalendar(c.connection);
    EXPECT_EQ(p.records().size(), 1); // no error box
}
