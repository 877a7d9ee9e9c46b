#!/usr/bin/env bash
# Windows builds: installs what is missing, cross-builds the job libraries,
# sondrex-cli.exe and the test programs with MinGW-w64 for 64-bit Windows
# (build/windows) and 32-bit Windows (build/windows-i686, the build that can
# load OziExplorer's 32-bit OziAPI.dll), runs the tests of each under the Wine
# of its processor, checks that both sondrex-cli.exe write the same bytes as
# the Linux build, and makes and tests the installers and the zip of both
# (tools/windows_installer.sh). Without 32-bit Wine (wine32:i386) the 32-bit
# part is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

# The programs' packages (the Linux build compared against), then this layer's own.
bash tools/setup.sh
packages=(cmake g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest libcli11-dev nsis wine wine64 zip)
. tools/install_missing.sh
install_missing "${packages[@]}"
install_i386 wine32:i386 || true

# The Linux build and the inputs of the byte-for-byte comparison.
if [ ! -x build/bin/sondrex-cli ]; then
  # A build folder of its own keeps its choice of tests; a new one needs none.
  tests=()
  [ -f build/CMakeCache.txt ] || tests=(-DSONDREX_WITH_TESTS=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${tests[@]}" >/dev/null
  cmake --build build -j"$jobs" --target sondrex-cli
fi
samples=${SONDREX_SAMPLES_DIR:-$(cd "$root/.." && pwd)/shared/samples}
inputs=build/windows-inputs
rm -rf "$inputs"
mkdir -p "$inputs"
sl2=$samples/arabia_example.sl2
sl3=$samples/fionnbanks_22mm_100MCAL1.sl3
if [ ! -f "$sl2" ] || [ ! -f "$sl3" ]; then
  echo "no real recordings in $samples: the bundled sample survey instead"
  cmake --build build -j"$jobs" --target sondrex-make-sample >/dev/null
  build/bin/sondrex-make-sample --scans 600 "$inputs/lake.sl2" >/dev/null
  build/bin/sondrex-make-sample --format 3 --scans 600 "$inputs/lake.sl3" >/dev/null
  sl2=$root/$inputs/lake.sl2
  sl3=$root/$inputs/lake.sl3
fi

# Logs made from the recording's own points: a sounder CSV log and an NMEA log.
build/bin/sondrex-cli --lang ENG --set DistDiff=0 --target-path "$inputs" --target-name points "$sl2" >/dev/null 2>&1
awk -F, 'BEGIN { printf "lat;lon;depth\r\n" } NF >= 3 { printf "%s;%s;%s\r\n", $1, $2, $3 }' \
  "$inputs/points.csv" >"$inputs/track.csv"
awk -F, 'function nmea(v, w,   d, m) { d = int(v < 0 ? -v : v); m = ((v < 0 ? -v : v) - d) * 60;
                                     return sprintf("%0" w "d%07.4f", d, m) }
  NF >= 4 {
    t = substr($4, 12, 2) substr($4, 15, 2) substr($4, 18, 2);
    date = substr($4, 9, 2) substr($4, 6, 2) substr($4, 3, 2);
    lat = nmea($1, 2) "," ($1 < 0 ? "S" : "N"); lon = nmea($2, 3) "," ($2 < 0 ? "W" : "E");
    printf "$GPRMC,%s,A,%s,%s,0.0,0.0,%s,,,A*00\r\n", t, lat, lon, date;
    printf "$GPGGA,%s,%s,%s,1,08,0.9,100,M,14,M,,*00\r\n", t, lat, lon;
    printf "$SDDBT,%.1f,f,%.1f,M,%.1f,F*00\r\n", $3 / 0.3048, $3, $3 / 1.8288 }' \
  "$inputs/points.csv" >"$inputs/boat.log"

cases=(
  "sl2-downscan|--lang ENG|$sl2"
  "sl2-primary-cut-utm|--lang ENG --channel primary --set DistDiff=0 --set MakeCut=1 --set UseUTM=1 --set DucerX=-40 --set DucerY=120|$sl2"
  "sl3-primary|--lang RUS --channel primary --set DistDiff=0 --set UseHead=0|$sl3"
  "sl3-offset-course|--lang ENG --channel primary --set DistDiff=0 --set DucerX=333 --set DucerY=777 --set UseHead=0|$sl3"
  "csv-log|--lang DEU --set DistDiff=0 --set DepthDiff=5|$root/$inputs/track.csv"
  "nmea-log|--lang ENG --set DistDiff=2|$root/$inputs/boat.log"
)

