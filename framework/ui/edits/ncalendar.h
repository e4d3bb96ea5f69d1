#pragma once

#include <QDate>
#include <QTableWidget>

#include <functional>

// Brazilian names whatever the machine's locale: day 1 = Sunday, month 1 = January.
namespace NCalendarNames {
QString LongDayName(int sundayBased);
QString ShortDayName(int sundayBased); // "dom", "seg", ... "sáb"
QString LongMonthName(int month);
QString ShortMonthName(int month); // "jan", "fev", ...
// "sexta-feira, 2 de fevereiro de 2018"
QString DateInWords(const QDate &date);
} // namespace NCalendarNames

// A month as a 7 x 7 grid: the first row holds the day names, the other rows the days, Sundays
// in red. Year, Month and Day are read and written through the current date.
class TNCustomCalendar : public QTableWidget
{
public:
    using NotifyEvent = std::function<void(QWidget *sender)>;

    explicit TNCustomCalendar(QWidget *parent = nullptr);

    QDate Date() const { return m_date; }
    // Sets the date, rebuilds and fires OnChange.
    void SetDate(const QDate &date);
    int Year() const { return m_date.year(); }
    void SetYear(int year);
    int Month() const { return m_date.month(); }
    void SetMonth(int month);
    int Day() const { return m_date.day(); }
    void SetDay(int day);
    int StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(int day); // 0 = Sunday ... 6
    bool UseCurrentDate() const { return m_useCurrentDate; }
    void SetUseCurrentDate(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);

    void PrevMonth();
    void NextMonth();

    // The day shown in a cell; 0 for the day-name row and empty cells.
    int DayAt(int row, int column) const;

    NotifyEvent OnChange;
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;

protected:
    virtual int MonthDays(int year, int month) const;
    int CurrentMonthDays() const { return MonthDays(Year(), Month()); }
    virtual bool IsLeapYear(int year) const;
    virtual void RebuildCalendar();

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A new date from its parts; the day is clamped to the month's length.
    void changeTo(int year, int month, int day);
    void selectCurrentDay();
    void cellChosen(int row, int column);

    QDate m_date;
    int m_offset = 0;
    int m_startOfWeek = 0;
    int m_gridLineWidth = 1;
    bool m_useCurrentDate = true;
    bool m_readOnly = false;
    bool m_updating = false;
};

class TNCalendar : public TNCustomCalendar
{
public:
    using TNCustomCalendar::TNCustomCalendar;
};
