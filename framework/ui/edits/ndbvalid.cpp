/*
 * Checks the value held by an edit control and turns a failed check into an alert followed by an
 * abort. The checks read the control by casting it, ask a predicate or a key or tag provider about
 * the value, and pass on the verdict. Failures end in FailValidation or an EAValidate constructor,
 * which record the control, leave the focused field, show the dialog and abort, in that order. A
 * sequence of checks therefore stops at its first failure. A check that passes leaves the recorded
 * control unchanged.
 */
#include "ui/edits/ndbvalid.h"

#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nextdialog.h"

#include <QPointer>
#include <QStackedWidget>

namespace {

// A QPointer becomes null when its widget is destroyed, so LastValidatedControl cannot return a
// dangling pointer.
QPointer<QWidget> lastValidated;

// The text a check reads: the value of the framework's edits, the text of other controls.
QString controlText(QWidget *control)
{
    // The framework types are tried before the Qt classes, so an edit that matches both gives its
    // Text() and not the raw widget text.
    if (auto *edit = dynamic_cast<TNLineEdit *>(control))
        return edit->Text();
    if (auto *memo = dynamic_cast<TNCustomMemo *>(control))
        return memo->Text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    // A null or unrecognised control reads as empty text, and the predicate that receives it
    // decides whether that passes.
    return {};
}

[[noreturn]] void fail(const QString &msg, QWidget *control)
{
    FailValidation(control, msg);
}

void failIf(bool failed, const QString &msg, QWidget *control)
{
    if (failed)
        fail(msg, control);
}

// Whether the key provider of a key or goods-code edit finds its text (no provider: not found).
bool keyFound(QWidget *control, const QString &text)
{
    // "Not found" also covers a missing provider, with opposite results: CheckKeyExist then fails,
    // while CheckKeyUnique passes.
    const auto *owner = dynamic_cast<TNKeyProviderOwner *>(control);
    TNKeyProvider *provider = owner ? owner->KeyProvider() : nullptr;
    return provider && provider->Locate(text);
}

bool isKeyEdit(QWidget *control)
{
    return dynamic_cast<TNKeyEdit *>(control) || dynamic_cast<TNKeyDBEdit *>(control);
}

} // namespace

void FailValidation(QWidget *control, const QString &msg)
{
    FailValidation(control, msg, DBValidTexts().SHeaderMsg);
}

void FailValidation(QWidget *control, const QString &msg, const QString &header, int kind)
{
    // Recorded first, because the modal alert runs before this function ends and Abort never
    // returns.
    lastValidated = control;
    // Must precede the alert, which moves the focus. Inside an open TNFormActionScope the focused
    // field exits here without its validate step, so that step cannot raise a second alert.
    TNFieldControl::LeaveForFailedCheck(control);
    ShowAlertDialog(msg, header, kind, control, dbDefault);
    Abort();
}

EAValidate::EAValidate(const QString &msg, const QString &header, int kind, QWidget *control)
    : std::runtime_error(msg.toStdString())
{
    FailValidation(control, msg, header, kind);
}

EAValidate::EAValidate(const QString &msg, QWidget *control, int closeKey)
    : std::runtime_error(msg.toStdString())
{
    // Repeats the steps of FailValidation because this form shows the box that takes closeKey.
    lastValidated = control;
    TNFieldControl::LeaveForFailedCheck(control);
    ShowExtDialog(msg, control, closeKey);
    Abort();
}

void RaiseValidationIf(const QString &msg, bool failed, QWidget *control)
{
    if (failed)
        FailValidation(control, msg);
}

void RaiseValidationKey(const QString &msg, QWidget *control, int closeKey)
{
    // The constructor aborts before the object is complete, so what reaches the caller is whatever
    // Abort raises, not an EGlobalException.
    throw EGlobalException(msg, control, closeKey);
}

QWidget *LastValidatedControl()
{
    return lastValidated;
}

bool HiddenByForm(const QWidget *control)
{
    // isVisibleTo: hidden by the program, not merely not shown yet (a form built but not open).
    for (const QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        // Each level is tested against its direct parent only: for an edit in a hidden panel, the
        // edit's own step passes and the panel's step returns true.
        const QWidget *parent = w->parentWidget();
        if (parent && !w->isVisibleTo(parent) && !qobject_cast<const QStackedWidget *>(parent))
            return true;
    }
    return false;
}

