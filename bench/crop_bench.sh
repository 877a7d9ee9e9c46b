#!/usr/bin/env bash
# Cropping a large recording: time and peak memory of sondrex-cli writing the
# Downscan crop of a generated multi-GB survey, and the crop read back.
#
#   bench/crop_bench.sh [SIZE_MB]      (default 3000)
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
mb=${1:-3000}

cli=$build/bin/sondrex-cli
maker=$build/bin/sondrex-make-sample
. "$root/bench/lib.sh"
ensure_built sondrex-cli sondrex-make-sample
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package: time)" >&2; exit 1; }

mkdir -p "$data"
file=$data/survey_${mb}mb.sl2
[ -s "$file" ] || "$maker" --size-mb "$mb" "$file" >/dev/null
out=$(mktemp -d "$data/crop.XXXXXX")
trap 'rm -rf "$out"' EXIT

# run LABEL ARGS...: one sondrex-cli run, its wall time and peak memory.
run() {
  local label=$1
  shift
  /usr/bin/time -o "$out/time" -f '%e %M' "$cli" --set MakeGraf=0 --set DistDiff=0 --target-path "$out" "$@" \
    >"$out/status" 2>/dev/null || { echo "$label failed: $(tail -n 1 "$out/status")" >&2; exit 1; }
  case $(tail -n 1 "$out/status") in *"* done") ;; *) echo "$label: $(tail -n 1 "$out/status")" >&2; exit 1 ;; esac
  read -r s kb <"$out/time"
  printf '%-10s %10s MB %8s s %7s MB peak\n' "$label" "$(( $(stat -c %s "${@: -1}") / 1000000 ))" "$s" "$((kb / 1024))"
}

run crop --set MakeCut=1 --target-name lake "$file"
crop=$out/lake_ch2.sl2
printf '%-10s %10s MB\n' "crop file" "$(( $(stat -c %s "$crop") / 1000000 ))"
run read-back --target-name back "$crop"
if cmp -s "$out/lake.csv" "$out/back.csv"; then
  echo "the crop reads back with the same $(grep -c . "$out/lake.csv") points"
else
  echo "the crop's points differ from the source's" >&2
  exit 1
fi
