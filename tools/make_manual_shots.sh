#!/bin/sh
# Screenshots of the real main window for the manual (resources/manual), taken under Xvfb:
# a sample map is opened through File > Open, zoomed in the preview, a region and a tile are
# picked, a correction is typed and checked as KML. Needs xvfb-run, xdotool and imagemagick's
# import (not needed to build or test).
#
# Usage: tools/make_manual_shots.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: resources/manual)
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${2:-$here/resources/manual}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A program folder of its own, so no settings of the build are used or changed.
mkdir -p "$work/app/system"
cp "$build/gridwell" "$work/app/"
cp -r "$build/presets" "$work/app/" 2>/dev/null || true
cp -r "$build/system/proj" "$work/app/system/" 2>/dev/null || true
python3 "$here/tools/make_sample_map.py" "$work/sample.mp" 3000
# Check Correction hands the KML to the desktop: here a stand-in that only records it.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

cat >"$work/session.sh" <<'INNER'
#!/bin/sh
set -eu
work=$1
out=$2
"$work/app/gridwell" &
pid=$!
win=$(xdotool search --sync --onlyvisible --name "Gridwell" | head -1)
sleep 2
xdotool windowmove "$win" 0 0
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
shot() { sleep 1; import -window root -crop "${WIDTH}x${HEIGHT}+0+0" "$out/$1"; }
# Positions below are those of the window's fixed layout at its top left corner.
# File > Open: the dialog's name box takes the path.
xdotool mousemove 20 8 click 1
sleep 1
xdotool mousemove 45 32 click 1
sleep 2
xdotool type --delay 5 "$work/sample.mp"
xdotool key Return
sleep 4
shot step1-open.png
# The preview: six wheel notches at a point of it, then a drag.
xdotool mousemove 450 120
for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.5; done
xdotool mousedown 1 mousemove 470 140 mousemove 490 150 mouseup 1
shot step1-zoom.png
# Region SU of the list (clicked, then typed) and its tile 55.
xdotool mousemove 28 303 click 1
sleep 1
xdotool type --delay 50 "SU"
sleep 1
xdotool mousemove 209 358 click 1
shot step2-tile.png
# A correction in the Lat and Lon boxes, saved, then checked: the KML goes to the viewer.
xdotool mousemove 428 418 click --repeat 3 1
xdotool type --delay 5 "0.00052"
xdotool mousemove 385 351 click --repeat 3 1
xdotool key minus type --delay 5 "0.00146"
xdotool mousemove 419 485 click 1
sleep 1
xdotool mousemove 517 483 click 1
sleep 5
test -s "$work/opened.txt" || echo "Check Correction did not hand over a KML" >&2
shot step3-check.png
# The IMG panel: the map number box.
xdotool mousemove 838 307 click 1
shot step4-img.png
kill "$pid"
wait "$pid" || true
INNER
chmod +x "$work/session.sh"
PATH="$work/bin:$PATH" xvfb-run -a -s "-screen 0 1280x1024x24" "$work/session.sh" "$work" "$out"
echo "screenshots in $out"
