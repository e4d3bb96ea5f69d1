/*
 * Drives the schedule window with simulated key and mouse events and compares the grid with what
 * user 701 has stored in tsys_usuario_agenda. Apart from the encoding test, a test pushes a step
 * to a ScriptedPresenter before calling ExecuteSchedule; the step receives the open form, edits it
 * and checks it. The typing helpers differ in how an edit ends: with Enter, by moving to another
 * cell, or with the editor left open. The tests rest on that difference, since Enter saves at
 * once, leaving a cell only marks the day modified, and an open editor must be settled by whatever
 * closes the form or changes the day.
 */
#include "ui/apps/app_sche.h"

#include "core/clock.h"
#include "ui/apps/tests/agendaclient.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using AgendaTest::Client;
using AgendaTest::psql;
using Zemora::ScriptedPresenter;

namespace {

// A Tuesday, which the "Terça-feira, 10/03/2026" label check relies on.
const QDate Day(2026, 3, 10);

// Reads back the notes text of Day. Carriage returns become '|' so expectations fit on one line,
// and a NULL column becomes "<null>", which keeps it apart from an empty text.
QString stored()
{
    return psql(QStringLiteral("SELECT coalesce(replace(tsys_stream, chr(13), '|'), '<null>') "
                               "FROM tsys_usuario_agenda WHERE tsys_usuario_fk_pk = 701 "
                               "AND tsys_data_pk = '%1'")
                    .arg(Day.toString(Qt::ISODate)));
}

// Types `text` into the note cell of `row` and ends with Enter.
void typeNote(TScheForm &form, int row, const QString &text)
{
    form.FGrid->setFocus();
    // Notes are in column 1 and column 0 holds the hours. Row r stands for 07:00 plus (r - 1) half
    // hours, so row 5 is 09:00 and row 30 is 21:30.
    form.FGrid->setCurrentCell(row, 1);
    QTest::keyClick(form.FGrid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // Proves that F2 moved the focus into an editor; otherwise the keys below would go to the grid
    // itself. A failed ASSERT leaves this helper only, not the calling test.
    ASSERT_NE(editor, form.FGrid);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Types into a cell without Enter: the editor is closed by a click elsewhere.
void typeWithoutEnter(TScheForm &form, int row, const QString &text)
{
    form.FGrid->setFocus();
    form.FGrid->setCurrentCell(row, 1);
    QTest::keyClick(form.FGrid, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), text);
    // The target must differ from `row`, or the current cell would not change and the editor would
    // stay open: row 1 moves to 2, any other row moves to 1.
    form.FGrid->setCurrentCell(row == 1 ? 2 : 1, 1); // commits the editor
    QCoreApplication::processEvents();
}

// Types into a cell and leaves its editor open.
void typeInEditor(TScheForm &form, int row, const QString &text)
{
    form.FGrid->setFocus();
    form.FGrid->setCurrentCell(row, 1);
    QTest::keyClick(form.FGrid, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), text);
    // Callers depend on the editor still being open, since they test what closing or changing the
    // day does to unfinished text.
    ASSERT_TRUE(form.FGrid->Editing());
}

} // namespace

TEST(Schedule, StoredTextFormat)
{
    QStringList notes(30);
    // The list counts from 0 and the stored lines from 1, so index 4 is written as "005" followed
    // by the note.
    notes[4] = QStringLiteral("Reunião 09:00");
    notes[29] = QStringLiteral("fim");
    const QString text = TScheForm::EncodeDay(notes);
    const QStringList lines = text.split(QChar(13));
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[0], QStringLiteral("001"));
    EXPECT_EQ(lines[4], QStringLiteral("005Reunião 09:00"));
    EXPECT_EQ(lines[29], QStringLiteral("030fim"));
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    // Decoding must give back the full list of 30, with blank entries for the lines that carry a
    // number alone.
    EXPECT_EQ(TScheForm::DecodeDay(text), notes);

    // Notes made of spaces count as blank, and a day with no other notes encodes to an empty text
    // instead of 30 bare numbers.
    EXPECT_EQ(TScheForm::EncodeDay(QStringList(30, QStringLiteral("  "))), QString());
    // Lines that are not numbered, or number no row, show nowhere.
    const QStringList decoded =
        TScheForm::DecodeDay(QStringLiteral("abcx\r002dois\r045longe\r030último"));
    // "002dois" goes to index 1 and "030último" to index 29. "abcx" has no number and 45 is beyond
    // the 30 rows, so the joined text below must hold just the two valid notes.
    EXPECT_EQ(decoded[1], QStringLiteral("dois"));
    EXPECT_EQ(decoded[29], QStringLiteral("último"));
    EXPECT_EQ(decoded.join(QString()), QStringLiteral("doisúltimo"));
}

TEST(Schedule, StoredDayReadsBackIntoTheGridAndEnterSaves)
{
    Client c;
    psql(QStringLiteral("INSERT INTO tsys_usuario_agenda VALUES (701, '%1', "
                        "'001abertura' || chr(13) || '005Reunião')")
             .arg(Day.toString(Qt::ISODate)));
    ScriptedPresenter p;
    // The step is pushed before ExecuteSchedule because it runs during that call, while the form
    // is open.
    p.push([&](QWidget &w) {
        auto &form = static_cast<TScheForm &>(w);
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("Terça-feira, 10/03/2026"));
        EXPECT_EQ(form.FGrid->item(1, 0)->text(), QStringLiteral("07:00"));
        EXPECT_EQ(form.FGrid->item(5, 0)->text(), QStringLiteral("09:00"));
        EXPECT_EQ(form.FGrid->item(30, 0)->text(), QStringLiteral("21:30"));
        EXPECT_EQ(form.FGrid->item(1, 1)->text(), QStringLiteral("abertura"));
        EXPECT_EQ(form.FGrid->item(5, 1)->text(), QStringLiteral("Reunião"));
        typeNote(form, 30, QStringLiteral("fechar"));
        // Enter has already saved: the form is unmodified and the table holds the new text before
        // the window closes.
        EXPECT_FALSE(form.Modified());
        EXPECT_EQ(form.FGrid->currentRow(), 1); // from the last row back to the first
        // A save writes the whole day, so blank rows keep their bare numbers, such as "029" ahead
        // of "030fechar".
        EXPECT_TRUE(stored().endsWith(QStringLiteral("|029|030fechar")));
        EXPECT_TRUE(stored().startsWith(QStringLiteral("001abertura|002|003|004|005Reunião|006")));
    });
    ExecuteSchedule(c.connection, Day);
}

