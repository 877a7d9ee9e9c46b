#!/usr/bin/env bash
# Installs the Debian packages sondrex needs (as root or with sudo), in layers:
#   bash tools/setup.sh          building the programs and running their jobs:
#                                the compiler, CMake, Qt 6 (the window), CLI11
#                                and GDAL (the maps module), nothing more
#   bash tools/setup.sh tests    adds what the tests run: GoogleTest, the
#                                programs the outputs are checked with (GDAL's
#                                tools, GPSBabel, mkgmap), Xvfb, ImageMagick,
#                                faketime and a German locale
# The Windows builds add Wine and MinGW-w64 (tools/windows.sh), the fuzz build
# clang (tools/fuzz.sh).
set -euo pipefail
. "$(dirname "$0")/install_missing.sh"

# Recommended packages are left out here: the programs need none of them.
# qt6-qpa-plugins (only recommended by Qt) lets the window open on a desktop.
base=(g++ make cmake qt6-base-dev qt6-qpa-plugins libcli11-dev libgdal-dev fonts-wine)
tests=(libgtest-dev libgmock-dev libgeographiclib-dev gdal-bin gpsbabel mkgmap xvfb xauth locales
       imagemagick faketime dpkg-dev)

install_missing --no-install-recommends "${base[@]}"
for layer in "$@"; do
  case $layer in
    tests)
      install_missing "${tests[@]}"
      # A German locale lets the tests show that output numbers ignore the locale.
      if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf-\?8$'; then
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || echo "note: no German locale; one test will be skipped"
      fi
      ;;
    *) echo "tools/setup.sh: unknown layer $layer (tests)" >&2; exit 2 ;;
  esac
done
