/*
 * Drives the button widgets with synthetic mouse and keyboard events and checks the outcome in
 * three ways: state getters and click counters, pixels of the rendered widget, and the sizes
 * layouts give them. Input helpers deliver events to a widget and colour helpers turn painted
 * pixels and scheme colours into the same opaque RGB form, so that a test compares what was drawn
 * with what the brush or palette promises. Keyboard, focus and hover tests build their widgets in
 * a shown, activated window, because focus and shortcuts work only there. The tests at the end
 * leave the widgets' behaviour aside and compare kept caption measurements and drawings with what
 * Qt gives directly.
 */
#include "testsupport/contrast.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/ngraphics.h"
#include "ui/graphics/nresourcemanager.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
// Renders the widget off screen through grab(), so the result doesn't depend on other windows
// covering it. Each call repaints, which lets a test read the colour again straight after a state
// change.
QRgb pixelAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

// Moves the mouse onto w from outside it, so that it enters w.
void hover(QWidget *w)
{
    // The first move matters: if the cursor already stood on w, moving to its centre alone would
    // produce no enter event and the hover state would not change.
    QTest::mouseMove(w->window(), QPoint(0, 0));
    QTest::mouseMove(w);
}

// A double click as the platform delivers it: press, release, press and double click, release.
void doubleClick(QWidget *w)
{
    // A full click comes first, so a button that goes down on clicks has already changed state
    // when the double click event arrives. Callers therefore count two clicks for each call.
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mousePress(w, Qt::LeftButton);
    const QPoint centre = w->rect().center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, centre, w->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // sendEvent handles the event before it returns, so the event can live on the stack and the
    // release below follows it in order.
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// Takes a colour with red in the lowest byte, so 0x0000FF becomes qRgb(255, 0, 0). The result is
// opaque and can be compared directly with a pixel of a grabbed image.
QRgb rgbOf(TColor c)
{
    return TColorToQColor(c).rgb();
}

// The contrast of a tile's caption: its face colour (in the top-left corner inside the frame)
// against the pixel of the inner area that differs most from it (the core of the caption's
// strokes).
double captionContrast(QWidget *button)
{
    const QImage image = button->grab().toImage();
    const QColor face = image.pixelColor(2, 2);
    // 1 is the contrast of a colour with itself, so a tile without a visible caption yields 1 and
    // fails a readability threshold.
    double best = 1;
    // The three-pixel inset keeps the frame out of the search. A dark border would otherwise count
    // as a well readable caption.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), face));
    return best;
}

// A shown and active window for keyboard and focus tests.
struct Window
{
    // Must stay declared before layout, whose initialiser takes its address. It owns the layout
    // and the added widgets, and deletes them when the struct goes out of scope.
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);
    // Creates the widget on the heap as a child of the window, so callers keep a plain pointer and
    // never delete it. The order of calls sets the position from top to bottom and also the tab
    // order.
    template <class T> T *add()
    {
        auto *w = new T(&widget);
        layout->addWidget(w);
        return w;
    }
    void show()
    {
        widget.show();
        // Focus changes and shortcuts reach a widget only in the active window, so the wait below
        // has to succeed before a test calls setFocus() or sends keys.
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};
} // namespace

TEST(Buttons, GroupedTileButtonsAreExclusive)
{
    QWidget parent;
    auto *first = new TNTileButton(&parent);
    auto *second = new TNTileButton(&parent);
    auto *otherGroup = new TNTileButton(&parent);
    // Spreads the three buttons out, since children of a parent without a layout all start at the
    // same position.
    second->move(80, 0);
    otherGroup->move(160, 0);
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    otherGroup->SetGroupIndex(2);
    // The group index has to be set first, because SetDown is ignored on a button without a group.
    // This button has the same parent as the others, so its staying down shows that the group
    // index bounds the exclusion.
    otherGroup->SetDown(true);
    int clicks = 0;
    QObject::connect(second, &QAbstractButton::clicked, [&clicks] { ++clicks; });

    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->Down());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(otherGroup->Down());
    // Without AllowAllUp the last down button stays down, and still clicks.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->Down());
    // One click put the button down and the second found it down already; both emit clicked
    // although only the first changed the state.
    EXPECT_EQ(clicks, 2);
    // AllowAllUp is copied to the group and lets the last one come up.
    first->SetAllowAllUp(true);
    EXPECT_TRUE(second->AllowAllUp());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(second->Down());
    // Released outside: no click, no change.
    QTest::mousePress(first, Qt::LeftButton);
    // The position is relative to the button and lies well outside it. The button was up before
    // the press, so a completed click would have put it down.
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(first->Down());
}

