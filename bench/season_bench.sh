#!/usr/bin/env bash
# The season map's speed: 20 trips of about 1,000,000 points each (20 M
# points, bench/make_season_trips.py) into a 1 m grid of a 2 km x 2 km water,
# on one thread and on every core, and gdal_grid -a linear on the same points
# in one run; checks that both thread counts write the same bytes.
#
#   bench/season_bench.sh [--trips N] [--no-gdal]
#
# Environment: BUILD_DIR (default build), BENCH_DIR (default $BUILD_DIR/bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DIR:-$build/bench}/season
trips=20
gdal=1
while [ $# -gt 0 ]; do
  case $1 in
    --trips) trips=$2; shift 2 ;;
    --no-gdal) gdal=0; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cli=$build/bin/sondrex-cli
. "$root/bench/lib.sh"
ensure_built sondrex-cli
need_gnu_time

if [ ! -s "$data/all_xyz.vrt" ] || [ ! -s "$data/trip$(printf %02d $((trips - 1))).csv" ]; then
  python3 "$root/bench/make_season_trips.py" "$data" --trips "$trips"
fi
files=()
for k in $(seq 0 $((trips - 1))); do files+=("$data/trip$(printf %02d "$k").csv"); done
echo "trips: $trips, points: $(cat "${files[@]}" | wc -l), cores: $(nproc)"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# One timed run: its label, then the command; wall seconds and peak memory.
timed() {
  local label=$1
  shift
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  "$gnu_time" -f "%e %M" -o "$out/time" "$@" >"$out/status" 2>"$out/stderr" || { cat "$out/stderr" >&2; exit 1; }
  read -r secs kb <"$out/time"
  echo "$label: ${secs} s, peak $((kb / 1024)) MB (load average at start $load)"
}
for t in 1 0; do
  mkdir -p "$out/t$t"
  timed "sondrex-cli map --threads $t$([ "$t" = 0 ] && echo " (all $(nproc))")" \
    "$cli" map --cell 1 --interval 0.5 --calibrate --threads "$t" --target-path "$out/t$t" "${files[@]}"
  tail -1 "$out/status"
done
same=1
for f in map.tif map_levels.csv map.png map_uncertainty.png map_contours.geojson map_areas.geojson map.mp map.gpx; do
  cmp -s "$out/t1/$f" "$out/t0/$f" || { echo "DIFFERENT: $f"; same=0; }
done
[ "$same" = 1 ] && echo "--threads 1 and all cores: the same bytes"
if [ "$gdal" = 1 ]; then
  timed "gdal_grid -a linear:radius=20 (one thread)" \
    gdal_grid -q -a linear:radius=20:nodata=-9999 -txe 0 2041 -tye 2041 0 -outsize 2041 2041 -ot Float32 \
    -l all_xyz "$data/all_xyz.vrt" "$out/gdal.tif"
fi
[ "$same" = 1 ]
