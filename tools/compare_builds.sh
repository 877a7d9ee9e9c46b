#!/usr/bin/env bash
# Before/after check: builds revision REV in a worktree of its own, builds the
# current tree, runs both builds' sondrex-cli over one matrix of inputs and
# names every output that differs, with its first differing line.
#
#   tools/compare_builds.sh [--only REGEX] [--keep] REV
#
#   --only REGEX  only the runs whose name matches (awk regular expression)
#   --keep        keep the run folders (printed at the end)
#
# Environment: BUILD_DIR (the current tree's build, default build),
# COMPARE_JOBS (runs at once per build, default 3),
# COMPARE_DIR (REV's worktrees and builds, one per commit, reused; default
# $BUILD_DIR/compare), SAMPLES_DIR (real recordings, default ../shared/samples).
# Exit status: 0 when both builds wrote the same, 1 when anything differs,
# 2 for a usage error or a failed build.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
samples=${SAMPLES_DIR:-$root/../shared/samples}
only=
keep=0
rev=
while [ $# -gt 0 ]; do
  case $1 in
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) [ -z "$rev" ] || { echo "one revision only" >&2; exit 2; }; rev=$1; shift ;;
  esac
done
[ -n "$rev" ] || { sed -n '2,17p' "$0" >&2; exit 2; }
. "$root/tools/revision_build.sh"
build_revision "$rev" || exit 2
short=$rev_short
new_cli=$build/bin/sondrex-cli
old_cli=$rev_build/bin/sondrex-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_builds.XXXXXX")
if [ "$keep" = 0 ]; then trap 'rm -rf "$work"' EXIT; fi
inputs=$work/inputs
mkdir -p "$inputs"

