#!/usr/bin/env bash
# Start-up cost of the programs: sondrex-cli --help and a small recording to
# points (best of N runs each), the shared libraries sondrex-cli names in ldd,
# and whether sondrex-cli and the window name GDAL there. With several build
# folders the figures stand side by side, measured in the same run.
#
#   bench/startup_bench.sh [--runs N] [BUILD_DIR...]
#
# Default build folder: BUILD_DIR or build. Recording: arabia_example.sl2 of
# SONDREX_SAMPLES_DIR (default ../shared/samples beside the checkout).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=15
builds=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) builds+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=("${BUILD_DIR:-$root/build}")
build=${builds[0]}
. "$root/bench/lib.sh"
ensure_built sondrex-cli
samples=${SONDREX_SAMPLES_DIR:-$root/../shared/samples}
recording=$samples/arabia_example.sl2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Best wall time of `runs` starts of a program, its outputs dropped, in ms.
best_ms() {
  python3 - "$runs" "$@" <<'PY'
import os, sys, time
runs, argv = int(sys.argv[1]), sys.argv[2:]
null = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
best = None
for _ in range(runs):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=null)
    _, status = os.waitpid(pid, 0)
    took = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    best = took if best is None else min(best, took)
print(f"{best * 1000:.1f} ms")
PY
}

names_gdal() { if ldd "$1" 2>/dev/null | grep -q 'libgdal'; then echo yes; else echo no; fi; }

row() { printf '%-34s' "$1"; shift; for v in "$@"; do printf '  %-14s' "$v"; done; printf '\n'; }

labels=()
for b in "${builds[@]}"; do labels+=("$(basename "$(dirname "$b")")/$(basename "$b")"); done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); best of $runs runs"
row "" "${labels[@]}"
help=(); points=(); libs=(); gdal=(); window=()
for b in "${builds[@]}"; do
  cli=$b/bin/sondrex-cli
  help+=("$(best_ms "$cli" --help)")
  if [ -f "$recording" ]; then
    points+=("$(best_ms "$cli" --target-path "$out" "$recording")")
  fi
  libs+=("$(ldd "$cli" | wc -l)")
  gdal+=("$(names_gdal "$cli")")
  if [ -x "$b/bin/sondrex" ]; then window+=("$(names_gdal "$b/bin/sondrex")"); else window+=("(no window)"); fi
done
row "sondrex-cli --help" "${help[@]}"
if [ -f "$recording" ]; then
  row "arabia_example.sl2 to points" "${points[@]}"
else
  echo "(no $recording: the recording's row is left out)"
fi
row "libraries in ldd sondrex-cli" "${libs[@]}"
row "ldd sondrex-cli names GDAL" "${gdal[@]}"
row "ldd sondrex names GDAL" "${window[@]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