TEST(Buttons, DownIsIgnoredWithoutGroup)
{
    QWidget parent;
    // The buttons are stack objects with a parent: declared after it, they are destroyed first and
    // detach themselves, so the parent doesn't delete them again.
    TNSpeedButton speed(&parent);
    TNTileButton tile(&parent);
    for (TSpeedButtonBase *b :
         {static_cast<TSpeedButtonBase *>(&speed), static_cast<TSpeedButtonBase *>(&tile)}) {
        // No group index was set, so neither the setter nor a real click may leave the button
        // down. Both classes go through the same base class interface.
        b->SetDown(true);
        EXPECT_FALSE(b->Down());
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(b->Down());
    }
}

TEST(Buttons, DoubleClickOnDownButtonFiresOnDblClick)
{
    QWidget parent;
    TNFlatButton button(&parent);
    int doubleClicks = 0, clicks = 0;
    button.OnDblClick = [&doubleClicks] { ++doubleClicks; };
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // Never down without a group.
    doubleClick(&button);
    // The handler depends on the button being down when the double click arrives. Without a group
    // it is up again after each release, so just the two ordinary clicks are seen.
    EXPECT_EQ(doubleClicks, 0);
    EXPECT_EQ(clicks, 2);
    // In a group the first click puts it down, so the double click reaches it down.
    button.SetGroupIndex(3);
    doubleClick(&button);
    // AllowAllUp is not set, so the second half of the double click cannot bring the button up
    // again.
    EXPECT_TRUE(button.Down());
    EXPECT_EQ(doubleClicks, 1);
}

TEST(Buttons, GraphicButtonsNeverTakeTheFocus)
{
    Window window;
    auto *edit = window.add<QLineEdit>();
    auto *flat = window.add<TNFlatButton>();
    auto *tile = window.add<TNTileButton>();
    auto *image = window.add<TNTileImageButton>();
    auto *edit2 = window.add<QLineEdit>();
    window.show();
    // The edit holds the focus before the clicks, so the loop can tell at once which button, if
    // any, took it away.
    edit->setFocus();
    int clicks = 0;
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(flat), static_cast<QAbstractButton *>(tile),
          static_cast<QAbstractButton *>(image)}) {
        QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(edit->hasFocus());
    }
    EXPECT_EQ(clicks, 3);
    // The three graphic buttons lie between the two edits in the tab order. Tab has to skip them
    // all to reach the second edit.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit2->hasFocus());
}

