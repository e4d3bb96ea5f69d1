#pragma once

#include <QString>

class QObject;
class QWidget;
class TNDBGrid;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TTPLManForm;

// The stores a maintenance form's record is offered in, listed in browse: every store a row of
// `Units` (its code in "COD", "SEL" reading `Marked` when linked), opened with the record's code
// (the field `CodeField` of the form's record) in its parameter `CodeParam`. A link is written at
// once by `InsertSQL` or `DeleteSQL` (the record's code in :CODIGO, the store in :UNIDADE), then
// the list reopened.
struct TTPLUnitLinks
{
    TTPLManForm *Form{};
    TNQuery *Units{};
    // Finds a row when the record (first parameter) and a store (second) are linked.
    TNQuery *Linked{};
    QString Marked, CodeField, CodeParam, InsertSQL, DeleteSQL;

    // The store list "QRY_UNIDADES" of `owner` on `sql`, its fields SEL, COD, TUND_FANTASIA and
    // TUND_CNPJ.
    static TNQuery *UnitsQuery(QObject *owner, const QString &sql);
    // The panel PNL_SELECAO_UNIDADES in `parent`'s layout: `caption`, the buttons BtnMarcarTodos
    // and BtnDesmarcarTodos (LinkAll, UnlinkAll) and the grid GRD_UNIDADES. A click on its SEL
    // column or Enter in it toggles; a click on another column or a printable key typed in it
    // reloads the list when `reloadElsewhere`.
    TNPanel *Build(QWidget *parent, const QString &caption, TNDBGrid *&grid,
                   TNSpeedButton *&markAll, TNSpeedButton *&unmarkAll,
                   bool reloadElsewhere = false) const;
    // The record's code; 0 without a record.
    int Code() const;
    // Reopens the list for the record, on its first row.
    void Reload() const;
    // In browse, on a store, where Edit may change the record: its link switched.
    void Toggle() const;
    // In browse: every store linked (those linked already left alone), or none.
    void LinkAll() const;
    void UnlinkAll() const;

private:
    // In browse, with the list open, where the form's Edit may change the record.
    bool mayLink() const;
    void setLink(bool linked) const;
};
