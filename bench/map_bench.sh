#!/usr/bin/env bash
# Depth-map speed and memory: 1,000,000 points into a 1 m grid of a 2 km x 2 km
# water with contours every 0.5 m.
#
#   bench/map_bench.sh [--runs N]
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
. "$root/bench/lib.sh"
ensure_built sondrex-cli
find_gnu_time

mkdir -p "$data"
points=$data/lake_1m.csv
[ -s "$points" ] || python3 "$root/bench/make_lake_points.py" "$points"
echo "points: $(wc -l <"$points") in $points"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
best=""
peak=0
for i in $(seq "$runs"); do
  start=$(date +%s.%N)
  if [ -x "$gnu_time" ]; then
    "$gnu_time" -f "%M" -o "$out/mem" "$cli" map --cell 1 --interval 0.5 --target-path "$out" "$points" >"$out/status" 2>/dev/null
    kb=$(tail -1 "$out/mem")
    [ "$kb" -gt "$peak" ] && peak=$kb
  else
    "$cli" map --cell 1 --interval 0.5 --target-path "$out" "$points" >"$out/status" 2>/dev/null
  fi
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  echo "run $i: ${t} s  $(tail -1 "$out/status")"
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
grep -q "map files successfully created" "$out/status" || { echo "map failed" >&2; exit 1; }
echo "best: ${best} s (target under 10 s)"
[ "$peak" -gt 0 ] && echo "peak memory: $((peak / 1024)) MB (target within 1024 MB)"
ls -l "$out" | awk 'NR > 1 { print "  " $5 "  " $9 }'
