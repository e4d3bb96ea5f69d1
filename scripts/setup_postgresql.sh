#!/usr/bin/env bash
# Makes sure a PostgreSQL cluster runs in the data folder given (created when missing) on
# $ZEMORA_PG_PORT, with the roles of the programs, and takes from PUBLIC the server functions no
# login of ours may run, in every database. Run by setup.sh; safe to run again while it runs.
# Every statement of the superuser runs with search_path = pg_catalog and names what it calls
# by its schema: the schema owner owns its databases and may put a function or an operator in
# their public schema that would otherwise be picked and run as the superuser.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pg_data=${1:?usage: setup_postgresql.sh DATA_FOLDER}
. "$top/scripts/servers.sh"

die() { echo "setup: $*" >&2; exit 1; }

pg_bin=/usr/lib/postgresql/15/bin
[ -x "$pg_bin/initdb" ] || die "PostgreSQL 15 binaries not found in $pg_bin"
pg_user=$(id -un)
[ "$(id -u)" -eq 0 ] && pg_user=postgres
as_pg() { if [ "$(id -un)" = "$pg_user" ]; then "$@"; else runuser -u "$pg_user" -- "$@"; fi; }
# The data folder belongs to the account that runs the server, which may put a link or a FIFO at
# any name in it: its files are read and written only as that account (root goes through
# runuser), so a link there leads nowhere that account could not write itself. A file is
# written whole into a new file of that account (mktemp: exclusive creation) renamed over the
# name, and read only when it is a regular file.
pg_read() { # file: its text, or nothing
    as_pg sh -c 'if [ -f "$1" ] && [ ! -L "$1" ]; then cat -- "$1"; fi' sh "$1" 2>/dev/null || true
}
pg_write() { # file content
    printf '%s\n' "$2" | as_pg sh -c 'umask 077 && t=$(mktemp "$1.XXXXXX") || exit 1
        if cat > "$t" && mv -f -T -- "$t" "$1"; then exit 0; fi
        rm -f -- "$t"; exit 1' sh "$1" || die "cannot write $1"
}

[ -L "$pg_data" ] && die "$pg_data is a link; the data folder must be a folder of its own"
if [ ! -s "$pg_data/PG_VERSION" ]; then
    mkdir -p "$pg_data"
    [ "$(id -u)" -eq 0 ] && chown -h "$pg_user" "$pg_data"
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
if [ "$(pg_read "$conf" | grep -v '^#')" != "$want_conf" ]; then
    pg_write "$conf" "# written by scripts/setup.sh
$want_conf"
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
    [ "$(pg_read "$1")" = "$2" ] && return 0
    pg_write "$1" "$2"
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
        pg_read "$pg_data/server.log" | grep -q "Address already in use" && port_taken
        die "PostgreSQL did not start; see $pg_data/server.log"
    fi
fi
# The superuser's path: the local socket, as the account that runs the server, resolving names
# in pg_catalog only. A database's owner sets defaults for every session in it (ALTER DATABASE
# ... SET role, search_path, default_transaction_read_only, time-outs, libraries to load); the
# connection's options override them, so the session acts as postgres, may write and runs to
# its end. Each database's session still checks who it is before it counts as done.
admin_options="-c client_min_messages=warning -c search_path=pg_catalog -c role=none
    -c default_transaction_read_only=off -c statement_timeout=0 -c lock_timeout=0
    -c idle_in_transaction_session_timeout=0 -c idle_session_timeout=0
    -c local_preload_libraries= -c session_preload_libraries="
psql_admin() {
    (cd / && as_pg env PGOPTIONS="$(tr -s ' \n' '  ' <<<"$admin_options")" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$pg_data" -p "$ZEMORA_PG_PORT" -U postgres -d postgres "$@")
}
# Who the session is: postgres acting as itself, a superuser, in a transaction that may write.
admin_session="SELECT pg_catalog.concat_ws('/', session_user, current_user,
    pg_catalog.current_setting('is_superuser'), pg_catalog.current_setting('transaction_read_only'))"
