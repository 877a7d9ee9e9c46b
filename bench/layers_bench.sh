#!/usr/bin/env bash
# What the bottom layers cost beside the depth alone, on a generated 300 MB
# survey (every channel): the map with and without --layers
# hardness,vegetation, the points (which always carry the layers) beside the
# echogram job that writes the depth points. Target: layers at most 2x the
# depth alone.
#
#   bench/layers_bench.sh [--runs N]
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
. "$root/bench/lib.sh"
ensure_built sondrex-cli sondrex-make-sample

mkdir -p "$data"
recording=$data/survey_300mb.sl2
[ -s "$recording" ] || "$build/bin/sondrex-make-sample" --size-mb 300 "$recording" >/dev/null
echo "recording: $(du -m "$recording" | cut -f1) MB"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# best NAME ARGS...: the best wall time of $runs runs, in seconds, into $best.
best_of() {
  local name=$1 t start end
  shift
  best=""
  for i in $(seq "$runs"); do
    rm -rf "$out/files" && mkdir -p "$out/files"
    start=$(date +%s.%N)
    "$cli" "$@" >"$out/status" 2>/dev/null
    end=$(date +%s.%N)
    grep -q "successfully created\|done" "$out/status" || { echo "$name failed: $(tail -1 "$out/status")" >&2; exit 1; }
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$name best of $runs: $best s"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
best_of "depth points (echogram job)" --target-path "$out/files" "$recording"; job=$best
best_of "points (with the layers)" points --target-path "$out/files" "$recording"; points=$best
best_of "map" map --target-path "$out/files" "$recording"; map=$best
best_of "map --layers hardness,vegetation" map --layers hardness,vegetation --target-path "$out/files" "$recording"
layers=$best
echo "points / echogram job: $(ratio "$points" "$job")x"
echo "map with layers / map: $(ratio "$layers" "$map")x (target at most 2x)"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
