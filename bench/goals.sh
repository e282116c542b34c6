#!/bin/bash
# Every goal of the read and the import in one run: the read against openpyxl, the time a row at every size
# and the peak memory (read-goals.sh), then the import against the replay of the previous statement plan on
# SQLite, PostgreSQL and MariaDB (import-goals.sh). Prints both Markdown tables of bench/README.md.
#
# Usage: bench/goals.sh [BUILD_DIR] [RUNS] [REFERENCE_KALMA]   (defaults: build 5 BUILD_DIR/kalma)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
"$here/read-goals.sh" "$build" "$runs"
"$here/import-goals.sh" "$build" "$runs" ${3:+"$3"}
