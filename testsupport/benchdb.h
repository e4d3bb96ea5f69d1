#pragma once

// The benchmarks' central connection: the servers' settings from the environment
// (scripts/servers.sh), a database of ZEMORA_BENCH_DB.
#include "core/db/nsession.h"

#include <QString>

inline TNConnectParams BenchConnectParams()
{
    const auto env = [](const char *name, const char *fallback) {
        const QString v = qEnvironmentVariable(name);
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    TNConnectParams p;
    p.host = env("ZEMORA_PG_HOST", "127.0.0.1");
    p.port = env("ZEMORA_PG_PORT", "55432").toInt();
    p.user = env("ZEMORA_PG_USER", "zemora");
    p.password = env("ZEMORA_PG_PASSWORD", "zemora");
    p.database = env("ZEMORA_BENCH_DB", "postgres");
    return p;
}
