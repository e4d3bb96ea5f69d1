#!/usr/bin/env bash
# The main run on local defaults: installs and starts the servers, builds, creates the central
# database "zemora" from db/central/ (once) and says what it started.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
bash scripts/setup.sh
. scripts/servers.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"

export PGPASSWORD="$ZEMORA_PG_PASSWORD" PGOPTIONS="-c client_min_messages=warning"
psql_central() { psql -X -q -v ON_ERROR_STOP=1 -h "$ZEMORA_PG_HOST" -p "$ZEMORA_PG_PORT" -U "$ZEMORA_PG_USER" "$@"; }
central_db=zemora
if [ "$(psql_central -d postgres -Atc "SELECT count(*) FROM pg_database WHERE datname = '$central_db'")" = 0 ]; then
    psql_central -d postgres -c "CREATE DATABASE $central_db"
    for script in db/central/*.sql; do
        psql_central -d "$central_db" -f "$script" || {
            psql_central -d postgres -c "DROP DATABASE $central_db"
            echo "run: $script failed; the central database was not created" >&2
            exit 1
        }
    done
    echo "run: created the central database $central_db from db/central/"
else
    echo "run: the central database $central_db exists; drop it to create it anew"
fi
echo "run: central database: postgresql://$ZEMORA_PG_USER@$ZEMORA_PG_HOST:$ZEMORA_PG_PORT/$central_db"
ini="$top/build/sap_service/ParametrosSistema.ini"
if [ ! -f "$ini" ]; then
    printf '[Oracle]\nHost=%s:%s\nUsuario=%s\nSenha=%s\nInstance=%s\n' "$ZEMORA_PG_HOST" "$ZEMORA_PG_PORT" \
        "$ZEMORA_PG_USER" "$ZEMORA_PG_PASSWORD" "$central_db" > "$ini"
    echo "run: wrote $ini (the service's connection to the central database)"
fi
"$top/build/sap_service/ZemoraInterfaceSAP"
