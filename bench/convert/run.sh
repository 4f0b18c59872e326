#!/bin/sh
# Times `gridwell-cli convert` on a large polygon shapefile (RINGS five-point rings with a
# two-field table) as a whole process, against `ogr2ogr -f GeoJSON` on the same file in the
# same run, both with the input in the page cache and no output file present beforehand.
# Prints both times (best of RUNS), the ratio and the peak memory of each against the .shp size.
# Targets: gridwell-cli at most 0.05 x ogr2ogr's time (0.08 x with GRID=1), peak memory at most
# 64 MiB whatever the number of rings.
#
#     bench/convert/run.sh BUILD_DIR [RINGS] [FOLDER]      (RUNS=3 by default)
#     GRID=1 bench/convert/run.sh ...                      (rings in British National Grid metres)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [RINGS] [FOLDER]}
rings=${2:-1000000}
grid=${GRID:-}
dir=${3:-${TMPDIR:-/tmp}/gridwell-bench-convert-$rings${grid:+-bng}}
runs=${RUNS:-3}

command -v ogr2ogr >/dev/null || { echo "ogr2ogr is missing (Debian package gdal-bin)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)"; exit 1; }
ninja -C "$build" -j2 bench_genshp gridwell-cli >/dev/null
mkdir -p "$dir/out"
shp="$dir/polys.shp"
[ -s "$shp" ] || "$build/bench/convert/bench_genshp" "$shp" "$rings" ${grid:+bng}
size=$(stat -c %s "$shp")
cat "$dir"/polys.* >/dev/null # into the page cache

. "$here/../measure.sh"

set -- $(measure "$dir/out/polys.mp" "$build/gridwell-cli" convert -o "$dir/out" "$shp")
gw_t=$1 gw_m=$2
set -- $(measure "$dir/out/polys.geojson" ogr2ogr -f GeoJSON "$dir/out/polys.geojson" "$shp")
ogr_t=$1 ogr_m=$2

echo "input: $shp, $rings rings, $size bytes ($(nproc) cores)"
awk -v gt="$gw_t" -v gm="$gw_m" -v ot="$ogr_t" -v om="$ogr_m" -v s="$size" -v r="$runs" 'BEGIN {
    printf "gridwell-cli convert:  %6.2f s (best of %d), peak %6.1f MiB = %.2f x .shp\n",
        gt, r, gm / 1024, gm * 1024 / s
    printf "ogr2ogr -f GeoJSON:    %6.2f s (best of %d), peak %6.1f MiB = %.2f x .shp\n",
        ot, r, om / 1024, om * 1024 / s
    printf "time ratio gridwell-cli / ogr2ogr: %.3f (target <= 0.05, 0.08 for grid input)\n", gt / ot
    printf "peak memory gridwell-cli: %.1f MiB (target <= 64)\n", gm / 1024
}'
