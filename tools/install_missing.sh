# Sourced by the set-up scripts: install_missing [APT-OPTION...] PACKAGE...
# installs those of the Debian packages that are not installed yet (as root or
# with sudo); options such as --no-install-recommends go to apt-get.
install_missing() {
  local missing=() options=() p sudo=""
  while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do options+=("$1"); shift; done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}

# install_i386 PACKAGE...: the same for packages of Debian's i386 architecture
# (NAME:i386), which is added first; fails on a machine without it.
install_i386() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386 || return 1
    $sudo apt-get update -qq || return 1
  fi
  install_missing "$@"
}