TEST(Buttons, AcceleratorClicksAGraphicButton)
{
    Window window;
    auto *edit = window.add<QLineEdit>();
    auto *tile = window.add<TNTileButton>();
    // The ampersand marks C as the mnemonic, which makes Alt+C the button's shortcut while the
    // window is active, even though the edit has the focus.
    tile->SetCaption("&Cancelar");
    window.show();
    edit->setFocus();
    int clicks = 0;
    QObject::connect(tile, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(tile->isDown()); // the shortcut's click is animated: it clicks when it comes up
    // The click comes from a timer, so events must be processed until it fires. The 30000 ms are
    // an upper limit; the wait ends as soon as the count is right.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 30000));
    tile->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    // Lets an animated press run out before the count is checked. Checking straight after the key
    // could miss a click that was still to come.
    EXPECT_TRUE(QTest::qWaitFor([tile] { return !tile->isDown(); }, 30000));
    EXPECT_EQ(clicks, 1);
}

TEST(Buttons, TileButtonColoursFollowItsState)
{
    Window window;
    auto *tile = window.add<TNTileButton>();
    window.add<QLineEdit>();
    window.show();
    const TTileBrush &brush = tile->TileBrush();
    // Row 3 lies inside the frame and close to the top edge, and the tile has no caption, so the
    // sample is plain face colour.
    const QPoint centre(tile->width() / 2, 3);
    EXPECT_EQ(pixelAt(tile, centre), rgbOf(brush.ColorUp()));
    hover(tile);
    // The enter event may arrive through the event loop, so the pixel is not read until the button
    // has noticed the mouse.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile->MouseInControl(); }, 30000));
    EXPECT_EQ(pixelAt(tile, centre), rgbOf(brush.ColorHover()));
    QTest::mousePress(tile, Qt::LeftButton);
    // The mouse is still over the tile, so this also shows that the down colour takes precedence
    // over the hover colour.
    EXPECT_EQ(pixelAt(tile, centre), rgbOf(brush.ColorDown()));
    QTest::mouseRelease(tile, Qt::LeftButton);
    tile->setEnabled(false);
    // The cursor has not been moved away, so the disabled colour has to win over the hover state
    // as well.
    EXPECT_EQ(pixelAt(tile, centre), rgbOf(brush.ColorDisabled()));
}

TEST(Buttons, TileFrameStartsAtOneForEvenBorderSizes)
{
    TNTileButton tile;
    tile.resize(70, 25);
    // Red is in the low byte, so this is the same colour as the qRgb(255, 0, 0) used for the
    // comparisons.
    tile.TileBrush().SetColorBorder(0x0000FF);
    const QRgb border = qRgb(255, 0, 0), fill = rgbOf(tile.TileBrush().ColorUp());
    // One border size with two neighbouring pixels on the diagonal from the top-left corner: the
    // innermost one of the frame and the first one of the face.
    struct Case
    {
        int size;
        QPoint lastBorder, firstFill;
    };
    for (const Case &c :
         {Case{1, {0, 0}, {1, 1}}, Case{2, {1, 1}, {2, 2}}, Case{3, {1, 1}, {2, 2}}}) {
        tile.TileBrush().SetBorderSize(c.size);
        const QImage image = tile.grab().toImage();
        EXPECT_EQ(image.pixel(c.lastBorder), border) << c.size;
        EXPECT_EQ(image.pixel(c.firstFill), fill) << c.size;
        // (69, 24) is the bottom-right corner of the 70 x 25 tile, so the frame has to reach the
        // last column and row at every size tested.
        EXPECT_EQ(image.pixel(69, 24), border) << c.size;
        // Row 12 is the middle of the right side. At size 1 the border is at x = 69 and the face
        // begins at 68; at sizes 2 and 3 both move one pixel inwards, to 68 and 67. Sizes 2 and 3
        // therefore share the same expectations.
        EXPECT_EQ(image.pixel(c.size > 1 ? 68 : 69, 12), border) << c.size;
        EXPECT_EQ(image.pixel(c.size > 1 ? 67 : 68, 12), fill) << c.size;
    }
}

TEST(Buttons, FocusedTilePushButtonShowsItsHoverColour)
{
    Window window;
    auto *first = window.add<TNTilePushButton>();
    auto *second = window.add<TNTilePushButton>();
    window.show();
    first->setFocus();
    // The brush of the first button also supplies the expected colours of the second. This works
    // because both keep the colours they were created with.
    const TTileBrush &brush = first->TileBrush();
    const QPoint centre(first->width() / 2, 3);
    EXPECT_EQ(pixelAt(first, centre), rgbOf(brush.ColorHover()));
    EXPECT_EQ(pixelAt(second, centre), rgbOf(brush.ColorUp()));
    QTest::keyClick(first, Qt::Key_Tab);
    // The colour checks that follow assume that the focus has moved, so the test stops here if it
    // has not.
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(pixelAt(first, centre), rgbOf(brush.ColorUp()));
    EXPECT_EQ(pixelAt(second, centre), rgbOf(brush.ColorHover()));
    QTest::mousePress(second, Qt::LeftButton);
    // The button has the focus and is pressed: the down colour replaces the hover colour that the
    // focus gives.
    EXPECT_EQ(pixelAt(second, centre), rgbOf(brush.ColorDown()));
    QTest::mouseRelease(second, Qt::LeftButton);
    // The default button shows the hover colour without the focus.
    first->SetDefault(true);
    EXPECT_EQ(pixelAt(first, centre), rgbOf(brush.ColorHover()));
}

TEST(Buttons, PushButtonKeysAndDialogResults)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *ok = new TNButton(&dialog);
    auto *cancel = new TNTilePushButton(&dialog);
    auto *edit = new QLineEdit(&dialog);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    layout->addWidget(edit);
    // Qt makes push buttons inside a QDialog auto-default unless told otherwise, so this checks
    // that the class switches that off itself.
    EXPECT_FALSE(ok->autoDefault());
    cancel->SetCancel(true);
    // Gives 7, which differs from the 0 of an ordinary rejection. If the dialog closed by its own
    // handling of Escape, the result check at the end would notice.
    cancel->SetModalResult(QDialog::Rejected + 7);
    int okClicks = 0;
    QObject::connect(ok, &QAbstractButton::clicked, [&okClicks] { ++okClicks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QTest::keyClick(ok, Qt::Key_Space);
    // Return and Space each click the focused button once.
    EXPECT_EQ(okClicks, 2);
    // A double click acts as a second single press.
    doubleClick(ok);
    EXPECT_EQ(okClicks, 4);
    // Escape anywhere in the window clicks the Cancel button, which closes with its result.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected + 7);
}

TEST(Buttons, GlyphStateImagesAndNumGlyphs)
{
    TButtonGlyph glyph;
    QPixmap strip(64, 16);
    strip.fill(Qt::green);
    glyph.SetGlyph(strip);
    // The count is derived from the shape of the strip: 64 / 16 = 4 square images side by side.
    EXPECT_EQ(glyph.NumGlyphs(), 4);
    glyph.SetGlyph(QPixmap(80, 16));
    // 80 / 16 = 5 is more than the four images a glyph can have, so the bitmap counts as a single
    // image.
    EXPECT_EQ(glyph.NumGlyphs(), 1);
    glyph.SetNumGlyphs(2);
    glyph.SetGlyph(QPixmap(30, 16));
    // 30 is not a multiple of 16, so nothing can be derived from the shape and the count set
    // before stays.
    EXPECT_EQ(glyph.NumGlyphs(), 2);
    glyph.SetNumGlyphs(9);
    // Counts out of range are clamped to 1 to 4: 9 becomes 4 here, and 0 becomes 1 below.
    EXPECT_EQ(glyph.NumGlyphs(), 4);
    glyph.SetNumGlyphs(0);
    EXPECT_EQ(glyph.NumGlyphs(), 1);

    // One image: a black square on a lime background (the bottom-left colour is transparent).
    QImage up(16, 16, QImage::Format_RGB32);
    up.fill(qRgb(0, 255, 0));
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            up.setPixel(x, y, qRgb(0, 0, 0));
    glyph.SetGlyph(QPixmap::fromImage(up));
    ASSERT_EQ(glyph.NumGlyphs(), 1);
    const QImage upImage = glyph.StateImage(TButtonState::bsUp).toImage();
    // The corner has the colour of the bottom-left pixel, so it must be fully transparent, while
    // the black square stays opaque.
    EXPECT_EQ(qAlpha(upImage.pixel(0, 0)), 0);
    EXPECT_EQ(upImage.pixel(5, 5), qRgb(0, 0, 0));
    // With a single image there is none for the down state, so it shows the up image unchanged.
    EXPECT_EQ(glyph.StateImage(TButtonState::bsDown).toImage(), upImage);
    const QImage disabled = glyph.StateImage(TButtonState::bsDisabled).toImage();
    // The disabled image is generated from the up image: the square in shadow colour over a
    // highlight copy shifted by one pixel to the right and down. The square covers 4 to 7 and the
    // copy 5 to 8, so (5, 5) lies in both and shows the shadow, while (8, 8) lies in the copy
    // alone and shows the highlight.
    EXPECT_EQ(disabled.pixel(5, 5), rgbOf(clBtnShadow));
    EXPECT_EQ(disabled.pixel(8, 8), rgbOf(clBtnHighlight));
    EXPECT_EQ(qAlpha(disabled.pixel(2, 2)), 0);
}

TEST(Buttons, GlyphImagesAreSharedWhileInUse)
{
    // The cache is shared by the whole process and may hold entries of other live glyphs, so the
    // test compares with this starting count rather than with zero.
    const int before = TGlyphCache::Count();
    QPixmap bitmap(32, 16);
    bitmap.fill(Qt::red);
    {
        TButtonGlyph first, second;
        first.SetGlyph(bitmap);
        second.SetGlyph(bitmap);
        // Equal cache keys mean that both glyphs hand out the same pixmap data, not two equal
        // copies.
        EXPECT_EQ(first.StateImage(TButtonState::bsDisabled).cacheKey(),
                  second.StateImage(TButtonState::bsDisabled).cacheKey());
        EXPECT_EQ(TGlyphCache::Count(), before + 1);
        // The 32 x 16 bitmap was split into two images until now. With another count the same
        // bitmap needs its own entry, while the first glyph keeps the old one in use, hence two
        // entries.
        second.SetNumGlyphs(1);
        EXPECT_EQ(second.StateImage(TButtonState::bsUp).width(), 32);
        EXPECT_EQ(TGlyphCache::Count(), before + 2);
    }
    // Both glyphs are gone at the end of the block, and an entry lives no longer than the glyphs
    // that use it.
    EXPECT_EQ(TGlyphCache::Count(), before);
}

TEST(Buttons, GlyphLayoutRules)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(QPixmap(16, 16));
    const QRect client(0, 0, 68, 21);
    const QSize text(30, 13);
    // One layout with its expected horizontal positions. A margin or spacing of -1 asks for the
    // value to be worked out from the free space.
    struct Case
    {
        TButtonLayout layout;
        int margin, spacing;
        int glyphX, textX;
    };
    // With a 16-pixel glyph and 30-pixel text, the first row leaves 22 free pixels, 7 for each
    // gap, so the text starts at 7 + 16 + 7 = 30. In the last row positions count from the right:
    // the glyph is at 68 - 3 - 16 = 49 and the text at 49 - 4 - 30 = 15.
    const Case cases[] = {
        {TButtonLayout::blGlyphLeft, -1, -1, 7, 30}, // a third each: (68 - 46) / 3 = 7
        {TButtonLayout::blGlyphLeft, -1, 4, 9, 29},  // block centred: (68 - 50 + 1) / 2 = 9
        {TButtonLayout::blGlyphLeft, 2, -1, 2, 28},  // spacing (68 - 18 - 30) / 2 = 10
        {TButtonLayout::blGlyphRight, 3, 4, 49, 15},
    };
    for (const Case &c : cases) {
        const auto p = glyph.CalcButtonLayout(client, text, c.layout, c.margin, c.spacing);
        EXPECT_EQ(p.glyphPos.x(), c.glyphX) << c.margin << "/" << c.spacing;
        EXPECT_EQ(p.textRect.x(), c.textX) << c.margin << "/" << c.spacing;
        // The glyph is centred vertically with the half pixel rounded up: (21 - 16 + 1) / 2 = 3.
        // All the cases place it beside the text, so the row is the same.
        EXPECT_EQ(p.glyphPos.y(), 3);
    }
}

TEST(Buttons, DisabledPushButtonShowsGeneratedGlyphAndFlatGreyCaption)
{
    TNPushButton button;
    button.resize(120, 30);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    // Without antialiasing each caption pixel is either full grey or untouched, which makes
    // counting exact colours meaningful.
    font.setStyleStrategy(QFont::NoAntialias);
    button.setFont(font);
    button.SetCaption("WWW");
    QImage up(16, 16, QImage::Format_RGB32);
    up.fill(qRgb(0, 255, 0));
    // A 12 x 12 black square on lime, the colour that becomes transparent because it is in the
    // bottom-left corner.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            up.setPixel(x, y, qRgb(0, 0, 0));
    button.SetGlyph(QPixmap::fromImage(up));
    button.setEnabled(false);
    const QImage image = button.grab().toImage();
    int black = 0, grey = 0, white = 0;
    // The outermost pixel on each side is left out, so the button's frame doesn't add to the
    // counts.
    for (int y = 1; y < 29; ++y) {
        for (int x = 1; x < 119; ++x) {
            const QRgb p = image.pixel(x, y);
            black += p == qRgb(0, 0, 0);
            grey += p == rgbOf(clBtnShadow);
            white += p == qRgb(255, 255, 255);
        }
    }
    // Neither the glyph nor the caption may keep its black: both have to be replaced by their
    // disabled form.
    EXPECT_EQ(black, 0);
    // The glyph's 12 x 12 square in shadow grey, its one-pixel highlight edge in white, and the
    // caption in grey only (no white emboss under its strokes).
    EXPECT_GT(grey, 144);
    // The highlight copy is shifted by one pixel both ways, so the grey square hides 11 x 11 of
    // its 144 pixels. That leaves a column and a row of 12 sharing a corner: 144 - 121 = 23.
    EXPECT_EQ(white, 12 + 12 - 1);
}

TEST(Buttons, TileImageButtonPictures)
{
    Window window;
    auto *button = window.add<TNTileImageButton>();
    window.add<QLineEdit>();
    button->setFixedSize(60, 60);
    // Paints the tile's face behind the picture, so a state without picture shows a brush colour
    // that the test can compare.
    button->SetDrawTile(true);
    button->ImageBrush().SetImageUp("DLG_STOP");
    window.show();
    const QPoint inPicture(24, 10);
    const QRgb hoverColor = rgbOf(button->TileBrush().ColorHover());
    const QRgb upPixel = pixelAt(button, inPicture);
    // A pixel that differs from the bare face colour shows that the picture was found and covers
    // this point. The checks below rely on that.
    EXPECT_NE(upPixel, rgbOf(button->TileBrush().ColorUp()));
    // Only ImageUp: no picture while the mouse is over the button.
    hover(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->MouseInControl(); }, 30000));
    EXPECT_EQ(pixelAt(button, inPicture), hoverColor);
    button->SetSingleStateImage(true);
    // The mouse is still over the button; the up picture now serves the hover state too.
    EXPECT_EQ(pixelAt(button, inPicture), upPixel);
    // A missing picture name leaves the state without picture.
    button->ImageBrush().SetImageDisabled("DLG_NO_SUCH_PICTURE");
    // Switched off again, so that the disabled state depends on its own picture name.
    button->SetSingleStateImage(false);
    button->setEnabled(false);
    EXPECT_EQ(pixelAt(button, inPicture), rgbOf(button->TileBrush().ColorDisabled()));
}

