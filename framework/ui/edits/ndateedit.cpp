/*
 * Turns typed day/month/year text into dates for two edits, one standalone and one bound to a
 * dataset field. Both go through the same helpers: the text is parsed, a good date is stored and
 * written back with four year digits, and a bad one leaves the edit selected and focused.
 * Validation itself shows no message; the button and exit code do, and the exit code then aborts.
 * The bound edit writes its field on exit, after validation has rewritten the text.
 */
#include "ui/edits/ndateedit.h"

#include "core/db/nfield.h"
#include "core/silentabort.h"
#include "ui/edits/ncalendar.h"
#include "ui/edits/ndatedialog.h"
#include "ui/forms/ndialog.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace NDateText {

const QString EditMask = QStringLiteral("00/00/0099;1; ");

// "1/2/18" gives the parts 1, 2 and 18, then year 2018, so 1 February 2018. Blanks around a part
// are trimmed away, while a blank inside one refuses the whole text.
QDate Parse(const QString &text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        return {};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.at(i).trimmed();
        bool ok = !part.isEmpty();
        // QChar::isDigit also takes the digits of other scripts, so the limit of 128 leaves just 0
        // to 9. Signs are refused as well.
        for (const QChar c : part)
            ok = ok && c.isDigit() && c.unicode() < 128;
        if (!ok)
            return {};
        // A day or month too long for an int becomes 0, which QDate refuses; an overlong year
        // falls to the digit count below.
        values[i] = part.toInt();
    }
    int year = values[2];
    // The count of digits decides, not the value: "18" is 2018 but "0018" stays year 18, and three
    // digits are refused.
    const qsizetype yearDigits = parts.at(2).trimmed().size();
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    else if (yearDigits != 4)
        return {};
    // QDate itself rejects impossible days such as 31/02/2018 by being invalid, so no calendar
    // check is needed here.
    return QDate(year, values[1], values[0]);
}

void ShowInvalidDate(const QString &text)
{
    ShowDialog(QStringLiteral("\"%1\" não é uma uma data válida. Caso tenha dúvidas, consulte as "
                              "definições internacionais de data do sistema.")
                   .arg(text),
               QStringLiteral("Atenção"), doOk, diInformation, dbDefault);
}

void ShowInvalidDate(TNLineEdit *edit, const QString &text)
{
    ShowInvalidDate(text);
    FocusControlSafely(edit);
    QCoreApplication::processEvents(); // the window's activation comes back first
    edit->selectAll();
}

} // namespace NDateText

namespace {

// An untouched edit still holds the separators of its mask, so "  /  /    " must count as empty.
bool emptyDate(const QString &editText)
{
    QString t = editText;
    t.remove(u'/');
    return t.trimmed().isEmpty();
}

// The common check of both edits.
bool validate(TNLineEdit &edit, QDate &stored)
{
    // Empty text passes without touching `stored`; the exit methods reset the date.
    if (edit.IsEmptyText())
        return true;
    const QDate date = NDateText::Parse(edit.EditText());
    if (date.isValid()) {
        stored = date;
        // QLineEdit::setText clears the modified flag. Without restoring it, a validation started
        // by the button would make the later exit of the bound edit skip its write.
        const bool modified = edit.isModified();
        edit.setText(date.toString(QStringLiteral("dd/MM/yyyy")));
        edit.setModified(modified);
        return true;
    }
    edit.selectAll();
    edit.setFocus();
    return false;
}

// OnPopup or the date dialog; an edit that had the focus has it again afterwards.
void popup(TNLineEdit &edit, const TNFieldControl::NotifyEvent &onPopup)
{
    // Read before the popup opens, because its window takes the focus away. An edit that was not
    // focused does not gain the focus here.
    const bool focused = edit.hasFocus();
    if (onPopup)
        onPopup(&edit);
    else
        TDateDialog::SelectDateForEdit(&edit);
    if (focused && !edit.hasFocus()) {
        FocusControlSafely(&edit);
        QCoreApplication::processEvents();
    }
}

// Runs on each text change, so a half-typed text reaches DateInWords as an invalid date.
void showExtent(TNLineEdit &edit, bool dateExtent)
{
    edit.SetInfoText(dateExtent ? NCalendarNames::DateInWords(NDateText::Parse(edit.EditText()))
                                : QString());
}

} // namespace

// --- TNDateEdit -----------------------------------------------------------------------------

