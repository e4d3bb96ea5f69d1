/*
 * Arranges and paints controls that a form has already created: sizes, layouts, resource pictures
 * and scheme colours. The header routine works from the outside in, giving a panel its layout and
 * then dressing the parts placed in it. Layouts are built on the first call only, while pictures,
 * sizes and colours are set again on later calls. The small helpers at the top carry the null
 * tests, so the routines can pass a missing control straight on.
 */
#include "ui/graphics/nlayout.h"

#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nresourcemanager.h"

#include <QBoxLayout>
#include <QLabel>

namespace NLayout {
namespace {
template <class Layout> Layout *freshLayout(QWidget *w)
{
    // Null stands both for a missing widget and for one that already has a layout. Callers skip
    // their addWidget calls in either case, so a second pass over the same form does not add the
    // controls twice.
    if (!w || w->layout())
        return nullptr;
    // Constructed with the widget as parent, the layout is installed on it and deleted with it.
    auto *layout = new Layout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void loadBitmap(TNBitmapPanel *panel, const char *name)
{
    if (panel)
        panel->LoadFromResourceName(QLatin1String(name));
}

void loadPNG(TNImage *image, const char *name)
{
    if (image)
        image->LoadPNGFromResourceName(QLatin1String(name));
}

void setUp(TNTileImageButton *button, const char *name)
{
    // Names the up picture only; the down, disabled and hover names keep what they had.
    if (button)
        button->ImageBrush().SetImageUp(QLatin1String(name));
}

TColor schemeColorUp()
{
    // The scheme is looked up on each call, so a bar coloured earlier needs its routine called
    // again after the scheme changes.
    return TColorSchemeManager::ColorByName(TColorSchemeManager::GetColorScheme(),
                                            QStringLiteral("ColorUp"));
}
} // namespace

void LayoutMainFormHeader(const QString &systemName, const MainFormHeader &h)
{
    if (h.pnlHeader) {
        h.pnlHeader->setFixedHeight(80);
        if (auto *layout = freshLayout<QHBoxLayout>(h.pnlHeader)) {
            if (h.pnlLeft)
                layout->addWidget(h.pnlLeft);
            // Stretch 1 gives the centre the width left over beside the 200 px left part.
            if (h.pnlCenter)
                layout->addWidget(h.pnlCenter, 1);
        }
    }
    if (h.pnlLeft) {
        h.pnlLeft->setFixedWidth(200);
        loadBitmap(h.pnlLeft, "TPL_MAIN_FORM_HEADER_LEFT");
        if (auto *layout = freshLayout<QHBoxLayout>(h.pnlLeft); layout && h.imgLogo)
            layout->addWidget(h.imgLogo);
    }
    if (h.imgLogo) {
        h.imgLogo->SetCenter(true);
        // An unknown system name yields an empty logo name. That case and a failed load both end
        // in an empty picture, so no earlier product's logo stays on show.
        const QString logo = TNResourceManager::GetProductInfo(systemName).piLogo2;
        if (logo.isEmpty() || !h.imgLogo->LoadPNGFromResourceName(logo))
            h.imgLogo->SetPicture(QPixmap());
    }
    if (auto *layout = freshLayout<QVBoxLayout>(h.pnlCenter)) {
        if (h.pnlTop)
            layout->addWidget(h.pnlTop);
        // The row starts without a parent; addLayout below hands it to the centre's layout. With
        // the strip at 30 px of the header's 80, the row gets 50 px, the height at which picgen
        // draws the caption and button backgrounds.
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        if (h.pnlCaption)
            row->addWidget(h.pnlCaption, 1);
        if (h.pnlButtons)
            row->addWidget(h.pnlButtons);
        layout->addLayout(row, 1);
    }
    if (h.pnlTop) {
        h.pnlTop->setFixedHeight(30);
        loadBitmap(h.pnlTop, "TPL_MAIN_FORM_HEADER_TOP");
        if (auto *layout = freshLayout<QHBoxLayout>(h.pnlTop); layout && h.pnlInfo) {
            // The stretch in front takes the free width and pushes pnlInfo to the right end.
            layout->addStretch(1);
            layout->addWidget(h.pnlInfo);
        }
    }
    loadBitmap(h.pnlInfo, "TPL_MAIN_FORM_HEADER_TOP");
    loadPNG(h.imgUser, "TPL_MAIN_FORM_IMG_USER");
    loadPNG(h.imgDate, "TPL_MAIN_FORM_IMG_DATE");
    loadPNG(h.imgSpace, "TPL_MAIN_FORM_IMG_SEPARATOR");
    if (h.pnlButtons) {
        h.pnlButtons->setFixedWidth(231);
        loadBitmap(h.pnlButtons, "TPL_MAIN_FORM_HEADER_RIGHT");
    }
    setUp(h.btnStop, "TPL_MAIN_FORM_BTN_CLOSE");
    setUp(h.btnHome, "TPL_MAIN_FORM_BTN_HOME");
    setUp(h.btnPrev, "TPL_MAIN_FORM_BTN_LEFT");
    setUp(h.btnNext, "TPL_MAIN_FORM_BTN_RIGHT");
    // The task buttons have only an up picture: it shows in every state, pressed 1 px lower.
    for (TNTileImageButton *button : {h.btnStop, h.btnHome, h.btnPrev, h.btnNext}) {
        if (button) {
            button->SetSingleStateImage(true);
            button->SetPushEffect(true);
            button->SetCenter(true);
        }
    }
    loadBitmap(h.pnlCaption, "TPL_MAIN_FORM_HEADER_CENTER");
    // None of the layouts built here holds the label, so it is placed by coordinates within its
    // parent.
    if (h.lblCaption)
        h.lblCaption->move(3, 18);
    // Texts on the header's navy pictures are white.
    for (QWidget *onNavy :
         {static_cast<QWidget *>(h.pnlInfo), static_cast<QWidget *>(h.lblCaption)}) {
        if (onNavy) {
            // Changing a copy of the widget's own palette keeps its other colour roles.
            QPalette p = onNavy->palette();
            p.setColor(QPalette::WindowText, Qt::white);
            onNavy->setPalette(p);
        }
    }
    // The value is in $00BBGGRR order: red 0, green 164, blue 202.
    for (QWidget *edge : {h.pnlLeftEdge, h.pnlRightEdge, h.pnlBottomEdge}) {
        if (edge)
            TColorSchemeManager::SetControlColor(edge, 0xCAA400);
    }
    if (h.pnlLeftEdge)
        h.pnlLeftEdge->setFixedWidth(4);
    if (h.pnlRightEdge)
        h.pnlRightEdge->setFixedWidth(4);
    if (h.pnlBottomEdge)
        h.pnlBottomEdge->setFixedHeight(4);
    if (h.lblWarning)
        h.lblWarning->hide();
}

void ApplyMainFormHeaderColor(QWidget *imgTopL, QWidget *imgTopR, QWidget *pnlTop, QWidget *topBar)
{
    for (QWidget *w : {imgTopL, imgTopR, pnlTop}) {
        if (w)
            w->hide();
    }
    if (topBar)
        TColorSchemeManager::SetControlColor(topBar, schemeColorUp());
}

void LayoutMainFormToolbar(const MainFormToolbar &t)
{
    if (t.pnlToolbar)
        TColorSchemeManager::SetControlColor(t.pnlToolbar, schemeColorUp());
    setUp(t.btnDivider, "COM_VERTICAL_DIVIDER");
    setUp(t.btnRefresh, "COM_ICON_REFRESH24");
    setUp(t.btnF2, "APP_F2");
    setUp(t.btnF5, "APP_F5");
    setUp(t.btnF6, "APP_F6");
    setUp(t.btnF7, "APP_F7");
    setUp(t.btnF9, "APP_F9");
    setUp(t.btnF10, "APP_F10");
    setUp(t.btnF11, "APP_F11");
    setUp(t.btnF12, "APP_F12");
    // F12 also names its picture for down and hover. The empty disabled name makes
    // TTileImageBrush::Picture return nullptr for that state.
    if (t.btnF12) {
        t.btnF12->ImageBrush().SetImageDown(QStringLiteral("APP_F12"));
        t.btnF12->ImageBrush().SetImageHover(QStringLiteral("APP_F12"));
        t.btnF12->ImageBrush().SetImageDisabled(QString());
    }
    loadPNG(t.imgUnit, "COM_ICON_HOME32");
    loadPNG(t.imgVersion, "COM_ICON_SETTINGS32");
    loadPNG(t.imgDatabase, "COM_ICON_SERVER32");
    loadPNG(t.imgDivider1, "COM_DIVIDER_1X54");
    loadPNG(t.imgDivider2, "COM_DIVIDER_1X54");
    loadPNG(t.imgDivider3, "COM_DIVIDER_1X54");
}

} // namespace NLayout
