#pragma once

#include "core/validation/ndbvalidtext.h"

#include <QString>

#include <stdexcept>

class QWidget;

// The validation exception. Its construction does all the work and never completes: it
// remembers the control as the last validated one, shows the message at once (modal, through the
// presenter), moves the focus to the control and raises the silent abort. So a check returns
// only when it passed, and a failure ends the whole operation with exactly one message.
class EAValidate : public std::runtime_error
{
public:
    // The alert: `msg` under `header`, Ok only, warning image for kind 0, stop image for 1.
    [[noreturn]] EAValidate(const QString &msg, const QString &header, int kind, QWidget *control);
    // The key-closed box, closed by `closeKey` (13, 27 or 32; any other value is 27).
    [[noreturn]] EAValidate(const QString &msg, QWidget *control, int closeKey);
};

// The class RaiseValidationIf and RaiseValidationKey construct; behaves as EAValidate.
class EGlobalException : public EAValidate
{
public:
    using EAValidate::EAValidate;
};

// Nothing when `failed` is false; otherwise the alert with header "ATENÇÃO", kind 0.
void RaiseValidationIf(const QString &msg, bool failed, QWidget *control);
[[noreturn]] void RaiseValidationKey(const QString &msg, QWidget *control, int closeKey);
// The control of the latest validation failure (nullptr when none or freed).
QWidget *LastValidatedControl();

// Whether the form hides `control`: it or a panel around it hidden by the program (a page of a
// page control that is not shown does not count; its tab shows it).
bool HiddenByForm(const QWidget *control);

// Stock checks of a control's value; each returns only when the check passed.
// A required field: its text not empty, unless the form hides it.
void CheckEmpty(QWidget *control);
void CheckTag(QWidget *control);
void CheckKeyExist(QWidget *control);
void CheckKeyUnique(QWidget *control);
void CheckMercKeyExist(QWidget *control);
void CheckMercKeyUnique(QWidget *control);
void CheckPercent(QWidget *control);
void CheckPercentZero(QWidget *control);
void CheckPercentNegative(QWidget *control);
void CheckZero(QWidget *control);
void CheckNegative(QWidget *control);
void CheckInteger(QWidget *control);
void CheckSpaces(QWidget *control);
void CheckLength(QWidget *control);
void CheckDate(QWidget *control);
// Both edits hold dates and the start is later than the end: fails focusing the end edit.
void CheckDateRange(QWidget *startEdit, QWidget *endEdit);
