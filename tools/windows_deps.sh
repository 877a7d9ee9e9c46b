#!/usr/bin/env bash
# The libraries of the Windows builds, cross-built with MinGW-w64 from
# Debian's own source packages: qtbase (the window and the pictures) and GDAL
# with PROJ, SQLite and expat (the maps), for 64-bit (x86_64) and 32-bit
# (i686) Windows, with the same toolchain files as the program.
#
#   tools/windows_deps.sh              build what is missing, then print the folder
#   tools/windows_deps.sh --print-dir  print the folder; fail when it is not built
#
# The folder lies outside the clone, in the user's cache:
#   ${SONDREX_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sondrex/windows-deps}/KEY/{x86_64,i686}
# KEY names the source versions and the toolchain, so a newer Debian package,
# compiler or toolchain file builds anew beside the old one; a second run with
# the same KEY only checks and takes seconds. Removing the folder clears it.
# The last line of the output is the KEY folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=build
case ${1:-} in
  --print-dir) mode=print ;;
  "") ;;
  *) echo "usage: $0 [--print-dir]" >&2; exit 2 ;;
esac

cache=${SONDREX_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sondrex/windows-deps}
jobs=$(nproc)
[ "$jobs" -le 12 ] || jobs=12
sources=(qt6-base gdal proj sqlite3 expat)
arches=(x86_64 i686)

fail() { echo "windows_deps.sh: $*" >&2; exit 1; }

