#!/usr/bin/env bash
# usage: readme_examples.sh README BIN TOOLS WORK
# Runs every command of the README's sh examples, in order, on the samples the
# quickstart makes (made afresh in WORK by TOOLS/samples.sh), with BIN on the
# path, as a user pastes them. Each must end with exit status 0; every file
# that an example's "->" comment names must then exist. Lines that run the
# scripts (set-up, tests, benchmarks), and the two lines that enter the samples folder, are the
# quickstart's own and are left to it. A program that reads our outputs
# (ogrinfo, mkgmap, gpsbabel) and is not installed skips its line, named.
set -uo pipefail
readme=$(realpath "$1") bin=$(cd "$2" && pwd) tools=$(cd "$3" && pwd) work=$4
rm -rf "$work"
bash "$tools/samples.sh" "$bin" "$work" >/dev/null || { echo "samples.sh failed"; exit 1; }
cd "$work" || exit 1
export PATH="$bin:$PATH"

# The commands: lines of ```sh blocks that are neither comments nor empty.
mapfile -t commands < <(awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on && !/^[ \t]*(#|$)/' "$readme")
mapfile -t named < <(awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 }
  on && /^#.*-> / { sub(/.*-> /, ""); gsub(/\([^)]*\)/, ""); print }' "$readme" |
  grep -oE '[A-Za-z0-9_./-]+\.(csv|txt|plt|mp|wpt|tif|gpkg|geojson|gpx|png|kmz|bmp|sl2)' | sort -u)

ran=0 failed=0
for c in "${commands[@]}"; do
  case $c in
    "bash "*|'export PATH='*|'cd build/samples') continue ;;
  esac
  program=${c#(cd out && }
  program=${program%% *}
  if ! command -v "$program" >/dev/null; then
    echo "SKIPPED (no $program installed): $c"
    continue
  fi
  out=$(bash -c "$c" 2>&1 </dev/null)
  rc=$?
  ran=$((ran + 1))
  if [ $rc -ne 0 ]; then
    echo "FAILED (exit $rc): $c"
    printf '%s\n' "$out" | tail -n 5 | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
for f in "${named[@]}"; do
  [ -e "$f" ] || { echo "NAMED BUT NOT WRITTEN: $f"; failed=$((failed + 1)); }
done
echo "$ran README commands ran, ${#named[@]} named files checked, $failed failures"
# An extraction that finds nothing would pass every check above.
[ "$ran" -ge 20 ] || { echo "too few commands found in $readme"; exit 1; }
[ "$failed" -eq 0 ]
