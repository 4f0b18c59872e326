#!/bin/sh
# Times the datum shift of all 5,500 tiles, with the OSTN15 grid (when the shared data holds
# it) and without it. Target: under 2 seconds each, set-up included.
#
#     bench/datum/run.sh BUILD_DIR [GRID_FOLDER]
set -eu
build=${1:?usage: run.sh BUILD_DIR [GRID_FOLDER]}
here=$(cd "$(dirname "$0")" && pwd)
grid=${2:-$here/../../../shared/data/proj}

ninja -C "$build" -j2 bench_datum >/dev/null
if [ -f "$grid/uk_os_OSTN15_NTv2_OSGBtoETRS.tif" ]; then
    echo "== with the OSTN15 grid from $grid"
    "$build/bench/datum/bench_datum" "$grid"
fi
echo "== with PROJ's own folders only"
"$build/bench/datum/bench_datum"
