#pragma once

#include "ui/apps/app_choicedialog.h"

// The administration tools: cancel (0), connection configuration (1) or system update (2).
class TAdminDialog : public TAppChoiceDialog
{
public:
    enum { yrCancel = 0, yrConfig = 1, yrUpdate = 2 };

    explicit TAdminDialog(QWidget *owner = nullptr);

    QLabel *lblCaption; // the header caption
    TNTileImagePushButton *btnConfig;
    TNTileImagePushButton *btnUpdate;
    QLabel *lblInfo;

protected:
    void LoadTexts() override;
};

int ShowAdminDialog();
