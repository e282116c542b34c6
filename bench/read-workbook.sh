#!/usr/bin/env bash
# Reading benchmark: a courier-like manifest of 50,000 rows x 36 columns (about 20,000 guides; texts in shared
# strings, numbers, a date column) read by our reader (bench/read_workbook_bench: open and walk every cell)
# and by openpyxl in read-only mode walking the same cells; time and peak memory of each (/usr/bin/time -v).
# Usage: bench/read-workbook.sh [build folder, default build] [rows, default 50000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rows=${2:-50000}
book=$build/bench/manifiesto-$rows.xlsx
driver=$build/bench/read_workbook_bench
[ -x "$driver" ] || { echo "build first: cmake --build $build --target read_workbook_bench"; exit 1; }
[ -f "$book" ] || /usr/bin/python3 "$root/bench/make_courier_workbook.py" "$book" "$rows"

measure() {  # measure <label> <command...>: best wall time of 3 runs, peak RSS of the last
  local label=$1; shift
  local best=999999 rss=0 out
  for _ in 1 2 3; do
    out=$( { /usr/bin/time -v "$@" >/dev/null; } 2>&1 )
    local wall; wall=$(echo "$out" | awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' | awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
    rss=$(echo "$out" | awk -F': ' '/Maximum resident set size/ {print $2}')
    best=$(awk -v a="$wall" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
  done
  printf '%-10s %8.2f s %8.1f MB\n' "$label" "$best" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
  echo "$best" > "$build/bench/.last-$label"
}

echo "workbook: $book ($(du -h "$book" | cut -f1))"
"$driver" "$book"
measure kalma "$driver" "$book"
measure openpyxl /usr/bin/python3 "$root/bench/openpyxl_walk.py" "$book"
awk -v a="$(cat "$build/bench/.last-kalma")" -v b="$(cat "$build/bench/.last-openpyxl")" \
  'BEGIN { printf "speed-up: %.1fx\n", b / a }'
