#!/usr/bin/env bash
# Stops the local PostgreSQL cluster and the Firebird server that setup.sh started.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/servers.sh"
pg_bin=/usr/lib/postgresql/15/bin
if [ -n "${ZEMORA_PG_DATA:-}" ] && [ -d "$ZEMORA_PG_DATA" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$pg_bin/pg_ctl" -D "$ZEMORA_PG_DATA" -m fast -w stop
    else
        "$pg_bin/pg_ctl" -D "$ZEMORA_PG_DATA" -m fast -w stop
    fi
fi
pkill -x fbguard && sleep 1
pkill -x firebird
echo "stop: servers stopped"
