#!/usr/bin/env bash
# Installs what is missing (the programs' packages and the tests' own),
# builds everything and runs every test: once as released, once more under
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan, -O1; every test,
# the window's included).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh tests
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSONDREX_WITH_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DSONDREX_SANITIZE=ON -DSONDREX_WITH_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
cd build-asan
# A sanitizer report aborts the test program that shows it: that test fails.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs"
