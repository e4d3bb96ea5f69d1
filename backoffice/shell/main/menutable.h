#pragma once

#include <QList>
#include <QString>

// How a menu entry opens its form.
enum TMenuEntryFlag : unsigned {
    mfTask = 0,
    mfItemId = 0x1,       // the item passes itself as Sender: its name becomes the form id
    mfModal = 0x2,        // opened modally (ShowModalForm)
    mfNotAvailable = 0x4, // reports that the option is not available yet
};

// One item of the main menu: a group (FormClass empty: a sub-menu, or a top-level menu when
// Parent is empty) or an entry that opens FormClass.
struct TMenuEntry
{
    QString Parent; // key of the group it belongs to; empty for a top-level menu
    QString Key;    // the item's objectName and access key
    QString Caption;
    int Tag = 0;
    QString Handler; // the click handler's name
    QString FormClass;
    unsigned Flags = mfTask;

    bool IsGroup() const { return FormClass.isEmpty(); }
};

// The main menu, groups before their entries, in menu order.
const QList<TMenuEntry> &MainMenuTable();
// nullptr when no item has that key.
const TMenuEntry *FindMenuEntry(const QString &key);
