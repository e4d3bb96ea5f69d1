#pragma once

#include "core/db/ndataset.h"
#include "core/db/nfield.h"

#include <QVariant>

#include <gtest/gtest.h>

// One row of a table of Locate calls.
struct LocateCase
{
    const char *fields;
    QVariant values;
    TNLocateOptions options;
    int expectedId; // 0: not found
};

// Runs the case from the first row: whether a row was found, and the row the dataset stands on
// (the first when none was) by its field ID, which is returned.
inline int ExpectLocatedFromFirst(TNQuery &q, const LocateCase &c)
{
    q.First();
    const bool found = q.Locate(QString::fromLatin1(c.fields), c.values, c.options);
    EXPECT_EQ(found, c.expectedId != 0);
    const int id = found ? c.expectedId : 1;
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), id);
    return id;
}
