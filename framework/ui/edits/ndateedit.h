#pragma once

#include "ui/edits/ndbctrls.h"

#include <QDate>

// Dates typed through the mask "00/00/0099" (two or four year digits), checked on exit, shown
// as dd/mm/yyyy. Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999. Enter on an empty
// edit or the button opens the date dialog (or OnPopup when assigned).
namespace NDateText {
extern const QString EditMask;
// A day, month and year text ("01/02/18", "1/2/2018"); an invalid date for anything else.
QDate Parse(const QString &text);
// The invalid-date message for the text of a field.
void ShowInvalidDate(const QString &text);
// The same, then the focus back on the edit with its text selected.
void ShowInvalidDate(TNLineEdit *edit, const QString &text);
} // namespace NDateText

class TNDateEdit : public TNCustomEditBtn
{
    Q_OBJECT

public:
    explicit TNDateEdit(QWidget *parent = nullptr);

    bool DateExtent() const { return m_dateExtent; }
    void SetDateExtent(bool value);
    NotifyEvent OnPopup;
    // The last date that passed validation; invalid while the field is empty.
    QDate Date() const { return m_date; }

    bool IsEmptyText() const override;
    bool IsEmpty() const { return IsEmptyText(); }
    // Empty: true. A date: stored, text rewritten as dd/mm/yyyy. Otherwise everything selected,
    // the focus taken, false.
    bool ValidateDate();
    bool EnterPressed() override;

protected:
    void DoButtonClick() override;
    void DoAfterExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_date;
    bool m_dateExtent = false;
};

class TNDateDBEdit : public TNCustomDBEditBtn
{
    Q_OBJECT

public:
    explicit TNDateDBEdit(QWidget *parent = nullptr);

    bool DateExtent() const { return m_dateExtent; }
    void SetDateExtent(bool value);
    NotifyEvent OnPopup;
    QDate Date() const { return m_date; }

    bool IsEmptyText() const override;
    bool IsEmpty() const { return IsEmptyText(); }
    bool ValidateDate();
    bool EnterPressed() override;

protected:
    void DataChange() override;
    void DoButtonClick() override;
    void DoExit() override;

private:
    QDate m_date;
    bool m_dateExtent = false;
};
