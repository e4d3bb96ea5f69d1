#pragma once

class QString;
class QWidget;

// A failed check: remembers the control as the last validated one, shows the message at once
// (modal, through the presenter), moves the focus to the control and raises the silent abort.
// So a check returns only when it passed, and a failure ends the whole operation with exactly one
// message. The alert shows `msg` under `header` ("ATENÇÃO" when not given), Ok only, the warning
// image for kind 0, the stop image for 1.
[[noreturn]] void FailValidation(QWidget *control, const QString &msg);
[[noreturn]] void FailValidation(QWidget *control, const QString &msg, const QString &header,
                                 int kind = 0);
