#!/usr/bin/env bash
# Windows builds: installs what is missing, takes Qt and GDAL for Windows from
# tools/windows_deps.sh (built once per machine into the user's cache) and
# cross-builds the whole program with MinGW-w64 for 64-bit Windows
# (build/windows) and 32-bit Windows (build/windows-i686, the build that can
# load OziExplorer's 32-bit OziAPI.dll): the window sondrex.exe, sondrex-cli.exe,
# the maps and pictures modules and the test programs. Then, under the Wine of
# each processor: the tests; every sondrex-cli command against the Linux
# build's outputs; the window on Xvfb (screenshots in three languages, a job
# whose point file must equal the Linux window's; the 32-bit one with the
# stand-in OziAPI.dll). Leaves, per build, dist/ with exactly what ships
# (build/windows/dist, build/windows-i686/dist) and hands them to
# tools/windows_installer.sh (the installers and the zip, tested under Wine).
# Without 32-bit Wine
# (wine32:i386) the 32-bit part is left out, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

# The programs' packages (the Linux build compared against), then this layer's own.
bash tools/setup.sh
packages=(cmake g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest libcli11-dev nsis wine wine64
          fonts-wine xvfb gdal-bin sqlite3 unzip zip)
. tools/install_missing.sh
install_missing "${packages[@]}"
install_i386 wine32:i386 || true

# Qt and GDAL for Windows: without them there is no window and no maps, so
# the run fails here rather than build less.
mkdir -p build
if ! tools/windows_deps.sh 2>&1 | tee build/windows-deps.log; then
  echo "windows.sh: the Windows libraries (Qt, GDAL) are not in the cache and could not be built" \
       "(tools/windows_deps.sh; its output above and in build/windows-deps.log): without them there" \
       "is no Windows window and no maps, so the Windows build stops here" >&2
  exit 1
fi
deps=$(tail -n 1 build/windows-deps.log)

# The Linux build: the other side of every comparison. A build folder of its
# own keeps its choice of tests; a new one needs none.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DSONDREX_WITH_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${tests[@]}" >/dev/null
cmake --build build -j"$jobs" --target sondrex-cli sondrex sondrex-make-sample
samples=${SONDREX_SAMPLES_DIR:-$(cd "$root/.." && pwd)/shared/samples}
inputs=build/windows-inputs
rm -rf "$inputs"
mkdir -p "$inputs"
sl2=$samples/arabia_example.sl2
sl3=$samples/fionnbanks_22mm_100MCAL1.sl3
if [ ! -f "$sl2" ] || [ ! -f "$sl3" ]; then
  echo "no real recordings in $samples: the bundled sample survey instead"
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
  # The maps module (GDAL) and the pictures module (Qt) on every command that needs them.
  "map|map --lang ENG --cell 1 --interval 0.5|$sl2 $root/$inputs/boat.log"
  "points|points --lang ENG|$sl2 $root/$inputs/boat.log@+0.1"
  "image|image --lang ENG|$sl2"
  "mosaic|mosaic --lang ENG --cell 0.2|$sl3"
  "mosaic-xyz|mosaic --lang ENG --tiles xyz|$sl3"
  "mosaic-mbtiles|mosaic --lang ENG --tiles mbtiles|$sl3"
  "waypoint|--lang ENG --waypoint 6900=relief --waypoint 7100=fish|$sl2"
)


# Wine in a prefix of its own per build; one server for the whole of it.
# wine_prefix OUT LOADER ARCH: sets WINEPREFIX and friends, starts the server.
wine_prefix() {
  local out=$1 loader=$2 arch=$3
  server=/usr/lib/wine/wineserver
  [ "$arch" = win32 ] && [ -x /usr/lib/wine/wineserver32 ] && server=/usr/lib/wine/wineserver32
  [ -x "$server" ] || server=$(command -v wineserver)
  # No debugger on a crash: the program ends with the error, nothing waits.
  export WINEPREFIX="$root/$out/wineprefix" WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot --init </dev/null >/dev/null 2>&1
  # Its helper processes must not hold ctest's output open: started detached first.
  "$server" -w
  "$server" -p </dev/null >/dev/null 2>&1 || true
  "$loader" cmd /c exit </dev/null >/dev/null 2>&1
}

