#!/usr/bin/env bash
# Refuses an include of a layer above: every "folder/..." include of a source
# file under src/ must name its own folder or one its layer may use.
#
#   tools/check_layers.sh [SRC]    (default: the src/ beside this script)
#
# Exit status 0 when every include keeps to the layers, 1 with each one that
# does not named.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}

# What each layer may include besides itself.
declare -A may=(
  [platform]=""
  [base]="platform"
  [geo]="base platform"
  [formats]="geo base platform"
  [ozi]="formats platform"
  [core]="formats geo base platform ozi"
  [echogram]="core formats geo base platform ozi"
  [logs]="core formats geo base platform ozi"
  [jobs]="echogram logs core formats geo base platform ozi"
  [qtimage]="jobs echogram logs core formats geo base platform ozi"
  [maps]="jobs echogram logs core formats geo base platform ozi"
  [cli]="jobs echogram logs core formats geo base platform ozi"
  [app]="qtimage jobs echogram logs core formats geo base platform ozi"
)

shopt -s nullglob
[ -d "$src" ] || { echo "no folder $src" >&2; exit 2; }
bad=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  [ -n "${may[$layer]+set}" ] || { echo "$layer: a folder the layers do not list" >&2; bad=1; continue; }
  while IFS= read -r hit; do
    file=${hit%%:*}
    used=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
    [ "$used" = "$layer" ] && continue
    case " ${may[$layer]} " in *" $used "*) continue ;; esac
    echo "${file#"$src"/}: $layer includes $used (${hit#*#include })" >&2
    bad=1
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include "[a-z_]+/' "$dir" || true)
done
exit $bad
