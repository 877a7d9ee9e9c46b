#!/usr/bin/env bash
# Sidescan imagery speed and memory: 300 MB of Sidescan frames (102,000 scans of
# 2800 samples in a generated survey) into a 0.1 m mosaic (gain evened out,
# overlaps blended), the same with web tiles, and the same channel as
# waterfall pictures.
#
#   bench/imagery_bench.sh [--runs N]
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
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
. "$root/bench/lib.sh"
ensure_built sondrex-cli sondrex-make-sample
find_gnu_time

mkdir -p "$data"
recording=$data/sidescan_300mb.sl2
[ -s "$recording" ] || "$build/bin/sondrex-make-sample" --no-secondary --scans 102000 "$recording" >/dev/null
echo "recording: $(du -m "$recording" | cut -f1) MB, of it Sidescan frames: $((102000 * (2800 + 144) / 1000000)) MB"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# bench NAME TARGET_S ARGS...: the best wall time of $runs runs and the peak memory.
bench() {
  local name=$1 target=$2 best="" peak=0 t kb start end
  shift 2
  for i in $(seq "$runs"); do
    rm -rf "$out/files" && mkdir -p "$out/files"
    start=$(date +%s.%N)
    if [ -x "$gnu_time" ]; then
      "$gnu_time" -f "%M" -o "$out/mem" "$cli" "$@" --target-path "$out/files" "$recording" >"$out/status" 2>/dev/null
      kb=$(tail -1 "$out/mem")
      [ "$kb" -gt "$peak" ] && peak=$kb
    else
      "$cli" "$@" --target-path "$out/files" "$recording" >"$out/status" 2>/dev/null
    fi
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    echo "$name run $i: ${t} s  $(tail -1 "$out/status")"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  grep -q "successfully created" "$out/status" || { echo "$name failed" >&2; exit 1; }
  echo "$name best: ${best} s (target under $target s)"
  [ "$peak" -gt 0 ] && echo "$name peak memory: $((peak / 1024)) MB"
  du -sh "$out/files" | awk -v n="$name" '{ print n " outputs: " $1 }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
bench mosaic 10 mosaic --cell 0.1
bench mosaic-tiles 10 mosaic --cell 0.1 --tiles mbtiles
bench image 5 image --channel sidescan
