#pragma once

#include "ui/apps/app_base.h"
#include "ui/edits/ncalendar.h"

class QLabel;
class QTimer;
class TNSysConnection;
class TNTileImageButton;

// The calendar grid, with its cell rebuild open to the form's timer.
class TCaleCalendar : public TNCalendar
{
public:
    using TNCalendar::TNCalendar;
    void Rebuild() { RebuildCalendar(); }
};

// The month calendar: marks a day that has a row in the user's schedule and opens the
// schedule of the selected day.
class TCaleForm : public TAppBaseForm
{
public:
    explicit TCaleForm(QWidget *owner = nullptr);
    ~TCaleForm() override;

    TNSysConnection *Connection = nullptr;

    // Month heading, notes mark of the calendar's date.
    void FCalendarChange();
    bool HasNotes() const { return FHasNotes; }

    QLabel *lblDate;
    TCaleCalendar *FCalendar;
    TNImage *FimgInfo;
    QLabel *FLabelInfo;
    TNTileImageButton *FTodayButton;
    TNTileImageButton *FScheduleButton;
    QTimer *Timer;

protected:
    void LoadTexts() override;
    void KeyAction(int key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowMonth(const QDate &date);
    void ShowSchedule();
    bool ReadHasNotes(const QDate &date) const;

    bool FHasNotes = false;
};

void ExecuteCalendar(TNSysConnection &connection);
