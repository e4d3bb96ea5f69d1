#pragma once

#include "core/db/ndataset.h"

#include <QVariant>

// One row of a table of Locate calls.
struct LocateCase
{
    const char *fields;
    QVariant values;
    TNLocateOptions options;
    int expectedId; // 0: not found
};
