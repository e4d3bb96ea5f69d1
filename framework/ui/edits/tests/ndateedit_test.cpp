/*
 * Runs date edits, a field-bound date edit, the date dialog and the calendar through simulated
 * keys and clicks, and checks the text, the date, the focus and the field after each step. A
 * scripted presenter stands in for modal windows: it records messages and dialogs in one shared
 * list and runs the pushed function on the dialog that opens, so a script has to be pushed before
 * the key or call that opens it. Steps within a test build on each other, and record counts are
 * running totals. Tests that depend on today fix it through the global clock.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "ui/edits/ncalendar.h"
#include "ui/edits/ndatedialog.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/tests/edittestkit.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Fixes today for the tests of this file.
struct FixedToday
{
    explicit FixedToday(QDate today)
    {
        // The lambda keeps its own copy of the date, and the time is always 10:00, so repeated
        // reads of the clock agree.
        Clock::setSource([today] { return QDateTime(today, QTime(10, 0)); });
    }
    // The clock source is global, so it is replaced when the test ends; otherwise this date would
    // leak into later tests.
    ~FixedToday() { Clock::setSource({}); }
};

// Compared in full with the recorded message, where %1 is the text of the edit as displayed,
// slashes included.
const QString InvalidDate = QStringLiteral(
    "\"%1\" não é uma uma data válida. Caso tenha dúvidas, consulte as definições internacionais "
    "de data do sistema.");

TEST(DateEdit, TypedDatesCheckedOnExit)
{
    TestWindow window;
    auto *edit = new TNDateEdit(&window);
    auto *other = new TNDateEdit(&window);
    other->move(0, 40);
    window.showActive();
    edit->SetDateExtent(true);
    Zemora::ScriptedPresenter presenter;

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("010218"));
    // The edit puts in the slashes itself. The two trailing blanks are the unfilled places of a
    // four-digit year.
    EXPECT_EQ(edit->displayText(), QStringLiteral("01/02/18  "));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    // Leaving the edit rewrites the short year: 01/02/18 becomes 01/02/2018, and only then are the
    // date and the info text compared.
    EXPECT_EQ(edit->Text(), QStringLiteral("01/02/2018"));
    EXPECT_EQ(edit->Date(), QDate(2018, 2, 1));
    EXPECT_EQ(edit->GetInfoText(), QStringLiteral("quinta-feira, 1 de fevereiro de 2018"));
    EXPECT_TRUE(presenter.records().isEmpty());

    // Two-digit years: 00-49 in this century, 50-99 in the last.
    for (const auto &[typed, date] :
         {std::pair{"311299", QDate(1999, 12, 31)}, std::pair{"010149", QDate(2049, 1, 1)},
          std::pair{"01011950", QDate(1950, 1, 1)}}) {
        // The slash at 4 goes in before the one at 2, because the first insertion must not shift
        // the second: 311299 becomes 3112/99, then 31/12/99.
        EXPECT_EQ(NDateText::Parse(QString::fromLatin1(typed).insert(4, u'/').insert(2, u'/')),
                  date)
            << typed;
    }

    edit->setFocus();
    // 31 February has the right number of digits but is no calendar day, so typing accepts it and
    // the check on exit refuses it.
    QTest::keyClicks(edit, QStringLiteral("31022018"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // ASSERT stops the test here, since the next lines index the first record.
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text, InvalidDate.arg(QStringLiteral("31/02/2018")));
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Atenção"));
    EXPECT_TRUE(edit->hasFocus());
    // After a refused exit the whole text is selected, so the next typed digits replace the bad
    // date.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("31/02/2018"));
    EXPECT_EQ(edit->GetInfoText(), QString());

    // A form with its own OnValidate checks by itself: no message, the focus moves.
    int validations = 0;
    edit->OnValidate = [&](QWidget *) { ++validations; };
    // The text is still 31/02/2018, so the focus can only move because the handler takes over the
    // check.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(presenter.records().size(), 1);
    EXPECT_TRUE(other->hasFocus());

    // The check follows the standard exit: switching validation off does not skip it.
    edit->OnValidate = nullptr;
    int exits = 0;
    edit->OnBeforeExit = [](QWidget *, bool &validate) { validate = false; };
    edit->OnExit = [&](QWidget *) { ++exits; };
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(exits, 1);
    // The total goes from 1 to 2: OnExit ran once and the bad date was still reported, although
    // validate was set to false.
    EXPECT_EQ(presenter.records().size(), 2);
    EXPECT_TRUE(edit->hasFocus());
    edit->OnBeforeExit = nullptr;
    edit->OnExit = nullptr;

    // Esc empties the field; leaving it empty forgets the date.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(edit->IsEmpty());
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->Date().isValid());
}

TEST(DateDBEdit, WritesItsFieldOnlyWhileEditing)
{
    FixedToday today(QDate(2026, 12, 12));
    // Declared before the window, so it is destroyed after the window and the edit bound to it.
    TNQuery data;
    data.AddField(QStringLiteral("DATA"), TNFieldType::Date);
    data.CreateDataSet();
    // Posting the new record without a value leaves the data set browsing on a null DATA, which
    // the first checks need.
    data.Append();
    data.Post();

    TestWindow window;
    auto *edit = new TNDateDBEdit(&window);
    auto *other = new TNDateEdit(&window);
    other->move(0, 40);
    edit->SetDataSet(&data);
    edit->SetDataField(QStringLiteral("DATA"));
    window.showActive();
    Zemora::ScriptedPresenter presenter;

    // Browsing: the button is ignored (no dialog), Enter consumed on the empty bound edit.
    EXPECT_TRUE(edit->IsEmpty());
    EXPECT_TRUE(edit->EnterPressed());
    EXPECT_TRUE(presenter.records().isEmpty());

    // The focus waits on the other edit while the data set starts editing, so the bound edit is
    // entered afresh with a field it may write.
    other->setFocus();
    data.Edit();
    QTest::keyClick(other, Qt::Key_Backtab);
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("150318"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(data.FieldByName(QStringLiteral("DATA"))->AsDate(), QDate(2018, 3, 15));
    EXPECT_EQ(edit->Text(), QStringLiteral("15/03/2018"));

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("31022018"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text, InvalidDate.arg(QStringLiteral("31/02/2018")));
    EXPECT_TRUE(edit->hasFocus());
    // The refused text never reaches the field, which keeps the last accepted date.
    EXPECT_EQ(data.FieldByName(QStringLiteral("DATA"))->AsDate(), QDate(2018, 3, 15));

    // Editing: Enter on the emptied edit opens the dialog; its date reaches the field on leaving.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    ASSERT_TRUE(edit->IsEmpty());
    // Return is pressed without moving, so the dialog gives back the day it opened on, the fixed
    // 12/12/2026. The cast is unchecked and relies on this dialog being the next modal window.
    presenter.push(
        [](QWidget &w) { QTest::keyClick(static_cast<TDateDialog &>(w).cldDate, Qt::Key_Return); });
    EXPECT_TRUE(edit->EnterPressed());
    // The earlier message is record one and the dialog is record two.
    EXPECT_EQ(presenter.records().size(), 2);
    EXPECT_EQ(edit->Text(), QStringLiteral("12/12/2026"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(data.FieldByName(QStringLiteral("DATA"))->AsDate(), QDate(2026, 12, 12));

    // An emptied edit clears the field.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(data.FieldByName(QStringLiteral("DATA"))->IsNull());
    EXPECT_FALSE(edit->Date().isValid());
}

TEST(DateEdit, EnterOnEmptyOpensTheDialogOnToday)
{
    FixedToday today(QDate(2026, 12, 12));
    TNForm form; // Enter reaches the edits through the form's key preview
    form.SetKeyPreview(true);
    form.resize(400, 200);
    auto *edit = new TNDateEdit(&form);
    auto *other = new TNDateEdit(&form);
    other->move(0, 40);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    // A widget has the focus only in the active window, so the form is activated and pending
    // events are handled before the first setFocus.
    QCoreApplication::processEvents();
    Zemora::ScriptedPresenter presenter;

    // A filled edit: Enter moves on.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("05032019"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(presenter.records().isEmpty());

    // An empty one: Enter opens the dialog once, on today; the focus stays.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    QString header;
    QDate shown;
    presenter.push([&](QWidget &w) {
        auto &dialog = static_cast<TDateDialog &>(w);
        shown = dialog.cldDate->Date();
        // Moving from the 12th to the 11th makes the result differ from today, which proves that
        // the edit takes the chosen day and not the opening one.
        QTest::keyClick(dialog.cldDate, Qt::Key_Left);
        header = dialog.pnlHeader->Caption();
        QTest::keyClick(dialog.cldDate, Qt::Key_Return);
    });
    QTest::keyClick(edit, Qt::Key_Return);
    // One record also shows that the Return which closed the dialog did not open it again.
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(shown, QDate(2026, 12, 12));
    EXPECT_EQ(header, QStringLiteral("DEZ 2026"));
    EXPECT_EQ(edit->Text(), QStringLiteral("11/12/2026"));
    EXPECT_TRUE(edit->hasFocus());

    // Esc cancels: the edit stays empty, the dialog does not come back.
    QTest::keyClick(edit, Qt::Key_Escape);
    presenter.push(
        [](QWidget &w) { QTest::keyClick(static_cast<TDateDialog &>(w).cldDate, Qt::Key_Escape); });
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->IsEmpty());
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(presenter.records().size(), 2);

    // The button: a bad date gives the message instead of the dialog; OnPopup replaces it.
    edit->SetText(QStringLiteral("31/02/2018"));
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    ASSERT_EQ(presenter.records().size(), 3);
    EXPECT_EQ(presenter.records()[2].text, InvalidDate.arg(QStringLiteral("31/02/2018")));
    int popups = 0;
    edit->OnPopup = [&](QWidget *) { ++popups; };
    // A valid date rules out the message, so the total stays at 3 only if OnPopup also keeps the
    // dialog from opening.
    edit->SetText(QStringLiteral("01/03/2018"));
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(presenter.records().size(), 3);
}

TEST(DateDialog, SchemeButtonsAndKeys)
{
    FixedToday today(QDate(2026, 12, 12));
    Zemora::ScriptedPresenter presenter;
    // Read from the current scheme instead of written as a constant, so the test holds under
    // whichever scheme is active.
    const TColor schemeColor = TColorSchemeManager::ColorByName(
        TColorSchemeManager::GetColorScheme(), QStringLiteral("ColorUp"));
    presenter.push([&](QWidget &w) {
        auto &dialog = static_cast<TDateDialog &>(w);
        EXPECT_EQ(dialog.size(), QSize(303, 259));
        EXPECT_EQ(dialog.pnlHeader->Color(), schemeColor);
        EXPECT_EQ(dialog.pnlClient->Color(), clWhite);
        EXPECT_EQ(dialog.pnlClient->HighColor(), schemeColor);
        EXPECT_EQ(dialog.pnlClient->DarkColor(), schemeColor);
        for (TNTileImageButton *b :
             {dialog.btnPrev, dialog.btnNext, dialog.btnToday, dialog.btnClose}) {
            for (int state : {0, 1, 3}) {
                const QPixmap *picture = b->ImageBrush().Picture(state);
                EXPECT_TRUE(picture && !picture->isNull()) << b->objectName().toStdString();
            }
        }
        EXPECT_EQ(dialog.btnToday->ImageBrush().ImageHover(),
                  QStringLiteral("COM_ICON_SYNC32_HOVER"));
        // From 12 December 2026, two steps forward give February 2027 and one back gives January.
        // The today button therefore has a real distance to return.
        QTest::mouseClick(dialog.btnNext, Qt::LeftButton);
        QTest::mouseClick(dialog.btnNext, Qt::LeftButton);
        EXPECT_EQ(dialog.pnlHeader->Caption(), QStringLiteral("FEV 2027"));
        QTest::mouseClick(dialog.btnPrev, Qt::LeftButton);
        QTest::mouseClick(dialog.btnToday, Qt::LeftButton);
        EXPECT_EQ(dialog.cldDate->Date(), QDate(2026, 12, 12));
        QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    // The date is passed in invalid, so the dialog starts on today. Closing by the button counts
    // as no choice and gives false.
    QDate date;
    EXPECT_FALSE(TDateDialog::SelectDate(date));
    ASSERT_EQ(presenter.records().size(), 1);

    // A double click on a day chooses it.
    presenter.push([](QWidget &w) {
        TNCalendar *calendar = static_cast<TDateDialog &>(w).cldDate;
        // Row 0 holds the weekday names. December 2026 starts on a Tuesday, so the first week row
        // ends with Saturday 5, and row 2, column 1 is Monday 7.
        const QPoint cell = calendar->visualRect(calendar->model()->index(2, 1)).center();
        QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(calendar->viewport(), Qt::LeftButton, {}, cell);
    });
    QString text;
    EXPECT_TRUE(TDateDialog::SelectDateText(text));
    EXPECT_EQ(text, QStringLiteral("07/12/2026"));
}

TEST(Calendar, MonthsAndDays)
{
    FixedToday today(QDate(2026, 12, 12));
    TNCalendar calendar;
    EXPECT_EQ(calendar.Date(), QDate(2026, 12, 12));
    // Month steps keep the day where it exists and otherwise take the last day of the month, 28 or
    // 29 February here. December and January also carry the year.
    const struct
    {
        QDate from;
        bool next;
        QDate expected;
    } moves[] = {
        {QDate(2018, 1, 31), true, QDate(2018, 2, 28)},
        {QDate(2020, 1, 31), true, QDate(2020, 2, 29)},
        {QDate(2018, 3, 31), false, QDate(2018, 2, 28)},
        {QDate(2018, 12, 15), true, QDate(2019, 1, 15)},
        {QDate(2018, 1, 15), false, QDate(2017, 12, 15)},
    };
    for (const auto &m : moves) {
        calendar.SetDate(m.from);
        m.next ? calendar.NextMonth() : calendar.PrevMonth();
        EXPECT_EQ(calendar.Date(), m.expected) << m.from.toString().toStdString();
    }
    EXPECT_TRUE(calendar.UseCurrentDate()); // only the Year, Month and Day setters clear it

    // Setters clamp the day instead of failing; out-of-range values are ignored.
    int changes = 0;
    calendar.OnChange = [&](QWidget *) { ++changes; };
    calendar.SetDate(QDate(2018, 3, 31));
    calendar.SetMonth(2);
    EXPECT_EQ(calendar.Date(), QDate(2018, 2, 28));
    calendar.SetDate(QDate(2020, 2, 29));
    calendar.SetYear(2019);
    EXPECT_EQ(calendar.Date(), QDate(2019, 2, 28));
    // The setters above count as changes too, so the counter restarts before the calls that must
    // do nothing.
    changes = 0;
    calendar.SetMonth(13);
    // February 2019 has 28 days, so 29 is out of range. The later SetDay(28) is valid but equals
    // the current day, so it raises no change either.
    calendar.SetDay(29);
    calendar.SetYear(0);
    calendar.SetDay(28);
    EXPECT_EQ(calendar.Date(), QDate(2019, 2, 28));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(calendar.UseCurrentDate());
}

TEST(Calendar, GridLayoutAndKeys)
{
    FixedToday today(QDate(2026, 12, 12));
    TestWindow window;
    auto *calendar = new TNCalendar(&window);
    // The cells need a real size, because the clicks below aim at the centre of their rectangles.
    calendar->resize(280, 210);
    window.showActive();
    calendar->setFocus();

    // September 2018 starts on a Saturday: day 1 in the last column of the first week row.
    calendar->SetDate(QDate(2018, 9, 10));
    const QStringList names{"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(calendar->item(0, c)->text(), names[c]);
    EXPECT_EQ(calendar->item(1, 6)->text(), QStringLiteral("1"));
    EXPECT_EQ(calendar->item(1, 5)->text(), QString());
    EXPECT_EQ(calendar->item(2, 0)->text(), QStringLiteral("2"));
    // Day 1 alone fills the first week row, so the 30th needs the sixth. The 10th lies 15 cells
    // after the first Sunday cell: two full weeks and one day, hence row 3, column 1.
    EXPECT_EQ(calendar->item(6, 0)->text(), QStringLiteral("30"));
    EXPECT_EQ(calendar->currentRow(), 3);
    EXPECT_EQ(calendar->currentColumn(), 1);
    // A month starting on Sunday fills the first cell; a week starting on Monday shifts it.
    calendar->SetDate(QDate(2018, 4, 1));
    EXPECT_EQ(calendar->item(1, 0)->text(), QStringLiteral("1"));
    calendar->SetStartOfWeek(1);
    EXPECT_EQ(calendar->item(0, 0)->text(), QStringLiteral("Seg"));
    EXPECT_EQ(calendar->item(1, 6)->text(), QStringLiteral("1"));
    // Back to Sunday, because the cell positions used below count from it.
    calendar->SetStartOfWeek(0);

    // Keys: arrows move inside the month and cross to the neighbouring month at its edges.
    calendar->SetDate(QDate(2018, 9, 3));
    QTest::keyClick(calendar, Qt::Key_Right);
    EXPECT_EQ(calendar->Date(), QDate(2018, 9, 4));
    QTest::keyClick(calendar, Qt::Key_Up);
    // The cell above Tuesday 4 September is empty. The calendar then goes to the same day number
    // of the previous month, 4 August, and not one week back to 28 August.
    EXPECT_EQ(calendar->Date(), QDate(2018, 8, 4));
    calendar->SetDate(QDate(2018, 9, 1));
    QTest::keyClick(calendar, Qt::Key_Left);
    // Left from the 1st follows the same rule: it gives 1 August, not 31 August.
    EXPECT_EQ(calendar->Date(), QDate(2018, 8, 1));
    QTest::keyClick(calendar, Qt::Key_Home);
    EXPECT_EQ(calendar->Date(), QDate(2026, 12, 12));

    // Clicks: a day becomes current, an empty cell or a read-only calendar changes nothing.
    calendar->SetDate(QDate(2018, 9, 10));
    auto click = [&](int row, int column) {
        QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {},
                          calendar->visualRect(calendar->model()->index(row, column)).center());
    };
    click(2, 5); // Friday 7
    EXPECT_EQ(calendar->Date(), QDate(2018, 9, 7));
    click(1, 0); // empty
    EXPECT_EQ(calendar->Date(), QDate(2018, 9, 7));
    calendar->SetReadOnly(true);
    // This cell is Wednesday 12, a day that would become current if the calendar were not
    // read-only.
    click(3, 3);
    EXPECT_EQ(calendar->Date(), QDate(2018, 9, 7));
}

} // namespace
