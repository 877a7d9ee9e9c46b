#!/usr/bin/env bash
# usage: install_test.sh BUILD WORK
# The installed tree and the Debian package of BUILD, tried as a user would:
# cmake --install into a prefix under WORK, then the installed sondrex-cli
# runs a job and a map from another folder (its modules found from the
# program); cpack -G DEB makes the package, whose files and dependencies are
# checked, and whose own tree, unpacked, makes a map too.
set -euo pipefail
build=$(cd "$1" && pwd) work=$2
rm -rf "$work"
mkdir -p "$work/elsewhere"
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/sondrex-cli lib/sondrex/sondrex-maps.so share/doc/sondrex/README.md share/doc/sondrex/sondrex-cli-help.txt; do
  [ -s "$prefix/$f" ] || fail "$f not installed"
done
grep -q "^sondrex-cli" "$prefix/share/doc/sondrex/sondrex-cli-help.txt" || fail "the help text is not sondrex-cli's"

# Inputs made by the build's own generator; the runs happen in another folder.
"$build/bin/sondrex-make-sample" --scans 300 "$work/elsewhere/lake.sl2" >/dev/null
printf '55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8004,37.9001,3.9\r\n' >"$work/elsewhere/points.csv"

# A map and a job with the installed program, from a folder that holds neither it nor its modules.
map_and_job() {
  local cli=$1 out=$2
  (cd "$work/elsewhere" && "$cli" map --target-path "$out" points.csv) >"$work/map.out" 2>&1 ||
    { cat "$work/map.out"; fail "$cli map"; }
  [ -s "$out/map.tif" ] && [ -s "$out/map.png" ] || fail "$cli map wrote no map.tif / map.png"
  (cd "$work/elsewhere" && "$cli" --channel 2 --set MakeGraf=1 --waypoint 100=fish --target-path "$out" lake.sl2) \
    >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "$cli job"; }
  tail -n 1 "$work/job.out" | grep -q '\* done$' || { cat "$work/job.out"; fail "$cli job did not end done"; }
  ! grep -q "no pictures" "$work/job.out" || { cat "$work/job.out"; fail "$cli found no picture module"; }
  [ -s "$out/lake.csv" ] && [ -s "$out/lake_usr.wpt" ] || fail "$cli job wrote no points or waypoints"
}
map_and_job "$prefix/bin/sondrex-cli" "$work/out-installed"

# The package: its files, the dependencies Debian names, and its tree at work.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/pkg/sondrex_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/sondrex-cli ./usr/lib/sondrex/sondrex-maps.so ./usr/lib/sondrex/sondrex-qtimage.so \
         ./usr/share/doc/sondrex/README.md; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libstdc++6 libgdal libqt6gui6 qt6-qpa-plugins; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = sondrex ] || fail "package name"
dpkg-deb -x "$deb" "$work/unpacked"
map_and_job "$work/unpacked/usr/bin/sondrex-cli" "$work/out-deb"
echo "installed tree and package: programs, modules, help and README; map and job from another folder"
