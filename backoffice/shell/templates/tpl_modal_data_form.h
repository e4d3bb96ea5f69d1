#pragma once

#include "shell/templates/tpl_data_form.h"

// The base of the selection and association dialogs the main window shows modally.
class TTPLModalDataForm : public TTPLDataForm
{
public:
    explicit TTPLModalDataForm(QWidget *owner = nullptr);
};
