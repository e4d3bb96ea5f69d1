#pragma once

#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"

class QAbstractButton;
class QLabel;
class TNImage;
class TNImageManager;
class TNPanel;
class TNTileButton;

// The base of the framework's dialogs: a frameless window with a header in the scheme colour
// (icon, caption, right border picture), a white body framed by scheme-coloured borders, and a
// bottom button strip. The user drags the window by its header, body or strip. Descendants build
// their controls in their constructor and then call FormCreate() (scheme, LoadTexts, border
// picture) before their own set-up.
class TBaseDialogForm : public TNForm, public Zemora::DescribedDialog
{
public:
    explicit TBaseDialogForm(QWidget *owner = nullptr);
    ~TBaseDialogForm() override;

    void SetAnimation(bool active);
    bool AddAnimationFrame(const QString &resName);
    TTileColorScheme ColorScheme() const { return FColorScheme; }
    // Resource name of the icon last loaded, empty when none is shown.
    QString IconName() const { return FIconName; }

    QString describedHeader() const override;
    QString describedText() const override { return {}; }

    // Components (names as objectName).
    TNPanel *FBottomBorder;
    TNPanel *FLeftBorder;
    TNPanel *FRightBorder;
    TNImage *imgBaseIcon;
    TNImage *imgBaseRight;
    QLabel *lblBaseCaption;
    TNImageManager *mgrBaseImages;
    TNPanel *pnlBaseBottom;
    TNPanel *pnlBaseIcon;
    TNPanel *pnlBaseMain;
    QWidget *pnlBaseMiddle;
    TNPanel *pnlBaseTop;

protected:
    virtual void SetColorScheme(TTileColorScheme scheme);
    virtual void LoadTexts() {}
    // Loads the named picture into the icon; false (icon cleared) when it cannot be loaded.
    virtual bool SetDialogIcon(const QString &resName);
    virtual void SetDialogHeader(const QString &text);
    virtual void AnimateFrame(TNImageManager *sender, int frame);

    void FormCreate();
    // Lets the user move the window by dragging `w` with the left button.
    void MakeDragHandle(QWidget *w);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    TTileColorScheme FColorScheme = TTileColorScheme::tiOcean;

private:
    QString FIconName;
    QList<QObject *> FDragHandles;
    QPoint FDragOffset;
    bool FDragging = false;
};

// Base of the wait and progress windows: a scheme-coloured body, the animated wait icon (running
// only while visible) and, on request, a bottom strip with a Cancel button.
class TBusyDialogForm : public TBaseDialogForm
{
public:
    TNTileButton *btnCancel;

    static constexpr int DesignWidth = 574;
    static constexpr int BaseHeight = 130;

    // Set-up of a program-wide window on first use: Cancel sets `canceled`, the window is centred
    // on the primary screen.
    void InitShared(bool &canceled);
    // Shows or hides the Cancel strip and fits the window's height to it.
    void SetCancelVisible(bool cancel);

protected:
    // Descendants add their controls to pnlBaseMiddle and then call FinishCreate().
    TBusyDialogForm(QWidget *owner, int stripTopMargin);
    void FinishCreate();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// Dresses a button of a dialog's bottom strip: its name, a bold white caption, 94 x 30 pixels,
// painted in the scheme colour.
void StyleStripButton(QAbstractButton *button, const char *name);

// A label in the framework's dialog fonts (DejaVu Sans at a pixel size).
QFont DialogFont(int pixelSize, bool bold = false);
// Height of a dialog for its message (FitTextHeight capped at the screen height - 100).
int DialogHeightFor(const QString &text, const QFont &font, int width, int baseHeight);