void CheckEmpty(QWidget *control)
{
    // A field the form hides (a collapsed panel) is not asked for.
    if (HiddenByForm(control))
        return;
    // Stays false for a control of neither type below, such as a plain QLineEdit, which therefore
    // passes. A memo holding only spaces counts as empty.
    bool empty = false;
    if (auto *edit = dynamic_cast<TNLineEdit *>(control))
        empty = edit->IsEmptyText();
    else if (auto *memo = dynamic_cast<TNCustomMemo *>(control))
        empty = memo->Text().trimmed().isEmpty();
    failIf(empty, DBValidTexts().SNotEmpty, control);
}

void CheckTag(QWidget *control)
{
    TTagCommonProp prop;
    // Blank text passes, since requiring a value is left to CheckEmpty.
    if (!GetTagCommonProp(control, prop) || prop.Text.trimmed().isEmpty())
        return;
    // A missing provider counts as a failure, and testing it first keeps the null pointer from
    // being used.
    failIf(!prop.TagProvider || !prop.TagProvider->TagList().IdExists(prop.Text),
           DBValidTexts().SNotExist, control);
}

void CheckKeyExist(QWidget *control)
{
    if (!isKeyEdit(control))
        return;
    // Trimming only decides whether the text is blank; the provider is given the text with its
    // spaces.
    const QString text = controlText(control);
    if (!text.trimmed().isEmpty())
        failIf(!keyFound(control, text), DBValidTexts().SNotExist, control);
}

void CheckKeyUnique(QWidget *control)
{
    if (!isKeyEdit(control))
        return;
    const QString text = controlText(control);
    if (!text.trimmed().isEmpty())
        failIf(keyFound(control, text), DBValidTexts().SUnique, control);
}

void CheckMercKeyExist(QWidget *control)
{
    // Blankness comes from the edit's own IsEmptyText here, not from trimmed text as in
    // CheckKeyExist.
    auto *edit = dynamic_cast<TNCustomMercEdit *>(control);
    if (!edit || edit->IsEmptyText())
        return;
    RaiseValidationIf(DBValidTexts().SNotExist, !keyFound(control, edit->Text()), control);
}

void CheckMercKeyUnique(QWidget *control)
{
    auto *edit = dynamic_cast<TNCustomMercEdit *>(control);
    if (!edit || edit->IsEmptyText())
        return;
    RaiseValidationIf(DBValidTexts().SUnique, keyFound(control, edit->Text()), control);
}

void CheckPercent(QWidget *control)
{
    // The three percent checks share one predicate and one message; only the range passed differs.
    failIf(PercentCheckFails(controlText(control), TPercentRange::AboveZero),
           DBValidTexts().SInvalidPerc, control);
}

void CheckPercentZero(QWidget *control)
{
    failIf(PercentCheckFails(controlText(control), TPercentRange::FromZero),
           DBValidTexts().SInvalidPerc, control);
}

void CheckPercentNegative(QWidget *control)
{
    failIf(PercentCheckFails(controlText(control), TPercentRange::FromMinus100),
           DBValidTexts().SInvalidPerc, control);
}

void CheckZero(QWidget *control)
{
    failIf(ZeroCheckFails(controlText(control)), DBValidTexts().SNotZero, control);
}

void CheckNegative(QWidget *control)
{
    failIf(NegativeCheckFails(controlText(control)), DBValidTexts().SNotNegative, control);
}

void CheckInteger(QWidget *control)
{
    failIf(IntegerCheckFails(controlText(control)), DBValidTexts().SNotValidInteger, control);
}

void CheckSpaces(QWidget *control)
{
    failIf(SpacesCheckFails(controlText(control)), DBValidTexts().SHaveSpace, control);
}

void CheckLength(QWidget *control)
{
    // Other kinds of control pass unchecked, as the limit is read from the edit itself.
    auto *edit = dynamic_cast<TNLineEdit *>(control);
    if (edit && LengthCheckFails(edit->Text(), edit->MaxLength()))
        fail(InvalidLengthText(edit->MaxLength()), control);
}

void CheckDate(QWidget *control)
{
    auto *edit = dynamic_cast<TNLineEdit *>(control);
    if (edit)
        failIf(!edit->IsEmptyText() && !IsDateText(edit->EditText()), DBValidTexts().SInvalidDate,
               control);
}

void CheckDateRange(QWidget *startEdit, QWidget *endEdit)
{
    auto *start = dynamic_cast<TNLineEdit *>(startEdit);
    auto *end = dynamic_cast<TNLineEdit *>(endEdit);
    // Unless both controls are TNLineEdit, nothing is compared.
    if (start && end)
        failIf(DateRangeFails(start->EditText(), end->EditText()), DBValidTexts().SInvalidDateRange,
               endEdit);
}
