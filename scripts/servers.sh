# Coordinates of the local servers; sourced by setup.sh, test.sh and run.sh.
: "${ZEMORA_PG_HOST:=127.0.0.1}"
: "${ZEMORA_PG_PORT:=55432}"
: "${ZEMORA_PG_USER:=zemora}"
: "${ZEMORA_PG_PASSWORD:=zemora}"
: "${ZEMORA_FB_HOST:=127.0.0.1}"
: "${ZEMORA_FB_USER:=sysdba}"
: "${ZEMORA_FB_PASSWORD:=pinecloud}"
export ZEMORA_PG_HOST ZEMORA_PG_PORT ZEMORA_PG_USER ZEMORA_PG_PASSWORD
export ZEMORA_FB_HOST ZEMORA_FB_USER ZEMORA_FB_PASSWORD
if [ -f "${top:?}/var/servers.env" ]; then
    set -a; . "$top/var/servers.env"; set +a
fi
