#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QFrame;
class TNCalendar;
class TNSpeedButton;

// The borderless calendar dialog: opens on today; Enter or a double click chooses the date, Esc or
// the close button cancels; the header shows "MMM YYYY" and drags the window.
class TDateDialog : public QDialog
{
public:
    explicit TDateDialog(QWidget *parent = nullptr);

    static bool SelectDate(QDate &date);
    static bool SelectDateText(QString &text); // "dd/MM/yyyy"
    // The chosen date written into the edit (marked as typed).
    static bool SelectDateForEdit(QLineEdit *edit);

    QFrame *pnlClient;
    QLabel *pnlHeader;
    TNSpeedButton *btnPrev;
    TNSpeedButton *btnNext;
    TNSpeedButton *btnToday;
    TNSpeedButton *btnClose;
    TNCalendar *cldDate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateHeader();

    QPoint m_dragOffset;
    bool m_dragging = false;
};
