#!/usr/bin/env bash
# Installs the packages the project builds with and makes sure the local PostgreSQL cluster and
# the Firebird server run. Safe to run again while they run.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
. scripts/servers.sh

die() { echo "setup: $*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ---- packages -------------------------------------------------------------------------------
packages=(
    cmake ninja-build pkg-config ccache clang-format
    qt6-base-dev libqt6sql6-psql libqt6sql6-ibase qt6-webengine-dev
    postgresql-15 postgresql-client-15 postgresql-15-orafce libpq-dev
    firebird3.0-server firebird3.0-utils firebird-dev
    libcurl4-openssl-dev libpugixml-dev nettle-dev libgmp-dev libzip-dev
    libxlsxwriter-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    python3 python3-pyftpdlib cups-client cups-daemon unzip poppler-utils openssl
    fonts-dejavu-core fonts-liberation2
    xvfb xauth libxcb1-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q || die "apt-get update failed"
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}" \
        || die "apt-get install failed for: ${missing[*]}"
fi

# ---- data folders -----------------------------------------------------------------------------
# The postgres and firebird users must reach the data folders; a clone under a private home
# folder is not reachable, so the data then lives under /var/lib/zemora/<hash of this path>.
reachable_by() { # user dir
    [ "$(id -u)" -ne 0 ] && return 0
    su -s /bin/sh "$1" -c "test -x '$2'" 2>/dev/null
}
var_dir="$top/var"
mkdir -p "$var_dir"
chmod 755 "$var_dir"
if ! reachable_by postgres "$var_dir" || ! reachable_by firebird "$var_dir"; then
    alt="/var/lib/zemora/$(printf '%s' "$top" | md5sum | cut -c1-12)"
    echo "setup: $var_dir is not reachable by the postgres/firebird users; data goes to $alt"
    as_root mkdir -p "$alt"
    as_root chmod 755 /var/lib/zemora "$alt"
    var_dir="$alt"
    reachable_by postgres "$var_dir" && reachable_by firebird "$var_dir" \
        || die "no data folder reachable by the postgres and firebird users (tried $top/var and $alt)"
fi
pg_data="$var_dir/pg"
fb_dir="$var_dir/fb"

# ---- PostgreSQL -----------------------------------------------------------------------------
pg_bin=/usr/lib/postgresql/15/bin
[ -x "$pg_bin/initdb" ] || die "PostgreSQL 15 binaries not found in $pg_bin"
pg_user=$(id -un)
[ "$(id -u)" -eq 0 ] && pg_user=postgres
as_pg() { if [ "$(id -un)" = "$pg_user" ]; then "$@"; else runuser -u "$pg_user" -- "$@"; fi; }

if [ ! -s "$pg_data/PG_VERSION" ]; then
    mkdir -p "$pg_data"
    [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$pg_data"
    chmod 700 "$pg_data"
    as_pg "$pg_bin/initdb" -D "$pg_data" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >/dev/null || die "initdb failed in $pg_data"
fi
conf="$pg_data/postgresql.auto.conf"
want_conf="listen_addresses = '127.0.0.1'
port = $ZEMORA_PG_PORT
unix_socket_directories = '$pg_data'
search_path = '\"\$user\", public, oracle'
datestyle = 'iso, dmy'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off"
if [ "$(grep -v '^#' "$conf" 2>/dev/null)" != "$want_conf" ]; then
    { echo "# written by scripts/setup.sh"; echo "$want_conf"; } > "$conf.new"
    mv "$conf.new" "$conf"
    [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$conf"
    as_pg "$pg_bin/pg_ctl" -D "$pg_data" status >/dev/null 2>&1 \
        && as_pg "$pg_bin/pg_ctl" -D "$pg_data" -m fast -w stop >/dev/null
fi
# Every TCP login gives its password. The superuser postgres logs in only through the socket in
# $pg_data, by peer, and only from the account that runs the server (which owns the data files
# anyway); pg_ident.conf maps that account, whatever its name, to postgres. This replaces
# initdb's lines, which trusted any local account (older clusters were made with --auth=trust).
hba="$pg_data/pg_hba.conf"
ident="$pg_data/pg_ident.conf"
want_hba="# written by scripts/setup.sh
local all postgres peer map=zemora_admin
host all all 127.0.0.1/32 scram-sha-256
host all all ::1/128 scram-sha-256"
want_ident="# written by scripts/setup.sh
zemora_admin $pg_user postgres"
hba_changed=0
write_pg_file() { # file content
    [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0
    echo "$2" > "$1.new"
    chmod 600 "$1.new"
    [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$1.new"
    mv "$1.new" "$1"
    hba_changed=1
}
write_pg_file "$hba" "$want_hba"
write_pg_file "$ident" "$want_ident"
if [ "$hba_changed" = 1 ] && as_pg "$pg_bin/pg_ctl" -D "$pg_data" status >/dev/null 2>&1; then
    as_pg "$pg_bin/pg_ctl" -D "$pg_data" reload >/dev/null || die "PostgreSQL did not reload $hba"
fi
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port_taken() { # another server (another checkout's cluster, a system one) holds the port
    local free=$((ZEMORA_PG_PORT + 1))
    while port_in_use "$free"; do free=$((free + 1)); done
    die "port $ZEMORA_PG_PORT is in use by another server, so this checkout's PostgreSQL cannot listen on it.
Choose another port for it, e.g. ZEMORA_PG_PORT=$free scripts/setup.sh
(the port is recorded in var/servers.env; scripts/test.sh and scripts/run.sh then use it)"
}
if ! as_pg "$pg_bin/pg_ctl" -D "$pg_data" status >/dev/null 2>&1; then
    port_in_use "$ZEMORA_PG_PORT" && port_taken
    if ! as_pg "$pg_bin/pg_ctl" -D "$pg_data" -l "$pg_data/server.log" -w -t 60 start >/dev/null; then
        grep -q "Address already in use" "$pg_data/server.log" 2>/dev/null && port_taken
        die "PostgreSQL did not start; see $pg_data/server.log"
    fi
fi
# The superuser's path: the local socket, as the account that runs the server.
psql_admin() {
    (cd / && as_pg env PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 \
        -h "$pg_data" -p "$ZEMORA_PG_PORT" -U postgres -d postgres "$@")
}
# Roles by least privilege (README, "Database roles"). $ZEMORA_PG_USER owns and migrates the
# schema and creates the test databases: no SUPERUSER, no CREATEROLE (which would let it grant
# itself pg_read_server_files and the like); orafce, which needs a superuser, is installed here
# in template1, so every database created from it has it.
psql_admin -c "DO \$\$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$ZEMORA_PG_USER') THEN
    CREATE ROLE $ZEMORA_PG_USER LOGIN;
  END IF; END \$\$;
  ALTER ROLE $ZEMORA_PG_USER LOGIN NOSUPERUSER NOCREATEROLE CREATEDB PASSWORD '$ZEMORA_PG_PASSWORD';" \
    || die "cannot create the role $ZEMORA_PG_USER"
psql_admin -d template1 -c "CREATE EXTENSION IF NOT EXISTS orafce" \
    || die "the orafce extension is not available"

# The client's database user PDVUSER (the password list shipped with the client decrypts to this
# password), the service's zemora_servico and the SQL command tool's zemora_consulta; like every
# login over TCP (pg_hba.conf above), they give their password even on loopback. zemora_app holds
# the client's rights on the central schema, and db/central/ grants the others theirs.
# zemora_consulta is a member of no role.
pdv_password=PdvZ3968x47
psql_admin -c "DO \$\$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zemora_pwd') THEN CREATE ROLE zemora_pwd NOLOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zemora_app') THEN CREATE ROLE zemora_app NOLOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pdvuser') THEN CREATE ROLE pdvuser LOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$ZEMORA_PG_SERVICO_USER') THEN CREATE ROLE $ZEMORA_PG_SERVICO_USER LOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$ZEMORA_PG_CONSULTA_USER') THEN CREATE ROLE $ZEMORA_PG_CONSULTA_USER LOGIN; END IF;
  END \$\$;
  ALTER ROLE pdvuser LOGIN PASSWORD '$pdv_password';
  GRANT zemora_pwd, zemora_app TO pdvuser;
  ALTER ROLE $ZEMORA_PG_SERVICO_USER LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB PASSWORD '$ZEMORA_PG_SERVICO_PASSWORD';
  GRANT zemora_pwd TO $ZEMORA_PG_SERVICO_USER;
  ALTER ROLE $ZEMORA_PG_CONSULTA_USER LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB PASSWORD '$ZEMORA_PG_CONSULTA_PASSWORD';" \
    || die "cannot create the client's, the service's and the SQL tool's roles"
consulta_in=$(psql_admin -Atc "SELECT string_agg(roleid::regrole::text, ' ') FROM pg_auth_members
  WHERE member = '$ZEMORA_PG_CONSULTA_USER'::regrole")
[ -z "$consulta_in" ] || die "the role $ZEMORA_PG_CONSULTA_USER must be a member of no role (it is of: $consulta_in)"
# Server functions no login of ours may run, taken from PUBLIC in every database of the cluster
# that takes connections (template1, from which later databases are made, included; a database
# restored from template0 gets them when setup runs again):
# - ending or cancelling sessions: a role may end those of its own role, and every client logs
#   in as pdvuser and every SQL tool session as zemora_consulta; given back to the schema owner
#   and the service (its own sessions);
# - orafce's dbms_alert and dbms_pipe (messages between sessions of any role; dbms_alert.signal
#   runs as its owner, the superuser, and writes a table found through the caller's search
#   path) and any other SECURITY DEFINER function of a superuser: nothing of the schema calls
#   them, so nothing is given back.
restricted="SELECT coalesce(string_agg(p.oid::regprocedure::text || '=' || coalesce(p.proacl::text, ''),
    ';' ORDER BY p.oid), '') FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
  JOIN pg_roles o ON o.oid = p.proowner
  WHERE p.oid IN ('pg_catalog.pg_terminate_backend(integer, bigint)'::regprocedure,
                  'pg_catalog.pg_cancel_backend(integer)'::regprocedure)
     OR n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper)"
restrict_sql="REVOKE EXECUTE ON FUNCTION pg_terminate_backend(integer, bigint), pg_cancel_backend(integer) FROM PUBLIC;
  GRANT EXECUTE ON FUNCTION pg_terminate_backend(integer, bigint), pg_cancel_backend(integer)
    TO $ZEMORA_PG_USER, $ZEMORA_PG_SERVICO_USER;
  DO \$\$ DECLARE f regprocedure; BEGIN
    FOR f IN SELECT p.oid FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
      JOIN pg_roles o ON o.oid = p.proowner
      WHERE n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper)
    LOOP
      EXECUTE format('REVOKE EXECUTE ON ROUTINE %s FROM PUBLIC', f);
    END LOOP; END \$\$;"
changed_dbs=()
for db in $(psql_admin -Atc "SELECT datname FROM pg_database WHERE datallowconn ORDER BY datname"); do
    if ! states=$(psql_admin -d "$db" -At -c "$restricted" -c "$restrict_sql" -c "$restricted"); then
        # A test database dropped meanwhile is no failure.
        [ "$(psql_admin -Atc "SELECT count(*) FROM pg_database WHERE datname = '$db'")" = 0 ] && continue
        die "cannot restrict the server functions in the database $db"
    fi
    [ "$(sed -n 1p <<<"$states")" = "$(sed -n 2p <<<"$states")" ] || changed_dbs+=("$db")
done
# What pg_hba.conf holds: no login over TCP without a password, the superuser's included.
if env -u PGPASSWORD PGPASSFILE=/nonexistent/pgpass psql -X -w -h 127.0.0.1 -p "$ZEMORA_PG_PORT" \
    -U postgres -d postgres -c "SELECT 1" >/dev/null 2>&1; then
    die "the superuser logged in over TCP without a password: see $hba"
fi
if [ ${#changed_dbs[@]} -gt 0 ]; then
    echo "setup: server functions taken from PUBLIC in the databases: ${changed_dbs[*]}"
else
    echo "setup: server functions already restricted in every database"
fi

# ---- Firebird -------------------------------------------------------------------------------
fb_secdb=/var/lib/firebird/3.0/system/security3.fdb
[ -x /usr/sbin/fbguard ] || die "Firebird 3 server not installed"
mkdir -p "$fb_dir"
if [ "$(id -u)" -eq 0 ]; then
    chown firebird:firebird "$fb_dir"
    chmod 1777 "$fb_dir"
fi
fb_running() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
fb_probe="$fb_dir/probe.fdb"
fb_login_ok() { # connects to (or creates) a small probe database as the service's user
    local sql="CONNECT '127.0.0.1:$fb_probe';"
    [ -f "$fb_probe" ] || sql="CREATE DATABASE '127.0.0.1:$fb_probe';"
    printf '%s\nSELECT 1 FROM RDB$DATABASE;\n' "$sql" | ISC_USER= ISC_PASSWORD= isql-fb -q -b \
        -user "$ZEMORA_FB_USER" -password "$ZEMORA_FB_PASSWORD" >/dev/null 2>&1
}
fb_start() {
    # The SYSDBA password is set in the security database through an embedded connection
    # while the server is down.
    if [ "$(id -u)" -eq 0 ]; then
        echo "CREATE OR ALTER USER SYSDBA PASSWORD '$ZEMORA_FB_PASSWORD' USING PLUGIN Srp; COMMIT;" \
            | isql-fb -q -user SYSDBA security.db || die "cannot set the Firebird SYSDBA password"
        chown firebird:firebird "$fb_secdb"
        mkdir -p /run/firebird3.0
        chown firebird:firebird /run/firebird3.0
        su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever" \
            || die "the Firebird server did not start"
    else
        sudo sh -c "echo \"CREATE OR ALTER USER SYSDBA PASSWORD '$ZEMORA_FB_PASSWORD' USING PLUGIN Srp; COMMIT;\" | isql-fb -q -user SYSDBA security.db" \
            || die "cannot set the Firebird SYSDBA password"
        sudo mkdir -p /run/firebird3.0 && sudo chown firebird:firebird /run/firebird3.0
        sudo -u firebird /usr/sbin/fbguard -daemon -forever || die "the Firebird server did not start"
    fi
    for _ in $(seq 1 50); do fb_running && break; sleep 0.2; done
    fb_running || die "the Firebird server does not listen on 127.0.0.1:3050"
}
fb_stop() {
    as_root pkill -x fbguard || true
    as_root pkill -x firebird || true
    for _ in $(seq 1 50); do fb_running || break; sleep 0.2; done
}
if ! fb_running; then
    fb_start
fi
if ! fb_login_ok; then
    # A server started by the package runs with another SYSDBA password: restart it with ours.
    echo "setup: restarting the Firebird server with the store servers' SYSDBA password"
    fb_stop
    fb_start
    fb_login_ok || die "cannot log in to Firebird as $ZEMORA_FB_USER on 127.0.0.1:3050"
fi

# ---- where the servers are --------------------------------------------------------------------
cat > "$top/var/servers.env" <<ENV
ZEMORA_PG_DATA=$pg_data
ZEMORA_FB_DIR=$fb_dir
ZEMORA_PG_PORT=$ZEMORA_PG_PORT
ENV
echo "setup: PostgreSQL 15 on 127.0.0.1:$ZEMORA_PG_PORT (socket in $pg_data), role $ZEMORA_PG_USER, data $pg_data"
echo "setup: Firebird 3 on 127.0.0.1:3050, user $ZEMORA_FB_USER, database folder $fb_dir"
