#!/bin/sh
# Times the reading of an attribute table (the class list included) of RECORDS records whose
# classes all differ, against one of as many records of a single class. The class list is read
# in linear time when the first takes at most 2 x the second.
#
#     bench/classlist/run.sh BUILD_DIR [RECORDS] [FOLDER]      (RUNS=3 by default)
set -eu
build=${1:?usage: run.sh BUILD_DIR [RECORDS] [FOLDER]}
records=${2:-1000000}
dir=${3:-${TMPDIR:-/tmp}/gridwell-bench-classlist-$records}
runs=${RUNS:-3}

ninja -C "$build" -j2 bench_classlist >/dev/null
bin="$build/bench/classlist/bench_classlist"
mkdir -p "$dir"
[ -s "$dir/one.dbf" ] || "$bin" make "$records" one "$dir/one.dbf"
[ -s "$dir/distinct.dbf" ] || "$bin" make "$records" distinct "$dir/distinct.dbf"
cat "$dir"/*.dbf >/dev/null # into the page cache

best() { # the best time of $runs reads, and the number of classes
    b="" classes=0 i=0
    while [ $i -lt "$runs" ]; do
        set -- $("$bin" read "$1")
        if [ -z "$b" ] || awk "BEGIN{exit !($1 < $b)}"; then b=$1; fi
        classes=$2
        i=$((i + 1))
        set -- "$dir/$table.dbf"
    done
    echo "$b $classes"
}
table=one; set -- $(best "$dir/one.dbf"); one_t=$1 one_c=$2
table=distinct; set -- $(best "$dir/distinct.dbf"); dis_t=$1 dis_c=$2

echo "tables: $records records each ($(nproc) cores)"
awk -v ot="$one_t" -v oc="$one_c" -v dt="$dis_t" -v dc="$dis_c" -v r="$runs" 'BEGIN {
    printf "one class:          %6.3f s (best of %d), %d class\n", ot, r, oc
    printf "distinct classes:   %6.3f s (best of %d), %d classes\n", dt, r, dc
    printf "ratio distinct / one: %.2f (target <= 2)\n", dt / ot
}'
