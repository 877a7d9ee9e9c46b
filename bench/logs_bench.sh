#!/usr/bin/env bash
# Speed and peak memory of the log jobs through sondrex-cli, side by side with
# GPSBabel reading the same logs. Usage: bench/logs_bench.sh [BUILD_DIR] [ROWS] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rows="${2:-1000000}"
runs="${3:-3}"
cli="$build/bin/sondrex-cli"
work="${BENCH_DIR:-$(mktemp -d)}"
[ -n "${BENCH_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

[ -f "$work/bench.log" ] && [ "$(cat "$work/rows" 2>/dev/null)" = "$rows" ] ||
  { python3 "$here/make_logs.py" "$work" "$rows" && echo "$rows" > "$work/rows"; }
cat "$work"/bench.csv "$work"/short.csv "$work"/bench.log > /dev/null  # warm the page cache

# best wall time (s) and peak resident memory (KB) of RUNS runs of a command
best() {
  local b="" m="" t
  for _ in $(seq "$runs"); do
    t=$(/usr/bin/time -f "%e %M" "$@" 2>&1 > /dev/null | tail -1)
    if [ -z "$b" ] || awk -v a="${t% *}" -v b="$b" 'BEGIN { exit !(a < b) }'; then b="${t% *}"; fi
    m="${t#* }"
  done
  echo "$b $m"
}
report() {  # name lines "seconds kb" target [start seconds]
  awk -v n="$1" -v l="$2" -v t="${3% *}" -v k="${3#* }" -v g="$4" -v s="${5:-0}" 'BEGIN {
    j = t - s > 0 ? t - s : t
    printf "%-34s %9d lines %7.3f s %10.0f lines/s", n, l, t, l / t
    if (s > 0) printf " (job %10.0f lines/s)", l / j
    printf " %7.1f MB peak%s\n", k / 1024,
           (g > 0 ? (l / j >= g ? "  (target " g " met)" : "  (target " g " NOT met)") : "") }'
}

# The start of the program (loading its libraries) apart from the job: the
# best time of a log with a header only.
printf 'lat,lon,depth\r\n' > "$work/empty.csv"
printf '$GPGSA,A,3\r\n' > "$work/empty.log"
start_csv=$(best "$cli" --target-path "$work/out" "$work/empty.csv")
start_log=$(best "$cli" --target-path "$work/out" "$work/empty.log")
echo "program start: ${start_csv% *} s (CSV), ${start_log% *} s (NMEA); peak ${start_csv#* } KB"

for f in bench.csv short.csv bench.log; do
  lines=$(wc -l < "$work/$f")
  target=1500000 start=${start_csv% *}
  [ "$f" = bench.log ] && target=2000000 start=${start_log% *}
  r=$(best "$cli" --set DistDiff=1 --set DepthDiff=10 --target-path "$work/out" "$work/$f")
  report "sondrex-cli $f" "$lines" "$r" "$target" "$start"
  if command -v gpsbabel > /dev/null; then
    if [ "$f" = bench.log ]; then r=$(best gpsbabel -i nmea -f "$work/$f" -o unicsv -F "$work/out/babel.csv")
    elif [ "$f" = short.csv ]; then r=$(best gpsbabel -i unicsv -f "$work/$f" -o unicsv -F "$work/out/babel.csv")
    else continue; fi
    report "  gpsbabel, the same log" "$lines" "$r" 0
  fi
done
command -v gpsbabel > /dev/null || echo "gpsbabel not installed: no peer figures"