# graphics LOADER null|x11: Wine's graphics driver. The null driver still makes
# windows (the tests); the window's own runs draw on Xvfb.
graphics() {
  "$server" -k >/dev/null 2>&1 || true
  "$server" -w
  "$1" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$2" /f </dev/null >/dev/null 2>&1
}

# same_outputs LINUX WINDOWS: every file of the two folders the same, byte for
# byte; where GDAL's files differ in bytes, the same content, named:
# GeoTIFFs (deflate of another zlib) the same pixels and tags once written
# uncompressed by one GDAL, GeoPackage/MBTiles the same tables and rows but
# the time of writing (gpkg_contents.last_change), KMZ the same entries, GPX,
# GeoJSON and KML the same text with numbers equal to 1e-12 (PROJ's
# coordinates on another C library's trigonometry).
same_outputs() {
  local a=$1 b=$2 rel ok=0 t
  if [ "$(cd "$a" && find . -type f | sort)" != "$(cd "$b" && find . -type f | sort)" ]; then
    echo "  other files: $(diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) | grep '^[<>]' | tr '\n' ' ')"
    return 1
  fi
  t=$(mktemp -d)
  while IFS= read -r rel; do
    cmp -s "$a/$rel" "$b/$rel" && continue
    case $rel in
      *.tif)
        gdal_translate -q -co COMPRESS=NONE "$a/$rel" "$t/a.tif" && gdal_translate -q -co COMPRESS=NONE "$b/$rel" "$t/b.tif" &&
        if cmp -s "$t/a.tif" "$t/b.tif" &&
           [ "$(gdalinfo -mdd all "$a/$rel" | grep -v "$a")" = "$(gdalinfo -mdd all "$b/$rel" | grep -v "$b")" ]; then
          echo "  $rel: other compressed tiles (TileByteCounts), the same pixels, tags and metadata"
          continue
        fi ;;
      *.gpkg|*.mbtiles)
        local stamp="s/'[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T[0-9:.]*Z'/'(time)'/g"
        if diff <(sqlite3 "$a/$rel" .dump | sed "$stamp") <(sqlite3 "$b/$rel" .dump | sed "$stamp") >/dev/null; then
          echo "  $rel: other bytes, the same tables and rows but the time of writing (sqlite3 .dump)"
          continue
        fi
        diff <(sqlite3 "$a/$rel" .dump | sed "$stamp") <(sqlite3 "$b/$rel" .dump | sed "$stamp") | head -n 6 | cut -c1-200 ;;
      *_levels.csv)
        # The sources as they were named: Z:/... on Wine's side.
        if cmp -s "$a/$rel" <(sed 's|^Z:/|/|' "$b/$rel"); then
          echo "  $rel: the same but for the sources' names, given with the drive Z: to Windows"
          continue
        fi ;;
      *.gpx|*.geojson|*.kml)
        if awk -f tools/same_numbers.awk "$a/$rel" "$b/$rel"; then
          echo "  $rel: the same text, its numbers equal to 1e-12 (the last digits of some coordinates differ)"
          continue
        fi ;;
      *.kmz)
        if [ "$(unzip -Z1 "$a/$rel")" = "$(unzip -Z1 "$b/$rel")" ] &&
           unzip -Z1 "$a/$rel" | while IFS= read -r e; do cmp -s <(unzip -p "$a/$rel" "$e") <(unzip -p "$b/$rel" "$e") || exit 1; done; then
          echo "  $rel: other bytes, the same entries with the same bytes (zip times)"
          continue
        fi ;;
    esac
    echo "  $rel differs"
    ok=1
  done < <(cd "$a" && find . -type f | sed 's|^\./||' | sort)
  rm -rf "$t"
  return $ok
}

