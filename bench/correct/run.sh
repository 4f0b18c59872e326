#!/bin/sh
# Times `gridwell-cli correct` (the correction pass of "Apply Correction") on a Polish map of
# SECTIONS sections as a whole process, against an awk script that shifts every coordinate pair
# of the Data lines in the same way (bench/correct/shift.awk), in the same run, with the input in
# the page cache and no output file present beforehand. Prints both times (best of RUNS), the
# ratio and the peak memory of each against the input size.
# Targets: gridwell-cli faster than awk, peak memory below 3 x the input size.
#
#     bench/correct/run.sh BUILD_DIR [SECTIONS] [FOLDER]      (RUNS=3 by default)
set -eu
build=${1:?usage: run.sh BUILD_DIR [SECTIONS] [FOLDER]}
sections=${2:-1000000}
dir=${3:-${TMPDIR:-/tmp}/gridwell-bench-correct-$sections}
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)

[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)"; exit 1; }
ninja -C "$build" -j2 bench_gencorrect gridwell-cli >/dev/null
mkdir -p "$dir"
src="$dir/in.mp"
[ -s "$src" ] || "$build/bench/correct/bench_gencorrect" "$src" "$sections"
size=$(stat -c %s "$src")
cat "$src" >/dev/null # into the page cache

. "$here/../measure.sh"

set -- $(REDIRECT= measure "$dir/out.mp" "$build/gridwell-cli" correct "$src" "$dir/out.mp" \
    --lat 0.0002 --lon -0.0014)
gw_t=$1 gw_m=$2
set -- $(REDIRECT=1 measure "$dir/awk.mp" awk -v dlat=0.0002 -v dlon=-0.0014 \
    -f "$here/shift.awk" "$src")
awk_t=$1 awk_m=$2

echo "input: $src, $sections sections, $size bytes ($(nproc) cores, awk is $(readlink -f "$(command -v awk)"))"
awk -v gt="$gw_t" -v gm="$gw_m" -v at="$awk_t" -v am="$awk_m" -v s="$size" -v r="$runs" 'BEGIN {
    printf "gridwell-cli correct: %6.2f s (best of %d), peak %6.1f MiB = %.2f x input\n",
        gt, r, gm / 1024, gm * 1024 / s
    printf "awk shift.awk:        %6.2f s (best of %d), peak %6.1f MiB = %.2f x input\n",
        at, r, am / 1024, am * 1024 / s
    printf "time ratio gridwell-cli / awk: %.3f (target < 1)\n", gt / at
    printf "peak memory gridwell-cli / input size: %.2f (target < 3)\n", gm * 1024 / s
}'
