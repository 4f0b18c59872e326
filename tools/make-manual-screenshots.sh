#!/bin/sh
# The manual's screenshots (resources/manual/*.png), made from the real main window under Xvfb:
# builds gw_manual_shots (tests/tools/manualshots.cpp), which makes a small sample shapefile,
# opens it, zooms the preview, picks tile SU55 and its datum correction, shows the Preferences
# menu and the tile errors, checks and applies the correction, builds the map with Debian's
# mkgmap, opens the IMG list's menu from the keyboard, builds the device map and builds two
# small OS-like tiles with File > Build Great Britain..., grabbing the window (and any open
# menu or dialog) at each step.
# Needs xvfb-run (package xvfb), java and mkgmap; a build folder configured with the tests.
#
# Usage: tools/make-manual-screenshots.sh [BUILD_DIR [OUT_DIR]]   (build, resources/manual)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=$(cd "${2:-$here/resources/manual}" && pwd)
cmake --build "$build" --target gw_manual_shots gridwell
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A program folder of its own, so no settings of the build are used or changed.
mkdir -p "$work/app/system"
cp -r "$build/presets" "$work/app/" 2>/dev/null || true
cp -r "$build/system/proj" "$work/app/system/" 2>/dev/null || true
# Check Correction hands the KML to the desktop: here a stand-in that only records it.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

PATH="$work/bin:$PATH" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tests/tools/gw_manual_shots" "$out" "$work/app"
test -s "$work/opened.txt" || { echo "Check Correction did not hand over a KML" >&2; exit 1; }
echo "screenshots in $out"
