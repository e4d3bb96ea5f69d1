#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QList>

class QObject;
class QWidget;

// The program's colour schemes and the painting of component trees in a scheme.
class TColorSchemeManager
{
public:
    // The scheme set of a program: the client's eleven schemes (default tiOcean) or the update
    // program's twelve (tiDarkBlue at ordinal 2, default tiDarkBlue). A program selects its set
    // once at start; the client's set is active until then.
    enum class TSchemeSet { Client, UpdateProgram };
    static void SelectSchemeSet(TSchemeSet set);
    static TSchemeSet SchemeSet();

    // The schemes of the active set in ordinal order, and conversions from and to ordinals.
    static QList<TTileColorScheme> Schemes();
    static int SchemeOrdinal(TTileColorScheme scheme);
    static bool SchemeFromOrdinal(int ordinal, TTileColorScheme &scheme);

    static TTileColorScheme GetColorScheme();
    // The update program's operation: changes the default scheme; a scheme outside the active
    // set is ignored.
    static void SetColorScheme(TTileColorScheme scheme);

    // A published colour of a brush set to scheme; throws std::invalid_argument for any other name.
    static TColor ColorByName(TTileColorScheme scheme, const QString &propName);

    // Paints root (when includeRoot and its Tag is includeTag) and every component owned by root,
    // at any depth, whose Tag is includeTag.
    static void ApplyColorScheme(QObject *root, TTileColorScheme scheme, int includeTag,
                                 bool includeRoot);
    // Sets one brush colour on every tile button owned by root (root excluded), at any depth,
    // whose Tag is includeTag.
    static void ApplySingleColor(QObject *root, const QString &propName, TColor color,
                                 int includeTag);
    // When control is a tile button, tile image button or tile push button, sets propName of
    // its TileBrush.
    static void UpdateSingleTileColor(QObject *control, const QString &propName, TColor color);

    // The colour of a component as the scheme painting sets it: the framework panels' Color,
    // otherwise the widget's palette Window colour (used for plain QWidget/QFrame panels and for
    // forms, which must paint their background from it).
    static void SetControlColor(QWidget *widget, TColor color);
    static TColor ControlColor(const QWidget *widget);
};
