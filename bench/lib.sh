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