TNDateEdit::TNDateEdit(QWidget *parent) : TNCustomEditBtn(parent)
{
    SetEditMask(NDateText::EditMask);
    SetMaxLength(10);
    // The lambda reads m_dateExtent when it fires, so SetDateExtent needs no new connection.
    connect(this, &QLineEdit::textChanged, this, [this] { showExtent(*this, m_dateExtent); });
}

void TNDateEdit::SetDateExtent(bool value)
{
    m_dateExtent = value;
    showExtent(*this, value);
}

bool TNDateEdit::IsEmptyText() const
{
    return emptyDate(EditText());
}

bool TNDateEdit::ValidateDate()
{
    return validate(*this, m_date);
}

void TNDateEdit::DoButtonClick()
{
    if (!ValidateDate()) {
        // Text() is still what was typed, since only a valid date is rewritten.
        NDateText::ShowInvalidDate(this, Text());
        return;
    }
    popup(*this, OnPopup);
}

bool TNDateEdit::EnterPressed()
{
    if (!IsEmpty())
        return false;
    DoButtonClick();
    return true;
}

// After the standard exit: a form with its own OnValidate checks the date itself; otherwise a
// bad date shows the message and keeps the focus.
void TNDateEdit::DoAfterExit()
{
    TNCustomEditBtn::DoAfterExit();
    if (IsEmpty()) {
        m_date = QDate();
        return;
    }
    // With OnValidate assigned, ValidateDate does not run here, so m_date changes only if
    // something else calls it.
    if (!OnValidate && !ValidateDate()) {
        NDateText::ShowInvalidDate(this, Text());
        Abort();
    }
}

void TNDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        clear();
        selectAll();
        event->accept();
        return;
    }
    TNCustomEditBtn::keyPressEvent(event);
}

// --- TNDateDBEdit ---------------------------------------------------------------------------

TNDateDBEdit::TNDateDBEdit(QWidget *parent) : TNCustomDBEditBtn(parent)
{
    SetEditMask(NDateText::EditMask);
    connect(this, &QLineEdit::textChanged, this, [this] { showExtent(*this, m_dateExtent); });
}

void TNDateDBEdit::SetDateExtent(bool value)
{
    m_dateExtent = value;
    showExtent(*this, value);
}

bool TNDateDBEdit::IsEmptyText() const
{
    return emptyDate(EditText());
}

bool TNDateDBEdit::ValidateDate()
{
    return validate(*this, m_date);
}

void TNDateDBEdit::DataChange()
{
    // Mask and format go onto the field before the base call, because the base copies the field's
    // mask into the edit and would otherwise replace the date mask.
    if (TNField *field = Field()) {
        field->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        if (field->EditMask() != NDateText::EditMask)
            field->SetEditMask(NDateText::EditMask);
    } else if (EditMask() != NDateText::EditMask) {
        SetEditMask(NDateText::EditMask);
    }
    TNCustomDBEditBtn::DataChange();
}

void TNDateDBEdit::DoButtonClick()
{
    if (!Editing())
        return;
    if (!ValidateDate()) {
        NDateText::ShowInvalidDate(this, Text());
        return;
    }
    popup(*this, OnPopup);
}

bool TNDateDBEdit::EnterPressed()
{
    if (!IsEmpty() || !Field())
        return false;
    DoButtonClick();
    return true;
}

// Writes the field: empty clears it; a refused date shows the message and keeps the focus.
void TNDateDBEdit::DoExit()
{
    TNField *field = Field();
    if (field && isModified() && Editing()) {
        if (IsEmpty()) {
            field->Clear();
            m_date = QDate();
        } else {
            // Kept before validation rewrites the text, so a failing field write still reports
            // what the user typed.
            const QString typed = Text();
            try {
                // The throw sends a refused date to the same handler as a failed SetAsString.
                if (!ValidateDate())
                    throw std::runtime_error("invalid date");
                field->SetAsString(Text());
            } catch (const SilentAbort &) {
                // An abort raised while the field is written passes on without a second message.
                throw;
            } catch (const std::exception &) {
                NDateText::ShowInvalidDate(this, typed);
                Abort();
            }
        }
        setModified(false);
    }
    // Goes straight to TNLineEdit, past TNCustomDBEdit::DoExit, whose write has already been done
    // above.
    TNLineEdit::DoExit();
}