TEST(Buttons, GradientFacesAndFramesSwapWhileDown)
{
    // Face row 1 (the second of 20 bands of a 21-px face) and frame pixels of the flat button
    // (held down in a group) and the push button (pressed): IniColor $0000FF on top and
    // HighColor $00FF00 top-left while up.
    const int step = NGraphics::MulDiv(1, 255, 19);
    const QRgb red = qRgb(255 - step, 0, step), blue = qRgb(step, 0, 255 - step),
               green = qRgb(0, 255, 0), black = qRgb(0, 0, 0);
    QWidget parent;
    TNFlatButton flat(&parent);
    TNPushButton push(&parent);
    // Colour values have red in the low byte, so this is red and the end colour below is blue.
    flat.SetIniColor(0x0000FF);
    flat.SetEndColor(0xFF0000);
    flat.SetHighColor(0x00FF00);
    flat.SetDarkColor(0x000000);
    push.SetIniColor(0x0000FF);
    push.SetEndColor(0xFF0000);
    push.SetHighColor(0x00FF00);
    push.SetDarkColor(0x000000);
    // Reads one face pixel in the middle of row 1 and one frame pixel on each side at row 5, away
    // from the corners, where the two frame colours meet.
    const auto check = [&](QWidget *w, QRgb face, QRgb topLeft, QRgb bottomRight) {
        const QImage image = w->grab().toImage();
        EXPECT_EQ(image.pixel(w->width() / 2, 1), face);
        EXPECT_EQ(image.pixel(0, 5), topLeft);
        EXPECT_EQ(image.pixel(w->width() - 1, 5), bottomRight);
    };
    check(&flat, red, green, black);
    check(&push, red, green, black);
    // SetDown takes effect only in a group, so the index comes first. The push button has no
    // lasting down state and is held with the mouse instead.
    flat.SetGroupIndex(1);
    flat.SetDown(true);
    // While down, both the gradient and the frame are reversed: the blue end is on top, the dark
    // colour on the left and the high colour on the right.
    check(&flat, blue, black, green);
    QTest::mousePress(&push, Qt::LeftButton);
    check(&push, blue, black, green);
    QTest::mouseRelease(&push, Qt::LeftButton);
    // Focused or default, not pressed: the whole frame in FocusColor.
    push.SetFocusColor(0xFFFFFF);
    push.SetDefault(true);
    // The face is still the one of the up state; just the frame changes, and it has the same
    // colour on both sides.
    check(&push, red, qRgb(255, 255, 255), qRgb(255, 255, 255));
}

