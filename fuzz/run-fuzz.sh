#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while in parallel, seeded from the test workbooks
# and the sample replies of fuzz/corpus.
# Usage: fuzz/run-fuzz.sh [seconds per target, default 210]. Findings land in build-fuzz/findings/<format>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-210}
out=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -DKALMA_FUZZ=ON -DKALMA_GUI=OFF -DKALMA_TESTS=OFF -DKALMA_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target fuzz_xlsx fuzz_xls fuzz_ods fuzz_csv fuzz_respuesta >/dev/null

seed() {  # seed <format> <files...>
  local dir=$out/corpus/$1; shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/"; done
}
data=$root/tests/data
seed xlsx "$data"/workbooks/*.xlsx "$data"/writers/openpyxl.xlsx
for f in "$data"/workbooks/*.xlsx; do
  n=$(basename "$f" .xlsx)
  { unzip -p "$f" xl/worksheets/sheet1.xml; printf '\n----\n'; unzip -p "$f" xl/sharedStrings.xml 2>/dev/null || true
    printf '\n----\n'; unzip -p "$f" xl/styles.xml 2>/dev/null || true; } > "$out/corpus/xlsx/$n.parts" || true
done
seed ods "$data"/writers/libreoffice.ods
unzip -p "$data"/writers/libreoffice.ods content.xml > "$out/corpus/ods/content.xml"
seed xls "$data"/writers/libreoffice.xls
seed csv "$data"/workbooks/*.csv
seed respuesta "$root"/fuzz/corpus/respuesta/*

mkdir -p "$out/findings"
pids=()
for format in xlsx xls ods csv respuesta; do
  mkdir -p "$out/findings/$format"
  ( cd "$out/findings/$format" && LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp "$out/fuzz/fuzz_$format" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=10 -max_len=262144 -dict="$root/fuzz/xml.dict" -print_final_stats=1 \
      "$out/corpus/$format" > "$out/findings/$format.log" 2>&1 ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || true; done
# An artifact whose replay passes was reported from the child process that runs FreeXL (its own memory
# errors, which the reader survives and turns into a message); the others are the reader's.
replay=$(mktemp -d)
for format in xlsx xls ods csv respuesta; do
  total=0 handled=0
  for f in "$out/findings/$format"/crash-* "$out/findings/$format"/leak-* "$out/findings/$format"/timeout-* \
           "$out/findings/$format"/oom-*; do
    [ -f "$f" ] || continue
    total=$((total + 1))
    if (cd "$replay" && LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp "$out/fuzz/fuzz_$format" "$f" >/dev/null 2>&1); then
      handled=$((handled + 1))
    else
      status=1
    fi
  done
  echo "== $format: $(grep -E 'stat::number_of_executed_units' "$out/findings/$format.log" | tail -1 | awk '{print $2}') runs," \
       "$((total - handled)) findings in the reader, $handled in the FreeXL child (handled)"
done
rm -rf "$replay"
exit $status
