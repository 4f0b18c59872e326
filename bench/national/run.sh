#!/bin/sh
# The national build per tile: OS OpenMap Local-like tiles made by scripts/make-os-like.py
# (SU and SP of BUILDINGS buildings each, TQ of DENSE: 1,500,000 by default, as dense as
# London), each built alone with `gridwell-cli build --jobs 1` as a whole process, then its two
# stages again on their own so each has its figures: the conversion (`convert --merge --datum
# exact` of the tile's files) and mkgmap on each map the build made (the parts of a cut tile).
# Prints, per tile: features, maps, the build's wall time and CPU time, and for each stage its
# CPU time and peak resident memory. bench/README.md projects these to all 55 tiles.
#
#     bench/national/run.sh BUILD_DIR [FOLDER]       (BUILDINGS=100000 DENSE=1500000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [FOLDER]}
dir=${2:-${TMPDIR:-/tmp}/gridwell-bench-national}
buildings=${BUILDINGS:-100000}
dense=${DENSE:-1500000}
jar=/usr/share/mkgmap/mkgmap.jar
heap=${HEAP:-4096m}

[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)"; exit 1; }
ninja -C "$build" -j2 gridwell-cli bench_imgsubfiles >/dev/null
src="$dir/src-$buildings-$dense"
if [ ! -s "$src/TQ_Building.shp" ]; then
    python3 "$here/../../scripts/make-os-like.py" "$src" --tiles SU,SP --buildings "$buildings" \
        --dense TQ --dense-buildings "$dense"
fi

# CPU seconds (user + system) and peak KiB of a command: "CPU PEAK WALL".
timed() {
    out=$(/usr/bin/time -f "%U %S %M %e" "$@" 2>&1 >/dev/null | tail -1) || true
    echo "$out" | awk '{ printf "%.1f %d %.1f\n", $1 + $2, $3, $4 }'
}

printf '%-4s %9s %5s %9s %9s | %9s %9s | %9s %9s\n' tile features maps build_s build_cpu \
    conv_cpu conv_MiB mkgmap_cpu mkgmap_MiB
for t in SU SP TQ; do
    out="$dir/out-$t"
    rm -rf "$out"
    cat "$src/${t}"_* >/dev/null # into the page cache
    set -- $(timed "$build/gridwell-cli" build -o "$out" --jobs 1 --keep-mp "$src/${t}"_*.shp)
    bcpu=$1
    bwall=$3
    line=$(grep "^tile $t " "$out/build-manifest.txt")
    features=$(echo "$line" | sed 's/.*features=\([0-9]*\).*/\1/')
    maps=$(echo "$line" | sed 's/.*maps=//' | tr ',' ' ')
    set -- $(timed "$build/gridwell-cli" convert --merge --datum exact -o "$dir/conv-$t.mp" \
        "$src/${t}"_*.shp)
    ccpu=$1
    cpeak=$2
    rm -f "$dir/conv-$t.mp"
    mcpu=0
    mpeak=0
    n=0
    for m in $maps; do
        rm -rf "$dir/mk"
        mkdir -p "$dir/mk"
        set -- $(timed java "-Xmx$heap" -jar "$jar" --output-dir="$dir/mk" --mapname="$m" \
            "$out/$m.mp")
        mcpu=$(awk "BEGIN { print $mcpu + $1 }")
        [ "$2" -gt "$mpeak" ] && mpeak=$2
        "$build/bench/national/bench_imgsubfiles" "$out/$m.img" | grep RGN >&2
        n=$((n + 1))
    done
    printf '%-4s %9s %5s %9s %9s | %9s %9d | %9s %9d\n' "$t" "$features" "$n" "$bwall" "$bcpu" \
        "$ccpu" $((cpeak / 1024)) "$mcpu" $((mpeak / 1024))
done
