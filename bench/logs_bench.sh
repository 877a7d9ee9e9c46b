#!/usr/bin/env bash
# Speed of the log jobs through sondrex-cli, with GPSBabel reading the same
# NMEA log as the peer. Usage: bench/logs_bench.sh [BUILD_DIR] [ROWS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rows="${2:-1000000}"
cli="$build/bin/sondrex-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_logs.py" "$work" "$rows"
csv_lines=$(wc -l < "$work/bench.csv")
log_lines=$(wc -l < "$work/bench.log")

seconds() {  # seconds of wall time of a command, its output discarded
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
report() {  # name lines seconds
  awk -v n="$1" -v l="$2" -v t="$3" 'BEGIN { printf "%-36s %9d lines %7.3f s %10.0f lines/s\n", n, l, t, l / t }'
}

t=$(seconds "$cli" --set DistDiff=1 --set DepthDiff=10 --target-path "$work/out" "$work/bench.csv")
report "sondrex-cli CSV log ($rows rows)" "$csv_lines" "$t"
t=$(seconds "$cli" --set DistDiff=1 --set DepthDiff=10 --target-path "$work/out" "$work/bench.log")
report "sondrex-cli NMEA log ($rows fixes)" "$log_lines" "$t"
if command -v gpsbabel > /dev/null; then
  t=$(seconds gpsbabel -i nmea -f "$work/bench.log" -o unicsv -F "$work/out/babel.csv")
  report "gpsbabel nmea -> unicsv (peer)" "$log_lines" "$t"
else
  echo "gpsbabel not installed: no peer figure"
fi
