#!/bin/sh
# Runs every benchmark once against the given build folder (default: build).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
for b in convert merge correct preview datum classlist; do
    echo "== $b"
    "$here/$b/run.sh" "$build"
done
echo "== preview zoom"
"$here/preview/zoom.sh" "$build"
