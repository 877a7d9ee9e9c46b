#!/usr/bin/env bash
# Windows build: installs what is missing, cross-builds the job libraries,
# sondrex-cli.exe and the test programs with MinGW-w64, runs the tests under
# Wine, checks that sondrex-cli.exe writes the same bytes as the Linux build
# and leaves build/sondrex-cli-windows-x86_64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

packages=(cmake g++-mingw-w64-x86-64-posix googletest libcli11-dev wine wine64 zip)
. tools/install_missing.sh
install_missing "${packages[@]}"

out=build/windows
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSONDREX_WITH_GUI=OFF >/dev/null
cmake --build "$out" -j"$jobs"

# Wine in its own prefix; one server for the whole run. Its helper processes
# must not hold ctest's output open, so the server and they start detached first.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEPREFIX="$root/$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init </dev/null >/dev/null 2>&1
# No display: Wine's null graphics driver still makes windows (the Explorer look-up test).
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
"$wineserver" -w
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

(cd "$out" && ctest --output-on-failure -j"$jobs")
# Each test program is one ctest entry here: name the tests they skipped.
skipped=$(grep -h '^\[  SKIPPED \] [A-Za-z]' "$out/Testing/Temporary/LastTest.log" | grep -v ' ms)$' | sort -u || true)
[ -z "$skipped" ] || printf 'skipped under Wine:\n%s\n' "$skipped"

# The same sources through the Linux and the Windows sondrex-cli: every output byte for byte.
if [ ! -x build/bin/sondrex-cli ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$jobs" --target sondrex-cli
fi
samples=${SONDREX_SAMPLES_DIR:-$(cd "$root/.." && pwd)/shared/samples}
compare="$out/compare"
rm -rf "$compare"
mkdir -p "$compare/in"
sl2=$samples/arabia_example.sl2
sl3=$samples/fionnbanks_22mm_100MCAL1.sl3
if [ ! -f "$sl2" ] || [ ! -f "$sl3" ]; then
  echo "no real recordings in $samples: the bundled sample survey instead"
  cmake --build build -j"$jobs" --target sondrex-make-sample >/dev/null
  build/bin/sondrex-make-sample --scans 600 "$compare/in/lake.sl2" >/dev/null
  build/bin/sondrex-make-sample --format 3 --scans 600 "$compare/in/lake.sl3" >/dev/null
  sl2=$compare/in/lake.sl2
  sl3=$compare/in/lake.sl3
fi

# Logs made from the recording's own points: a sounder CSV log and an NMEA log.
build/bin/sondrex-cli --lang ENG --set DistDiff=0 --target-path "$compare/in" --target-name points "$sl2" >/dev/null 2>&1
awk -F, 'BEGIN { printf "lat;lon;depth\r\n" } NF >= 3 { printf "%s;%s;%s\r\n", $1, $2, $3 }' \
  "$compare/in/points.csv" >"$compare/in/track.csv"
awk -F, 'function nmea(v, w,   d, m) { d = int(v < 0 ? -v : v); m = ((v < 0 ? -v : v) - d) * 60;
                                     return sprintf("%0" w "d%07.4f", d, m) }
  NF >= 4 {
    t = substr($4, 12, 2) substr($4, 15, 2) substr($4, 18, 2);
    date = substr($4, 9, 2) substr($4, 6, 2) substr($4, 3, 2);
    lat = nmea($1, 2) "," ($1 < 0 ? "S" : "N"); lon = nmea($2, 3) "," ($2 < 0 ? "W" : "E");
    printf "$GPRMC,%s,A,%s,%s,0.0,0.0,%s,,,A*00\r\n", t, lat, lon, date;
    printf "$GPGGA,%s,%s,%s,1,08,0.9,100,M,14,M,,*00\r\n", t, lat, lon;
    printf "$SDDBT,%.1f,f,%.1f,M,%.1f,F*00\r\n", $3 / 0.3048, $3, $3 / 1.8288 }' \
  "$compare/in/points.csv" >"$compare/in/boat.log"

cases=(
  "sl2-downscan|--lang ENG|$sl2"
  "sl2-primary-cut-utm|--lang ENG --channel primary --set DistDiff=0 --set MakeCut=1 --set UseUTM=1 --set DucerX=-40 --set DucerY=120|$sl2"
  "sl3-primary|--lang RUS --channel primary --set DistDiff=0 --set UseHead=0|$sl3"
  "csv-log|--lang DEU --set DistDiff=0 --set DepthDiff=5|$compare/in/track.csv"
  "nmea-log|--lang ENG --set DistDiff=2|$compare/in/boat.log"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name args source <<<"$c"
  mkdir -p "$compare/linux/$name" "$compare/windows/$name"
  # shellcheck disable=SC2086
  build/bin/sondrex-cli $args --target-path "$compare/linux/$name" --target-name "$name" "$source" \
    >"$compare/linux/$name.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/linux/$name.stdout"
  # shellcheck disable=SC2086
  "$wine" "$out/bin/sondrex-cli.exe" $args --target-path "Z:$root/$compare/windows/$name" --target-name "$name" \
    "Z:$source" >"$compare/windows/$name.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/windows/$name.stdout"
  if [ "$name" = csv-log ]; then
    # Short CSV rows carry no time: the track is dated by the clock of each run.
    for plt in "$compare"/{linux,windows}/"$name"/*.plt; do
      awk -F, -v OFS=, 'NR > 6 { $5 = $6 = $7 = "(run time)" } { print }' "$plt" >"$plt.tmp" && mv "$plt.tmp" "$plt"
    done
  fi
  files=$(ls "$compare/linux/$name" | wc -l)
  if diff -r "$compare/linux/$name" "$compare/windows/$name" >/dev/null &&
     cmp -s "$compare/linux/$name.stdout" "$compare/windows/$name.stdout" && [ "$files" -gt 0 ]; then
    echo "same bytes on Linux and Windows: $name ($files files, $(tail -n 1 "$compare/linux/$name.stdout"))"
  else
    echo "DIFFERENT on Linux and Windows: $name"
    diff -r "$compare/linux/$name" "$compare/windows/$name" | head -n 20 || true
    diff "$compare/linux/$name.stdout" "$compare/windows/$name.stdout" | head -n 5 || true
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1

rm -f build/sondrex-cli-windows-x86_64.zip
zip -q -j -X build/sondrex-cli-windows-x86_64.zip "$out/bin/sondrex-cli.exe" README.md
echo "Windows tests passed; build/sondrex-cli-windows-x86_64.zip holds sondrex-cli.exe"
