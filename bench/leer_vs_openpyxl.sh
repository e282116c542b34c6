#!/bin/bash
# Reading benchmark of the manifest read: `kalma leer` (plain and --json) on a generated courier workbook
# against openpyxl in read-only mode walking the same cells, with the peak memory of each.
# Usage: bench/leer_vs_openpyxl.sh [BUILD_DIR] [ROWS] [RUNS]   (defaults: build 50000 3)
# Needs bench/make_courier_workbook.py (the workbook generator), Debian's /usr/bin/python3 with
# python3-openpyxl, and /usr/bin/time. Everything it makes goes to a temporary folder, removed at the end;
# the SQLite courier database is made there with `kalma base crear` under a private ODBCINI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rows=${2:-50000}
runs=${3:-3}
kalma="$build/kalma"
py=/usr/bin/python3
[ -x "$kalma" ] || { echo "no existe $kalma (compile primero)" >&2; exit 2; }
[ -f "$here/make_courier_workbook.py" ] || { echo "falta bench/make_courier_workbook.py" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ODBCINI="$tmp/odbc.ini" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
book="$tmp/courier.xlsx"
"$py" "$here/make_courier_workbook.py" "$book" "$rows"
"$kalma" base crear --alias BENCHLEER --archivo "$tmp/courier.db" >/dev/null

cat >"$tmp/walk.py" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for row in wb.worksheets[0].iter_rows(min_col=1, max_col=36, values_only=True):
    for value in row:
        if value is not None:
            cells += 1
print(cells)
PY

# Best and median elapsed seconds over $runs runs after a warm-up (timed to the microsecond around each
# run; /usr/bin/time rounds to hundredths), with the best run's processor time (user + system, steadier than
# elapsed time on a busy machine) and peak resident memory (MB).
measure() {
    local name=$1 out=$2
    shift 2
    "$@" >"$out" 2>/dev/null
    local best="" cpu="" mem="" all=()
    for _ in $(seq "$runs"); do
        local t0=$EPOCHREALTIME
        /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >"$out" 2>/dev/null
        local t1=$EPOCHREALTIME
        read -r user sys kb <"$tmp/time"
        local secs
        secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
        all+=("$secs")
        if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$secs
            cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
            mem=$((kb / 1024))
        fi
    done
    local median
    median=$(printf '%s\n' "${all[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    printf '%-22s %7.3f s best  %7.3f s median  %6.2f s cpu  %5d MB peak\n' "$name" "$best" "$median" "$cpu" \
        "$mem"
    local v=${name//[^a-z]/_}
    eval "${v}_s=$best ${v}_med=$median ${v}_cpu=$cpu ${v}_mb=$mem"
}

echo "workbook: $rows rows; best and median of $runs runs"
measure "kalma leer" "$tmp/plain.txt" "$kalma" leer "$book" --alias BENCHLEER
measure "kalma leer --json" "$tmp/json.txt" "$kalma" leer "$book" --alias BENCHLEER --json
measure "openpyxl read-only" "$tmp/cells.txt" env PYTHONWARNINGS=ignore "$py" "$tmp/walk.py" "$book"
echo "guides: $(wc -l <"$tmp/plain.txt"); cells walked by openpyxl: $(cat "$tmp/cells.txt")"
awk -v k="$kalma_leer_s" -v j="$kalma_leer___json_s" -v o="$openpyxl_read_only_s" \
    -v km="$kalma_leer_med" -v jm="$kalma_leer___json_med" -v om="$openpyxl_read_only_med" \
    -v kc="$kalma_leer_cpu" -v jc="$kalma_leer___json_cpu" -v oc="$openpyxl_read_only_cpu" \
    -v m="$kalma_leer___json_mb" -v mp="$kalma_leer_mb" \
    'BEGIN {
        printf "openpyxl / kalma leer: %.1fx best, %.1fx median, %.1fx cpu (target 20x)\n", o / k, om / km, oc / kc
        printf "openpyxl / kalma leer --json: %.1fx best, %.1fx median, %.1fx cpu\n", o / j, om / jm, oc / jc
        printf "peak memory: kalma leer %d MB, --json %d MB (target under 300 MB)\n", mp, m
    }'
