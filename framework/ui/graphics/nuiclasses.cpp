/*
 * Holds the colours and pictures of flat buttons and panels, and converts between the platform's
 * colour values and Qt's. A TTileBrush takes a whole scheme from the table or single colours
 * through its setters, and reports changes through OnBrushChanged. A TTileImageBrush keeps a
 * resource name and a loaded picture for each of four states, where the name decides whether the
 * picture is handed out.
 */
#include "ui/graphics/nuiclasses.h"

#include "ui/graphics/nimagemanager.h"
#include "ui/graphics/nresourcemanager.h"

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QVariant>

QColor TColorToQColor(TColor color)
{
    // Red is in the lowest byte: 0xDCAB00 becomes red 0, green 171, blue 220. The top byte is
    // ignored.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor QColorToTColor(const QColor &color)
{
    // Alpha is dropped, so a translucent colour does not survive the way there and back.
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

int Tag(const QObject *object)
{
    return object ? object->property("Tag").toInt() : 0;
}

void SetTag(QObject *object, int tag)
{
    // Unlike Tag, this needs a non-null object.
    object->setProperty("Tag", tag);
}

namespace {
struct SchemeColors
{
    TColor up, down, disabled, focus, hover;
};

SchemeColors schemeColors(TTileColorScheme scheme)
{
    using S = TTileColorScheme;
    switch (scheme) {
    case S::tiGreen:
        return {0x009919, 0x00D191, 0xDBDBDB, 0x8CDDBB, 0x00BA78};
    case S::tiBlue:
        return {0xDCAB00, 0xF8EECC, 0xDBDBDB, 0xE9CD66, 0xE9CD66};
    case S::tiOcean:
        return {0x4E1E00, 0xE9CD66, 0xDBDBDB, 0xE9CD66, 0xDCAB00};
    case S::tiGray:
        return {0x5D5D5D, 0xDFDFDF, 0xDBDBDB, 0x9E9E9E, 0x9E9E9E};
    case S::tiSilver:
        return {0xD6D6D6, 0xF3F3F3, 0xDBDBDB, 0xE9E9E9, 0xE9E9E9};
    case S::tiRed:
        return {0x003CEB, 0xA6BCFF, 0xDBDBDB, 0x003CEB, 0x517CFF};
    case S::tiAmber:
        return {0x0AA3F0, 0x99DBFB, 0xDBDBDB, 0x7AD0FA, 0x58C6FA};
    case S::tiOrange:
        return {0x0068FA, 0xBBD8FF, 0xDBDBDB, 0x6FACFF, 0x6FACFF};
    case S::tiViolet:
        return {0xB81B69, 0xFFD9F2, 0x59003D, 0xFF62CC, 0xFF62CC};
    case S::tiTeal:
        return {0xCAA400, 0xECDFA6, 0xDBDBDB, 0xE1CC70, 0xE1CC70};
    case S::tiIndigo:
        return {0x61164C, 0xBB2B94, 0x61164D, 0xA42682, 0xA42682};
    case S::tiDarkBlue:
        return {0x080400, 0xEA7500, 0x292929, 0xA65400, 0xA65400};
    }
    // Reached only by a value cast from outside the enum, since the named schemes return above; it
    // gets the colours of tiBlue.
    return {0xDCAB00, 0xF8EECC, 0xDBDBDB, 0xE9CD66, 0xE9CD66};
}
} // namespace

TTileBrush::TTileBrush()
{
    SetColors(TTileColorScheme::tiBlue);
    FBorderSize = 1;
}

void TTileBrush::SetColors(TTileColorScheme scheme)
{
    const SchemeColors c = schemeColors(scheme);
    // The fields are written directly, so the handler runs once, after the last of them. Going
    // through the setters could call it up to seven times and show it a half-changed scheme. The
    // border size is not part of a scheme.
    FColorUp = c.up;
    FColorBg = c.up;
    FColorDown = c.down;
    FColorDisabled = c.disabled;
    FColorFocus = c.focus;
    FColorHover = c.hover;
    FColorBorder = 0xF8F8F8;
    changed();
}

void TTileBrush::setColor(TColor &field, TColor value)
{
    // Besides sparing a repaint, this ends the recursion when a handler writes the same colour
    // back.
    if (field == value)
        return;
    field = value;
    changed();
}

void TTileBrush::changed()
{
    if (OnBrushChanged)
        OnBrushChanged();
}

void TTileBrush::SetColorUp(TColor value)
{
    setColor(FColorUp, value);
}
void TTileBrush::SetColorBg(TColor value)
{
    setColor(FColorBg, value);
}
void TTileBrush::SetColorDown(TColor value)
{
    setColor(FColorDown, value);
}
void TTileBrush::SetColorDisabled(TColor value)
{
    setColor(FColorDisabled, value);
}
void TTileBrush::SetColorFocus(TColor value)
{
    setColor(FColorFocus, value);
}
void TTileBrush::SetColorHover(TColor value)
{
    setColor(FColorHover, value);
}
void TTileBrush::SetColorBorder(TColor value)
{
    setColor(FColorBorder, value);
}

void TTileBrush::SetBorderSize(int value)
{
    if (value <= 0 || value == FBorderSize)
        return;
    FBorderSize = value;
    changed();
}

bool TTileBrush::ColorProperty(const QString &propName, TColor &color) const
{
    // Lower case on both sides makes "COLORUP" and "ColorUp" the same name. For an unknown name
    // the caller's color keeps its value.
    const QString name = propName.toLower();
    if (name == u"colorup")
        color = FColorUp;
    else if (name == u"colorbg")
        color = FColorBg;
    else if (name == u"colordown")
        color = FColorDown;
    else if (name == u"colordisabled")
        color = FColorDisabled;
    else if (name == u"colorhover")
        color = FColorHover;
    else if (name == u"colorborder")
        color = FColorBorder;
    else
        return false;
    return true;
}

bool TTileBrush::SetColorProperty(const QString &propName, TColor color)
{
    // Goes through the setters, so OnBrushChanged runs when the colour differs. True means that
    // the name is known, not that anything changed.
    const QString name = propName.toLower();
    if (name == u"colorup")
        SetColorUp(color);
    else if (name == u"colorbg")
        SetColorBg(color);
    else if (name == u"colordown")
        SetColorDown(color);
    else if (name == u"colordisabled")
        SetColorDisabled(color);
    else if (name == u"colorhover")
        SetColorHover(color);
    else if (name == u"colorborder")
        SetColorBorder(color);
    else
        return false;
    return true;
}

TTileImageBrush::TTileImageBrush() : FImages(std::make_unique<TNImageManager>())
{
    // One slot per state, in state order, so that setImage can dereference Get(state) for states 0
    // to 3.
    for (int i = 0; i < 4; ++i)
        FImages->AddEmpty();
}

TTileImageBrush::~TTileImageBrush() = default;

const QPixmap *TTileImageBrush::Picture(int state) const
{
    // A slot keeps its old pixmap after its name is blanked, so the name has to be tested, not the
    // pixmap.
    if (state < 0 || state > 3 || FNames[state].trimmed().isEmpty())
        return nullptr;
    return FImages->Get(state);
}

void TTileImageBrush::setImage(int state, const QString &name)
{
    if (FNames[state] == name)
        return;
    FNames[state] = name;
    // The load writes into the slot's existing pixmap, so pointers handed out by Picture stay
    // valid.
    if (!name.trimmed().isEmpty())
        TNResourceManager::LoadPNG(name.trimmed(), *FImages->Get(state));
    if (OnChange)
        OnChange();
}
