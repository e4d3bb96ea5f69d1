#pragma once

#include "ui/forms/nforms.h"

#include <QDate>

class QLineEdit;
class TNCalendar;
class TNPanel;
class TNTileImageButton;

// The borderless calendar dialog in the default colour scheme: opens on today; Enter or a double
// click chooses the date, Esc or the close button cancels; the header shows "MMM YYYY" and
// drags the window. Created without owner, shown modally and freed by the class operations.
class TDateDialog : public TNForm
{
public:
    TDateDialog();

    static bool SelectDate(QDate &date);
    static bool SelectDateText(QString &text); // "dd/MM/yyyy"
    // The chosen date written into the edit (marked as typed).
    static bool SelectDateForEdit(QLineEdit *edit);

    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    TNPanel *pnlClient;
    TNPanel *pnlHeader;
    TNTileImageButton *btnPrev;
    TNTileImageButton *btnNext;
    TNTileImageButton *btnToday;
    TNTileImageButton *btnClose;
    TNCalendar *cldDate;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Enter closes with OK, Esc with Cancel; false for other keys.
    bool closingKey(int key);
    void updateHeader();

    QPoint m_dragOffset;
    bool m_dragging = false;
};
