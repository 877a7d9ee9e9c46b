#!/usr/bin/env bash
# Installs the Debian packages sondrex needs to build and test (as root or with sudo).
set -euo pipefail
packages=(build-essential cmake qt6-base-dev libcli11-dev libgtest-dev libgmock-dev
          libgeographiclib-dev libgdal-dev gdal-bin gpsbabel mkgmap xvfb xauth locales imagemagick
          fonts-wine g++-mingw-w64-x86-64-posix googletest wine wine64 zip clang libclang-rt-14-dev
          faketime g++-mingw-w64-i686-posix)
. "$(dirname "$0")/install_missing.sh"
install_missing "${packages[@]}"
# 32-bit Wine runs the 32-bit Windows build's tests (tools/windows.sh).
install_i386 wine32:i386 || echo "note: no 32-bit Wine; tools/windows.sh leaves out the 32-bit build"
# A German locale lets the tests show that output numbers ignore the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || echo "note: no German locale; one test will be skipped"
fi
