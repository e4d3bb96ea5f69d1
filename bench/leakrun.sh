#!/usr/bin/env bash
# Memory of the daemon over many passes: a private central database and 20 store databases with
# the demo's sales and day-close, the POS-data and day-close workers every second. First a plain
# run that samples the resident memory at the 10th and the last pass, then the same run under
# valgrind memcheck (leak summary at exit). Not part of the tests.
#
#   bench/leakrun.sh [passes]      (100 by default)
#
# Environment: ZEMORA_BUILD_DIR (build), ZEMORA_LEAK_TOOL=none to skip the valgrind run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
. scripts/servers.sh
: "${ZEMORA_FB_DIR:=$top/var/fb}"
passes=${1:-100}
lojas=20
build=${ZEMORA_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
exe="$build/sap_service/ZemoraInterfaceSAP"
[ -x "$exe" ] || { echo "leakrun: build ZemoraInterfaceSAP first ($exe)" >&2; exit 1; }

export PGPASSWORD="$ZEMORA_PG_PASSWORD" PGOPTIONS="-c client_min_messages=warning"
psql_central() { psql -X -q -v ON_ERROR_STOP=1 -h "$ZEMORA_PG_HOST" -p "$ZEMORA_PG_PORT" -U "$ZEMORA_PG_USER" "$@"; }
fb_isql() { ISC_USER='' ISC_PASSWORD='' isql-fb -q -b; }
fb_login="USER '$ZEMORA_FB_USER' PASSWORD '$ZEMORA_FB_PASSWORD'"
central=zemora_leak_$$
work=$(mktemp -d)
fdb_of() { echo "$ZEMORA_FB_DIR/leak_$$_$1.fdb"; }

cleanup() {
    psql_central -d postgres -c "DROP DATABASE IF EXISTS $central WITH (FORCE)" >/dev/null || true
    for n in $(seq 1 $lojas); do
        f=$(fdb_of "$n")
        printf "CONNECT '%s:%s' %s;\nDROP DATABASE;\n" "$ZEMORA_FB_HOST" "$f" "$fb_login" | fb_isql >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

psql_central -d postgres -c "CREATE DATABASE $central"
for script in db/central/*.sql; do psql_central -d "$central" -f "$script" >/dev/null; done
hoje=$(date +%Y-%m-%d)
for n in $(seq 1 $lojas); do
    unidade=$((100 + n))
    sed -e "s/@LOJA@/$unidade/g" -e "s/@HOJE@/$hoje/g" db/store/demo_loja.sql > "$work/demo.sql"
    printf "SET NAMES UTF8;\nSET SQL DIALECT 1;\nCREATE DATABASE '%s:%s' %s PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\nINPUT '%s';\nCOMMIT;\nINPUT '%s';\nCOMMIT;\n" \
        "$ZEMORA_FB_HOST" "$(fdb_of "$n")" "$fb_login" "$top/db/store/store.sql" "$work/demo.sql" \
        | fb_isql >/dev/null 2>"$work/isql.err" || { cat "$work/isql.err" >&2; exit 1; }
    psql_central -d "$central" -c "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao,
        ativa_reducaoz, tipo_extracao, assinatura) VALUES ($((2000 + n)), $unidade, '$ZEMORA_FB_HOST:$(fdb_of "$n")',
        'S', 'S', 'F', 'leak'); INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk) VALUES ($unidade, 2)"
done

cat > "$work/ParametrosSistema.ini" <<INI
[Oracle]
Host=$ZEMORA_PG_HOST:$ZEMORA_PG_PORT
Usuario=$ZEMORA_PG_USER
Senha=$ZEMORA_PG_PASSWORD
Instance=$central
[Loja]
AtivaTransacao=1
IntervaloTransacao=1
AtivaReducaoZ=1
IntervaloReducaoZ=1
[Centralizador]
NomeServico=Leak
INI
cp "$exe" "$work/ZemoraInterfaceSAP"

# Passes of the POS-data workers so far: each pass reads the store's voided numbers from the
# central event table once.
passes_done() {
    psql_central -d "$central" -Atc "SELECT (coalesce(seq_scan, 0) + coalesce(idx_scan, 0)) / $lojas
        FROM pg_stat_user_tables WHERE relname = 'tfis_evento_nfce'"
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
wait_passes() { # pid target
    while [ "$(passes_done)" -lt "$2" ]; do
        kill -0 "$1" 2>/dev/null || { echo "leakrun: the daemon ended early" >&2; return 1; }
        sleep 1
    done
}
reset_stats() { psql_central -d "$central" -c "SELECT pg_stat_reset()" >/dev/null; }

export ZEMORA_SAP_TIMINGS=500,2000,500,30000
reset_stats
(cd "$work" && exec ./ZemoraInterfaceSAP > "$work/plain.out" 2>&1) &
pid=$!
wait_passes $pid 10
rss10=$(rss_kib $pid)
wait_passes $pid "$passes"
rssN=$(rss_kib $pid)
kill -TERM $pid
wait $pid || true
echo "leakrun: plain run, $lojas stores: VmRSS at pass 10 ${rss10} KiB, at pass $passes ${rssN} KiB"
echo "leakrun: sales copied: $(psql_central -d "$central" -Atc "SELECT count(*) FROM ttransacao"), day-closes: $(psql_central -d "$central" -Atc "SELECT count(*) FROM treducaoz")"
grep -rh "Mensagem" "$work/Log" 2>/dev/null | sort | uniq -c | head -5 || true

[ "${ZEMORA_LEAK_TOOL:-valgrind}" = none ] && exit 0
# The same sales again: central copies removed and the store rows pending.
psql_central -d "$central" -c "DELETE FROM ttransacao_item; DELETE FROM ttransacao_recebimentos;
    DELETE FROM ttransacao_nfce; DELETE FROM ttransacao_cfesat; DELETE FROM ttransacao" >/dev/null
for n in $(seq 1 $lojas); do
    printf "CONNECT '%s:%s' %s;\nUPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N';\nUPDATE TPED_PEDIDOS_CANCELADOS SET TPED_INTEGRADO = 'N';\nCOMMIT;\n" \
        "$ZEMORA_FB_HOST" "$(fdb_of "$n")" "$fb_login" | fb_isql >/dev/null
done
reset_stats
# The regular expressions' JIT reads past string ends on purpose (false reports under memcheck).
(cd "$work" && QT_ENABLE_REGEXP_JIT=0 exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite --num-callers=30 --log-file="$work/memcheck.log" \
    ./ZemoraInterfaceSAP > "$work/valgrind.out" 2>&1) &
pid=$!
wait_passes $pid "$passes"
kill -TERM $pid
wait $pid || true
echo "leakrun: memcheck run, $passes passes over $lojas stores:"
sed -n '/HEAP SUMMARY/,$p' "$work/memcheck.log" | sed 's/^==[0-9]*== //'
cp "$work/memcheck.log" "$build/leakrun-memcheck.log"
echo "leakrun: full log in $build/leakrun-memcheck.log"
