#pragma once

#include <QString>

#include <functional>

class QWidget;
class TNDBGrid;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TTPLManForm;

// The stores a maintenance form's record is offered in, listed in browse: every store a row of
// `Units` (its code in "COD", "SEL" reading `Marked` when linked); a link is written at once,
// then `Reload` reopens the list.
struct TTPLUnitLinks
{
    TTPLManForm *Form{};
    TNQuery *Units{};
    // Finds a row when the record (first parameter) and a store (second) are linked.
    TNQuery *Linked{};
    QString Marked;
    std::function<int()> Code;         // the record's code
    std::function<void(bool)> SetLink; // writes or removes the link of the current store
    std::function<void()> Reload;

    // The panel PNL_SELECAO_UNIDADES in `parent`'s layout: `caption`, the buttons BtnMarcarTodos
    // and BtnDesmarcarTodos (LinkAll, UnlinkAll) and the grid GRD_UNIDADES, whose key events go
    // to the form's event filter; a click on its SEL column toggles, on another column runs
    // `otherColumn` (if any).
    TNPanel *Build(QWidget *parent, const QString &caption, TNDBGrid *&grid,
                   TNSpeedButton *&markAll, TNSpeedButton *&unmarkAll,
                   std::function<void()> otherColumn = {}) const;
    // In browse, on a store: its link switched.
    void Toggle() const;
    // In browse: every store linked (those linked already left alone), or none.
    void LinkAll() const;
    void UnlinkAll() const;
};
