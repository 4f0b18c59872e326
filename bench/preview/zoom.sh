#!/bin/sh
# Zooms and drags the preview box over a big Polish map in a window under Xvfb and prints, for
# each wheel notch and drag, the time to the first complete picture and the window's longest
# input latency meanwhile. Targets: first picture within 1 s, input answered within 50 ms.
#
#     bench/preview/zoom.sh BUILD_DIR [SECTIONS] [FILE] [WIDTH HEIGHT]
#
# SECTIONS defaults to 830,000 (bench_genmp: a map of about 125 MB).
set -eu
build=${1:?usage: zoom.sh BUILD_DIR [SECTIONS] [FILE] [WIDTH HEIGHT]}
sections=${2:-830000}
file=${3:-${TMPDIR:-/tmp}/gridwell-bench-$sections.mp}
width=${4:-238}
height=${5:-202}

ninja -C "$build" -j2 bench_genmp bench_zoom >/dev/null
[ -s "$file" ] || "$build/bench/preview/bench_genmp" "$file" "$sections"
cat "$file" >/dev/null # into the page cache
exec xvfb-run -a "$build/bench/preview/bench_zoom" "$file" "$width" "$height"