TEST(Buttons, TileImagePushButtonFollowsTheFocus)
{
    Window window;
    auto *first = window.add<TNTileImagePushButton>();
    auto *second = window.add<TNTileImagePushButton>();
    EXPECT_EQ(first->size(), QSize(64, 64));
    for (TNTileImagePushButton *b : {first, second}) {
        b->SetDrawTile(true);
        b->ImageBrush().SetImageUp("DLG_STOP");
        b->ImageBrush().SetImageHover("DLG_QUEST");
    }
    window.show();
    first->setFocus();
    QImage stop, quest;
    // The expected pixels come from the same pictures, loaded directly. A failed load ends the
    // test, since an empty image has no pixel to compare.
    ASSERT_TRUE(TNResourceManager::LoadPNG("DLG_STOP", stop));
    ASSERT_TRUE(TNResourceManager::LoadPNG("DLG_QUEST", quest));
    const QPoint inPicture(24, 10);
    // The same point is read in the picture and in the button, which works as long as the picture
    // is drawn unscaled from the button's top-left corner and is opaque there.
    EXPECT_EQ(pixelAt(first, inPicture), quest.pixel(inPicture));
    EXPECT_EQ(pixelAt(second, inPicture), stop.pixel(inPicture));
    // Near the bottom-right corner the tile shows instead of the picture, so the face colour can
    // be checked separately: the hover colour with the focus and the up colour without it.
    EXPECT_EQ(pixelAt(first, {60, 60}), rgbOf(first->TileBrush().ColorHover()));
    EXPECT_EQ(pixelAt(second, {60, 60}), rgbOf(second->TileBrush().ColorUp()));
    // Pressed without a down picture: the down colour and no picture.
    QTest::mousePress(first, Qt::LeftButton);
    EXPECT_EQ(pixelAt(first, inPicture), rgbOf(first->TileBrush().ColorDown()));
    QTest::mouseRelease(first, Qt::LeftButton);
}

