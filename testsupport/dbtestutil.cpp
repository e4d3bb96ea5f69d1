/*
 * Fills connection parameters from the test environment's server settings and passes set-up SQL on
 * to the central test database. Asking for that database's name or running SQL on it creates it on
 * first use, so either call can take a while or throw.
 */
#include "testsupport/dbtestutil.h"

#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

TNConnectParams CentralParams(bool mainSession)
{
    TNConnectParams p;
    p.driver = TNDriver::PostgreSQL;
    p.host = TestEnv::pgHost();
    p.port = TestEnv::pgPort();
    p.database = CentralDb::instance().name();
    p.user = TestEnv::pgUser();
    p.password = TestEnv::pgPassword();
    p.createWorkTables = mainSession;
    return p;
}

TNConnectParams StoreParams(const StoreDb &store)
{
    TNConnectParams p;
    p.driver = TNDriver::Firebird;
    p.host = TestEnv::fbHost();
    p.database = store.path();
    p.user = TestEnv::fbUser();
    p.password = TestEnv::fbPassword();
    return p;
}

void CentralSql(const QString &sql)
{
    CentralDb::instance().psql(sql);
}
