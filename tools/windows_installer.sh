#!/usr/bin/env bash
# Windows installers: from the dist folder of each Windows build
# (build/windows/dist, build/windows-i686/dist: every file the build ships)
# makes build/sondrex-setup-64bit.exe, build/sondrex-setup-32bit.exe and
# build/sondrex-windows.zip (a folder per build, the installer's files), then
# tests each installer under the Wine of its processor in a fresh prefix: a
# silent install, the installed sondrex-cli.exe against the Linux bytes, the
# installed window's settings folder, an upgrade over an earlier version and
# a silent uninstall. tools/windows.sh calls it after the builds.
#   --no-test   make them only
# A build without a dist folder is left out, and said so; none at all fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
test=1
[ "${1:-}" = --no-test ] && test=0

command -v makensis >/dev/null || { echo "makensis not found (Debian: nsis; tools/windows.sh installs it)" >&2; exit 1; }
version=$(sed -n 's/^project(sondrex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=build/windows-installer
mkdir -p "$work"

# nsis_text TEXT: TEXT inside an NSIS string ("$" and quotes escaped).
nsis_text() { printf '%s' "$1" | sed -e 's/\$/$$/g' -e 's/"/$\\"/g'; }

# make_installer BITS STAGE OUTFILE: the installer of everything in STAGE.
make_installer() {
  local bits=$1 stage=$2 outfile=$3 files remove f rel dir last="" tag
  tag=$(basename "$outfile" .exe)
  files=$root/$work/$tag-files.nsh
  remove=$root/$work/$tag-remove.nsh
  : >"$files"
  : >"$remove"
  while IFS= read -r f; do
    rel=${f#./}
    dir=$(dirname "$rel")
    if [ "$dir" != "$last" ]; then
      if [ "$dir" = . ]; then echo 'SetOutPath "$INSTDIR"'; else echo "SetOutPath \"\$INSTDIR\\$(nsis_text "${dir//\//\\}")\""; fi >>"$files"
      last=$dir
    fi
    echo "File \"$(nsis_text "$root/$stage/$rel")\"" >>"$files"
    echo "Delete \"\$INSTDIR\\$(nsis_text "${rel//\//\\}")\"" >>"$remove"
  done < <(cd "$stage" && find . -type f | LC_ALL=C sort)
  # Folders deepest first, each only when it is empty.
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r f; do
    rel=${f#./}
    echo "RMDir \"\$INSTDIR\\$(nsis_text "${rel//\//\\}")\""
  done >>"$remove"
  makensis -V2 -DBITS="$bits" -DVERSION="$version" -DOUTFILE="$root/$outfile" \
    -DFILES="$files" -DREMOVE="$remove" packaging/sondrex.nsi
}

# stage BITS DIST: the installer's files, the dist folder with the README and
# the Windows notes.
stage() {
  local bits=$1 dist=$2 stage=$work/stage-$1
  rm -rf "$stage"
  mkdir -p "$stage"
  cp -a "$dist/." "$stage/"
  cp README.md docs/windows.md "$stage/"
  echo "$stage"
}

built=()
declare -A folder=([64]=64-bit [32]=32-bit-for-OziExplorer)
declare -A dists=([64]=build/windows/dist [32]=build/windows-i686/dist)
for bits in 64 32; do
  dist=${dists[$bits]}
  if [ ! -d "$dist" ]; then
    echo "no $dist: no ${bits}-bit installer"
    continue
  fi
  [ -f "$dist/sondrex-cli.exe" ] || { echo "$dist has no sondrex-cli.exe" >&2; exit 1; }
  s=$(stage "$bits" "$dist")
  make_installer "$bits" "$s" "build/sondrex-setup-${bits}bit.exe"
  built+=("$bits")
done
[ "${#built[@]}" -gt 0 ] || { echo "no dist folder of any Windows build: nothing to install" >&2; exit 1; }

zipfile=build/sondrex-windows.zip
rm -rf "$zipfile" "$work/zip"
for bits in "${built[@]}"; do
  mkdir -p "$work/zip/${folder[$bits]}"
  cp -a "$work/stage-$bits/." "$work/zip/${folder[$bits]}/"
done
(cd "$work/zip" && zip -q -r -X "$root/$zipfile" .)
for bits in "${built[@]}"; do
  echo "build/sondrex-setup-${bits}bit.exe: $(stat -c %s "build/sondrex-setup-${bits}bit.exe") bytes," \
    "$(find "$work/stage-$bits" -type f | wc -l) files"
done
echo "$zipfile: $(stat -c %s "$zipfile") bytes, folders: $(cd "$work/zip" && ls | tr '\n' ' ')"
[ "$test" = 1 ] || exit 0

# ---- Tests under Wine ----
samples=${SONDREX_SAMPLES_DIR:-$(cd "$root/.." && pwd)/shared/samples}
sl2=$samples/arabia_example.sl2
if [ ! -f "$sl2" ]; then
  sl2=$root/$work/lake.sl2
  build/bin/sondrex-make-sample --scans 600 "$sl2" >/dev/null
fi

# read_only DIR / writable DIR: a folder that takes no new file, for root too.
read_only() { chattr +i "$1" 2>/dev/null || { [ "$(id -u)" != 0 ] && chmod a-w "$1"; }; }
writable() { chattr -i "$1" 2>/dev/null || true; chmod u+w "$1"; }

failed=0
fail() { echo "FAILED ($1-bit installer): $2"; failed=1; }

# installer_test BITS LOADER ARCH SERVER
installer_test() {
  local bits=$1 loader=$2 arch=$3 server=$4
  local prefix=$root/$work/prefix-$bits stage=$work/stage-$bits
  local key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\sondrex-${bits}bit"
  echo "== ${bits}-bit installer under $loader in a fresh $arch prefix"
  [ -d "$prefix" ] && chattr -R -i "$prefix/drive_c" 2>/dev/null || true
  rm -rf "$prefix"
  # No menu entries on the build machine's desktop from the shortcuts.
  export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wine() { "$loader" "$@" </dev/null 2>/dev/null; }
  wine wineboot --init >/dev/null
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  "$server" -w

  local installed=$prefix/drive_c/Program\ Files/sondrex
  local menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/sondrex (${bits}-bit)"

  # An earlier version with a file this one no longer ships: the upgrade drops it.
  local old=$work/stage-$bits-old
  rm -rf "$old" && mkdir -p "$old/gone"
  cp "$stage/sondrex-cli.exe" "$stage/README.md" "$old/"
  echo old >"$old/gone/old-module.dll"
  make_installer "$bits" "$old" "$work/sondrex-setup-${bits}bit-old.exe" >/dev/null
  wine "$work/sondrex-setup-${bits}bit-old.exe" /S
  "$server" -w
  [ -f "$installed/gone/old-module.dll" ] || fail "$bits" "the earlier version did not install"

  wine "build/sondrex-setup-${bits}bit.exe" /S
  "$server" -w
  if diff -r -x uninstall.exe "$stage" "$installed" >/dev/null && [ -f "$installed/uninstall.exe" ]; then
    echo "installed: $(find "$installed" -type f | wc -l) files, the dist folder's and uninstall.exe; the earlier version's extra file gone"
  else
    fail "$bits" "the installed folder is not the dist folder"
    diff -r -x uninstall.exe "$stage" "$installed" | head -n 10 || true
  fi
  [ -f "$menu/sondrex.lnk" ] || fail "$bits" "no Start-menu entry $menu/sondrex.lnk"
  wine reg query "$key" /v UninstallString | grep -q 'uninstall.exe' || fail "$bits" "no uninstall key $key"

  # The installed sondrex-cli.exe: the same files as Linux.
  local compare=$work/compare-$bits
  rm -rf "$compare" && mkdir -p "$compare/linux" "$compare/windows"
  build/bin/sondrex-cli --lang ENG --target-path "$compare/linux" "$sl2" >"$compare/linux.stdout" 2>/dev/null
  wine 'C:\Program Files\sondrex\sondrex-cli.exe' --lang ENG --target-path "Z:$root/$compare/windows" "Z:$sl2" \
    >"$compare/windows.stdout" || true
  if [ -n "$(ls "$compare/linux")" ] && diff -r "$compare/linux" "$compare/windows" >/dev/null &&
     cmp -s "$compare/linux.stdout" "$compare/windows.stdout"; then
    echo "installed sondrex-cli.exe: the Linux bytes ($(cd "$compare/linux" && ls | tr '\n' ' '))"
  else
    fail "$bits" "the installed sondrex-cli.exe wrote other files than Linux"
    diff -r "$compare/linux" "$compare/windows" | head -n 5 || true
  fi

  # The installed window in a folder that takes no file (as Program Files is
  # for a user; root passes every permission, an immutable folder stops it
  # too): a job started from its command line, then closed, writes the
  # settings into the user's folder and none beside the program.
  local appdata="" target=$root/$work/window-$bits
  if [ -f "$installed/sondrex.exe" ]; then
    rm -rf "$target" && mkdir -p "$target"
    if read_only "$installed"; then
      local display=99 xvfb
      while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
      Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb=$!
      "$server" -k >/dev/null 2>&1 || true
      "$server" -w
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null
      DISPLAY=:$display timeout 300 "$loader" 'C:\Program Files\sondrex\sondrex.exe' --start \
        --set "TargetPath=Z:$target" "Z:$sl2" </dev/null >/dev/null 2>&1 || fail "$bits" "the installed window's job did not end well"
      "$server" -w
      kill "$xvfb" 2>/dev/null || true
      wait "$xvfb" 2>/dev/null || true
      writable "$installed"
      appdata=$(find "$prefix/drive_c/users" -path '*/AppData/Roaming/sondrex/sondrex.ini' | head -n 1)
      local stem
      stem=$(basename "${sl2%.*}")
      if [ -n "$appdata" ] && [ ! -e "$installed/sondrex.ini" ] && [ -f "$target/$stem.csv" ]; then
        echo "installed window in a folder it may not write: its job wrote $stem.csv, its settings went to ${appdata#"$prefix/drive_c/"}"
      else
        fail "$bits" "the installed window in a folder it may not write kept no settings in the user's folder (or its job wrote no $stem.csv)"
      fi
    else
      fail "$bits" "no way to make $installed read-only here (chattr +i, chmod): the window's settings folder was not tested"
    fi
  else
    fail "$bits" "no sondrex.exe in the dist folder"
  fi

  # Silent uninstall: every installed file, the menu and the key go; a file the
  # user wrote into the folder and the settings stay.
  echo "3.05" >"$installed/lake.csv"
  wine 'C:\Program Files\sondrex\uninstall.exe' /S
  "$server" -w
  local left
  left=$(cd "$installed" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$left" = "./lake.csv " ] || fail "$bits" "the uninstaller left other than the user's file: $left"
  [ ! -e "$menu" ] || fail "$bits" "the Start-menu folder is still there"
  if wine reg query "$key" >/dev/null; then fail "$bits" "the uninstall key is still there"; fi
  [ -z "${appdata:-}" ] || [ -f "$appdata" ] || fail "$bits" "the silent uninstall removed the user's settings"
  [ "$failed" = 1 ] || echo "uninstalled: files, Start-menu entry and key gone; the user's lake.csv and settings kept"
  "$server" -k >/dev/null 2>&1 || true
  unset -f wine
}

server64=/usr/lib/wine/wineserver
[ -x "$server64" ] || server64=$(command -v wineserver)
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine)
for bits in "${built[@]}"; do
  if [ "$bits" = 64 ]; then
    installer_test 64 "$wine64" win64 "$server64"
  else
    server32=$server64
    [ -x /usr/lib/wine/wineserver32 ] && server32=/usr/lib/wine/wineserver32
    installer_test 32 /usr/lib/wine/wine win32 "$server32"
  fi
done
[ "$failed" = 0 ] || { echo "Windows installer tests failed" >&2; exit 1; }
echo "Windows installer tests passed: ${built[*]/%/-bit}"
