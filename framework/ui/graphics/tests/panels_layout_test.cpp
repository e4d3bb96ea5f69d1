/*
 * Checks how the panel, fill and image widgets paint, and how NLayout arranges them into the main
 * form's header and toolbar. The painting tests set properties, grab the widget into an image and
 * compare single pixels; one test reads the screen instead, because opacity towards the parent
 * shows only there. The layout tests build the widgets by hand, pass them to NLayout in a struct
 * of pointers, and then check geometry, colours and picture names. Colours are set as TColor with
 * red in the low byte and read back as QRgb, so 0x0000FF is expected as red.
 */
#include "ui/graphics/nbitmapfill.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/ngradientfill.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nlayout.h"
#include "ui/graphics/nresourcemanager.h"

#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(Panels, GradientPanelAndFillPaintIniToEndColor)
{
    TNPanel panel;
    panel.resize(60, 41);
    panel.SetBevelOuter(TBevelCut::bvNone);
    panel.SetIniColor(0x0000FF);
    panel.SetEndColor(0xFF0000);
    TNGradientFill fill;
    EXPECT_EQ(fill.size(), QSize(185, 41));
    fill.resize(60, 41);
    fill.SetIniColor(0x0000FF);
    fill.SetEndColor(0xFF0000);
    // The panel and the fill get the same size and colours and must paint alike. Row 39 is already
    // fully blue, so the last band and the bottom row 40 share the end colour.
    for (QWidget *w : {static_cast<QWidget *>(&panel), static_cast<QWidget *>(&fill)}) {
        const QImage image = w->grab().toImage();
        EXPECT_EQ(image.pixel(30, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(30, 39), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(30, 40), qRgb(0, 0, 255));
    }
    // Running from right to left puts the start colour at the right, so column 0 shows the end
    // colour.
    fill.SetFillDir(TNFillDirection::fdRightLeft);
    EXPECT_EQ(fill.grab().toImage().pixel(0, 20), qRgb(0, 0, 255));
    panel.SetGradient(false);
    panel.SetColor(0x00FF00);
    EXPECT_EQ(panel.grab().toImage().pixel(30, 20), qRgb(0, 255, 0));
}

TEST(Panels, BevelsUseHighAndDarkColors)
{
    TNPanel panel;
    panel.resize(40, 20);
    panel.SetGradient(false);
    panel.SetColor(0xFFFFFF);
    panel.SetHighColor(0x0000FF);
    panel.SetDarkColor(0xFF0000);
    struct Case
    {
        TBevelCut outer, inner;
        QRgb topLeft, bottomRight, innerTopLeft;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // A raised edge is light (red here) at the top and left and dark (blue) at the bottom and
    // right; a lowered one is the reverse. The outer bevel is one pixel wide, so x = 1 shows the
    // inner bevel, or the panel's white if there is none.
    for (const Case &c : {Case{TBevelCut::bvRaised, TBevelCut::bvNone, red, blue, white},
                          Case{TBevelCut::bvLowered, TBevelCut::bvRaised, blue, red, red},
                          Case{TBevelCut::bvNone, TBevelCut::bvNone, white, white, white}}) {
        panel.SetBevelOuter(c.outer);
        panel.SetBevelInner(c.inner);
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixel(0, 5), c.topLeft);
        EXPECT_EQ(image.pixel(5, 0), c.topLeft);
        EXPECT_EQ(image.pixel(39, 19), c.bottomRight);
        EXPECT_EQ(image.pixel(1, 5), c.innerTopLeft);
    }
}

TEST(Panels, BitmapPanelWithoutBitmapPaintsWhiteWithItsCaption)
{
    TNBitmapPanel panel;
    panel.resize(120, 30);
    panel.SetBevelOuter(TBevelCut::bvNone);
    panel.SetCaption("Legenda");
    // A failed load returns false and leaves the panel without a bitmap, which is the state that
    // paints white.
    EXPECT_FALSE(panel.LoadFromResourceName("TPL_NO_SUCH_BITMAP"));
    EXPECT_TRUE(panel.Bitmap().isNull());
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    int text = 0;
    // Counts the pixels in the middle row that are not white. The exact glyphs depend on the font,
    // so it is enough that some of the caption is there.
    for (int x = 0; x < 120; ++x)
        text += image.pixel(x, 15) != qRgb(255, 255, 255);
    EXPECT_GT(text, 0);

    ASSERT_TRUE(panel.LoadFromResourceName("TPL_MAIN_FORM_HEADER_TOP"));
    QImage tile;
    ASSERT_TRUE(TNResourceManager::LoadPNG("TPL_MAIN_FORM_HEADER_TOP", tile));
    // One pixel past the first tile must equal column 1 of the tile, which shows that the bitmap
    // is repeated and not stretched.
    EXPECT_EQ(panel.grab().toImage().pixel(tile.width() + 1, 3), tile.pixel(1, 3));

    TNBitmapFill fill;
    EXPECT_EQ(fill.size(), QSize(105, 105));
    EXPECT_FALSE(fill.LoadFromResourceName("NO_SUCH"));
    EXPECT_TRUE(fill.LoadFromResourceName("UP"));
}

// A panel covers what lies behind it, except through the translucent parts of its bitmap.
TEST(Panels, PanelsHideTheirParentUnlessTheirBitmapIsTranslucent)
{
    QWidget parent;
    parent.resize(100, 60);
    QPalette red = parent.palette();
    red.setColor(QPalette::Window, Qt::red);
    parent.setPalette(red);
    parent.setAutoFillBackground(true);
    // The parent owns both panels and deletes them. They lie side by side, so x = 25 samples the
    // plain panel and x = 75 the bitmap panel.
    auto *plain = new TNPanel(&parent);
    plain->setGeometry(0, 0, 50, 60);
    plain->SetGradient(false);
    plain->SetBevelOuter(TBevelCut::bvNone);
    plain->SetColor(0x00FF00);
    auto *bitmap = new TNBitmapPanel(&parent);
    bitmap->setGeometry(50, 0, 50, 60);
    bitmap->SetBevelOuter(TBevelCut::bvNone);
    QPixmap half(10, 10);
    half.fill(QColor(0, 0, 255, 128));
    bitmap->SetBitmap(half);

    // As the window system gets it: through the backing store, which leaves out what lies
    // behind opaque widgets.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Repaints at once before reading the screen, so that a bitmap set just before is in the
    // picture.
    const auto shown = [&parent] {
        parent.repaint();
        return parent.screen()->grabWindow(parent.winId()).toImage();
    };
    QImage image = shown();
    EXPECT_EQ(image.pixel(25, 30), qRgb(0, 255, 0));
    // Alpha 128 over red gives about half red and half blue. The limits of 100 leave room for
    // rounding, yet fail if either the parent or the bitmap is not drawn.
    const QColor blended = image.pixelColor(75, 30);
    EXPECT_GT(blended.red(), 100);
    EXPECT_GT(blended.blue(), 100);

    // The same panel has to become opaque again when its bitmap has no alpha, so no red may
    // remain.
    QPixmap opaque(10, 10);
    opaque.fill(Qt::blue);
    bitmap->SetBitmap(opaque);
    image = shown();
    EXPECT_EQ(image.pixel(75, 30), qRgb(0, 0, 255));
}

TEST(Panels, RoundPanelFillsItsCornersWithBackColor)
{
    QWidget parent;
    TColorSchemeManager::SetControlColor(&parent, 0x00FF00);
    auto *panel = new TNRoundPanel(&parent);
    panel->resize(80, 40);
    EXPECT_TRUE(panel->ParentColor());
    EXPECT_EQ(panel->Color(), 0x00FF00u);
    // Reads the four outermost pixels of the 80 by 40 panel, grabbing it anew on each call so that
    // colour changes in between count.
    const auto cornerPixels = [&] {
        const QImage image = panel->grab().toImage();
        return QList<QRgb>{image.pixel(0, 0), image.pixel(79, 0), image.pixel(0, 39),
                           image.pixel(79, 39)};
    };
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(cornerPixels(), (QList<QRgb>{white, white, white, white}));
    // Inside the rounded edge the panel's colour shows.
    EXPECT_EQ(panel->grab().toImage().pixel(40, 20), qRgb(0, 255, 0));
    // A new BackColor replaces the previous fill colour.
    panel->SetBackColor(0xFF0000);
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(cornerPixels(), (QList<QRgb>{blue, blue, blue, blue}));
    panel->SetColor(0x0000FF);
    // Setting a colour of its own ends the panel's use of the parent's colour.
    EXPECT_FALSE(panel->ParentColor());
    EXPECT_EQ(panel->grab().toImage().pixel(40, 20), qRgb(255, 0, 0));
}

TEST(Layout, MainFormHeaderSizesAndPictures)
{
    QWidget window;
    window.resize(1000, 600);
    auto *pnlHeader = new QWidget(&window);
    NLayout::MainFormHeader h;
    // Each widget is created as a child of the panel it lies in, so parents have to come first.
    // The geometry checked below is relative to that parent, not to the window.
    h.pnlHeader = pnlHeader;
    h.pnlLeft = new TNBitmapPanel(pnlHeader);
    h.imgLogo = new TNImage(h.pnlLeft);
    h.pnlCenter = new QWidget(pnlHeader);
    h.pnlTop = new TNBitmapPanel(h.pnlCenter);
    h.pnlInfo = new TNBitmapPanel(h.pnlTop);
    h.imgUser = new TNImage(h.pnlInfo);
    h.imgDate = new TNImage(h.pnlInfo);
    h.imgSpace = new TNImage(h.pnlInfo);
    h.pnlButtons = new TNBitmapPanel(h.pnlCenter);
    h.btnStop = new TNTileImageButton(h.pnlButtons);
    h.btnHome = new TNTileImageButton(h.pnlButtons);
    h.btnPrev = new TNTileImageButton(h.pnlButtons);
    h.btnNext = new TNTileImageButton(h.pnlButtons);
    h.pnlCaption = new TNBitmapPanel(h.pnlCenter);
    h.lblCaption = new QLabel("Tarefa", h.pnlCaption);
    h.pnlLeftEdge = new TNPanel(&window);
    h.pnlRightEdge = new QWidget(&window);
    h.pnlBottomEdge = new TNPanel(&window);
    h.lblWarning = new QLabel("layout", &window);

    NLayout::LayoutMainFormHeader("zemoraretail", h);
    // The height of 200 is set after the layout on purpose: the header must still come out 80
    // high. Showing the window and processing events lets pending layout work finish before the
    // geometry is read.
    pnlHeader->resize(1000, 200);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(pnlHeader->height(), 80);
    EXPECT_EQ(h.pnlLeft->geometry(), QRect(0, 0, 200, 80));
    EXPECT_EQ(h.pnlCenter->geometry(), QRect(200, 0, 800, 80));
    EXPECT_EQ(h.pnlTop->geometry(), QRect(0, 0, 800, 30));
    // The parts have to add up: 200 + 800 = 1000 across the header, 30 + 50 = 80 down, and 569 +
    // 231 = 800 for caption and buttons. QRect::right() is inclusive, hence 799 for the info
    // panel.
    EXPECT_EQ(h.pnlButtons->geometry(), QRect(569, 30, 231, 50));
    EXPECT_EQ(h.pnlCaption->geometry(), QRect(0, 30, 569, 50));
    EXPECT_EQ(h.pnlInfo->geometry().right(), 799);
    EXPECT_EQ(h.lblCaption->pos(), QPoint(3, 18));
    EXPECT_EQ(h.pnlLeftEdge->width(), 4);
    EXPECT_EQ(h.pnlRightEdge->width(), 4);
    EXPECT_EQ(h.pnlBottomEdge->height(), 4);
    for (QWidget *edge : {h.pnlLeftEdge, h.pnlRightEdge, h.pnlBottomEdge})
        EXPECT_EQ(TColorSchemeManager::ControlColor(edge), 0xCAA400u);
    EXPECT_TRUE(h.lblWarning->isHidden());

    QImage logo;
    ASSERT_TRUE(TNResourceManager::LoadPNG(
        TNResourceManager::GetProductInfo("ZEMORARETAIL").piLogo2, logo));
    // A pixmap may store its pixels in another format than the loaded file, so the logo is
    // converted before comparing. The layout was given the product name in lower case and must
    // still find this logo.
    EXPECT_EQ(h.imgLogo->Picture().toImage(),
              logo.convertToFormat(h.imgLogo->Picture().toImage().format()));
    EXPECT_TRUE(h.imgLogo->Center());
    EXPECT_FALSE(h.pnlLeft->Bitmap().isNull());
    EXPECT_FALSE(h.imgUser->Picture().isNull());
    EXPECT_EQ(h.btnStop->ImageBrush().ImageUp(), "TPL_MAIN_FORM_BTN_CLOSE");
    EXPECT_EQ(h.btnNext->ImageBrush().ImageUp(), "TPL_MAIN_FORM_BTN_RIGHT");
    // The pointer has to be checked with an ASSERT, since the next line dereferences it.
    ASSERT_NE(h.btnHome->ImageBrush().Picture(0), nullptr);
    EXPECT_FALSE(h.btnHome->ImageBrush().Picture(0)->isNull());

    // An unknown product shows no logo.
    NLayout::LayoutMainFormHeader("OUTRO", h);
    EXPECT_TRUE(h.imgLogo->Picture().isNull());
}

TEST(Layout, HeaderColorAndToolbar)
{
    QWidget form;
    auto *imgTopL = new TNImage(&form);
    auto *imgTopR = new TNImage(&form);
    auto *pnlTop = new TNBitmapPanel(&form);
    auto *topBar = new TNPanel(&form);
    // The call hides the two pictures and the top panel and leaves only a plain coloured bar.
    NLayout::ApplyMainFormHeaderColor(imgTopL, imgTopR, pnlTop, topBar);
    EXPECT_TRUE(imgTopL->isHidden());
    EXPECT_TRUE(imgTopR->isHidden());
    EXPECT_TRUE(pnlTop->isHidden());
    EXPECT_EQ(topBar->Color(), 0x4E1E00u);

    NLayout::MainFormToolbar t;
    t.pnlToolbar = new QWidget(&form);
    t.btnRefresh = new TNTileImageButton(&form);
    t.btnF2 = new TNTileImageButton(&form);
    t.btnF12 = new TNTileImageButton(&form);
    t.imgDatabase = new TNImage(&form);
    t.imgDivider2 = new TNImage(&form);
    NLayout::LayoutMainFormToolbar(t);
    // The toolbar is a plain QWidget without a Color() of its own, so its colour is read through
    // the colour scheme manager.
    EXPECT_EQ(TColorSchemeManager::ControlColor(t.pnlToolbar), 0x4E1E00u);
    EXPECT_EQ(t.btnRefresh->ImageBrush().ImageUp(), "COM_ICON_REFRESH24");
    EXPECT_EQ(t.btnF2->ImageBrush().ImageUp(), "APP_F2");
    EXPECT_EQ(t.btnF2->ImageBrush().ImageDown(), "");
    EXPECT_EQ(t.btnF12->ImageBrush().ImageDown(), "APP_F12");
    EXPECT_EQ(t.btnF12->ImageBrush().ImageHover(), "APP_F12");
    EXPECT_EQ(t.btnF12->ImageBrush().Picture(2), nullptr);
    EXPECT_EQ(t.imgDatabase->Picture().size(), QSize(32, 32));
    EXPECT_EQ(t.imgDivider2->Picture().size(), QSize(1, 54));
}
