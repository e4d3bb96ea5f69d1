#pragma once

#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"

class TNPanel;

// A screen-wide band without owner: an 800-px panel centred on the screen with a header and a
// bottom strip, all in the scheme colour; stays on top.
class TBaseSystemDialogForm : public TNForm
{
public:
    explicit TBaseSystemDialogForm(QWidget *owner = nullptr);

    TTileColorScheme ColorScheme() const { return FColorScheme; }

    TNPanel *pnlBase;
    TNPanel *pnlBaseTop;
    TNPanel *pnlBaseBottom;
    // Content area between the header and the strip.
    QWidget *pnlBaseClient;

protected:
    virtual void SetDialogHeader(const QString &text);
    // Applies the current default scheme to the form and its tagged components.
    virtual void LoadTexts();
    // Form as wide as the screen; pnlBase 800 px wide, as high as the form, centred.
    virtual void ArrangeDialog();
    void ApplyScheme(TTileColorScheme scheme);

    TTileColorScheme FColorScheme = TTileColorScheme::tiOcean;
};
