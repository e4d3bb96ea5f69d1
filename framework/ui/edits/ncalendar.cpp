/*
 * Shows one month as a table and lets mouse and keyboard change the date, next to functions for
 * Portuguese day and month names. Cell texts and the current cell are derived from m_date by
 * RebuildCalendar(), using m_offset and DayAt(). The setters for one part of the date go through
 * changeTo() and SetDate(), which rebuilds and then fires OnChange. A chosen cell comes back
 * through cellChosen(), which m_updating silences while the code itself moves the current cell.
 */
#include "ui/edits/ncalendar.h"

#include "core/clock.h"
#include "ui/graphics/nuiclasses.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace NCalendarNames {

namespace {
const char16_t *const LongDays[] = {u"domingo",      u"segunda-feira", u"terça-feira",
                                    u"quarta-feira", u"quinta-feira",  u"sexta-feira",
                                    u"sábado"};
const char16_t *const LongMonths[] = {u"janeiro",  u"fevereiro", u"março",    u"abril",
                                      u"maio",     u"junho",     u"julho",    u"agosto",
                                      u"setembro", u"outubro",   u"novembro", u"dezembro"};
} // namespace

QString LongDayName(int sundayBased)
{
    // The index wraps, so 8 is Sunday again; the argument must be at least 1, since 0 would give
    // index -1.
    return QString::fromUtf16(LongDays[(sundayBased - 1) % 7]);
}

QString ShortDayName(int sundayBased)
{
    return LongDayName(sundayBased).left(3);
}

QString LongMonthName(int month)
{
    return QString::fromUtf16(LongMonths[(month - 1) % 12]);
}

QString ShortMonthName(int month)
{
    return LongMonthName(month).left(3);
}

QString DateInWords(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Qt counts Monday 1 to Sunday 7, the names Sunday 1 to Saturday 7: Friday, 5 % 7 + 1 = 6,
    // reads index 5, "sexta-feira".
    return LongDayName(date.dayOfWeek() % 7 + 1) + QStringLiteral(", ") +
           QString::number(date.day()) + QStringLiteral(" de ") + LongMonthName(date.month()) +
           QStringLiteral(" de ") + QString::number(date.year());
}

} // namespace NCalendarNames

namespace {
constexpr int Cells = 7;
constexpr TColor CalendarBackground = 0xF8EFEF;
} // namespace

TNCustomCalendar::TNCustomCalendar(QWidget *parent)
    : QTableWidget(Cells, Cells, parent), m_date(Clock::today())
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = palette();
    p.setColor(QPalette::Base, TColorToQColor(CalendarBackground));
    setPalette(p);
    for (int r = 0; r < Cells; ++r)
        for (int c = 0; c < Cells; ++c) {
            // Every cell needs its item before the first RebuildCalendar(), which uses item(r, c)
            // without a null test.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (c == 0 && r > 0)
                item->setForeground(Qt::red);
            setItem(r, c, item);
        }
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { cellChosen(row, column); });
    connect(this, &QTableWidget::cellClicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (DayAt(row, column) > 0 && OnDblClick)
            OnDblClick(this);
    });
    RebuildCalendar();
}

bool TNCustomCalendar::IsLeapYear(int year) const
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int TNCustomCalendar::MonthDays(int year, int month) const
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

void TNCustomCalendar::SetDate(const QDate &date)
{
    // An invalid date is dropped without OnChange; a valid one fires it even when it equals the
    // old date.
    if (!date.isValid())
        return;
    m_date = date;
    RebuildCalendar();
    if (OnChange)
        OnChange(this);
}

void TNCustomCalendar::changeTo(int year, int month, int day)
{
    // 31 January moved to February 2018 becomes min(31, 28) = 28; unclamped, the QDate would be
    // invalid and SetDate() would ignore it.
    SetDate(QDate(year, month, std::min(day, MonthDays(year, month))));
}

void TNCustomCalendar::SetYear(int year)
{
    if (year < 1 || year == Year())
        return;
    m_useCurrentDate = false;
    changeTo(year, Month(), Day());
}

void TNCustomCalendar::SetMonth(int month)
{
    if (month < 1 || month > 12 || month == Month())
        return;
    m_useCurrentDate = false;
    changeTo(Year(), month, Day());
}

void TNCustomCalendar::SetDay(int day)
{
    if (day < 1 || day > CurrentMonthDays() || day == Day())
        return;
    m_useCurrentDate = false;
    changeTo(Year(), Month(), day);
}

void TNCustomCalendar::SetStartOfWeek(int day)
{
    if (day < 0 || day > 6)
        return;
    m_startOfWeek = day;
    RebuildCalendar();
}

void TNCustomCalendar::SetUseCurrentDate(bool value)
{
    m_useCurrentDate = value;
    if (value) {
        m_date = Clock::today();
        RebuildCalendar();
    }
}

