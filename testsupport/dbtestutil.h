#pragma once

#include "core/db/nsession.h"

class StoreDb;

// Connection parameters of this test binary's central database and of a store database.
TNConnectParams CentralParams(bool mainSession = false);
TNConnectParams StoreParams(const StoreDb &store);
// Runs SQL on the central database through psql (set-up outside the layer under test).
void CentralSql(const QString &sql);