admin_expected="postgres/postgres/on/off"
# A database name as a connection string: a name holding "=" or blanks names that database only.
conninfo_db() {
    local v=${1//\\/\\\\}
    v=${v//\'/\\\'}
    printf "dbname='%s'" "$v"
}
# Roles by least privilege (README, "Database roles"). $ZEMORA_PG_USER owns and migrates the
# schema and creates the test databases: no SUPERUSER, no CREATEROLE (which would let it grant
# itself pg_read_server_files and the like); orafce, which needs a superuser, is installed here
# in template1, so every database created from it has it.
psql_admin -c "DO \$\$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '$ZEMORA_PG_USER') THEN
    CREATE ROLE $ZEMORA_PG_USER LOGIN;
  END IF; END \$\$;
  ALTER ROLE $ZEMORA_PG_USER LOGIN NOSUPERUSER NOCREATEROLE CREATEDB PASSWORD '$ZEMORA_PG_PASSWORD';" \
    || die "cannot create the role $ZEMORA_PG_USER"
psql_admin -d template1 -c "CREATE EXTENSION IF NOT EXISTS orafce SCHEMA public" \
    || die "the orafce extension is not available"

# The client's database user PDVUSER (the password list shipped with the client decrypts to this
# password), the service's zemora_servico and the SQL command tool's zemora_consulta; like every
# login over TCP (pg_hba.conf above), they give their password even on loopback. zemora_app holds
# the client's rights on the central schema, and db/central/ grants the others theirs.
# zemora_consulta is a member of no role.
pdv_password=PdvZ3968x47
psql_admin -c "DO \$\$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'zemora_pwd') THEN CREATE ROLE zemora_pwd NOLOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'zemora_app') THEN CREATE ROLE zemora_app NOLOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'pdvuser') THEN CREATE ROLE pdvuser LOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '$ZEMORA_PG_SERVICO_USER') THEN CREATE ROLE $ZEMORA_PG_SERVICO_USER LOGIN; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '$ZEMORA_PG_CONSULTA_USER') THEN CREATE ROLE $ZEMORA_PG_CONSULTA_USER LOGIN; END IF;
  END \$\$;
  ALTER ROLE pdvuser LOGIN PASSWORD '$pdv_password';
  GRANT zemora_pwd, zemora_app TO pdvuser;
  ALTER ROLE $ZEMORA_PG_SERVICO_USER LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB PASSWORD '$ZEMORA_PG_SERVICO_PASSWORD';
  GRANT zemora_pwd TO $ZEMORA_PG_SERVICO_USER;
  ALTER ROLE $ZEMORA_PG_CONSULTA_USER LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB PASSWORD '$ZEMORA_PG_CONSULTA_PASSWORD';" \
    || die "cannot create the client's, the service's and the SQL tool's roles"
consulta_in=$(psql_admin -Atc "SELECT pg_catalog.string_agg(roleid::pg_catalog.regrole::pg_catalog.text, ' ')
  FROM pg_catalog.pg_auth_members WHERE member = '$ZEMORA_PG_CONSULTA_USER'::pg_catalog.regrole")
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
restricted="SELECT coalesce(pg_catalog.string_agg(p.oid::pg_catalog.regprocedure::pg_catalog.text
    || '=' || coalesce(p.proacl::pg_catalog.text, ''), ';' ORDER BY p.oid), '')
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
  JOIN pg_catalog.pg_roles o ON o.oid = p.proowner
  WHERE p.oid IN ('pg_catalog.pg_terminate_backend(integer, bigint)'::pg_catalog.regprocedure,
                  'pg_catalog.pg_cancel_backend(integer)'::pg_catalog.regprocedure)
     OR n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper)"
