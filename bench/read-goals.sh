#!/bin/bash
# The reading goals, measured in paired whole-process runs (bench/paired.py: A B A B ..., medians, min and max)
# and printed as the Markdown table of bench/README.md:
#  1. `kalma leer` against openpyxl in read-only mode walking the same 36 columns, at 50,000 and 200,000 rows,
#     on all cores and pinned to one, on the project's generated workbook (shared strings) and on one written
#     by openpyxl (inline strings);
#  2. time per row at 50,000 .. 1,048,575 rows against the 200,000-row figure (paired with a 200,000-row run);
#  3. peak resident memory of `kalma leer` at each size.
# Usage: bench/read-goals.sh [BUILD_DIR] [RUNS]   (defaults: build 5)
# GOAL1_ROWS (default "50000 200000") and SIZES (default "50000 200000 500000 1048575") choose the sizes
# (empty: that part left out);
# WARMUP=0 leaves out the warm-up runs (openpyxl takes minutes a run at 200,000 rows on a busy machine).
# Needs Debian's /usr/bin/python3 with python3-openpyxl. The workbooks are written once into
# BUILD_DIR/bench/workbooks (the largest takes minutes); the SQLite courier database `kalma leer` connects to
# is made in a temporary folder, under a private ODBCINI, and removed at the end. Not part of ./test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
kalma="$build/kalma"
py=/usr/bin/python3
[ -x "$kalma" ] || { echo "no existe $kalma (compile primero)" >&2; exit 2; }
books="$build/bench/workbooks"
mkdir -p "$books"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ODBCINI="$tmp/odbc.ini" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" PYTHONWARNINGS=ignore
"$kalma" base crear --alias BENCHLEER --archivo "$tmp/courier.db" >/dev/null

book() {  # book KIND ROWS: the path of that workbook, written when missing
    local path="$books/$1-$2.xlsx"
    if [ ! -f "$path" ]; then
        if [ "$1" = courier ]; then
            "$py" "$here/make_courier_workbook.py" "$path.tmp" "$2" >&2
        else
            "$py" "$here/make_openpyxl_workbook.py" "$path.tmp" "$2" >&2
        fi
        mv "$path.tmp" "$path"
    fi
    echo "$path"
}
leer() { echo "$kalma leer $1 --alias BENCHLEER"; }
field() {  # field JSON EXPRESSION: a figure of paired.py's answer, e.g. 'ratio.wall.median'
    "$py" -c 'import json,sys; v=json.loads(sys.argv[1])
for k in sys.argv[2].split("."): v=v[k]
print(v)' "$1" "$2"
}
fmt() { awk -v v="$1" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, v }'; }

echo "Figures of $(date -u +%Y-%m-%d), $(nproc) cores, $runs pairs each; ratios as median (min-max)."
echo
echo "| goal | workbook | rows | cores | figure | median | min-max |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for kind in courier openpyxl; do
    for rows in ${GOAL1_ROWS-50000 200000}; do
        path=$(book "$kind" "$rows")
        for pin in "" 0; do
            r=$("$py" "$here/paired.py" --runs "$runs" --warmup "${WARMUP:-1}" ${pin:+--pin "$pin"} \
                --a "$py $here/openpyxl_walk.py $path" --b "$(leer "$path")")
            cores=all
            [ -n "$pin" ] && cores="1 (pinned)"
            echo "| 1 | $kind | $rows | $cores | openpyxl / kalma leer, wall |" \
                "$(fmt "$(field "$r" ratio.wall.median)")x |" \
                "$(fmt "$(field "$r" ratio.wall.min)")-$(fmt "$(field "$r" ratio.wall.max)") |"
        done
    done
done
ref=$(book courier 200000)
for rows in ${SIZES-50000 200000 500000 1048575}; do
    path=$(book courier "$rows")
    r=$("$py" "$here/paired.py" --runs "$runs" --warmup "${WARMUP:-1}" --a "$(leer "$path")" --b "$(leer "$ref")")
    per() { awk -v v="$(field "$r" "$1")" -v n="$rows" 'BEGIN { printf "%.2f", v * 200000 / n }'; }
    echo "| 2 | courier | $rows | all | time a row / at 200,000 rows | $(per ratio.wall.median) |" \
        "$(per ratio.wall.min)-$(per ratio.wall.max) |"
    echo "| 3 | courier | $rows | all | peak MiB of kalma leer | $(fmt "$(field "$r" a.peak_mib.median)" 0) |" \
        "$(fmt "$(field "$r" a.peak_mib.min)" 0)-$(fmt "$(field "$r" a.peak_mib.max)" 0) |"
done