TEST(Buttons, TileCaptionsReadOnEverySchemeNormalHoveredAndFocused)
{
    using Set = TColorSchemeManager::TSchemeSet;
    // The selected set is shared by the whole program, so it is saved here and put back after the
    // loops.
    const Set previous = TColorSchemeManager::SchemeSet();
    Window window;
    auto *tile = window.add<TNTileButton>();
    auto *push = window.add<TNTilePushButton>();
    // Exists to take the focus away from push, so that push can be measured in its normal state
    // too. The tile button cannot do this, as it never takes the focus.
    auto *other = window.add<TNTilePushButton>();
    const QList<QAbstractButton *> buttons{tile, push, other};
    for (QAbstractButton *b : buttons) {
        b->setText(QStringLiteral("&Cancelar"));
        QFont bold = b->font();
        // Large bold strokes have a core of pure text colour. Thin antialiased ones would be
        // blends with the face and would measure too low a contrast.
        bold.setPixelSize(16);
        bold.setBold(true);
        b->setFont(bold);
    }
    window.show();
    for (Set set : {Set::Client, Set::UpdateProgram}) {
        // Has to come before Schemes(), which lists the schemes of the selected set.
        TColorSchemeManager::SelectSchemeSet(set);
        for (TTileColorScheme scheme : TColorSchemeManager::Schemes()) {
            // The dialog strips' white captions and the lookup's default ones.
            for (const QColor &text : {QColor(Qt::white), QColor(Qt::black)}) {
                for (QAbstractButton *b : buttons) {
                    QPalette p = b->palette();
                    // Sets the text colour a caller might have chosen. The caption has to be
                    // readable on every face whichever of the two it is.
                    p.setColor(QPalette::ButtonText, text);
                    b->setPalette(p);
                }
                for (TTileBrush *brush :
                     {&tile->TileBrush(), &push->TileBrush(), &other->TileBrush()})
                    brush->SetColors(scheme);
                // Identifies the failing combination in the message: set, ordinal of the scheme
                // and text colour.
                const std::string where =
                    std::to_string(int(set)) + "/" +
                    std::to_string(TColorSchemeManager::SchemeOrdinal(scheme)) + " " +
                    text.name().toStdString();
                // The tile's hover state comes from its own leave and enter events, wherever
                // the cursor stands.
                other->setFocus();
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(tile, &leave);
                ASSERT_FALSE(tile->MouseInControl());
                // 4.5 to 1 is the usual accessibility minimum for normal text.
                EXPECT_GE(captionContrast(tile), 4.5) << "tile up " << where;
                EXPECT_GE(captionContrast(push), 4.5) << "push up " << where;
                const QPointF centre = tile->rect().center();
                QEnterEvent enter(centre, centre, tile->mapToGlobal(centre));
                QApplication::sendEvent(tile, &enter);
                ASSERT_TRUE(tile->MouseInControl());
                EXPECT_GE(captionContrast(tile), 4.5) << "tile hovered " << where;
                push->setFocus();
                // The focus gives push its hover face. Without the focus the check below would
                // just measure the normal face again.
                ASSERT_TRUE(push->hasFocus());
                EXPECT_GE(captionContrast(push), 4.5) << "push focused " << where;
            }
        }
    }
    TColorSchemeManager::SelectSchemeSet(previous);
}

