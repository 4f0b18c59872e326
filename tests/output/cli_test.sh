#!/bin/sh
# Smoke test of gridwell-cli correct, kml and img: outputs, exit codes, refusals.
# Usage: cli_test.sh PATH/TO/gridwell-cli
set -u
CLI=$1
DIR=$(mktemp -d "${TMPDIR:-/tmp}/gw cli.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '[IMG ID]\r\nid=1\r\n[END-IMG ID]\r\n\r\n[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.123456,-1.2),(51.2,-1.3)\r\n[END]\r\n\r\n[POLYGON]\r\nType=0x50\r\nLabel=Woodland\r\nData0=(51.1,-1.1),(51.2,-1.1),(51.2,-1.2)\r\n[END]\r\n\r\n' > "$DIR/src map.mp"

"$CLI" correct "$DIR/src map.mp" "$DIR/target map.mp" --lat 0.0002 --lon -0.0014 \
    --woodland 'Scrub (0x4f)' 2>"$DIR/err" || fail "correct: $(cat "$DIR/err")"
printf '[IMG ID]\r\nid=1\r\n[END-IMG ID]\r\n\r\n\r\n[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.12366,-1.20140),(51.20020,-1.30140)\r\n[END]\r\n\r\n\r\n[POLYGON]\r\nType=0x4f\r\nLabel=Woodland\r\nData0=(51.10020,-1.10140),(51.20020,-1.10140),(51.20020,-1.20140)\r\n[END]\r\n\r\n\r\n' > "$DIR/expected"
cmp "$DIR/target map.mp" "$DIR/expected" || fail "correct: target differs"

"$CLI" kml "$DIR/target map.mp" -o "$DIR/out.kml" 2>"$DIR/err" || fail "kml: $(cat "$DIR/err")"
grep -q '<coordinates>-1.2014,51.12366,0 -1.3014,51.2002,0 </coordinates>' "$DIR/out.kml" ||
    fail "kml: line coordinates"

# Wrong use and bad input: non-zero, nothing written.
"$CLI" correct "$DIR/src map.mp" "$DIR/t2.mp" --lat x --lon 1 2>/dev/null && fail "correct --lat x"
"$CLI" correct "$DIR/missing.mp" "$DIR/t2.mp" --lat 1 --lon 1 2>/dev/null && fail "correct missing"
"$CLI" correct "$DIR/src map.mp" "$DIR/t2.mp" --tile ZZ99 2>/dev/null && fail "correct --tile ZZ99"
[ -e "$DIR/t2.mp" ] && fail "t2.mp written"
printf 'no sections\r\n' > "$DIR/plain.mp"
"$CLI" kml "$DIR/plain.mp" 2>/dev/null && fail "kml without lines or areas"
"$CLI" img "$DIR/target map.mp" --mapname '1;reboot' -o "$DIR" 2>/dev/null && fail "img 1;reboot"
"$CLI" img "$DIR/target map.mp" --mapname 11110000 --jar "$DIR/none.jar" -o "$DIR" 2>/dev/null &&
    fail "img without a jar"
[ -e "$DIR/11110000.img" ] && fail "map written"

# With Debian's mkgmap: the map's path alone on standard output, mkgmap's messages on standard
# error, one line each. A map three degrees wide is built; mkgmap notes its tile selection polygon.
[ -f /usr/share/mkgmap/mkgmap.jar ] || fail "mkgmap is not installed (scripts/install-deps.sh)"
mkdir "$DIR/img"
printf '[IMG ID]\r\nid=11110001\r\nName=Wide\r\nLevels=2\r\nLevel0=24\r\nLevel1=22\r\n[END-IMG ID]\r\n[POI]\r\nType=0x2f00\r\nData0=(51.0,2.0)\r\n[END]\r\n[POLYLINE]\r\nType=0x5\r\nData0=(51.1,-1.2),(51.2,-1.3)\r\n[END]\r\n' > "$DIR/wide.mp"
"$CLI" img "$DIR/wide.mp" --mapname 11110001 -o "$DIR/img" >"$DIR/out" 2>"$DIR/err" ||
    fail "img wide.mp: $(cat "$DIR/err")"
[ "$(cat "$DIR/out")" = "$DIR/img/11110001.img" ] || fail "img stdout: $(cat "$DIR/out")"
[ -s "$DIR/img/11110001.img" ] || fail "img: no map"
# mkgmap's SEVERE line on its tile selection polygon is a note of a good build: nothing to say.
[ -s "$DIR/err" ] && fail "img: a clean build reported: $(cat "$DIR/err")"

# A coordinate that is no number: mkgmap fails; why comes first, nothing on standard output.
sed 's/(51.0,2.0)/(51.0,abc)/' "$DIR/wide.mp" > "$DIR/bad.mp"
"$CLI" img "$DIR/bad.mp" --mapname 11110002 -o "$DIR/img" >"$DIR/out" 2>"$DIR/err" &&
    fail "img bad.mp built"
[ -s "$DIR/out" ] && fail "img bad.mp stdout: $(cat "$DIR/out")"
[ -e "$DIR/img/11110002.img" ] && fail "img bad.mp: map written"
[ "$(head -n 1 "$DIR/err")" = "gridwell-cli img: The map $DIR/img/11110002.img was not built: java.lang.NumberFormatException: For input string: \"abc\"." ] ||
    fail "img bad.mp first line: $(cat "$DIR/err")"
grep -q '^gridwell-cli img: mkgmap error: Exiting due to unexpected error$' "$DIR/err" ||
    fail "img bad.mp: mkgmap's lines: $(cat "$DIR/err")"
echo "PASS"
