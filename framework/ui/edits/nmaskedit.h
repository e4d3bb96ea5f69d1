#pragma once

#include "ui/edits/nctrls.h"

#include <stdexcept>

// The input of a masked edit does not fill its mask.
class EMaskEditError : public std::runtime_error
{
public:
    EMaskEditError();
};

// The plain masked edit: the field-exit protocol without info label; when left with a changed
// text that does not fill its mask, the standard exit handling raises EMaskEditError (before
// OnExit), which keeps the focus on the edit.
class TNMaskEdit : public TNLineEdit
{
    Q_OBJECT

public:
    explicit TNMaskEdit(QWidget *parent = nullptr);

protected:
    void DoExit() override;
};
