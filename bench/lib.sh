# Shared by the benchmarks: source it after setting $root and $build.
# Builds the release binaries named (sondrex-cli, sondrex-make-sample, ...)
# when one of them is missing from $build/bin.
ensure_built() {
  local t
  for t in "$@"; do
    if [ ! -x "$build/bin/$t" ]; then
      cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build "$build" -j8 --target "$@" >/dev/null
      return
    fi
  done
}

# Sets gnu_time to GNU time (peak memory), or to nothing where it is missing;
# Debian ships it as the package "time", installed here when run as root.
find_gnu_time() {
  gnu_time=/usr/bin/time
  if [ ! -x "$gnu_time" ] && command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    apt-get install -y -qq time >/dev/null 2>&1 || true
  fi
  [ -x "$gnu_time" ] || gnu_time=
}

# The same, for the benchmarks that cannot go on without it.
need_gnu_time() {
  find_gnu_time
  [ -n "$gnu_time" ] || { echo "needs GNU time (Debian package: time)" >&2; exit 1; }
}