TEST(Schedule, ClosingSavesModifiedDayAndBlankDayIsStoredEmpty)
{
    Client c;
    psql(QStringLiteral("INSERT INTO tsys_usuario_agenda VALUES (701, '%1', '003nota')")
             .arg(Day.toString(Qt::ISODate)));
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TScheForm &>(w);
        // Erase the note through the editor.
        form.FGrid->setCurrentCell(3, 1);
        QTest::keyClick(form.FGrid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        // Moving to row 4 commits the emptied editor of row 3, which marks the day modified
        // without saving it.
        form.FGrid->setCurrentCell(4, 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.Modified());
        // The table still has the old note here, so the "<null>" found after closing can only come
        // from the save on close.
        EXPECT_EQ(stored(), QStringLiteral("003nota"));
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    ExecuteSchedule(c.connection, Day);
    EXPECT_EQ(stored(), QStringLiteral("<null>")); // the row stays, without notes
    EXPECT_EQ(p.records().size(), 1);              // no failure box
}

TEST(Schedule, ChangingTheDayDropsUnsavedNotes)
{
    const QDate Today(2026, 7, 1);
    // Fixes the current time so that the today button has a known target. The guard below puts the
    // default source back however the test ends, so later tests don't inherit this date.
    Clock::setSource([&] { return QDateTime(Today, QTime(8, 0)); });
    const auto restore = qScopeGuard([] { Clock::setSource({}); });
    Client c;
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TScheForm &>(w);
        typeWithoutEnter(form, 2, QStringLiteral("perdida"));
        EXPECT_TRUE(form.Modified());
        QTest::mouseClick(form.FNextButton, Qt::LeftButton);
        EXPECT_EQ(form.Day(), Day.addDays(1));
        EXPECT_EQ(form.FGrid->item(2, 1)->text(), QString());
        // Going back loads 10 March again, and the note is still missing because changing the day
        // didn't save it.
        QTest::mouseClick(form.FPrevButton, Qt::LeftButton);
        EXPECT_EQ(form.FGrid->item(2, 1)->text(), QString());

        // A note still in its editor neither survives nor moves to the next day.
        typeInEditor(form, 4, QStringLiteral("digitando"));
        QTest::mouseClick(form.FNextButton, Qt::LeftButton);
        // Moving the current cell would commit an editor that had outlived the day change, and
        // "digitando" would then turn up in the new day.
        form.FGrid->setCurrentCell(6, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.FGrid->item(4, 1)->text(), QString());
        EXPECT_FALSE(form.Modified());

        QTest::mouseClick(form.FTodayButton, Qt::LeftButton);
        EXPECT_EQ(form.Day(), Today);
        QTest::mouseClick(form.FCloseButton, Qt::LeftButton);
    });
    ExecuteSchedule(c.connection, Day);
    // Neither the day changes nor the final close may have written a row.
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*) FROM tsys_usuario_agenda")),
              QStringLiteral("0"));
}

TEST(Schedule, RefusedSaveOnCloseKeepsTheWindowOpen)
{
    Client c(false); // PSYS_GRAVA_AGENDA refuses an unknown user
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TScheForm &>(w);
        typeWithoutEnter(form, 1, QStringLiteral("importante"));
        QTest::mouseClick(form.FCloseButton, Qt::LeftButton);
        // The refused save must cancel the close and keep both the text and the modified flag, so
        // that the user loses nothing.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.Modified());
        EXPECT_EQ(form.FGrid->item(1, 1)->text(), QStringLiteral("importante"));
    });
    ExecuteSchedule(c.connection, Day);
    // The first record is the schedule form and the second is the failure box.
    ASSERT_EQ(p.records().size(), 2);
    EXPECT_EQ(p.records()[1].header, QStringLiteral("ATENÇÃO"));
    EXPECT_TRUE(p.records()[1].text.startsWith(
        QStringLiteral("Não foi possível gravar as anotações da agenda de 10/03/2026.")));
}

// Closing with a note still in its editor stores it, by the close button or by Esc.
TEST(Schedule, ClosingWhileTypingSavesTheNote)
{
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "close button");
        Client c;
        ScriptedPresenter p;
        p.push([&](QWidget &w) {
            auto &form = static_cast<TScheForm &>(w);
            typeInEditor(form, 4, QStringLiteral("aberta"));
            // Esc goes to the focused editor, not to the form, and must still save and close the
            // window.
            if (byEsc)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(form.FCloseButton, Qt::LeftButton);
            EXPECT_FALSE(form.isVisible());
        });
        ExecuteSchedule(c.connection, Day);
        // Row 4 is stored as line "004", so the open editor's text was committed before the day
        // was encoded.
        EXPECT_TRUE(stored().startsWith(QStringLiteral("001|002|003|004aberta|005")));
        EXPECT_EQ(p.records().size(), 1);
    }
}
