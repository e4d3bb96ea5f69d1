/*
 * Checks tile colour schemes from the lookup table to the painted pixel: colours read by name, a
 * brush's defaults and change notifications, the scheme sets, and colours pushed through a tree of
 * owned widgets. The scheme and the scheme set are reached through static calls and outlive a
 * test, so the test that switches sets puts the client set back through a guard. Colours are
 * TColor values with blue in the high byte: 0x003CEB paints as red EB, green 3C, blue 00.
 */
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
using S = TTileColorScheme;

// The destructor runs even when an ASSERT leaves the test body early, so later tests still start
// from the client set.
struct SchemeSetGuard
{
    ~SchemeSetGuard()
    {
        TColorSchemeManager::SelectSchemeSet(TColorSchemeManager::TSchemeSet::Client);
    }
};

// Renders the widget without showing it and samples the middle, away from borders. This checks
// what is painted, not just the stored colour.
QRgb centrePixel(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}
} // namespace

TEST(ColorSchemes, ColorByNameReadsTheSchemeTable)
{
    struct Case
    {
        S scheme;
        const char *prop;
        TColor expected;
    };
    const Case cases[] = {
        {S::tiOcean, "ColorUp", 0x4E1E00},      {S::tiViolet, "ColorDisabled", 0x59003D},
        {S::tiGreen, "ColorHover", 0x00BA78},   {S::tiRed, "ColorDown", 0xA6BCFF},
        {S::tiIndigo, "ColorBorder", 0xF8F8F8}, {S::tiDarkBlue, "ColorDown", 0xEA7500},
        {S::tiTeal, "ColorBg", 0xCAA400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TColorSchemeManager::ColorByName(c.scheme, c.prop), c.expected) << c.prop;
    // ColorFocus is not published.
    EXPECT_THROW(TColorSchemeManager::ColorByName(S::tiBlue, "ColorFocus"), std::invalid_argument);
}

TEST(ColorSchemes, NewBrushHasBlueColoursAndIgnoresNonPositiveBorder)
{
    TTileBrush brush;
    EXPECT_EQ(brush.ColorUp(), 0xDCAB00u);
    EXPECT_EQ(brush.ColorDown(), 0xF8EECCu);
    EXPECT_EQ(brush.ColorHover(), 0xE9CD66u);
    EXPECT_EQ(brush.ColorBorder(), 0xF8F8F8u);
    EXPECT_EQ(brush.BorderSize(), 1);

    // Only real changes may count. Sizes 0 and -3 are refused and ColorUp is set to the value it
    // has, so the count stays 0; the border of 3 and the new hover colour then add one each.
    int changes = 0;
    brush.OnBrushChanged = [&changes] { ++changes; };
    brush.SetBorderSize(0);
    brush.SetBorderSize(-3);
    brush.SetColorUp(brush.ColorUp());
    EXPECT_EQ(brush.BorderSize(), 1);
    EXPECT_EQ(changes, 0);
    brush.SetBorderSize(3);
    brush.SetColorHover(0x123456);
    EXPECT_EQ(brush.BorderSize(), 3);
    EXPECT_EQ(changes, 2);
}

TEST(ColorSchemes, ProgramSchemeSets)
{
    SchemeSetGuard guard;
    // Relies on the client set with tiOcean being current on entry, so a test that leaves another
    // scheme behind would break this one.
    EXPECT_EQ(TColorSchemeManager::GetColorScheme(), S::tiOcean);
    EXPECT_EQ(TColorSchemeManager::Schemes().size(), 11);
    EXPECT_EQ(TColorSchemeManager::SchemeOrdinal(S::tiOcean), 2);
    EXPECT_EQ(TColorSchemeManager::SchemeOrdinal(S::tiDarkBlue), -1);
    // A scheme outside the current set, with ordinal -1, is ignored and tiOcean stays.
    TColorSchemeManager::SetColorScheme(S::tiDarkBlue);
    EXPECT_EQ(TColorSchemeManager::GetColorScheme(), S::tiOcean);

    TColorSchemeManager::SelectSchemeSet(TColorSchemeManager::TSchemeSet::UpdateProgram);
    // Switching the set also replaces the current scheme.
    EXPECT_EQ(TColorSchemeManager::GetColorScheme(), S::tiDarkBlue);
    EXPECT_EQ(TColorSchemeManager::Schemes().size(), 12);
    // tiDarkBlue takes position 2 here and tiOcean moves to 3. Twelve schemes have ordinals 0 to
    // 11, so 12 is refused below.
    EXPECT_EQ(TColorSchemeManager::SchemeOrdinal(S::tiDarkBlue), 2);
    EXPECT_EQ(TColorSchemeManager::SchemeOrdinal(S::tiOcean), 3);
    EXPECT_EQ(TColorSchemeManager::SchemeOrdinal(S::tiIndigo), 11);
    S scheme = S::tiGreen;
    ASSERT_TRUE(TColorSchemeManager::SchemeFromOrdinal(4, scheme));
    EXPECT_EQ(scheme, S::tiGray);
    EXPECT_FALSE(TColorSchemeManager::SchemeFromOrdinal(12, scheme));
    TColorSchemeManager::SetColorScheme(S::tiRed);
    EXPECT_EQ(TColorSchemeManager::GetColorScheme(), S::tiRed);
    for (S s : TColorSchemeManager::Schemes())
        EXPECT_EQ(TColorSchemeManager::ColorByName(s, "ColorBg"),
                  TColorSchemeManager::ColorByName(s, "ColorUp"));
}

TEST(ColorSchemes, ApplyColorSchemeWalksEveryOwnedComponent)
{
    QWidget root;
    SetTag(&root, SchemeTag);
    TColorSchemeManager::SetControlColor(&root, 0x010203);
    auto *untagged = new TNPanel(&root);
    untagged->SetColor(0x111111);
    auto *grandchild = new TNPanel(untagged);
    SetTag(grandchild, SchemeTag);
    // A gradient or bevel would blend into the sampled pixel; without them it must match the
    // scheme colour exactly.
    grandchild->SetGradient(false);
    grandchild->SetBevelOuter(TBevelCut::bvNone);
    auto *tile = new TNTileButton(untagged);
    SetTag(tile, SchemeTag);
    auto *plain = new QWidget(&root);
    SetTag(plain, SchemeTag);
    auto *label = new QLabel(&root);
    SetTag(label, SchemeTag);
    // The label is tagged too, yet its colour must survive, so it is recorded before the scheme is
    // applied.
    const TColor labelColor = TColorSchemeManager::ControlColor(label);

    // With false as the last argument the root is left out although it carries the tag. The
    // untagged panel keeps its colour, but the walk still goes on to its children.
    TColorSchemeManager::ApplyColorScheme(&root, S::tiOcean, SchemeTag, false);
    EXPECT_EQ(TColorSchemeManager::ControlColor(&root), 0x010203u);
    EXPECT_EQ(untagged->Color(), 0x111111u);
    EXPECT_EQ(grandchild->Color(), 0x4E1E00u);
    EXPECT_EQ(tile->TileBrush().ColorUp(), 0x4E1E00u);
    EXPECT_EQ(tile->TileBrush().ColorHover(), 0xDCAB00u);
    EXPECT_EQ(TColorSchemeManager::ControlColor(plain), 0x4E1E00u);
    EXPECT_EQ(TColorSchemeManager::ControlColor(label), labelColor);
    EXPECT_EQ(centrePixel(grandchild), TColorToQColor(0x4E1E00).rgb());

    TColorSchemeManager::ApplyColorScheme(&root, S::tiRed, SchemeTag, true);
    EXPECT_EQ(TColorSchemeManager::ControlColor(&root), 0x003CEBu);
    EXPECT_EQ(centrePixel(&root), qRgb(0xEB, 0x3C, 0x00));
}

TEST(ColorSchemes, ApplySingleColorSetsTaggedTileButtonsBelowTheRoot)
{
    TNTileButton root;
    SetTag(&root, SchemeTag);
    auto *panel = new TNPanel(&root);
    auto *deep = new TNTilePushButton(panel);
    SetTag(deep, SchemeTag);
    auto *image = new TNTileImageButton(&root);
    SetTag(image, SchemeTag);
    auto *other = new TNTileButton(&root);
    SetTag(other, 7);

    // The root is skipped, the button below an untagged panel is reached, and the one tagged 7
    // keeps its default 0xDBDBDB.
    TColorSchemeManager::ApplySingleColor(&root, "ColorDisabled", 0x00FF00, SchemeTag);
    EXPECT_EQ(deep->TileBrush().ColorDisabled(), 0x00FF00u);
    EXPECT_EQ(image->TileBrush().ColorDisabled(), 0x00FF00u);
    EXPECT_EQ(other->TileBrush().ColorDisabled(), 0xDBDBDBu);
    EXPECT_EQ(root.TileBrush().ColorDisabled(), 0xDBDBDBu);

    // This call acts on the given widget itself, matches the property name in either case, and
    // leaves a panel unchanged.
    TColorSchemeManager::UpdateSingleTileColor(&root, "colorhover", 0x0000FF);
    EXPECT_EQ(root.TileBrush().ColorHover(), 0x0000FFu);
    TColorSchemeManager::UpdateSingleTileColor(panel, "ColorHover", 0x0000FF);
    EXPECT_EQ(panel->Color(), clBtnFace);
}
