# Shared by the benchmark scripts (sourced; needs $runs).
#
# measure OUTPUT COMMAND...: the best wall time (seconds) and the largest peak resident size
# (KiB) of $runs runs of COMMAND, as "TIME PEAK". OUTPUT (empty for none) is removed before every
# run, and receives COMMAND's standard output when REDIRECT is set.
measure() {
    output=$1
    shift
    best=""
    peak=0
    i=0
    while [ $i -lt $runs ]; do
        if [ -n "$output" ]; then
            rm -f "$output"
            sync
        fi
        if [ -n "${REDIRECT:-}" ]; then
            out=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >"$output" | tail -1)
        else
            out=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1)
        fi
        t=${out% *}
        m=${out#* }
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
        i=$((i + 1))
    done
    echo "$best $peak"
}
