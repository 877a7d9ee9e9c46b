#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz and runs
# each for SECONDS (default 60), all at once, from seeds made in code.
# With 0 each target only replays its seeds and stops; CI does this so the
# targets keep building and every seed input still passes.
# usage: tools/fuzz.sh [SECONDS] [TARGET...]   targets: echogram csv nmea mp settings
# Findings land in build-fuzz/findings/TARGET/; each one becomes a test in tests/.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests' packages (the targets run the jobs on the tests' host) and clang
# with its sanitizer and fuzzer runtimes.
bash tools/setup.sh tests
. tools/install_missing.sh
install_missing clang libclang-rt-14-dev
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(echogram csv nmea mp settings)

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DSONDREX_FUZZ=ON -DSONDREX_WITH_GUI=OFF -DSONDREX_WITH_TESTS=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target sondrex-fuzz-seeds "${targets[@]/#/fuzz_}"

out=build-fuzz/run
mkdir -p "$out"
build-fuzz/bin/sondrex-fuzz-seeds "$out/seeds"
# The jobs write their outputs into a temporary folder: keep it in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Sizes in bytes: recordings cross the reader's 64 KiB window; logs stay small.
declare -A max_len=([echogram]=200000 [csv]=8192 [nmea]=8192 [mp]=8192 [settings]=4096)
limit=(-max_total_time="$seconds")
[ "$seconds" = 0 ] && limit=(-runs=0)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "build-fuzz/findings/$t"
  build-fuzz/bin/fuzz_"$t" "$out/corpus/$t" "$out/seeds/$t" "${limit[@]}" \
    -max_len="${max_len[$t]}" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$t/" >"$out/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FINDING (see $out/$t.log)"; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo '?')
  printf '%-9s %12s runs  %s\n' "$t" "$runs" "$result"
done
exit $status
