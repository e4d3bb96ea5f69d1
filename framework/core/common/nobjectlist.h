#pragma once

#include <QList>

class QObject;

// Object references without duplicates and a cursor `Index` (-1 or a position): the task
// history of the base form.
class TObjectList
{
public:
    // Appends when absent; the cursor goes to the last entry in either case.
    void Add(QObject *instance);
    // Removes when present and puts the cursor on the last entry.
    void Remove(QObject *instance);
    int Count() const { return int(m_items.size()); }
    int Index() const { return m_index; }
    // The entry after / before the cursor, moving the cursor; nullptr (cursor kept) at the end.
    QObject *GetNext();
    QObject *GetPrevious();
    bool Exists(QObject *instance) const { return m_items.contains(instance); }
    QObject *InstanceOf(int index) const;

private:
    QList<QObject *> m_items;
    int m_index = -1;
};