# windows_build NAME TOOLCHAIN LOADER ARCH: builds into build/NAME, runs its
# tests under LOADER in a prefix of ARCH (win64 or win32) of its own, and
# compares its sondrex-cli.exe with the Linux one.
windows_build() {
  local name=$1 toolchain=$2 loader=$3 arch=$4
  local out=build/$name
  echo "== $name: MinGW-w64 build for $arch, tests under $loader"
  cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DSONDREX_WITH_GUI=OFF >/dev/null
  cmake --build "$out" -j"$jobs"

  # Wine in its own prefix; one server for the whole run. Its helper processes
  # must not hold ctest's output open, so the server and they start detached first.
  local server=/usr/lib/wine/wineserver
  [ "$arch" = win32 ] && [ -x /usr/lib/wine/wineserver32 ] && server=/usr/lib/wine/wineserver32
  [ -x "$server" ] || server=$(command -v wineserver)
  export WINEPREFIX="$root/$out/wineprefix" WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot --init </dev/null >/dev/null 2>&1
  # No display: Wine's null graphics driver still makes windows (the Explorer look-up test).
  "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  "$server" -w
  trap '"'"$server"'" -k >/dev/null 2>&1 || true' EXIT
  "$server" -p </dev/null >/dev/null 2>&1 || true
  "$loader" cmd /c exit </dev/null >/dev/null 2>&1

  (cd "$out" && ctest --output-on-failure -j"$jobs")
  # Each test program is one ctest entry here: name the tests they skipped.
  local skipped
  skipped=$(grep -h '^\[  SKIPPED \] [A-Za-z]' "$out/Testing/Temporary/LastTest.log" | grep -v ' ms)$' | sort -u || true)
  [ -z "$skipped" ] || printf 'skipped under Wine (%s):\n%s\n' "$name" "$skipped"

  # The same sources through the Linux and the Windows sondrex-cli: every output byte for byte.
  local compare=$out/compare c run args source failed=0 files
  rm -rf "$compare"
  for c in "${cases[@]}"; do
    IFS="|" read -r run args source <<<"$c"
    mkdir -p "$compare/linux/$run" "$compare/windows/$run"
    # shellcheck disable=SC2086
    build/bin/sondrex-cli $args --target-path "$compare/linux/$run" --target-name "$run" "$source" \
      >"$compare/linux/$run.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/linux/$run.stdout"
    # shellcheck disable=SC2086
    "$loader" "$out/bin/sondrex-cli.exe" $args --target-path "Z:$root/$compare/windows/$run" --target-name "$run" \
      "Z:$source" >"$compare/windows/$run.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/windows/$run.stdout"
    if [ "$run" = csv-log ]; then
      # Short CSV rows carry no time: the track is dated by the clock of each run.
      for plt in "$compare"/{linux,windows}/"$run"/*.plt; do
        awk -F, -v OFS=, 'NR > 6 { $5 = $6 = $7 = "(run time)" } { print }' "$plt" >"$plt.tmp" && mv "$plt.tmp" "$plt"
      done
    fi
    files=$(find "$compare/linux/$run" -type f | wc -l)
    if diff -r "$compare/linux/$run" "$compare/windows/$run" >/dev/null &&
       cmp -s "$compare/linux/$run.stdout" "$compare/windows/$run.stdout" && [ "$files" -gt 0 ]; then
      echo "same bytes on Linux and Windows ($name): $run ($files files, $(tail -n 1 "$compare/linux/$run.stdout"))"
    else
      echo "DIFFERENT on Linux and Windows ($name): $run"
      diff -r "$compare/linux/$run" "$compare/windows/$run" | head -n 20 || true
      diff "$compare/linux/$run.stdout" "$compare/windows/$run.stdout" | head -n 5 || true
      failed=1
    fi
  done
  "$server" -k >/dev/null 2>&1 || true
  trap - EXIT
  return $failed
}

# The 64-bit build, given the 32-bit OziAPI.dll: the link names the build to take.
ozi_other_bits() {
  local dir=build/windows/ozi-32 out
  rm -rf "$dir" && mkdir -p "$dir"
  cp build/windows/bin/sondrex-cli.exe build/windows-i686/ozi_standin/full/OziAPI.dll "$dir/"
  printf 'lat;lon;depth\r\n55.1;37.1;3.05\r\n' >"$dir/track.csv"
  export WINEPREFIX="$root/build/windows/wineprefix" WINEARCH=win64
  out=$(/usr/lib/wine/wine64 "$dir/sondrex-cli.exe" --lang ENG --set ViewOzi=1 --target-path "Z:$root/$dir" \
        "Z:$root/$dir/track.csv" 2>&1 </dev/null | tr -d '\r' | grep 'oziapi' || true)
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  echo "64-bit sondrex-cli.exe beside the 32-bit OziAPI.dll:$out"
  case $out in *32-bit*) ;; *) echo "the 64-bit build does not name the 32-bit library" >&2; return 1 ;; esac
}

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine)
windows_build windows mingw-w64-x86_64.cmake "$wine64" win64
built=(64)
if [ -x /usr/lib/wine/wine ] && file -L /usr/lib/wine/wine | grep -q '32-bit' && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  windows_build windows-i686 mingw-w64-i686.cmake /usr/lib/wine/wine win32
  built+=(32)
  ozi_other_bits
else
  echo "no 32-bit Wine (Debian: dpkg --add-architecture i386; wine32:i386) or no i686 MinGW-w64: the 32-bit build and its tests did not run"
fi

# The files each build ships: for now sondrex-cli.exe alone.
rm -rf build/windows/dist build/windows-i686/dist build/sondrex-cli-windows.zip
mkdir -p build/windows/dist
cp build/windows/bin/sondrex-cli.exe build/windows/dist/
if [ "${#built[@]}" = 2 ]; then
  mkdir -p build/windows-i686/dist
  cp build/windows-i686/bin/sondrex-cli.exe build/windows-i686/dist/
fi
bash tools/windows_installer.sh
