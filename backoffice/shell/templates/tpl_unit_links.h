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
    TTPLManForm *Form = nullptr;
    TNQuery *Units = nullptr;
    // Finds a row when the record (first parameter) and a store (second) are linked.
    TNQuery *Linked = nullptr;
    QString Marked;
    std::function<int()> Code;         // the record's code
    std::function<void(bool)> SetLink; // writes or removes the link of the current store
    std::function<void()> Reload;

    // The panel PNL_SELECAO_UNIDADES in `parent`'s layout: `caption`, the buttons BtnMarcarTodos
    // and BtnDesmarcarTodos (running `markAll` and `unmarkAll`) and the grid GRD_UNIDADES.
    TNPanel *Build(QWidget *parent, const QString &caption, std::function<void()> markAll,
                   std::function<void()> unmarkAll, TNDBGrid *&grid, TNSpeedButton *&markAllButton,
                   TNSpeedButton *&unmarkAllButton) const;
    // In browse, on a store: its link switched.
    void Toggle() const;
    // In browse: every store linked (those linked already left alone), or none.
    void LinkAll() const;
    void UnlinkAll() const;
};