TEST(Buttons, CaptionsSizeTheirButtons)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    for (bool withGlyph : {false, true}) {
        Window window;
        // Makes the layout set the window's minimum size, so the request for 10 x 10 below ends at
        // the smallest size the buttons accept.
        window.layout->setSizeConstraint(QLayout::SetMinimumSize);
        auto *row = new QHBoxLayout;
        window.layout->addLayout(row);
        // A long caption, one with a mnemonic and a very short one. The last is narrower than the
        // size the buttons are created with and so tests the lower bound.
        const QStringList captions{QStringLiteral("Ativar/Desativar"),
                                   QStringLiteral("&Liberar Todos"), QStringLiteral("Ok")};
        QList<QAbstractButton *> buttons;
        for (const QString &caption : captions) {
            auto *speed = new TNSpeedButton(&window.widget);
            auto *tile = new TNTileButton(&window.widget);
            auto *push = new TNPushButton(&window.widget);
            auto *tilePush = new TNTilePushButton(&window.widget);
            for (QAbstractButton *b :
                 {static_cast<QAbstractButton *>(speed), static_cast<QAbstractButton *>(tile),
                  static_cast<QAbstractButton *>(push), static_cast<QAbstractButton *>(tilePush)}) {
                b->setText(caption);
                row->addWidget(b);
                buttons << b;
            }
            // The glyphs are set after the buttons were added to the layout, so the layout also
            // has to pick up a size that changed later.
            if (withGlyph) {
                speed->SetGlyph(glyph);
                tile->SetGlyph(glyph);
                push->SetGlyph(glyph);
                tilePush->SetGlyph(glyph);
            }
        }
        // Squeezed: the layout keeps every caption whole.
        window.widget.resize(10, 10);
        window.show();
        for (QAbstractButton *b : std::as_const(buttons)) {
            QString caption = b->text();
            // The ampersand only marks the mnemonic and takes no room when drawn.
            caption.remove(QLatin1Char('&'));
            // A glyph adds its 16 pixels and a spacing of 4. The button must be wider than this,
            // as its margins come on top.
            const int need = b->fontMetrics().horizontalAdvance(caption) + (withGlyph ? 16 + 4 : 0);
            EXPECT_GT(b->width(), need) << caption.toStdString() << " " << typeid(*b).name();
            // The size the button was created with stays its least.
            EXPECT_GE(b->width(), 68) << caption.toStdString();
        }
    }
}