# make_dist OUT: OUT/dist with exactly what ships, from OUT/bin.
make_dist() {
  local out=$1 f
  rm -rf "$out/dist"
  mkdir -p "$out/dist"
  for f in sondrex.exe sondrex-cli.exe sondrex-maps.dll sondrex-qtimage.dll; do
    [ -f "$out/bin/$f" ] || { echo "windows.sh: $out/bin/$f was not built" >&2; return 1; }
    cp "$out/bin/$f" "$out/dist/"
  done
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    mkdir -p "$out/dist/$(dirname "$f")"
    cp "$out/bin/$f" "$out/dist/$f"
  done <"$out/bin/windows-runtime.txt"
}

# windows_build NAME TOOLCHAIN LOADER ARCH DEPS: builds into build/NAME with the
# libraries of DEPS, runs its tests under LOADER in a prefix of ARCH (win64 or
# win32) of its own, and compares its programs with the Linux ones.
windows_build() {
  local name=$1 toolchain=$2 loader=$3 arch=$4 prefix=$5
  local out=build/$name
  echo "== $name: MinGW-w64 build for $arch, tests under $loader"
  # A build folder of another toolchain (the former sondrex-cli-only build) starts anew.
  if [ -f "$out/CMakeCache.txt" ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE:.*=$prefix/lib/cmake/Qt6/qt.toolchain.cmake\$" "$out/CMakeCache.txt"; then
    rm -rf "$out"
  fi
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=""
  cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DSONDREX_WITH_GUI=ON \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
  unset PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
  wine_prefix "$out" "$loader" "$arch"
  trap '"'"$server"'" -k >/dev/null 2>&1 || true' EXIT
  graphics "$loader" null
  cmake --build "$out" -j"$jobs"
  make_dist "$out"

  # Tests of the window written for Linux alone (POSIX paths and separators,
  # ImageMagick, the single-instance socket) are not run here, and named.
  local linux_only=(StartButton.RunsTheEchogramJobAndRestoresTheWindow MakeScrn.SavesTheGraphsNamedByTheTimeOfDay
    SingleInstance.ALaterStartBringsTheFirstToTheFront SettingsFilePath.SitsBesideTheProgramWithoutDoubledSeparator
    SettingsFile.FirstRunShowsBuiltInValues MapButton.MakesTheMapOfTheChosenFilesAndOpensItsPicture
    HelpButton.WritesTheFileBesideTheProgramAndOpensIt OpenPath.ProgramFolderOrHomeWithOneSeparator
    SourceButton.TakesTheChosenFileOpensAtTheSourceAndKeepsItOnCancel MapButton.ShowsThePictureItselfWhereNothingOpensIt)
  local failed=0
  # Under a loaded machine Wine now and then fails to start a child or a test
  # program; a test that fails passes only when its second run does.
  (cd "$out" && ctest --output-on-failure -j"$jobs" --repeat until-pass:2 -E "^($(IFS='|'; echo "${linux_only[*]}"))\$") || failed=1
  echo "window tests not run under Wine ($name, written for Linux alone): ${linux_only[*]}"
  # Each test program is one ctest entry here: name the tests they skipped.
  local skipped
  skipped=$(grep -h '^\[  SKIPPED \] [A-Za-z]' "$out/Testing/Temporary/LastTest.log" | grep -v ' ms)$' | sort -u || true)
  [ -z "$skipped" ] || printf 'skipped under Wine (%s):\n%s\n' "$name" "$skipped"

  # The same sources through the Linux and the shipped Windows sondrex-cli: every output the same.
  local compare=$out/compare c run args sources files s wsources
  rm -rf "$compare"
  for c in "${cases[@]}"; do
    IFS="|" read -r run args sources <<<"$c"
    mkdir -p "$compare/linux/$run" "$compare/windows/$run"
    wsources=()
    for s in $sources; do wsources+=("Z:$s"); done
    # shellcheck disable=SC2086
    timeout 600 build/bin/sondrex-cli $args --target-path "$compare/linux/$run" --target-name "$run" $sources \
      >"$compare/linux/$run.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/linux/$run.stdout"
    # shellcheck disable=SC2086
    timeout 600 "$loader" "$out/dist/sondrex-cli.exe" $args --target-path "Z:$root/$compare/windows/$run" --target-name "$run" \
      "${wsources[@]}" >"$compare/windows/$run.stdout" 2>/dev/null </dev/null || echo "exit $?" >>"$compare/windows/$run.stdout"
    if [ "$run" = csv-log ]; then
      # Short CSV rows carry no time: the track is dated by the clock of each run.
      for plt in "$compare"/{linux,windows}/"$run"/*.plt; do
        awk -F, -v OFS=, 'NR > 6 { $5 = $6 = $7 = "(run time)" } { print }' "$plt" >"$plt.tmp" && mv "$plt.tmp" "$plt"
      done
    fi
    files=$(find "$compare/linux/$run" -type f | wc -l)
    if same_outputs "$compare/linux/$run" "$compare/windows/$run" &&
       cmp -s "$compare/linux/$run.stdout" "$compare/windows/$run.stdout" && [ "$files" -gt 0 ]; then
      echo "same on Linux and Windows ($name): $run ($files files, $(tail -n 1 "$compare/linux/$run.stdout"))"
    else
      echo "DIFFERENT on Linux and Windows ($name): $run"
      diff "$compare/linux/$run.stdout" "$compare/windows/$run.stdout" | head -n 5 || true
      failed=1
    fi
  done
  window_runs "$name" "$loader" "$arch" || failed=1
  "$server" -k >/dev/null 2>&1 || true
  trap - EXIT
  return $failed
}

# window_runs NAME LOADER ARCH: the shipped window under Wine on Xvfb: a job from
# its command line whose outputs must equal the Linux window's, screenshots
# wide and folded in each language, and (32-bit) the OziExplorer link.
window_runs() {
  local name=$1 loader=$2 arch=$3 out=build/$1 run=build/$1/window failed=0
  rm -rf "$run"
  mkdir -p "$run/linux" "$run/screenshots"
  cp -r "$out/dist" "$run/windows"
  local display=99
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  export DISPLAY=:$display
  graphics "$loader" x11

  # A job as the user would start it, with no settings file yet (the target is
  # the program's folder); closing writes the settings file.
  cp build/bin/sondrex "$run/linux/"
  (cd "$run/linux" && QT_QPA_PLATFORM=offscreen timeout 300 ./sondrex --start "$sl2" >/dev/null 2>&1) || failed=1
  timeout 300 "$loader" "$run/windows/sondrex.exe" --start "Z:$sl2" </dev/null >/dev/null 2>&1 || failed=1
  local stem f
  stem=$(basename "${sl2%.*}")
  for f in "$run/linux/$stem".*; do
    if ! cmp -s "$f" "$run/windows/$(basename "$f")"; then
      echo "window job DIFFERENT on Linux and Windows ($name): $(basename "$f")"
      failed=1
    fi
  done
  if [ -f "$run/linux/$stem.csv" ] && [ "$failed" = 0 ]; then
    echo "window job the same on Linux and Windows ($name): $(cd "$run/linux" && ls "$stem".* | tr '\n' ' ')"
  else
    echo "window job ($name): no point file or another one" >&2
    failed=1
  fi
  [ -f "$run/windows/sondrex.ini" ] || { echo "window ($name): closing wrote no settings file" >&2; failed=1; }

  # Screenshots: the settings of that job, in each language, a tidy source.
  local lang shot
  for lang in RUS ENG DEU; do
    sed -i -e "s/^DefLang=.*/DefLang=$lang\r/" -e 's/^Source=.*/Source=C:\\Sonar\\lake.sl2\r/' \
      -e 's/^TargetPath=.*/TargetPath=C:\\Sonar\\\r/' "$run/windows/sondrex.ini"
    for shot in wide folded; do
      local png=$run/screenshots/window-$lang-$shot.png fold=()
      [ "$shot" = folded ] && fold=(--fold)
      timeout 120 "$loader" "$run/windows/sondrex.exe" "${fold[@]}" --screenshot "Z:$root/$png" </dev/null >/dev/null 2>&1 || true
      if [ -s "$png" ] && file "$png" | grep -q 'PNG image data'; then
        echo "window screenshot ($name): $png ($(file -b "$png" | cut -d, -f2 | tr -d ' '))"
      else
        echo "window ($name): no screenshot $png" >&2
        failed=1
      fi
    done
  done

  if [ "$arch" = win32 ]; then ozi_window "$name" "$loader" || failed=1; fi
  graphics "$loader" null
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  unset DISPLAY
  return $failed
}

# ozi_window NAME LOADER: the 32-bit window beside the stand-in OziAPI.dll, a
# job with ViewOzi on and a relief mark: its calls as the 32-bit sondrex-cli's.
ozi_window() {
  local name=$1 loader=$2 out=build/$1 dir=build/$1/window/ozi
  rm -rf "$dir"
  cp -r "$out/dist" "$dir"
  cp "$out/ozi_standin/full/OziAPI.dll" "$dir/"
  mkdir -p "$dir/cli"
  export OZI_STANDIN_LOG="Z:$root/$dir/window-calls.log"
  timeout 300 "$loader" "$dir/sondrex.exe" --set ViewOzi=1 --mark relief --start "Z:$sl2" </dev/null >/dev/null 2>&1 || true
  export OZI_STANDIN_LOG="Z:$root/$dir/cli-calls.log"
  # The window's first point takes the mark: for sondrex-cli, the first scan.
  timeout 300 "$loader" "$dir/sondrex-cli.exe" --settings "Z:$root/$dir/sondrex.ini" --set ViewOzi=1 \
    --waypoint 0=relief --target-path "Z:$root/$dir/cli" "Z:$sl2" </dev/null >/dev/null 2>&1 || true
  unset OZI_STANDIN_LOG
  local calls
  calls=$(tr -d '\r' <"$dir/window-calls.log" 2>/dev/null | awk '{ print $1 }' | uniq -c | awk '{ print $2 " x" $1 }' | tr '\n' ' ')
  echo "32-bit window with the stand-in OziAPI.dll ($name): $calls"
  if [ -s "$dir/window-calls.log" ] && cmp -s "$dir/window-calls.log" "$dir/cli-calls.log" &&
     grep -q '^oziCreateTrackPoint' "$dir/window-calls.log" && grep -q '^oziCreateWP' "$dir/window-calls.log"; then
    echo "  the same calls in the same order as sondrex-cli.exe's, track points and the waypoint among them"
  else
    echo "  DIFFERENT from sondrex-cli.exe's calls, or no track point or waypoint:" >&2
    diff <(tr -d '\r' <"$dir/window-calls.log" 2>/dev/null) <(tr -d '\r' <"$dir/cli-calls.log" 2>/dev/null) | head -n 8 >&2 || true
    return 1
  fi
}

# The 64-bit build, given the 32-bit OziAPI.dll: the link names the build to take.
ozi_other_bits() {
  local dir=build/windows/ozi-32 out
  rm -rf "$dir"
  cp -r build/windows/dist "$dir"
  cp build/windows-i686/ozi_standin/full/OziAPI.dll "$dir/"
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
# Both builds run to their end; any failure fails the run at the end.
status=0
windows_build windows mingw-w64-x86_64.cmake "$wine64" win64 "$deps/x86_64" || status=1
built=(64)
if [ -x /usr/lib/wine/wine ] && file -L /usr/lib/wine/wine | grep -q '32-bit' && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  windows_build windows-i686 mingw-w64-i686.cmake /usr/lib/wine/wine win32 "$deps/i686" || status=1
  built+=(32)
  ozi_other_bits || status=1
else
  echo "no 32-bit Wine (Debian: dpkg --add-architecture i386; wine32:i386) or no i686 MinGW-w64: the 32-bit build and its tests did not run"
fi

if [ "$status" != 0 ]; then
  echo "windows.sh: Windows tests FAILED (see above)" >&2
  exit 1
fi

# The installers and the zip, from the dist folders.
bash tools/windows_installer.sh
