#!/bin/sh
# Screenshots of the real main window for the manual (resources/manual), taken under Xvfb:
# a sample map is opened through File > Open, zoomed in the preview, a region and a tile are
# picked. Needs xvfb-run, xdotool and imagemagick's import (not needed to build or test).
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

cat >"$work/session.sh" <<'INNER'
#!/bin/sh
set -eu
work=$1
out=$2
"$work/app/gridwell" &
pid=$!
win=$(xdotool search --sync --onlyvisible --name "Gridwell|gridwell|\.mp|MainWindow" | head -1)
sleep 2
xdotool windowmove "$win" 0 0
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
shot() { sleep 1; import -window root -crop "${WIDTH}x${HEIGHT}+0+0" "$out/$1"; }
# File > Open: the dialog's name box takes the path.
xdotool mousemove 20 10 click 1
sleep 1
xdotool mousemove 40 35 click 1
sleep 2
xdotool type --delay 5 "$work/sample.mp"
xdotool key Return
sleep 4
shot step1-open.png
# The preview: three wheel notches at a point of it.
eval "$(xdotool search --onlyvisible --name 'Preview' getwindowgeometry --shell 2>/dev/null || true)"
px=${PREVIEW_X:-330}
py=${PREVIEW_Y:-250}
xdotool mousemove "$px" "$py"
for _ in 1 2 3 4; do xdotool click 4; sleep 0.5; done
shot step1-zoom.png
# A region of the list and a tile (positions in the window's lower left quarter).
xdotool mousemove "${REGION_X:-80}" "${REGION_Y:-520}" click 1
sleep 1
xdotool mousemove "${TILE_X:-250}" "${TILE_Y:-600}" click 1
shot step2-tile.png
cp "$out/step2-tile.png" "$out/step4-img.png"
kill "$pid"
wait "$pid" || true
INNER
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/session.sh" "$work" "$out"
echo "screenshots in $out"