void TNCustomCalendar::SetGridLineWidth(int width)
{
    m_gridLineWidth = width;
    setShowGrid(width > 0);
    // Cell sizes depend on the line width; the null event asks for that computation alone and
    // skips the base handler.
    resizeEvent(nullptr);
}

void TNCustomCalendar::PrevMonth()
{
    const QDate first = QDate(Year(), Month(), 1).addMonths(-1);
    changeTo(first.year(), first.month(), Day());
}

void TNCustomCalendar::NextMonth()
{
    const QDate first = QDate(Year(), Month(), 1).addMonths(1);
    changeTo(first.year(), first.month(), Day());
}

int TNCustomCalendar::DayAt(int row, int column) const
{
    if (row < 1 || row >= Cells || column < 0 || column >= Cells)
        return 0;
    // m_offset is the day number row 1, column 0 would have, so it may be below 1: with -3, row 2,
    // column 0 is 0 - 3 + 7 = 4.
    const int day = column + m_offset + Cells * (row - 1);
    return day >= 1 && day <= CurrentMonthDays() ? day : 0;
}

void TNCustomCalendar::RebuildCalendar()
{
    // selectCurrentDay() below emits currentCellChanged; with the flag set, cellChosen() does not
    // take that for a user's choice.
    m_updating = true;
    const int firstDay = QDate(Year(), Month(), 1).dayOfWeek() % 7 + 1; // Sunday 1
    const int w = (firstDay - m_startOfWeek + 7) % 7;
    // Puts the 1st in row 1 under its weekday. February 2018 starts on a Thursday: with weeks from
    // Sunday, firstDay is 5, w is 5 and the offset -3, so column 4 shows 1. When w is 0 the 1st
    // belongs in the last column, and -5 gives 6 - 5 = 1 there.
    m_offset = w == 0 ? -5 : 2 - w;
    for (int c = 0; c < Cells; ++c) {
        const QString name = NCalendarNames::ShortDayName((c + m_startOfWeek) % 7 + 1);
        QTableWidgetItem *head = item(0, c);
        head->setText(name.left(1).toUpper() + name.mid(1).toLower());
        head->setFlags(Qt::ItemIsEnabled);
        for (int r = 1; r < Cells; ++r) {
            const int day = DayAt(r, c);
            QTableWidgetItem *cell = item(r, c);
            cell->setText(day > 0 ? QString::number(day) : QString());
            cell->setFlags(day > 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        }
    }
    selectCurrentDay();
    m_updating = false;
}

void TNCustomCalendar::selectCurrentDay()
{
    // The inverse of DayAt(): day 2 with offset -3 has index 5, so row 1, column 5. The largest
    // index, 31 + 5 = 36, is row 6, column 1, still inside the grid.
    const int index = Day() - m_offset;
    setCurrentCell(index / Cells + 1, index % Cells);
}

void TNCustomCalendar::cellChosen(int row, int column)
{
    if (m_updating)
        return;
    const int day = DayAt(row, column);
    // The choice is refused by moving the current cell back to the day of m_date, flagged so that
    // this move does not end up here again.
    if (day == 0 || m_readOnly) {
        m_updating = true;
        selectCurrentDay();
        m_updating = false;
        return;
    }
    SetDay(day);
}

void TNCustomCalendar::keyPressEvent(QKeyEvent *event)
{
    // An arrow that would leave the shown days turns the month and keeps the day number: Up from 2
    // February 2018 gives 2 January. Left in column 0 does the same in any row. Inside the month
    // the base class moves the current cell, and currentCellChanged carries the new day to
    // cellChosen().
    const int row = currentRow(), column = currentColumn();
    switch (event->key()) {
    case Qt::Key_Home:
        m_date = Clock::today();
        RebuildCalendar();
        if (OnChange)
            OnChange(this);
        event->accept();
        return;
    case Qt::Key_Left:
        if (column == 0 || DayAt(row, column - 1) == 0) {
            PrevMonth();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (row <= 1 || DayAt(row - 1, column) == 0) {
            PrevMonth();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
        if (column == Cells - 1 || DayAt(row, column + 1) == 0) {
            NextMonth();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (row == Cells - 1 || DayAt(row + 1, column) == 0) {
            NextMonth();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}

void TNCustomCalendar::resizeEvent(QResizeEvent *event)
{
    if (event)
        QTableWidget::resizeEvent(event);
    // The six inner lines come off before dividing: 300 pixels with one-pixel lines give (300 - 6)
    // / 7 = 42 per column.
    const int lines = (Cells - 1) * m_gridLineWidth;
    const int w = (viewport()->width() - lines) / Cells;
    const int h = (viewport()->height() - lines) / Cells;
    for (int i = 0; i < Cells; ++i) {
        setColumnWidth(i, std::max(w, 1));
        setRowHeight(i, std::max(h, 1));
    }
}
