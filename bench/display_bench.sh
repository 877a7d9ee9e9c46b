#!/usr/bin/env bash
# Echogram replay with the display on: scans of the Downscan channel (1920
# samples) drawn off-screen and reviewed per second by sondrex-cli, beside the
# same run with the display off.
#
#   bench/display_bench.sh [--scans N] [--runs R]
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
scans=40000
runs=3
target=5000

while [ $# -gt 0 ]; do
  case $1 in
    --scans) scans=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
maker=$build/bin/sondrex-make-sample
. "$root/bench/lib.sh"
ensure_built sondrex-cli sondrex-make-sample

mkdir -p "$data"
rec=$data/display_${scans}.sl2
[ -f "$rec" ] || "$maker" --scans "$scans" "$rec" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Best wall time of `runs` runs, in seconds.
best_time() {
  local graf=$1 best= t status
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    status=$("$cli" --set MakeGraf="$graf" --set DistDiff=0 --target-path "$out/" --target-name b "$rec" 2>/dev/null | tail -1)
    end=$(date +%s.%N)
    case $status in *"* done") ;; *) echo "sondrex-cli failed: $status" >&2; exit 1 ;; esac
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

on=$(best_time 1)
lines=$(($(wc -l < "$out/b_bad.txt") - 1))
off=$(best_time 0)
printf 'recording: %s (%d Downscan scans of 1920 samples, %s MB)\n' "$rec" "$scans" \
  "$(($(stat -c %s "$rec") / 1000000))"
printf 'display on : %6.2f s  %8.0f scans/s  (%d review lines)\n' "$on" "$(echo "$scans / $on" | bc -l)" "$lines"
printf 'display off: %6.2f s  %8.0f scans/s\n' "$off" "$(echo "$scans / $off" | bc -l)"
if [ "$(echo "$scans / $on >= $target" | bc -l)" = 1 ]; then
  echo "target of $target scans/s with the display on: met"
else
  echo "target of $target scans/s with the display on: missed"
  exit 1
fi
