#!/usr/bin/env bash
# Installs the Debian packages sondrex needs to build and test (as root or with sudo).
set -euo pipefail
packages=(build-essential cmake qt6-base-dev libcli11-dev libgtest-dev libgmock-dev
          libgeographiclib-dev gpsbabel mkgmap xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
