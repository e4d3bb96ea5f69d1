#pragma once

#include "ui/wizard/nwizardpage.h"

class QLabel;

// The page shown after a completed run: the wizard's finish message.
class TWizardFinishPage : public TWizardPage
{
public:
    explicit TWizardFinishPage(QWidget *owner = nullptr);

    QLabel *lblInfo;

protected:
    void showEvent(QShowEvent *event) override;
};
