#!/usr/bin/env bash
# Echogram reading speed and memory: sondrex-cli against cat on large
# generated recordings.
#
#   bench/echogram_bench.sh [--runs N] [--sizes "400 800"] [--once-above MB]
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
runs=5
sizes="400 800"
once_above=400   # recordings larger than this (MB) are timed once
target_ratio=3

while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --once-above) once_above=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
maker=$build/bin/sondrex-make-sample
. "$root/bench/lib.sh"
ensure_built sondrex-cli sondrex-make-sample

# Peak memory comes from GNU time; Debian ships it as the package "time".
find_gnu_time

mkdir -p "$data"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now_ns() { date +%s%N; }

# run_measured OUT CMD...: runs CMD with standard output to OUT; sets last_s
# (wall seconds) and last_kb (peak resident memory, KB).
run_measured() {
  local out=$1 t0 t1 status=0
  shift
  t0=$(now_ns)
  if [ -n "$gnu_time" ]; then
    "$gnu_time" -o "$scratch/time" -f %M "$@" >"$out" 2>/dev/null || status=$?
    t1=$(now_ns)
    last_kb=$(tail -n 1 "$scratch/time")
  else
    # Without GNU time: the high-water mark from /proc while it runs.
    "$@" >"$out" 2>/dev/null &
    local pid=$! hwm=0 v
    while kill -0 "$pid" 2>/dev/null; do
      v=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$v" ] && [ "$v" -gt "$hwm" ] && hwm=$v
      sleep 0.005
    done
    wait "$pid" || status=$?
    t1=$(now_ns)
    last_kb=$hwm
  fi
  last_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  return $status
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > a ? b : a) }'; }
mbs() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? bytes / 1e6 / s : 0) }'; }

printf '%-8s %5s %9s %9s %9s %9s %7s %9s %9s\n' size runs cat_s cat_MB/s cli_s cli_MB/s ratio cli_RSS cat_RSS
verdict=0
for mb in $sizes; do
  file=$data/survey_${mb}mb.sl2
  [ -s "$file" ] || "$maker" --size-mb "$mb" "$file" >/dev/null
  bytes=$(stat -c %s "$file")
  n=$runs
  [ "$mb" -gt "$once_above" ] && n=1

  cat "$file" >/dev/null   # warm the page cache
  best_cat=999999 best_cli=999999 rss_cli=0 rss_cat=0
  for _ in $(seq 3); do
    run_measured /dev/null cat "$file"
    best_cat=$(min "$best_cat" "$last_s"); rss_cat=$(max "$rss_cat" "$last_kb")
  done
  for _ in $(seq "$n"); do
    rm -rf "$scratch/target"; mkdir "$scratch/target"
    if ! run_measured "$scratch/out" "$cli" --set MakeGraf=0 --set DistDiff=0 --target-path "$scratch/target" "$file"; then
      echo "sondrex-cli failed on $file: $(tail -n 1 "$scratch/out")" >&2
      exit 1
    fi
    case $(tail -n 1 "$scratch/out") in
      *"* done") ;;
      *) echo "sondrex-cli did not finish $file: $(tail -n 1 "$scratch/out")" >&2; exit 1 ;;
    esac
    best_cli=$(min "$best_cli" "$last_s"); rss_cli=$(max "$rss_cli" "$last_kb")
  done
  ratio=$(awk -v a="$best_cli" -v b="$best_cat" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  printf '%-8s %5s %9s %9s %9s %9s %6sx %7sMB %7sMB\n' "${mb}MB" "$n" "$best_cat" "$(mbs "$bytes" "$best_cat")" \
    "$best_cli" "$(mbs "$bytes" "$best_cli")" "$ratio" "$((rss_cli / 1024))" "$((rss_cat / 1024))"
  awk -v r="$ratio" -v t="$target_ratio" 'BEGIN { exit !(r > t) }' && verdict=1
done
[ -n "$gnu_time" ] || echo "(peak RSS sampled from /proc: GNU time is not installed)"
if [ $verdict = 0 ]; then
  echo "sondrex-cli is within ${target_ratio}x of cat"
else
  echo "sondrex-cli is slower than ${target_ratio}x cat"
fi
