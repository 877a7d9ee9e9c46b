#!/usr/bin/env bash
# Fresh machine: installs what is missing, builds, and turns the bundled
# sample recording into points.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p build/samples out
build/bin/sondrex-make-sample build/samples/lake.sl2
build/bin/sondrex-cli --lang ENG --target-path out build/samples/lake.sl2
echo
echo "Sample recording: build/samples/lake.sl2"
echo "Outputs: $(ls -1 out/lake* | tr '\n' ' ')"