if [ "$mode" = build ]; then
  # Host tools: Qt's own build tools of the same version (moc, rcc, uic) and
  # what the source packages' builds run on the build machine.
  packages=(cmake ninja-build perl dpkg-dev tcl sqlite3 gcc make xz-utils
            qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
  . tools/install_missing.sh
  install_missing "${packages[@]}"
fi

# A source list for Debian's own suites, where none is set, so that
# apt-get source finds the packages (signed like the binary lists).
source_versions() {
  local p v out=""
  for p in "${sources[@]}"; do
    v=$(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
    [ -n "$v" ] || return 1
    out+="$p=$v "
  done
  echo "$out"
}
if ! versions=$(source_versions); then
  [ "$mode" = build ] || fail "no source list for Debian's packages: run tools/windows_deps.sh to add it"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$list" | $sudo tee /etc/apt/sources.list.d/sondrex-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee /etc/apt/sources.list.d/sondrex-deb-src.list >/dev/null
  else
    fail "no Debian source list to copy (/etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list)"
  fi
  echo "added a source list for Debian's suites; apt-get update"
  $sudo apt-get update -qq
  versions=$(source_versions) || fail "apt-get source cannot find ${sources[*]} even with a source list"
fi

# The key: the sources, the compilers, the toolchain files and the recipe
# below (raise recipe when a step or an option of it changes).
recipe=2
compilers=$(for a in "${arches[@]}"; do "$a-w64-mingw32-g++-posix" -dumpfullversion 2>/dev/null || echo "$a:none"; done | tr '\n' ' ')
runtime=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo none)
toolchains=$(cat cmake/mingw-w64.cmake cmake/mingw-w64-x86_64.cmake cmake/mingw-w64-i686.cmake | sha256sum | cut -c1-12)
qt_version=${versions#*qt6-base=}; qt_version=${qt_version%%[+ ]*}
gdal_version=${versions#*gdal=}; gdal_version=${gdal_version%%[+ ]*}
key="qt$qt_version-gdal$gdal_version-$(echo "$versions $compilers $runtime $toolchains recipe $recipe" | sha256sum | cut -c1-12)"
dir=$cache/$key

built() { [ -f "$dir/$1/.complete" ]; }
if [ "$mode" = print ]; then
  for a in "${arches[@]}"; do
    built "$a" || fail "$dir/$a is not built (sources: $versions): run tools/windows_deps.sh"
  done
  echo "$dir"
  exit 0
fi

# One build at a time per cache: a second run (another clone, CI) waits for
# the first and then finds the libraries built.
mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
  echo "another windows_deps.sh builds into $cache: waiting for it"
  flock 9
fi
missing=()
for a in "${arches[@]}"; do built "$a" || missing+=("$a"); done
if [ ${#missing[@]} -eq 0 ]; then
  echo "Windows libraries up to date ($versions)"
  echo "$dir"
  exit 0
fi

host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[ "${host_qt%%+*}" = "${qt_version}" ] ||
  fail "Qt's host tools are $host_qt, the source package is $qt_version: they must be one version"

start=$(date +%s)
echo "building the Windows libraries into $dir (${missing[*]}; $jobs jobs, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "sources: $versions"
work=$dir/work
src=$work/src
mkdir -p "$src"

# The sources, as apt-get source unpacks them (Debian's patches applied, its
# signatures checked). Only this script's own changes are made on top.
if [ ! -f "$src/.unpacked" ]; then
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq "${sources[@]}" >/dev/null)
  # expat's CMake build defines XML_DTD empty while Debian's security patches test XML_DTD == 1.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src"/expat-*/expat/expat_config.h.cmake
  grep -q '^#cmakedefine XML_DTD 1$' "$src"/expat-*/expat/expat_config.h.cmake || fail "expat: XML_DTD not found to fix"
  # PROJ keeps no built-in data folder: a build machine's path means nothing on
  # the user's Windows; the maps module names the folder beside the program.
  sed -i 's/^add_definitions(-DPROJ_DATA="${PROJ_DATA_PATH}")$//' "$src"/proj-*/src/lib_proj.cmake
  ! grep -q 'DPROJ_DATA=' "$src"/proj-*/src/lib_proj.cmake || fail "PROJ: built-in data folder not found to drop"
  # SQLite's Debian source has no amalgamation: made once, on the build machine.
  (cd "$src"/sqlite3-* && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  touch "$src/.unpacked"
fi
qtbase=$(echo "$src"/qt6-base-*/); gdal=$(echo "$src"/gdal-*/); proj=$(echo "$src"/proj-*/)
expat=$(echo "$src"/expat-*/expat/); sqlite=$(echo "$src"/sqlite3-*/)

# build DIR: builds there, its output kept in DIR.log and its end shown when it fails.
build() {
  cmake --build "$1" -j"$jobs" >"$1.log" 2>&1 || { grep -A 12 -m 3 'FAILED\|error:' "$1.log" | cut -c1-400; fail "building $1 failed (log: $1.log)"; }
}

build_arch() {
  local arch=$1 prefix=$dir/$1 b=$work/build-$1
  local toolchain=$root/cmake/mingw-w64-$arch.cmake cc=$arch-w64-mingw32-gcc-posix
  local cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")
  local t0
  # pkg-config would hand the build machine's own libraries to the checks.
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=""
  # A run cut short resumes after the last library it completed.
  mkdir -p "$prefix/lib" "$prefix/include" "$b"

  t0=$(date +%s)
  if [ ! -f "$prefix/.built-gdal" ]; then
  echo "== $arch: expat"
  cmake -S "$expat" -B "$b/expat" "${cmake_common[@]}" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
  build "$b/expat"
  cmake --install "$b/expat" >/dev/null

  echo "== $arch: SQLite"
  # R*Tree for GeoPackage's spatial index; column metadata for GDAL's SQLite driver.
  mkdir -p "$b/sqlite"
  "$cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_ENABLE_COLUMN_METADATA=1 \
    -DSQLITE_OMIT_LOAD_EXTENSION=1 -c "$sqlite/sqlite3.c" -o "$b/sqlite/sqlite3.o"
  "$arch-w64-mingw32-ar" rcs "$prefix/lib/libsqlite3.a" "$b/sqlite/sqlite3.o"
  cp "$sqlite/sqlite3.h" "$sqlite/sqlite3ext.h" "$prefix/include/"

  echo "== $arch: PROJ"
  # Its own copy of SQLite stays inside the DLL.
  cmake -S "$proj" -B "$b/proj" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DBUILD_APPS=OFF \
    -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DEXE_SQLITE3="$(command -v sqlite3)" \
    -DSQLITE3_INCLUDE_DIR="$prefix/include" -DSQLITE3_LIBRARY="$prefix/lib/libsqlite3.a" \
    -DCMAKE_SHARED_LINKER_FLAGS="-Wl,--exclude-libs,ALL" >/dev/null
  build "$b/proj"
  cmake --install "$b/proj" >/dev/null
  [ -f "$prefix/share/proj/proj.db" ] || fail "$arch: PROJ installed no proj.db"

  echo "== $arch: GDAL"
  # The drivers of the maps module and nothing else (JPEG for the KMZ's opaque
  # tiles; MBTiles needs MVT, which needs OSM); GDAL's internal copies of
  # libtiff, libgeotiff, libpng, libjpeg, zlib, json-c, LERC and qhull.
  cmake -S "$gdal" -B "$b/gdal" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=ON \
    -DBUILD_APPS=OFF -DBUILD_TESTING=OFF -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF -DBUILD_CSHARP_BINDINGS=OFF \
    -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_INTERNAL_LIBS=ON -DGDAL_USE_SQLITE3=ON -DGDAL_USE_EXPAT=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_HDF5=ON \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF \
    -DGDAL_ENABLE_DRIVER_PNG=ON -DGDAL_ENABLE_DRIVER_JPEG=ON -DGDAL_ENABLE_DRIVER_KMLSUPEROVERLAY=ON \
    -DGDAL_ENABLE_DRIVER_MBTILES=ON \
    -DOGR_ENABLE_DRIVER_SQLITE=ON -DOGR_ENABLE_DRIVER_GPKG=ON -DOGR_ENABLE_DRIVER_GEOJSON=ON \
    -DOGR_ENABLE_DRIVER_GPX=ON -DOGR_ENABLE_DRIVER_KML=ON -DOGR_ENABLE_DRIVER_MVT=ON -DOGR_ENABLE_DRIVER_OSM=ON \
    -DPROJ_DIR="$prefix/lib/cmake/proj" \
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a" \
    -DCMAKE_SHARED_LINKER_FLAGS="-Wl,--exclude-libs,ALL" >"$b/gdal.configure.log"
  build "$b/gdal"
  cmake --install "$b/gdal" >/dev/null
  touch "$prefix/.built-gdal"
  echo "   $arch: expat, SQLite, PROJ, GDAL in $(( $(date +%s) - t0 )) s"
  fi

  t0=$(date +%s)
  echo "== $arch: qtbase"
  # Qt Test stays: the window's tests run under Wine too.
  # Debian's tarball lacks wintab, so no tablet events; Direct2D off needs
  # DirectWrite 3 off too, or the windows plugin lacks its font database.
  cmake -S "$qtbase" -B "$b/qtbase" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF >"$b/qtbase.configure.log"
  build "$b/qtbase"
  cmake --install "$b/qtbase" >/dev/null
  [ -f "$prefix/plugins/platforms/qwindows.dll" ] || fail "$arch: Qt built no windows platform plugin"
  echo "   $arch: qtbase in $(( $(date +%s) - t0 )) s"

  rm -rf "$b"
  echo "$versions" >"$prefix/.complete"
}

for a in "${missing[@]}"; do build_arch "$a"; done
rm -rf "$work"
echo "Windows libraries built in $(( $(date +%s) - start )) s (nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "$dir"
