/*
 * Keeps a duplicate-free list of object pointers with a cursor that adding or removing an entry
 * sends to the end; the objects are never deleted here.
 */
#include "core/common/nobjectlist.h"

void TObjectList::Add(QObject *instance)
{
    if (!m_items.contains(instance))
        m_items.append(instance);
    m_index = Count() - 1;
}

void TObjectList::Remove(QObject *instance)
{
    // Removing an absent object leaves the cursor alone.
    if (m_items.removeOne(instance))
        m_index = Count() - 1;
}

QObject *TObjectList::GetNext()
{
    if (Count() > 0 && m_index < Count() - 1)
        return m_items.at(++m_index);
    return nullptr;
}

QObject *TObjectList::GetPrevious()
{
    if (Count() >= 1 && m_index >= 1)
        return m_items.at(--m_index);
    return nullptr;
}

QObject *TObjectList::InstanceOf(int index) const
{
    return index >= 0 && index < Count() ? m_items.at(index) : nullptr;
}
