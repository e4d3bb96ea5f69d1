# Coordinates of the local servers; sourced by setup.sh, test.sh and run.sh. setup.sh records in
# var/servers.env the data folders of this checkout's servers, which always apply, and the port
# of its PostgreSQL cluster, which applies unless the environment sets ZEMORA_PG_PORT (choosing
# another port: ZEMORA_PG_PORT=55433 scripts/setup.sh).
if [ -f "${top:?}/var/servers.env" ]; then
    while IFS='=' read -r name value; do
        case "$name" in
            ZEMORA_PG_DATA | ZEMORA_FB_DIR) export "$name=$value" ;;
            ZEMORA_PG_PORT) [ -n "${ZEMORA_PG_PORT:-}" ] || export "$name=$value" ;;
        esac
    done < "$top/var/servers.env"
fi
: "${ZEMORA_PG_HOST:=127.0.0.1}"
: "${ZEMORA_PG_PORT:=55432}"
: "${ZEMORA_PG_USER:=zemora}"
: "${ZEMORA_PG_PASSWORD:=zemora}"
: "${ZEMORA_PG_CONSULTA_USER:=zemora_consulta}"
: "${ZEMORA_PG_CONSULTA_PASSWORD:=Consulta#7391}"
: "${ZEMORA_PG_SERVICO_USER:=zemora_servico}"
: "${ZEMORA_PG_SERVICO_PASSWORD:=Servico#5820}"
: "${ZEMORA_FB_HOST:=127.0.0.1}"
: "${ZEMORA_FB_USER:=sysdba}"
: "${ZEMORA_FB_PASSWORD:=pinecloud}"
export ZEMORA_PG_HOST ZEMORA_PG_PORT ZEMORA_PG_USER ZEMORA_PG_PASSWORD
export ZEMORA_PG_CONSULTA_USER ZEMORA_PG_CONSULTA_PASSWORD ZEMORA_PG_SERVICO_USER ZEMORA_PG_SERVICO_PASSWORD
export ZEMORA_FB_HOST ZEMORA_FB_USER ZEMORA_FB_PASSWORD
