#!/bin/sh
# Runs every fuzz target of a GRIDWELL_FUZZ build for a bounded time from its committed seed
# corpus, two at a time. New inputs go to a scratch folder, never into the committed corpus.
# A crash, a leak, a time-out (-timeout, seconds per input) or an allocation over -rss_limit_mb
# fails the run; libFuzzer leaves the input as crash-*, leak-*, timeout-* or oom-* in the
# scratch folder, whose path is printed.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH]
set -eu
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwell-fuzz.XXXXXX")
echo "fuzz: ${seconds} s per target, findings in $work"

run_one() {
    name=$1
    mkdir -p "$work/$name/new"
    if (cd "$work/$name" && "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
        new "$here/corpus/$name" >log 2>&1); then
        echo "fuzz: $name: $(grep -E '^stat::number_of_executed_units' "$work/$name/log" | \
            sed 's/.*: *//') runs, no finding"
    else
        echo "fuzz: $name FAILED; the end of its log:"
        tail -n 40 "$work/$name/log"
        ls "$work/$name"
        return 1
    fi
}

status=0
pids=""
for name in fuzz_convshp fuzz_plotmp fuzz_correction fuzz_kml fuzz_settingsfile fuzz_shapecrs \
    fuzz_preset fuzz_imgdir fuzz_devicesettings; do
    run_one "$name" &
    pids="$pids $!"
    if [ "$(echo $pids | wc -w)" -ge 2 ]; then
        for p in $pids; do wait "$p" || status=1; done
        pids=""
    fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
