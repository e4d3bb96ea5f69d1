#!/usr/bin/env bash
# The main runs on local defaults: installs and starts the servers, builds, creates the central
# database "zemora" from db/central/ plus the demo data of db/central/demo/ (once), then
#
#   scripts/run.sh [--fresh]         creates the two demo store databases, starts the SAP
#                                    stand-in and runs ZemoraInterfaceSAP in the foreground
#                                    (Ctrl-C or SIGTERM stops the service and the stand-in);
#   scripts/run.sh client [--fresh]  adds the client's demo set of db/central/demo/client/ (once),
#                                    makes an install folder and runs ZemoraRetail on $DISPLAY,
#                                    or on an Xvfb display of its own when there is none.
#
# Both share the database: --fresh drops it (and the demo stores) first and starts anew.
# Environment: ZEMORA_BUILD_DIR (build), ZEMORA_BUILD_JOBS (nproc), ZEMORA_BUILD_TARGETS (all;
# the client's run: ZemoraRetail and deploy), ZEMORA_SKIP_SETUP=1 when the servers are known to
# run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
fresh=0
mode=service
for arg in "$@"; do
    case "$arg" in
        --fresh) fresh=1 ;;
        client) mode=client ;;
        *) echo "run: unknown option $arg" >&2; exit 2 ;;
    esac
done
if [ "$mode" = client ] && [ -z "${ZEMORA_BUILD_TARGETS:-}" ]; then
    ZEMORA_BUILD_TARGETS="ZemoraRetail deploy"