restrict_sql="REVOKE EXECUTE ON FUNCTION pg_catalog.pg_terminate_backend(integer, bigint),
    pg_catalog.pg_cancel_backend(integer) FROM PUBLIC;
  GRANT EXECUTE ON FUNCTION pg_catalog.pg_terminate_backend(integer, bigint),
    pg_catalog.pg_cancel_backend(integer) TO $ZEMORA_PG_USER, $ZEMORA_PG_SERVICO_USER;
  DO \$\$ DECLARE f pg_catalog.regprocedure; BEGIN
    FOR f IN SELECT p.oid FROM pg_catalog.pg_proc p
      JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
      JOIN pg_catalog.pg_roles o ON o.oid = p.proowner
      WHERE n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper)
    LOOP
      EXECUTE pg_catalog.format('REVOKE EXECUTE ON ROUTINE %s FROM PUBLIC', f::pg_catalog.text);
    END LOOP; END \$\$;"
# The names of the databases, each ended by NUL: a database's name is whatever its owner chose,
# and is never pasted into a statement.
db_list=$(mktemp)
db_err=$(mktemp)
trap 'rm -f "$db_list" "$db_err"' EXIT
psql_admin -At -0 -c "SELECT datname FROM pg_catalog.pg_database WHERE datallowconn
    ORDER BY datname" > "$db_list" || die "cannot list the databases"
# What PUBLIC may still run of them once revoked: nothing, or the revoke did not take.
public_left="SELECT coalesce(pg_catalog.string_agg(p.oid::pg_catalog.regprocedure::pg_catalog.text,
    ', ' ORDER BY p.oid), '')
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
  JOIN pg_catalog.pg_roles o ON o.oid = p.proowner
  WHERE (p.oid IN ('pg_catalog.pg_terminate_backend(integer, bigint)'::pg_catalog.regprocedure,
                   'pg_catalog.pg_cancel_backend(integer)'::pg_catalog.regprocedure)
     OR n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper))
    AND EXISTS (SELECT FROM pg_catalog.aclexplode(coalesce(p.proacl,
                  pg_catalog.acldefault('f', p.proowner))) a
                WHERE a.grantee = 0 AND a.privilege_type = 'EXECUTE')"
# Every database is tried; those that failed are named at the end.
changed_dbs=()
failed=()
while IFS= read -r -d '' db; do
    if ! out=$(psql_admin -d "$(conninfo_db "$db")" -At -c "$admin_session" -c "$restricted" \
        -c "$restrict_sql" -c "$restricted" -c "$public_left" 2>"$db_err"); then
        # A test database dropped meanwhile is no failure.
        [ "$(psql_admin -At -v db="$db" <<<"SELECT pg_catalog.count(*) FROM pg_catalog.pg_database
            WHERE datname = :'db'")" = 0 ] && continue
        failed+=("the server functions could not be restricted in the database $db: $(cat "$db_err")")
        continue
    fi
    row() { sed -n "$1p" <<<"$out"; }
    if [ "$(row 1)" != "$admin_expected" ]; then
        failed+=("in the database $db setup's session was $(row 1) (session user/user/superuser/read only), not $admin_expected: nothing was restricted there")
    elif [ -n "$(row 4)" ]; then
        failed+=("in the database $db PUBLIC may still run $(row 4): the revoke did not take")
    elif [ "$(row 2)" != "$(row 3)" ]; then
        changed_dbs+=("$db")
    fi
done < "$db_list"
# What pg_hba.conf holds: no login over TCP without a password, the superuser's included.
if env -u PGPASSWORD PGPASSFILE=/nonexistent/pgpass psql -X -w -h 127.0.0.1 -p "$ZEMORA_PG_PORT" \
    -U postgres -d postgres -c "SELECT 1" >/dev/null 2>&1; then
    die "the superuser logged in over TCP without a password: see $hba"
fi
if [ ${#changed_dbs[@]} -gt 0 ]; then
    echo "setup: server functions taken from PUBLIC in the databases: ${changed_dbs[*]}"
elif [ ${#failed[@]} -eq 0 ]; then
    echo "setup: server functions already restricted in every database"
fi
if [ ${#failed[@]} -gt 0 ]; then
    printf 'setup: %s\n' "${failed[@]}" >&2
    exit 1
fi
