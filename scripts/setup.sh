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
# Root changes the data folders' owners and modes: none of them may be a link, which chmod and
# chown would follow to what it names.
no_link() { [ ! -L "$1" ] || die "$1 is a link; it must be a folder of its own"; }
var_dir="$top/var"
no_link "$var_dir"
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
no_link "$pg_data"
no_link "$fb_dir"

# ---- PostgreSQL -----------------------------------------------------------------------------
bash scripts/setup_postgresql.sh "$pg_data" || exit 1

# ---- Firebird -------------------------------------------------------------------------------
fb_secdb=/var/lib/firebird/3.0/system/security3.fdb
[ -x /usr/sbin/fbguard ] || die "Firebird 3 server not installed"
mkdir -p "$fb_dir"
if [ "$(id -u)" -eq 0 ]; then
    chown -h firebird:firebird "$fb_dir"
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
        [ -L "$fb_secdb" ] && die "$fb_secdb is a link; the Firebird security database must be a file"
        echo "CREATE OR ALTER USER SYSDBA PASSWORD '$ZEMORA_FB_PASSWORD' USING PLUGIN Srp; COMMIT;" \
            | isql-fb -q -user SYSDBA security.db || die "cannot set the Firebird SYSDBA password"
        # The security database lies in the firebird account's folder: a link there is not
        # followed.
        chown -h firebird:firebird "$fb_secdb"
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
# A new file renamed over the old one: a link at the name is replaced, not written through.
env_new=$(mktemp "$top/var/servers.env.XXXXXX")
cat > "$env_new" <<ENV
ZEMORA_PG_DATA=$pg_data
ZEMORA_FB_DIR=$fb_dir
ZEMORA_PG_PORT=$ZEMORA_PG_PORT
ENV
chmod 644 "$env_new"
mv -f -T "$env_new" "$top/var/servers.env"
echo "setup: PostgreSQL 15 on 127.0.0.1:$ZEMORA_PG_PORT (socket in $pg_data), role $ZEMORA_PG_USER, data $pg_data"
echo "setup: Firebird 3 on 127.0.0.1:3050, user $ZEMORA_FB_USER, database folder $fb_dir"
