#pragma once

class QWidget;

// Shows the hint (tool tip) of the control that has the focus in `form`, under the form's
// caption; nothing when form is nullptr, no control has the focus or the hint is blank.
void ShowFormHelp(QWidget *form);
