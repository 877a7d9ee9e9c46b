#!/usr/bin/env bash
# Fresh machine: installs what building and running the programs needs (no
# test tools), builds the programs (not the tests), makes the sample survey of
# a small lake in every source format (where the README's examples look for
# them) and turns the recording into points.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSONDREX_WITH_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
bash tools/samples.sh build/bin build/samples
cd build/samples
../bin/sondrex-cli --lang ENG --target-path out lake.sl2
echo
echo "Samples in build/samples: lake.sl2, lake.sl3 (with 3D scans), track.csv, boat.log, contours.mp, lake_shore.gpx"
echo "Outputs: $(cd out && ls -1 lake* | sed 's|^|build/samples/out/|' | tr '\n' ' ')"
echo "The README's examples run there:  export PATH=\"\$PWD/build/bin:\$PATH\"; cd build/samples"
