#!/bin/sh
# ctest with its arguments, in the current folder, failing also when a test was skipped: every
# test runs where the tests run (what a test needs is installed or committed), so a skip hides
# a fault. Qt Test skips are failures through the tests' own FAIL_REGULAR_EXPRESSION.
set -eu
log=$(mktemp "${TMPDIR:-/tmp}/gridwell-ctest.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
ctest "$@" 2>&1 | tee "$log" || status=1
# tee hides ctest's status: read the result from the log.
grep -q '^100% tests passed' "$log" || status=1
if grep -q -e '\*\*\*Skipped' -e 'did not run' "$log"; then
    echo "ctest: a test was skipped; every test must run here (see above)" >&2
    status=1
fi
exit $status
