#pragma once

#include <QByteArray>
#include <QString>

// The roles the programs log in as in an installation (scripts/setup.sh makes them), so that
// tests run the code under the privileges it has there.
namespace TestRoles {
// The client's login, a member of zemora_app.
QString appUser();
QString appPassword();
// The service's role.
QString servicoUser();
QString servicoPassword();
// Runs `sql` through psql on this binary's central database logged in as `user`; throws with
// psql's output on error.
QByteArray psqlAs(const QString &user, const QString &password, const QString &sql);
// psqlAs the service's role: it sees the query, state and client of the service's sessions in
// pg_stat_activity and may end them.
QByteArray psqlAsServico(const QString &sql);
} // namespace TestRoles
