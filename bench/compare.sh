#!/usr/bin/env bash
# The benchmarks of both builds side by side in one run: revision REV (built
# as tools/compare_builds.sh builds it) and the current tree, interleaved run
# by run, best of N, with the ratio tree/REV of every figure.
#
#   bench/compare.sh [--runs N] [--mb M] [--rows R] [--scans S] [--lines L] REV
#
#   --runs N   runs of each figure and build (5)
#   --mb M     size of the generated SL2 survey for reading and cropping (100)
#   --rows R   rows of the generated CSV and NMEA logs (300000)
#   --scans S  Downscan scans of the display run (10000)
#   --lines L  survey lines of the map's point file, 5001 points each (41)
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench),
# COMPARE_DIR and SAMPLES_DIR as for tools/compare_builds.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}
samples=${SAMPLES_DIR:-$root/../shared/samples}
runs=5 mb=100 rows=300000 scans=10000 lines=41 rev=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --scans) scans=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) [ -z "$rev" ] || { echo "one revision only" >&2; exit 2; }; rev=$1; shift ;;
  esac
done
[ -n "$rev" ] || { sed -n '2,15p' "$0" >&2; exit 2; }

. "$root/tools/revision_build.sh"
build_revision "$rev" >&2 || exit 2
. "$root/bench/lib.sh"
need_gnu_time
old_cli=$rev_build/bin/sondrex-cli
new_cli=$build/bin/sondrex-cli
maker=$build/bin/sondrex-make-sample

# The inputs, made by the tree's tools and kept in $data for later runs.
mkdir -p "$data"
survey=$data/survey_${mb}mb.sl2
[ -s "$survey" ] || "$maker" --size-mb "$mb" "$survey" >/dev/null
display=$data/display_${scans}.sl2
[ -s "$display" ] || "$maker" --scans "$scans" "$display" >/dev/null
logs=$data/logs_$rows
[ -s "$logs/bench.log" ] || python3 "$root/bench/make_logs.py" "$logs" "$rows"
points=$data/lake_${lines}_lines.csv
[ -s "$points" ] || python3 "$root/bench/make_lake_points.py" "$points" --lines "$lines" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "REV $rev = $rev_short; tree = $(git -C "$root" rev-parse --short=12 HEAD)$(git -C "$root" diff --quiet HEAD || echo ' + changes'); best of $runs"
echo "load average at the start: $(load) on $(nproc) cores"
printf '%-34s %10s %10s %8s %9s %9s\n' figure "REV s" "tree s" tree/REV "REV MB" "tree MB"

# figure NAME CLI-ARGS...: both builds in turn, `runs` times each; the best
# wall time and the peak memory (one more run under GNU time) of each.
figure() {
  local name=$1 side i best_old='' best_new='' kb_old kb_new
  shift
  for ((i = 0; i < runs; i++)); do
    for side in old new; do
      local cli=$old_cli
      [ $side = new ] && cli=$new_cli
      rm -rf "$scratch/out" && mkdir "$scratch/out"
      wall_seconds "$cli" "$@" || { echo "$name: $side build failed: $(tail -n 1 "$scratch/stdout")" >&2; return 1; }
      if [ $side = old ]; then best_old=$(min_of "$best_old" "$last_s"); else best_new=$(min_of "$best_new" "$last_s"); fi
    done
  done
  rm -rf "$scratch/out" && mkdir "$scratch/out"
  kb_old=$(peak_kb "$old_cli" "$@") kb_new=$(peak_kb "$new_cli" "$@")
  awk -v n="$name" -v a="$best_old" -v b="$best_new" -v ka="$kb_old" -v kb="$kb_new" 'BEGIN {
    printf "%-34s %10.4f %10.4f %7.2fx %9.1f %9.1f\n", n, a, b, (a > 0 ? b / a : 0), ka / 1024, kb / 1024 }'
  echo "$best_old $best_new" >"$scratch/last"
}

# wall_seconds CMD...: runs CMD (standard output to $stdout) and sets last_s.
stdout=$scratch/stdout
wall_seconds() {
  local t0=$EPOCHREALTIME status=0
  "$@" >"$stdout" 2>/dev/null </dev/null || status=$?
  last_s=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }')
  return $status
}
peak_kb() {
  "$gnu_time" -f %M -o "$scratch/mem" "$@" >/dev/null 2>&1 </dev/null || true
  tail -n 1 "$scratch/mem"
}
min_of() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a ? b : a) }'; }
# per_second COUNT UNIT: the rates of the last figure.
per_second() {
  read -r a b <"$scratch/last"
  awk -v c="$1" -v u="$2" -v a="$a" -v b="$b" 'BEGIN { printf "%-34s %10.0f %10.0f   %s/s\n", "", c / a, c / b, u }'
}

o=(--target-path "$scratch/out")
figure "--help" --help
if [ -f "$samples/arabia_example.sl2" ]; then
  figure "arabia_example.sl2 to points" "${o[@]}" "$samples/arabia_example.sl2"
else
  echo "(no $samples/arabia_example.sl2: its figure is left out)"
fi
cat "$survey" >/dev/null  # warm the page cache
best_cat=
stdout=/dev/null
for ((i = 0; i < 3; i++)); do wall_seconds cat "$survey"; best_cat=$(min_of "$best_cat" "$last_s"); done
stdout=$scratch/stdout
bytes=$(stat -c %s "$survey")
figure "${mb} MB SL2, Downscan, DistDiff=0" --set MakeGraf=0 --set DistDiff=0 "${o[@]}" "$survey"
read -r a b <"$scratch/last"
awk -v c="$best_cat" -v a="$a" -v b="$b" -v m="$((bytes / 1000000))" 'BEGIN {
  printf "%-34s %9.2fx %9.2fx   of cat (%.4f s, %.0f MB/s)\n", "", a / c, b / c, c, m / c }'
figure "${mb} MB SL2, crop of Downscan" --set MakeGraf=0 --set DistDiff=0 --set MakeCut=1 "${o[@]}" "$survey"
figure "display on, $scans scans" --set MakeGraf=1 --set DistDiff=0 "${o[@]}" "$display"
per_second "$scans" scans
for f in bench.csv short.csv bench.log; do
  figure "$f, $rows rows" --set DistDiff=1 --set DepthDiff=10 "${o[@]}" "$logs/$f"
  per_second "$(wc -l <"$logs/$f")" lines
done
if "$new_cli" map --help 2>/dev/null | head -n 1 | grep -q '^sondrex-cli map' &&
   "$old_cli" map --help 2>/dev/null | head -n 1 | grep -q '^sondrex-cli map'; then
  figure "map, $((lines * 5001)) points" map --cell 1 --interval 0.5 "${o[@]}" "$points"
else
  echo "(one of the builds has no map command: no map figure)"
fi
if "$new_cli" map --help 2>/dev/null | grep -q -- '--layers' && "$old_cli" map --help 2>/dev/null | grep -q -- '--layers'; then
  figure "map --layers, ${mb} MB SL2" map --layers hardness,vegetation "${o[@]}" "$survey"
  figure "points with layers, ${mb} MB SL2" points "${o[@]}" "$survey"
else
  echo "(one of the builds has no bottom layers: no layers figure)"
fi
echo "load average at the end: $(load)"
