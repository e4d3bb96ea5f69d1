#pragma once

#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"

class QHBoxLayout;
class QLabel;
class TNImage;
class TNPanel;
class TNTileImageButton;

// The base of the mini applications and system dialogs: a borderless white window with a
// scheme-coloured top area (icon, caption, close button), a white centre area framed by thin
// scheme-coloured borders. Descendants build their controls into FClient (and tool buttons into
// the top area with AddTopButton) and then call NFormCreate().
class TAppBaseForm : public TNForm
{
public:
    explicit TAppBaseForm(QWidget *owner = nullptr);
    ~TAppBaseForm() override;

    // Loads the PNG resource into the header icon.
    bool SetIcon(const QString &resName);
    TTileColorScheme ColorScheme() const { return FColorScheme; }

    TNPanel *FContainer;
    TNPanel *FTopArea;
    TNTileImageButton *FCloseButton;
    QLabel *FCaption;
    TNImage *FIconImage;
    TNPanel *FCenterArea;
    TNPanel *FLeftBorder;
    TNPanel *FRightBorder;
    TNPanel *FBottomBorder;
    QWidget *FClient; // the tool's own area inside the centre area

protected:
    virtual void SetColorScheme(TTileColorScheme scheme);
    virtual void LoadTexts();
    virtual void ArrangeLayout();
    virtual void ApplyColors();
    virtual void CloseAction();
    virtual void KeyAction(int key, Qt::KeyboardModifiers shift);
    virtual void MouseAction(Qt::MouseButton button, int x, int y);

    // ArrangeLayout, ApplyColors and LoadTexts, in this order.
    void NFormCreate();
    // Places a tool button in the top area, left of the close button.
    void AddTopButton(QWidget *button);

    void KeyDown(int key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTileColorScheme FColorScheme = TTileColorScheme::tiOcean;
    QHBoxLayout *FTopLayout;
    QList<QObject *> FDragHandles;
};
