# shellcheck shell=bash
# Release builds of another revision beside the tree, shared by
# tools/compare_builds.sh and bench/compare.sh: source it after setting $root
# (the tree) and $build (the tree's build folder).

# build_cli SRC BUILD: a Release build of the programs that the checks run
# (sondrex-cli, the sample makers and the modules it loads), not the window
# nor the tests.
build_cli() {
  local src=$1 dir=$2 targets
  mkdir -p "$dir"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release >"$dir/configure.log" 2>&1 ||
      { echo "cmake failed for $src; see $dir/configure.log" >&2; return 1; }
  fi
  targets=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' |
            grep -E '^sondrex' | grep -Ev '^sondrex$|^sondrex_app|_autogen$|test|fuzz' || true)
  # shellcheck disable=SC2086
  cmake --build "$dir" -j8 --target $targets >"$dir/targets.log" 2>&1 ||
    { echo "build failed in $dir; see $dir/targets.log" >&2; return 1; }
}

# build_revision REV: builds the tree and REV (in a worktree of its own under
# $COMPARE_DIR, default $build/compare; a commit built once is reused) and
# sets rev_commit, rev_short and rev_build.
build_revision() {
  local rev=$1 dir src
  rev_commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") ||
    { echo "no such revision: $rev" >&2; return 2; }
  rev_short=${rev_commit:0:12}
  dir=${COMPARE_DIR:-$build/compare}/$rev_short
  src=$dir/src
  rev_build=$dir/build
  echo "building the current tree in $build"
  build_cli "$root" "$build" || return 2
  if [ -f "$rev_build/built" ] && [ -x "$rev_build/bin/sondrex-cli" ]; then
    echo "reusing the build of $rev ($rev_short) in $rev_build"
    return 0
  fi
  echo "building $rev ($rev_short) in $rev_build"
  mkdir -p "$dir"
  [ -e "$src/.git" ] || git -C "$root" worktree add --force --quiet --detach "$src" "$rev_commit"
  build_cli "$src" "$rev_build" || return 2
  touch "$rev_build/built"
  # The build is all that is needed from now on.
  git -C "$root" worktree remove --force "$src"
}