# The inputs, made once by the current tree's generator: both builds read the
# same bytes. The golden-test inputs of the tree and the real recordings too.
"$build/bin/sondrex-compare-inputs" "$inputs"
for f in "$root"/tests/data/echogram/recordings/*; do cp "$f" "$inputs/data_$(basename "$f")"; done
for f in "$root"/tests/data/logs/*/in/*; do cp "$f" "$inputs/data_$(basename "$f")"; done
real=()
if [ -d "$samples" ]; then
  for f in "$samples"/*.sl2 "$samples"/*.sl3; do
    [ -f "$f" ] && ln -s "$f" "$inputs/$(basename "$f")" && real+=("$(basename "$f")")
  done
else
  echo "no real recordings in $samples: their runs are skipped"
fi

# The matrix: one run a line, "NAME ARG...", sources as in/FILE; @FILE is
# copied into the run's folder first (the MP job writes beside its source).
matrix=$work/matrix
add() { echo "$*" >>"$matrix"; }
has_map() { "$1" map --help 2>/dev/null | head -n 1 | grep -q '^sondrex-cli map'; }

recordings=(lake.sl2 lake.sl3 south_west.sl2 south_west.sl3 midnight.sl2 damaged.sl2 damaged.sl3
            data_survey.sl2 data_survey.sl3 data_damaged.sl2 data_review.sl2 "${real[@]}")
for r in "${recordings[@]}"; do
  for c in 0 2 5 9; do add "${r}_ch$c --channel $c --set DistDiff=0 in/$r"; done
done
some=(lake.sl2 lake.sl3 south_west.sl3 midnight.sl2 "${real[@]:0:2}")
options=(
  "offset_head --set DucerX=-40 --set DucerY=-100 --set UseHead=1"
  "offset_course --set DucerX=333 --set DucerY=777 --set UseHead=0"
  "offset_utm --set DucerX=250 --set DucerY=-35 --set UseUTM=1"
  "utm --set UseUTM=1"
  "filters --set DistDiff=3 --set DepthSm=-20 --set UseXYZ=1"
  "range --set ScanSkip=50 --set ScanCut=250"
  "crop --set MakeCut=1 --set ScanSkip=50 --set ScanCut=150"
  "crop_hide --set MakeCut=1 --set HideCut=1"
  "crop_rad --set MakeCut=1 --set UseRad=1"
  "crop_hide_rad --set MakeCut=1 --set HideCut=1 --set UseRad=1 --set ScanSkip=10"
)
for r in "${some[@]}" damaged.sl2; do
  for c in 0 2; do
    for o in "${options[@]}"; do add "${r}_ch${c}_${o%% *} --channel $c --set DistDiff=0 ${o#* } in/$r"; done
  done
done
for r in lake.sl2 lake.sl3; do add "${r}_ch5_crop --channel 5 --set MakeCut=1 in/$r"; done
for r in lake.sl2 lake.sl3 damaged.sl2 data_review.sl2 "${real[@]:0:2}"; do
  for c in 0 2; do
    add "${r}_ch${c}_graf20 --channel $c --set MakeGraf=1 --set DefLvl=20 --set DistDiff=0 in/$r"
    add "${r}_ch${c}_graf --channel $c --set MakeGraf=1 in/$r"
  done
done
add "review_savegraf --set MakeGraf=1 --set SaveGraf=1 --set DefLvl=20 in/data_review.sl2"
add "lake_waypoints --waypoint 100=relief --waypoint 300=fish --waypoint 5000=fish in/lake.sl2"
add "lake_viewozi --set ViewOzi=1 in/lake.sl2"
for l in RUS DEU; do
  add "damaged_lang$l --lang $l --set DistDiff=0 in/damaged.sl2"
  add "lake_ch9_lang$l --lang $l --channel 9 in/lake.sl2"
  add "lake_sl3_ch2_lang$l --lang $l --channel 2 in/lake.sl3"
done
swaths=(
  "base --set DistDiff=0"
  "proc50 --set MaxProc=50 --set MaxGrad=1"
  "side5_utm --set MaxProc=0 --set MaxSide=5 --set UseUTM=1"
  "side0 --set MaxProc=0 --set MaxSide=0"
  "rev --set UseRev=1 --set DepthSm=-20"
  "offset --set DucerX=100 --set DucerY=-50 --set UseHead=0"
  "dist2 --set DistDiff=2 --set MaxGrad=0.5"
  "crop --set MakeCut=1"
)
for r in swath3d.sl3 swath3d_south_west.sl3 data_swath3d.sl3; do
  for o in "${swaths[@]}"; do add "${r}_${o%% *} --channel 9 ${o#* } in/$r"; done
done
add "swath3d_graf --channel 9 --set MakeGraf=1 --set DefSlp=0 in/data_swath3d.sl3"
logs=(
  "defaults"
  "filters --set DistDiff=2 --set DepthDiff=10 --set MaxDiff=20 --set UseDcm=0"
  "every --set DistDiff=0 --set DepthDiff=0 --set DepthSm=-50 --set UseDcm=1"
  "maxdiff50 --set MaxDiff=50 --set DistDiff=5"
  "defslp250 --set DefSlp=250"
  "defslp_text --set DefSlp=abc"
  "defslp_huge --set DefSlp=1e12"
  "mp_xyz --set DepthMP=0x2000 --set UseXYZ=1"
  "deu --lang DEU --set DistDiff=5 --set DepthDiff=10 --set MaxDiff=150"
)
for r in track.csv short.csv data_lake.csv data_joined.txt boat.log south_west.log data_boat.log; do
  for o in "${logs[@]}"; do
    if [ "$o" = defaults ]; then add "${r}_$o in/$r"; else add "${r}_${o%% *} ${o#* } in/$r"; fi
  done
done
for r in contours.mp data_contours.mp; do
  add "${r}_defaults @$r"
  add "${r}_rus --lang RUS --set DepthSm=-30 @$r"
done
if has_map "$new_cli" || has_map "$old_cli"; then
  add "map_lake map --cell 2 in/lake.sl2 in/boat.log in/track.csv@+0.2"
  add "map_fine map --cell 1 --reach 10 --interval 0.5 --channel primary in/lake.sl3 in/contours.mp"
  add "map_south_west map --target-name sw in/south_west.sl3 in/south_west.sl2@-0.1"
  add "map_apart map in/lake.sl2 in/south_west.sl2"
  add "points_lake points in/lake.sl2 in/boat.log@+0.1 in/data_lake.csv"
  add "map_layers map --layers hardness,vegetation --cell 1 --reach 6 in/lake.sl2"
  add "points_downscan_layers points --channel downscan in/lake.sl2 in/lake.sl3"
  add "image_marks image --channel primary --marks in/lake.sl2"
else
  echo "neither build has the map command: no map runs"
fi
[ -z "$only" ] || { awk -v re="$only" '$1 ~ re' "$matrix" >"$matrix.only"; mv "$matrix.only" "$matrix"; }

# Fixed clock, zone and language: the log jobs date their points by the clock,
# and the map's GeoPackage keeps the time it was written.
runner=()
if command -v faketime >/dev/null; then
  runner=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "2026-06-15 23:59:30")
else
  echo "faketime is not installed (Debian: faketime): outputs dated by the clock may differ"
fi
export TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

# run_all CLI SIDE LIST: the runs of LIST in SIDE/NAME (out/, stdout,
# stderr, exit).
run_all() {
  local cli=$1 side=$2 list=$3 name args a
  while read -r name args; do
    local dir=$side/$name
    mkdir -p "$dir/out"
    ln -s "$inputs" "$dir/in"
    local argv=()
    for a in $args; do
      case $a in
        @*) cp "$inputs/${a#@}" "$dir/"; argv+=("${a#@}") ;;
        *) argv+=("$a") ;;
      esac
    done
    # Subcommands go first; the target folder after them.
    local cmd=("${argv[@]}")
    case ${argv[0]} in
      map|points) cmd=("${argv[0]}" --target-path out "${argv[@]:1}") ;;
      *) cmd=(--target-path out "${argv[@]}") ;;
    esac
    local status=0
    (cd "$dir" && "${runner[@]}" "$cli" "${cmd[@]}" >stdout 2>stderr </dev/null) || status=$?
    echo "$status" >"$dir/exit"
    # Progress lines come as often as the clock says: leave them out.
    grep -Ev '^ *[0-9]+% ' "$dir/stderr" >"$dir/stderr.kept" || true
    rm "$dir/stderr"
  done <"$list"
}

# Both builds at once, each over a few shares of the matrix.
start=$(date +%s.%N)
shares=${COMPARE_JOBS:-3}
pids=()
for ((k = 0; k < shares; k++)); do
  awk -v k="$k" -v n="$shares" 'NR % n == k' "$matrix" >"$matrix.$k"
  run_all "$old_cli" "$work/old" "$matrix.$k" &
  pids+=($!)
  run_all "$new_cli" "$work/new" "$matrix.$k" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
runs=$(wc -l <"$matrix")

# first_difference A B: the first line where two files part, shown from both.
show_line() { sed -n "${1}p" "$2" | tr -d '\r' | cut -c1-160; }
first_difference() {
  local a=$1 b=$2 where line
  where=$(cmp "$a" "$b" 2>/dev/null | head -1 || true)
  if [ -z "$where" ]; then  # one ends where the other goes on
    local la lb
    la=$(wc -l <"$a") lb=$(wc -l <"$b")
    if [ "$(stat -c %s "$a")" -lt "$(stat -c %s "$b")" ]; then
      echo "    line $((la + 1))"
      echo "    $rev: (ends)"
      echo "    tree: $(show_line $((la + 1)) "$b")"
    else
      echo "    line $((lb + 1))"
      echo "    $rev: $(show_line $((lb + 1)) "$a")"
      echo "    tree: (ends)"
    fi
    return
  fi
  line=${where##*line }
  if grep -Iq . "$a" 2>/dev/null && grep -Iq . "$b" 2>/dev/null; then
    echo "    line $line"
    echo "    $rev: $(show_line "$line" "$a")"
    echo "    tree: $(show_line "$line" "$b")"
  else
    echo "    binary: first differing ${where#*differ: }"
  fi
}

# A usage error of REV where the tree ran: REV cannot run that input; say so
# and leave it out.
not_run=0
report=$work/report
: >"$report"
while read -r name _; do
  if [ "$(<"$work/old/$name/exit")" = 2 ] && [ "$(<"$work/new/$name/exit")" != 2 ]; then
    echo "NOT RUN by $rev: $name ($(head -n 1 "$work/old/$name/stderr.kept" | cut -c1-120))" >>"$report"
    rm -rf "${work:?}/old/$name" "${work:?}/new/$name"
    not_run=$((not_run + 1))
  fi
done <"$matrix"

# One pass over both trees, then the details of what differs.
declare -A differing=()
while IFS= read -r line; do
  case $line in
    "Only in $work/old/"*)
      path=${line#"Only in $work/old/"}; path=${path/: //}
      echo "ONLY in $rev: $path" >>"$report" ;;
    "Only in $work/new/"*)
      path=${line#"Only in $work/new/"}; path=${path/: //}
      echo "ONLY in tree: $path" >>"$report" ;;
    Files*)
      path=${line#"Files $work/old/"}; path=${path%% and *}
      o=$work/old/$path n=$work/new/$path
      case $path in
        */exit) echo "EXIT ${path%/exit}: $rev $(<"$o"), tree $(<"$n")" >>"$report" ;;
        */stdout)
          ol=$(tail -n 1 "$o" | tr -d '\r') nl=$(tail -n 1 "$n" | tr -d '\r')
          if [ "$ol" != "$nl" ]; then
            printf 'STATUS %s:\n    %s: %s\n    tree: %s\n' "${path%/stdout}" "$rev" "$ol" "$nl" >>"$report"
          else
            echo "DIFF $path" >>"$report"
            first_difference "$o" "$n" >>"$report"
          fi ;;
        *) echo "DIFF $path" >>"$report"; first_difference "$o" "$n" >>"$report" ;;
      esac ;;
    *) echo "$line" >>"$report"; path="?" ;;
  esac
  differing[${path%%/*}]=1
done < <(diff -rq --no-dereference "$work/old" "$work/new" || true)
differ=${#differing[@]}
same=$((runs - not_run - differ))
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')

cat "$report"
echo "$runs runs of $rev ($short) and the tree in ${seconds} s: $same the same, $differ differ, $not_run not run by $rev"
[ "$keep" = 0 ] || echo "run folders: $work/old and $work/new"
[ "$differ" = 0 ]