fi
[ "${ZEMORA_SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
. scripts/servers.sh
: "${ZEMORA_FB_DIR:=$top/var/fb}"
# The Firebird server writes the demo stores into this folder (as setup.sh makes it).
if [ ! -d "$ZEMORA_FB_DIR" ]; then
    mkdir -p "$ZEMORA_FB_DIR"
    chmod 1777 "$ZEMORA_FB_DIR"
fi

build=${ZEMORA_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${ZEMORA_BUILD_JOBS:-$(nproc)}" \
    ${ZEMORA_BUILD_TARGETS:+--target $ZEMORA_BUILD_TARGETS}

export PGPASSWORD="$ZEMORA_PG_PASSWORD" PGOPTIONS="-c client_min_messages=warning"
psql_central() { psql -X -q -v ON_ERROR_STOP=1 -h "$ZEMORA_PG_HOST" -p "$ZEMORA_PG_PORT" -U "$ZEMORA_PG_USER" "$@"; }
central_db=zemora
lojas=(1021:21 1030:30) # SAP plant : store unit
fdb_of() { echo "$ZEMORA_FB_DIR/demo_loja$1.fdb"; }
fb_isql() { ISC_USER='' ISC_PASSWORD='' isql-fb -q -b; }
fb_login="USER '$ZEMORA_FB_USER' PASSWORD '$ZEMORA_FB_PASSWORD'"

if [ "$fresh" = 1 ]; then
    psql_central -d postgres -c "DROP DATABASE IF EXISTS $central_db WITH (FORCE)"
    for l in "${lojas[@]}"; do
        f=$(fdb_of "${l%%:*}")
        if [ -e "$f" ]; then
            printf "CONNECT '%s:%s' %s;\nDROP DATABASE;\n" "$ZEMORA_FB_HOST" "$f" "$fb_login" | fb_isql >/dev/null
        fi
    done
    rm -rf "$build/demo-sap/Log" "$build/demo-sap/sapstandin.log"
    echo "run: dropped the central database $central_db, the demo stores and their logs"
fi

if [ "$(psql_central -d postgres -Atc "SELECT count(*) FROM pg_database WHERE datname = '$central_db'")" = 0 ]; then
    psql_central -d postgres -c "CREATE DATABASE $central_db"
    for script in db/central/*.sql db/central/demo/*.sql; do
        psql_central -d "$central_db" -v host1="$ZEMORA_FB_HOST:$(fdb_of 1021)" \
            -v host2="$ZEMORA_FB_HOST:$(fdb_of 1030)" -f "$script" || {
            psql_central -d postgres -c "DROP DATABASE $central_db"
            echo "run: $script failed; the central database was not created" >&2
            exit 1
        }
    done
    echo "run: created the central database $central_db from db/central/ with the demo data"
else
    echo "run: the central database $central_db exists; 'scripts/run.sh --fresh' creates it anew"
fi
echo "run: central database: postgresql://$ZEMORA_PG_USER@$ZEMORA_PG_HOST:$ZEMORA_PG_PORT/$central_db"

# A file holding passwords, from stdin: readable by its owner only from its first byte on, in a
# new file (mktemp: mode 600, exclusive creation) renamed over the name, so an older file of
# another mode or a link there is replaced, not written through.
write_secret() {
    local t
    t=$(mktemp "$1.XXXXXX") || return 1
    cat > "$t" && mv -f -T "$t" "$1" || { rm -f "$t"; return 1; }
}

# The SQL command tool's login beside a client (com.zemora.consulta.properties), its password
# encrypted as the client's are (Blowfish-CBC under the client's key, IV first, Base64).
write_tool_login() {
    local client_dir=$1 iv cipher
    [ -d "$client_dir" ] || return 0
    iv=$(openssl rand -hex 8)
    # shellcheck disable=SC2059
    cipher=$( { printf "$(printf '%s' "$iv" | sed 's/../\\x&/g')"; printf '%s' "$ZEMORA_PG_CONSULTA_PASSWORD" \
        | openssl enc -bf-cbc -provider legacy -provider default -nosalt \
            -K 5a3e910c7f22d468b14de61983a72fc5 -iv "$iv"; } | base64 -w0)
    printf 'DatabaseUser=%s\r\nDatabasePassword=%s\r\n' "$ZEMORA_PG_CONSULTA_USER" "$cipher" \
        | write_secret "$client_dir/com.zemora.consulta.properties"
}

# ---- the client's run ----------------------------------------------------------------------
if [ "$mode" = client ]; then
    # The client's demo set, once (its demo user 500 marks it as loaded).
    if [ "$(psql_central -d "$central_db" -Atc "SELECT count(*) FROM tsys_usuario WHERE tsys_usuario_pk = 500")" = 0 ]; then
        for script in db/central/demo/client/*.sql; do
            psql_central -d "$central_db" -1 -f "$script" || {
                echo "run: $script failed; 'scripts/run.sh client --fresh' starts anew" >&2
                exit 1
            }
        done
        echo "run: loaded the client's demo set of db/central/demo/client/"
    fi

    # The install folder as the client's start-up expects it: the client, its web module, the
    # libraries of its PDV tools (base64dll.dll, Exportacao.dll), the deploy program, the
    # connection properties of PDVUSER and Printer.ini in bin/, and
    # ../INI/kernel.ini; the client runs in bin/ and writes its logs (LOG/) and properties there.
    inst="$build/demo-client"
    bin="$inst/bin"
    mkdir -p "$bin" "$inst/INI" "$inst/spool" "$inst/defaults" "$inst/errorlog" "$inst/deploy"
    cp -f "$build/backoffice/app/ZemoraRetail" "$bin/ZemoraRetail"
    cp -f "$build/backoffice/app/zemora_web.so" "$bin/zemora_web.so"
    cp -f "$build/backoffice/app/base64dll.dll" "$bin/base64dll.dll"
    cp -f "$build/backoffice/app/Exportacao.dll" "$bin/Exportacao.dll"
    cp -f "$build/deploy/com.zemora.deploy.manager" "$bin/com.zemora.deploy.manager"
    printf '%s\r\n' "ResetPending=FALSE" "ServicesHost=localhost" "DatabaseHost=$ZEMORA_PG_HOST" \
        "DatabaseName=$central_db" "DatabaseUser=PDVUSER" "DatabasePort=$ZEMORA_PG_PORT" \
        "PasswordHint=0" >"$bin/com.zemora.remote.properties"
    # The printer codes, every key of Printer.ini (ESC/P).
    cp -f backoffice/app/Printer.ini "$bin/Printer.ini"
    printf '%s\r\n' "kDeploy=$inst/deploy" "kLocal=$inst" "kErrorLog=$inst/errorlog" \
        "kPrinter=$inst/spool" "kDefaults=$inst/defaults" >"$inst/INI/kernel.ini"
    # The insurance ticket's fixed texts beside kernel.ini (placeholders).
    cp -f backoffice/fiscal_reports/INI/BilheteSeguro.ini "$inst/INI/BilheteSeguro.ini"
    write_tool_login "$bin"
    echo "run: the client's install folder is $bin"

    xvfb_pid=
    stop_display() {
        trap - INT TERM EXIT
        if [ -n "$xvfb_pid" ]; then
            kill -TERM "$xvfb_pid" 2>/dev/null || true
            wait "$xvfb_pid" 2>/dev/null || true
        fi
    }
    trap 'stop_display; exit 130' INT
    trap 'stop_display; exit 143' TERM
    trap stop_display EXIT
    if [ -z "${DISPLAY:-}" ]; then
        command -v Xvfb >/dev/null || {
            echo "run: no DISPLAY and no Xvfb (scripts/setup.sh installs it)" >&2
            exit 1
        }
        n=99
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp >"$inst/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        [ -e "/tmp/.X11-unix/X$n" ] || { echo "run: Xvfb did not start; see $inst/xvfb.log" >&2; exit 1; }
        export DISPLAY=":$n"
        echo "run: no DISPLAY: the client runs on an Xvfb display of its own, :$n (1366x768, no window manager)"
        echo "run: look at it with 'x11vnc -display :$n -localhost' and a VNC viewer on localhost:5900,"
        echo "     or take a picture with 'import -display :$n -window root shot.png'"
    fi
    cat <<EOF
run: ZemoraRetail on $DISPLAY, connected to $central_db as PDVUSER; the logins:
       999  password zemora  SUPERVISOR, the super user: every menu item, units 1, 2 and 3
       500  password demo500 DEMONSTRACAO: Cliente, Fornecedor, Grupo de Mercadoria and the
                             discount reports, units 1 and 2
run: its logs go to $bin/LOG/; closing the client ends the run
EOF
    cd "$bin"
    set +e
    QT_QPA_PLATFORM=xcb ./ZemoraRetail
    rc=$?
    set -e
    exit "$rc"
fi

hoje=$(date +%Y-%m-%d)
for l in "${lojas[@]}"; do
    sap=${l%%:*} unidade=${l##*:}
    f=$(fdb_of "$sap")
    [ -e "$f" ] && continue
    demo=$(mktemp)
    sed -e "s/@LOJA@/$unidade/g" -e "s/@HOJE@/$hoje/g" db/store/demo_loja.sql > "$demo"
    out=$(printf "SET NAMES UTF8;\nSET SQL DIALECT 1;\nCREATE DATABASE '%s:%s' %s PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\nINPUT '%s';\nCOMMIT;\nINPUT '%s';\nCOMMIT;\n" \
        "$ZEMORA_FB_HOST" "$f" "$fb_login" "$top/db/store/store.sql" "$demo" | fb_isql 2>&1) || {
        rm -f "$demo"
        echo "run: cannot create the demo store $f:" >&2
        echo "$out" >&2
        exit 1
    }
    rm -f "$demo"
    echo "run: created the demo store $sap (unit $unidade) in $f"
done

# The SQL command tool's login beside the client.
write_tool_login "$build/backoffice/app"

# The SAP stand-in answers both SOAP services with success on a free loopback port.
pids=()
stop_all() {
    trap - INT TERM EXIT
    [ "${#pids[@]}" -gt 0 ] && echo "run: stopping what it started"
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM
trap stop_all EXIT
run_dir="$build/demo-sap"
mkdir -p "$run_dir"
port_file="$run_dir/sapstandin.port"
rm -f "$port_file"
"$build/testsupport/sapstandin" "$port_file" 2>>"$run_dir/sapstandin.log" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$port_file" ] && break; sleep 0.1; done
[ -s "$port_file" ] || { echo "run: the SAP stand-in did not start; see $run_dir/sapstandin.log" >&2; exit 1; }
sap_url="http://127.0.0.1:$(cat "$port_file")/sap/bc/soap/rfc"

# The demo's service folder: the executable, its INI file (short intervals, every switch on) and Log/.
cp -f "$build/sap_service/ZemoraInterfaceSAP" "$run_dir/ZemoraInterfaceSAP"
write_secret "$run_dir/ParametrosSistema.ini" <<INI
; written by scripts/run.sh for the demo
[Oracle]
Host=$ZEMORA_PG_HOST:$ZEMORA_PG_PORT
Usuario=$ZEMORA_PG_SERVICO_USER
Senha=$ZEMORA_PG_SERVICO_PASSWORD
Instance=$central_db

[RFC]
Host=$sap_url
Usuario=DEMO
Senha=demo
Mandante=300
CodigoSistema=7

[Loja]
AtivaTransacao=1
IntervaloTransacao=5
AtivaReducaoZ=1
IntervaloReducaoZ=10
AtivaVale=1
IntervaloVale=5

[Centralizador]
NomeServico=Demo
AtivaTransacaoRFC=1
IntervaloTransacaoRFC=10
AtivaReducaoZRFC=1
IntervaloReducaoZRFC=10
AtivaCadastroUsuario=1
IntervaloCadastroUsuario=10
INI

cat <<EOF
run: SAP stand-in on $sap_url (requests logged to $run_dir/sapstandin.log)
run: ZemoraInterfaceSAP runs in $run_dir; its logs (errors only) go to $run_dir/Log/
run: within about a minute the demo's sales, day-closes and users are in $central_db; look with
  PGPASSWORD=$ZEMORA_PG_PASSWORD psql -h $ZEMORA_PG_HOST -p $ZEMORA_PG_PORT -U $ZEMORA_PG_USER $central_db -c "SELECT numero_loja_uk, tipo, count(*) FROM ttransacao GROUP BY 1, 2 ORDER BY 1, 2" -c "SELECT numero_loja_uk, numero_serie_impressora_uk, valor_acumulado, integrado, observacao_integracao FROM treducaoz" -c "SELECT codigo, nome, alterado FROM tcadastro_usuario"
run: Ctrl-C stops the service and the stand-in
EOF
# First pass after 2 s, supervision every 10 s, settings reloaded every 30 s.
ZEMORA_SAP_TIMINGS=2000,10000,1000,30000 "$run_dir/ZemoraInterfaceSAP" &
pids+=($!)
set +e
wait "${pids[1]}"
rc=$?
set -e
pids=("${pids[0]}")
stop_all
exit "$rc"
