/*
 * Keeps one program-wide scheme set and current scheme, and paints trees of Qt objects in a
 * scheme's colours. The painting calls take the scheme or colour as an argument and do not read
 * the current scheme, so changing that scheme repaints nothing by itself. A recursive walk picks
 * objects by Tag: owners of a tile brush are recoloured through the brush, while panels, plain
 * widgets and forms get the scheme's ColorUp as their background.
 */
#include "ui/graphics/ncolorschememanager.h"

#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QFrame>
#include <QPalette>
#include <QWidget>

#include <stdexcept>

namespace {
using S = TTileColorScheme;

// The current scheme is a member of the active set at all times: the initial pair matches,
// SelectSchemeSet assigns both together, and SetColorScheme checks membership.
TColorSchemeManager::TSchemeSet g_set = TColorSchemeManager::TSchemeSet::Client;
TTileColorScheme g_scheme = S::tiOcean;

// List position is the ordinal, so inserting or reordering entries changes what a given ordinal
// means. The same scheme can differ between sets: tiOcean is 2 for the client but 3 for the update
// program, where tiDarkBlue takes 2.
const QList<TTileColorScheme> &schemesOf(TColorSchemeManager::TSchemeSet set)
{
    static const QList<TTileColorScheme> client{S::tiGreen,  S::tiBlue, S::tiOcean, S::tiGray,
                                                S::tiSilver, S::tiRed,  S::tiAmber, S::tiOrange,
                                                S::tiViolet, S::tiTeal, S::tiIndigo};
    static const QList<TTileColorScheme> update{
        S::tiGreen, S::tiBlue,  S::tiDarkBlue, S::tiOcean,  S::tiGray, S::tiSilver,
        S::tiRed,   S::tiAmber, S::tiOrange,   S::tiViolet, S::tiTeal, S::tiIndigo};
    return set == TColorSchemeManager::TSchemeSet::Client ? client : update;
}

// A plain panel (QWidget or QFrame itself) or a form takes the scheme's colour.
bool isPlainPanelOrForm(const QWidget *w)
{
    // Comparing meta-objects matches the exact class, which keeps out subclasses such as QLabel,
    // itself a QFrame. The inherits test for forms does accept descendants.
    const QMetaObject *mo = w->metaObject();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
           w->inherits("TNForm");
}

void updateComponent(QObject *c, TTileColorScheme scheme)
{
    // TTileBrushOwner is not a QObject, so only dynamic_cast can reach it from here. The early
    // return leaves a button's palette untouched.
    if (auto *owner = dynamic_cast<TTileBrushOwner *>(c)) {
        owner->TileBrush().SetColors(scheme);
        return;
    }
    auto *w = qobject_cast<QWidget *>(c);
    if (!w)
        return;
    if (dynamic_cast<TNCustomPanel *>(w) || dynamic_cast<TNRoundPanel *>(w) ||
        isPlainPanelOrForm(w))
        TColorSchemeManager::SetControlColor(w,
                                             TColorSchemeManager::ColorByName(scheme, "ColorUp"));
}

void applyTo(QObject *root, TTileColorScheme scheme, int includeTag)
{
    const QObjectList children = root->children();
    for (QObject *c : children) {
        if (Tag(c) == includeTag)
            updateComponent(c, scheme);
        // The descent ignores the Tag of c, so matching objects are found even inside a container
        // that was itself skipped.
        if (!c->children().isEmpty())
            applyTo(c, scheme, includeTag);
    }
}

void applySingle(QObject *root, const QString &propName, TColor color, int includeTag)
{
    const QObjectList children = root->children();
    for (QObject *c : children) {
        if (Tag(c) == includeTag)
            TColorSchemeManager::UpdateSingleTileColor(c, propName, color);
        if (!c->children().isEmpty())
            applySingle(c, propName, color, includeTag);
    }
}
} // namespace

void TColorSchemeManager::SelectSchemeSet(TSchemeSet set)
{
    g_set = set;
    // Switching sets discards any scheme chosen earlier, so SetColorScheme has to come after this
    // call.
    g_scheme = set == TSchemeSet::Client ? S::tiOcean : S::tiDarkBlue;
}

TColorSchemeManager::TSchemeSet TColorSchemeManager::SchemeSet()
{
    return g_set;
}

QList<TTileColorScheme> TColorSchemeManager::Schemes()
{
    return schemesOf(g_set);
}

int TColorSchemeManager::SchemeOrdinal(TTileColorScheme scheme)
{
    // Gives -1 for a scheme outside the active set, such as tiDarkBlue in the client's.
    return int(schemesOf(g_set).indexOf(scheme));
}

bool TColorSchemeManager::SchemeFromOrdinal(int ordinal, TTileColorScheme &scheme)
{
    const QList<TTileColorScheme> &list = schemesOf(g_set);
    // On failure the caller's scheme variable keeps its previous value.
    if (ordinal < 0 || ordinal >= list.size())
        return false;
    scheme = list[ordinal];
    return true;
}

TTileColorScheme TColorSchemeManager::GetColorScheme()
{
    return g_scheme;
}

void TColorSchemeManager::SetColorScheme(TTileColorScheme scheme)
{
    if (schemesOf(g_set).contains(scheme))
        g_scheme = scheme;
}

TColor TColorSchemeManager::ColorByName(TTileColorScheme scheme, const QString &propName)
{
    // A temporary brush serves as the colour table, so the result matches what SetColors gives a
    // real button.
    TTileBrush brush;
    brush.SetColors(scheme);
    TColor color = 0;
    if (!brush.ColorProperty(propName, color))
        throw std::invalid_argument("Unknown tile brush property: " + propName.toStdString());
    return color;
}

void TColorSchemeManager::ApplyColorScheme(QObject *root, TTileColorScheme scheme, int includeTag,
                                           bool includeRoot)
{
    if (!root)
        return;
    if (includeRoot && Tag(root) == includeTag)
        updateComponent(root, scheme);
    applyTo(root, scheme, includeTag);
}

void TColorSchemeManager::ApplySingleColor(QObject *root, const QString &propName, TColor color,
                                           int includeTag)
{
    if (root)
        applySingle(root, propName, color, includeTag);
}

void TColorSchemeManager::UpdateSingleTileColor(QObject *control, const QString &propName,
                                                TColor color)
{
    if (auto *owner = dynamic_cast<TTileBrushOwner *>(control))
        owner->TileBrush().SetColorProperty(propName, color);
}

void TColorSchemeManager::SetControlColor(QWidget *widget, TColor color)
{
    if (auto *panel = dynamic_cast<TNCustomPanel *>(widget)) {
        panel->SetColor(color);
    } else if (auto *round = dynamic_cast<TNRoundPanel *>(widget)) {
        round->SetColor(color);
    } else {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Window, TColorToQColor(color));
        widget->setPalette(pal);
        // Without this, Qt does not fill a child widget's background from its palette, and the new
        // Window colour could stay invisible.
        widget->setAutoFillBackground(true);
    }
}

// Tests the types in the same order as SetControlColor, so a colour is read from where it was
// stored; a new panel type needs a branch in both.
TColor TColorSchemeManager::ControlColor(const QWidget *widget)
{
    if (auto *panel = dynamic_cast<const TNCustomPanel *>(widget))
        return panel->Color();
    if (auto *round = dynamic_cast<const TNRoundPanel *>(widget))
        return round->Color();
    return QColorToTColor(widget->palette().color(QPalette::Window));
}
