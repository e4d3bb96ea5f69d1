#pragma once

// The central database and a client connection of user 701 for the schedule and calendar tests.

#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/session/nsysconnection.h"

#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"

#include <QTemporaryDir>

namespace AgendaTest {

inline QString psql(const QString &text)
{
    return QString::fromUtf8(CentralDb::instance().psql(text)).trimmed();
}

// The client's connection for user 701 (present in TSYS_USUARIO unless `known` is false).
struct Client
{
    QTemporaryDir dir;
    TNSession session{CentralParams()};
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    explicit Client(bool known = true)
    {
        psql(QStringLiteral("DELETE FROM tsys_usuario_agenda;"
                            "INSERT INTO tbas_setor (tbas_setor_pk, tbas_nome) VALUES (1, 'TI') "
                            "ON CONFLICT DO NOTHING;"
                            "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome) "
                            "VALUES (701, 1, 'AGENDA') ON CONFLICT DO NOTHING;"));
        session.Connect();
        kernel.SetDataBase(&session);
        connection.Kernel = &kernel;
        connection.UserID = known ? 701 : 70199;
    }
};

} // namespace AgendaTest
