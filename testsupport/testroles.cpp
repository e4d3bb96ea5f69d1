/*
 * Runs SQL through psql under the logins that the installed programs use, each of which the
 * settings can override. The connection goes to this binary's own database, whose name CentralDb
 * supplies. A non-zero exit of psql becomes an exception, so a caller that gets a result knows the
 * SQL ran.
 */
#include "testsupport/testroles.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <stdexcept>

namespace TestRoles {

QString appUser()
{
    return TestEnv::setting("ZEMORA_PG_APP_USER", QStringLiteral("pdvuser"));
}
QString appPassword()
{
    // The password setup.sh gives the client's login (the shipped password list decrypts to it).
    return TestEnv::setting("ZEMORA_PG_APP_PASSWORD", QStringLiteral("PdvZ3968x47"));
}
QString servicoUser()
{
    return TestEnv::setting("ZEMORA_PG_SERVICO_USER", QStringLiteral("zemora_servico"));
}
QString servicoPassword()
{
    return TestEnv::setting("ZEMORA_PG_SERVICO_PASSWORD", QStringLiteral("Servico#5820"));
}

QByteArray psqlAs(const QString &user, const QString &password, const QString &sql)
{
    QByteArray out;
    // runProcess merges stderr into the output, so notices are turned off to keep them out of the
    // rows. -X skips the user's psqlrc, and -A with -t leaves bare values without headers or
    // padding. The password travels in the environment, not among the arguments.
    const int rc = TestEnv::runProcess(
        QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
         QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
         TestEnv::pgHost(), QStringLiteral("-p"), QString::number(TestEnv::pgPort()),
         QStringLiteral("-U"), user, QStringLiteral("-d"), CentralDb::instance().name(),
         QStringLiteral("-c"), sql},
        {}, &out,
        {QStringLiteral("PGPASSWORD=") + password,
         QStringLiteral("PGOPTIONS=-c client_min_messages=warning")});
    if (rc != 0)
        throw std::runtime_error("psql as " + user.toStdString() + " failed: " + sql.toStdString() +
                                 "\n" + out.toStdString());
    // Rows still end in psql's newline, so trim before comparing a single value.
    return out;
}

QByteArray psqlAsServico(const QString &sql)
{
    return psqlAs(servicoUser(), servicoPassword(), sql);
}

} // namespace TestRoles
