#!/usr/bin/env bash
# usage: tools/samples.sh BIN DIR: the sample survey of a small lake in every
# source format, made in DIR by BIN/sondrex-make-sample. The quickstart and
# the README examples' test make the same files, so every example finds its own.
set -euo pipefail
bin=$(cd "$1" && pwd)
mkdir -p "$2"
cd "$2"
"$bin/sondrex-make-sample" lake.sl2
"$bin/sondrex-make-sample" --3d lake.sl3
"$bin/sondrex-make-sample" track.csv
"$bin/sondrex-make-sample" boat.log
"$bin/sondrex-make-sample" contours.mp
"$bin/sondrex-make-sample" lake_shore.gpx
