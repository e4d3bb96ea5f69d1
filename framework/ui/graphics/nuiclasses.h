#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QColor;
class QObject;
class QPixmap;
class TNImageManager;

// Colours are kept as the platform's 32-bit values $00BBGGRR; TColorToQColor is the one place
// where they become Qt colours.
using TColor = quint32;
QColor TColorToQColor(TColor color);
TColor QColorToTColor(const QColor &color);

constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clBtnShadow = 0x808080;
constexpr TColor clBtnFace = 0xF0F0F0;

// A component's Tag: an integer dynamic property "Tag" of any QObject (0 when unset). Forms give
// 1000 to every component that colour schemes paint.
int Tag(const QObject *object);
void SetTag(QObject *object, int tag);
constexpr int SchemeTag = 1000;

// The colour schemes. The ordinal a program sees depends on its scheme set (see
// TColorSchemeManager::SelectSchemeSet): the client's eleven schemes are numbered in this order,
// the update program inserts tiDarkBlue at ordinal 2.
enum class TTileColorScheme {
    tiGreen,
    tiBlue,
    tiOcean,
    tiGray,
    tiSilver,
    tiRed,
    tiAmber,
    tiOrange,
    tiViolet,
    tiTeal,
    tiIndigo,
    tiDarkBlue,
};

// Colours of one tile (flat button or coloured panel) for its states.
class TTileBrush
{
public:
    TTileBrush();

    void SetColors(TTileColorScheme scheme);

    TColor ColorUp() const { return FColorUp; }
    TColor ColorBg() const { return FColorBg; }
    TColor ColorDown() const { return FColorDown; }
    TColor ColorDisabled() const { return FColorDisabled; }
    TColor ColorFocus() const { return FColorFocus; }
    TColor ColorHover() const { return FColorHover; }
    TColor ColorBorder() const { return FColorBorder; }
    int BorderSize() const { return FBorderSize; }

    void SetColorUp(TColor value);
    void SetColorBg(TColor value);
    void SetColorDown(TColor value);
    void SetColorDisabled(TColor value);
    void SetColorFocus(TColor value);
    void SetColorHover(TColor value);
    void SetColorBorder(TColor value);
    // Values of 0 or less are ignored.
    void SetBorderSize(int value);

    // Published colour properties by name ("ColorUp", "ColorBg", "ColorDown", "ColorDisabled",
    // "ColorHover", "ColorBorder"); false for any other name.
    bool ColorProperty(const QString &propName, TColor &color) const;
    bool SetColorProperty(const QString &propName, TColor color);

    std::function<void()> OnBrushChanged;

private:
    void setColor(TColor &field, TColor value);
    void changed();

    TColor FColorUp = 0;
    TColor FColorBg = 0;
    TColor FColorDown = 0;
    TColor FColorDisabled = 0;
    TColor FColorFocus = 0;
    TColor FColorHover = 0;
    TColor FColorBorder = 0;
    int FBorderSize = 1;
};

// Per-state pictures of an image button: 0 up, 1 down, 2 disabled, 3 hover.
class TTileImageBrush
{
public:
    TTileImageBrush();
    ~TTileImageBrush();

    QString ImageUp() const { return FNames[0]; }
    QString ImageDown() const { return FNames[1]; }
    QString ImageDisabled() const { return FNames[2]; }
    QString ImageHover() const { return FNames[3]; }
    void SetImageUp(const QString &name) { setImage(0, name); }
    void SetImageDown(const QString &name) { setImage(1, name); }
    void SetImageDisabled(const QString &name) { setImage(2, name); }
    void SetImageHover(const QString &name) { setImage(3, name); }

    // The picture of a state (0 to 3) when its name is not blank, otherwise nullptr.
    const QPixmap *Picture(int state) const;

    std::function<void()> OnChange;

private:
    void setImage(int state, const QString &name);

    std::array<QString, 4> FNames;
    std::unique_ptr<TNImageManager> FImages;
};
