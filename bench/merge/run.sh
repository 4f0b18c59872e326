#!/bin/sh
# Times `gridwell-cli convert --merge` of a large synthetic tile (N buildings, N / 5 roads,
# N / 20 places: three themes) as a whole process, against the conversion of the same three
# themes alone (`gridwell-cli convert -o DIR`) in the same run, the two taken in turn, both with
# the input in the page cache and no output present beforehand. Prints the best time of each
# (of RUNS), their ratio and the peak memory of each, and checks that the merged map is byte for
# byte that of REFERENCE_CLI's merge when REFERENCE_CLI (another build's gridwell-cli) is given.
# Targets: the merge at most 1.3 x the conversion alone; its peak memory at most 64 MiB.
#
#     bench/merge/run.sh BUILD_DIR [N] [FOLDER]          (RUNS=3 by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [N] [FOLDER]}
n=${2:-1000000}
dir=${3:-${TMPDIR:-/tmp}/gridwell-bench-merge-$n}
runs=${RUNS:-3}

[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)"; exit 1; }
ninja -C "$build" -j2 bench_genmerge gridwell-cli >/dev/null
mkdir -p "$dir/tile" "$dir/conv" "$dir/merge"
[ -s "$dir/tile/TQ_Building.shp" ] || "$build/bench/merge/bench_genmerge" "$dir/tile" "$n"
cat "$dir"/tile/* >/dev/null # into the page cache
themes="$dir/tile/TQ_Building.shp $dir/tile/TQ_Road.shp $dir/tile/TQ_Place.shp"

. "$here/../measure.sh"

# One run of each in turn, RUNS times: the machine's drift touches both alike.
conv_t="" conv_m=0 merge_t="" merge_m=0
k=0
while [ $k -lt "$runs" ]; do
    set -- $(runs=1 measure "" sh -c "rm -f '$dir'/conv/*.mp; exec '$build/gridwell-cli' convert -o '$dir/conv' $themes")
    if [ -z "$conv_t" ] || awk "BEGIN{exit !($1 < $conv_t)}"; then conv_t=$1; fi
    [ "$2" -gt "$conv_m" ] && conv_m=$2
    set -- $(runs=1 measure "$dir/merge/TQ.mp" "$build/gridwell-cli" convert --merge -o "$dir/merge/TQ.mp" $themes)
    if [ -z "$merge_t" ] || awk "BEGIN{exit !($1 < $merge_t)}"; then merge_t=$1; fi
    [ "$2" -gt "$merge_m" ] && merge_m=$2
    k=$((k + 1))
done

echo "tile: $dir/tile, $n buildings, $((n / 5)) roads, $((n / 20)) places ($(nproc) cores)"
echo "merged map: $(stat -c %s "$dir/merge/TQ.mp") bytes"
awk -v ct="$conv_t" -v cm="$conv_m" -v mt="$merge_t" -v mm="$merge_m" -v r="$runs" 'BEGIN {
    printf "convert (three maps):   %6.2f s (best of %d), peak %6.1f MiB\n", ct, r, cm / 1024
    printf "convert --merge:        %6.2f s (best of %d), peak %6.1f MiB\n", mt, r, mm / 1024
    printf "time ratio merge / convert: %.2f (target <= 1.3)\n", mt / ct
    printf "peak memory of the merge: %.1f MiB (target <= 64)\n", mm / 1024
}'
if [ -n "${REFERENCE_CLI:-}" ]; then
    "$REFERENCE_CLI" convert --merge -o "$dir/merge/reference.mp" $themes >/dev/null 2>&1
    if cmp -s "$dir/merge/reference.mp" "$dir/merge/TQ.mp"; then
        echo "merged map: byte for byte that of $REFERENCE_CLI"
    else
        echo "merged map DIFFERS from that of $REFERENCE_CLI"
        exit 1
    fi
fi
