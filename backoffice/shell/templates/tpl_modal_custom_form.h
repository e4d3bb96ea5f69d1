#pragma once

#include "shell/templates/tpl_custom_form.h"

// The base of modal forms without data of their own.
class TTPLModalCustomForm : public TTPLCustomForm
{
public:
    explicit TTPLModalCustomForm(QWidget *owner = nullptr);
};