// Measured sizes are kept per font, resolution, flags and text: a caption measured before still
// gives the size its current font and text take.
TEST(Buttons, CaptionSizesFollowFontAndText)
{
    QWidget device;
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    QFont large = small;
    large.setPixelSize(22);
    QFont bold = small;
    bold.setBold(true);
    const int single = Qt::TextShowMnemonic | Qt::TextSingleLine;
    // The first five cases change one part of the key at a time against the first: font size,
    // weight, flags, then the text by just its ampersand. A key that ignored one of them could
    // return another case's size.
    const struct
    {
        QFont font;
        int flags;
        QString text;
    } cases[] = {
        {small, single, QStringLiteral("&Gravar")},
        {large, single, QStringLiteral("&Gravar")},
        {bold, single, QStringLiteral("&Gravar")},
        {small, Qt::TextShowMnemonic, QStringLiteral("&Gravar")},
        {small, single, QStringLiteral("Gravar")},
        {small, Qt::TextShowMnemonic, QStringLiteral("Duas\nlinhas")},
        {small, single, QStringLiteral("Pesquisa avançada")},
    };
    // The first round measures and the second asks for the same sizes again, when they may come
    // from the kept ones.
    for (int round = 0; round < 2; ++round)
        for (const auto &c : cases)
            EXPECT_EQ(NGraphics::TextSize(c.font, &device, c.flags, c.text),
                      QFontMetrics(c.font, &device).size(c.flags, c.text))
                << c.text.toStdString() << " " << c.font.toString().toStdString() << " round "
                << round;

    Window window;
    auto *speed = new TNSpeedButton(&window.widget);
    auto *push = new TNPushButton(&window.widget);
    window.layout->addWidget(speed);
    window.layout->addWidget(push);
    // Wider than the least width of the buttons, so the width really depends on the text in both
    // fonts.
    const QString caption = QStringLiteral("Uma legenda bem mais longa que o botão");
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(speed), static_cast<QAbstractButton *>(push)}) {
        b->setFont(small);
        b->setText(caption);
        const int smallWidth = b->sizeHint().width();
        b->setFont(large);
        const int largeWidth = b->sizeHint().width();
        EXPECT_GT(largeWidth, smallWidth) << typeid(*b).name();
        EXPECT_GT(largeWidth, QFontMetrics(large, b).horizontalAdvance(caption));
        b->setText(caption + caption);
        EXPECT_GT(b->sizeHint().width(), largeWidth) << typeid(*b).name();
        b->setFont(small);
        b->setText(caption);
        // Back to the first font and text after two other combinations: the hint must be exactly
        // the first one, neither the last size nor the largest seen.
        EXPECT_EQ(b->sizeHint().width(), smallWidth) << typeid(*b).name();
    }
}

// A caption drawn from its kept shaping gives the pixels drawText gives, in every font, rectangle
// (also one too small for it) and direction, the second time as the first.
TEST(Buttons, KeptCaptionsDrawAsDrawText)
{
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    QFont large = small;
    large.setPixelSize(17);
    QFont bold = small;
    bold.setBold(true);
    QFont italic = large;
    italic.setItalic(true);
    const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignCenter;
    // Besides plain mnemonics these cover the awkward inputs: a doubled ampersand that stands for
    // itself, one at the very end, several in one caption, none at all, spaces at either end, a
    // line break and a tab in single-line text, and accented letters.
    const QString captions[] = {
        QStringLiteral("&Gravar"),      QStringLiteral("Pes&quisar"),
        QStringLiteral("E&xcluir"),     QStringLiteral("&gpqy"),
        QStringLiteral("Ca&ncelar"),    QStringLiteral("Ações &já"),
        QStringLiteral("R&&D &Fechar"), QStringLiteral("Fim&"),
        QStringLiteral("Sem atalho"),   QStringLiteral("fj&f&j ÇÃO"),
        QStringLiteral("  recuo"),      QStringLiteral("Duas\nlinhas"),
        QStringLiteral("Tab\tbela"),    QStringLiteral("espaço "),
    };
    // The 20 x 9 rectangle is too small for the captions, and offsets other than zero reveal a
    // position kept from an earlier rectangle.
    const QRect rects[] = {QRect(0, 0, 120, 30), QRect(3, 5, 57, 21), QRect(10, 4, 20, 9),
                           QRect(1, 2, 119, 27)};
    // One for each round, so the number of entries must match the number of rounds. Shaping kept
    // from the first round has to draw correctly on a background it has not met before.
    const QColor backgrounds[] = {QColor(0xEC, 0xE9, 0xD8), QColor(Qt::white)};
    for (const QFont &font : {small, large, bold, italic})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const QString &caption : captions)
                for (const QRect &rect : rects)
                    for (int round = 0; round < 2; ++round) {
                        QImage expected(130, 40, QImage::Format_ARGB32_Premultiplied);
                        QImage actual(expected.size(), expected.format());
                        const QColor background = backgrounds[round];
                        // Each image gets a fresh painter with the same settings, so the drawing
                        // call is the one difference between the two.
                        for (QImage *image : {&expected, &actual}) {
                            image->fill(background);
                            QPainter painter(image);
                            painter.setLayoutDirection(direction);
                            painter.setFont(font);
                            painter.setPen(QColor(0x20, 0x30, 0x90));
                            if (image == &expected)
                                painter.drawText(rect, flags, caption);
                            else
                                NGraphics::DrawCaption(painter, rect, flags, caption);
                        }
                        // Compares the whole images, so pixels drawn outside the rectangle count
                        // too, as with captions that overflow it.
                        EXPECT_EQ(actual, expected)
                            << caption.toStdString() << " " << font.toString().toStdString()
                            << " rect " << rect.width() << "x" << rect.height() << " direction "
                            << direction << " round " << round;
                    }
}
