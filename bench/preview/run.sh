#!/bin/sh
# Times the preview of a Polish map file of many sections against `wc -l` on the same file,
# in the same run, with the file in the page cache for both; prints peak memory against the
# file size. Targets: time under 3 x that of wc -l, peak memory below 3 x the file size.
#
#     bench/preview/run.sh BUILD_DIR [SECTIONS] [FILE]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [SECTIONS] [FILE]}
sections=${2:-1000000}
file=${3:-${TMPDIR:-/tmp}/gridwell-bench-$sections.mp}
runs=5

ninja -C "$build" -j2 bench_genmp bench_plotmp >/dev/null
[ -s "$file" ] || "$build/bench/preview/bench_genmp" "$file" "$sections"
size=$(stat -c %s "$file")
cat "$file" >/dev/null # into the page cache

. "$here/../measure.sh"

# /usr/bin/time reports hundredths of a second; time wc -l with the shell's clock as well.
nanotime() {
    best=""
    i=0
    while [ $i -lt $runs ]; do
        s=$(date +%s%N)
        "$@" >/dev/null
        e=$(date +%s%N)
        t=$((e - s))
        if [ -z "$best" ] || [ $t -lt "$best" ]; then best=$t; fi
        i=$((i + 1))
    done
    echo "$best"
}

wc_ns=$(nanotime wc -l "$file")
pv_ns=$(nanotime "$build/bench/preview/bench_plotmp" "$file")
set -- $(measure "" "$build/bench/preview/bench_plotmp" "$file")
peak_kib=$2

echo "file: $file, $sections sections, $size bytes"
"$build/bench/preview/bench_plotmp" "$file"
awk -v w="$wc_ns" -v p="$pv_ns" -v k="$peak_kib" -v s="$size" 'BEGIN {
    printf "wc -l:   %.1f ms (best of 5)\n", w / 1e6
    printf "preview: %.1f ms (best of 5, whole process)\n", p / 1e6
    printf "time ratio preview / wc -l: %.2f (target < 3)\n", p / w
    printf "peak memory: %.1f MiB, file %.1f MiB, ratio %.2f (target < 3)\n",
        k / 1024, s / 1048576, k * 1024 / s
}'
