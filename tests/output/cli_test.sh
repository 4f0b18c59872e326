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

# Correction values: the whole text must be a decimal number of degrees (exit 2, the option
# and a short piece of the value named); a result beyond the degrees is refused naming the
# record (exit 1). The old target stays as it was.
printf 'old' > "$DIR/old.mp"
cp "$DIR/old.mp" "$DIR/t3.mp"
long=$(printf '%0500d' 0 | tr 0 7)
for v in 0x10 0.001abc 180 1e26 nan inf -inf '' ' ' '1 2' . +-1 "$long"; do
    "$CLI" correct "$DIR/src map.mp" "$DIR/t3.mp" --lat "$v" --lon 0 2>"$DIR/err"
    s=$?
    [ $s = 2 ] || fail "correct --lat '$v': exit $s"
    line=$(grep -- '--lat wants a decimal number of degrees from -90 to 90' "$DIR/err") ||
        fail "correct --lat '$v': $(cat "$DIR/err")"
    [ ${#line} -lt 200 ] || fail "correct --lat: the value quoted whole: $line"
    "$CLI" convert --lat "$v" -o "$DIR" "$DIR/none.shp" 2>"$DIR/err"
    s=$?
    [ $s = 2 ] || fail "convert --lat '$v': exit $s"
    grep -q -- '--lat wants a decimal number of degrees from -90 to 90' "$DIR/err" ||
        fail "convert --lat '$v': $(cat "$DIR/err")"
done
"$CLI" correct "$DIR/old.mp" "$DIR/t3.mp" --lat 0 --lon 200 2>"$DIR/err"
[ $? = 2 ] || fail "correct --lon 200"
grep -q -- '--lon wants a decimal number of degrees from -180 to 180' "$DIR/err" ||
    fail "correct --lon 200: $(cat "$DIR/err")"
"$CLI" convert --lon=-200 -o "$DIR" "$DIR/none.shp" 2>/dev/null
[ $? = 2 ] || fail "convert --lon=-200"
"$CLI" correct "$DIR/src map.mp" "$DIR/t3.mp" --lat 45 --lon 0 2>"$DIR/err"
[ $? = 1 ] || fail "correct --lat 45: $(cat "$DIR/err")"
grep -q 'record 1: the correction (Lat 45, Lon 0) would take the latitude 51.123456 to 96.12346, beyond 90 degrees' "$DIR/err" ||
    fail "correct --lat 45: $(cat "$DIR/err")"
cmp -s "$DIR/t3.mp" "$DIR/old.mp" || fail "correct: the old target changed"
"$CLI" correct "$DIR/src map.mp" "$DIR/t3.mp" --lat ' +.0002' --lon -0.0014 2>"$DIR/err" ||
    fail "correct --lat ' +.0002': $(cat "$DIR/err")"

# Ctrl-C at any moment of an in-place correction: either the map is as it was and the exit
# status 130, or it is the whole corrected map and the status 0.
awk 'BEGIN { printf "[IMG ID]\r\nid=1\r\n[END-IMG ID]\r\n\r\n"
    for (i = 0; i < 200000; i++)
        printf "[POLYLINE]\r\nType=0x5\r\nData0=(51.%d,-1.2),(51.2,-1.3)\r\n[END]\r\n\r\n", i }' \
    > "$DIR/big.mp"
cp "$DIR/big.mp" "$DIR/whole.mp"
"$CLI" correct "$DIR/whole.mp" "$DIR/whole.mp" --lat 0.0002 --lon 0 2>/dev/null || fail "big.mp"
for wait in 0.02 0.04 0.06 0.08 0.1 0.12 0.14 0.16 0.18 0.2 0.22 0.24 0.26 0.28 0.3 0.35 0.4 0.5; do
    cp "$DIR/big.mp" "$DIR/inplace.mp"
    "$CLI" correct "$DIR/inplace.mp" "$DIR/inplace.mp" --lat 0.0002 --lon 0 2>"$DIR/err" &
    pid=$!
    sleep $wait
    kill -INT $pid 2>/dev/null
    wait $pid
    s=$?
    if [ $s = 0 ]; then
        cmp -s "$DIR/inplace.mp" "$DIR/whole.mp" || fail "Ctrl-C after $wait s: exit 0, map not whole"
        grep -q incomplete "$DIR/err" && fail "Ctrl-C after $wait s: $(cat "$DIR/err")"
    elif [ $s = 130 ]; then
        cmp -s "$DIR/inplace.mp" "$DIR/big.mp" || fail "Ctrl-C after $wait s: exit 130, map changed"
    else
        fail "Ctrl-C after $wait s: exit $s: $(cat "$DIR/err")"
    fi
    [ -z "$(find "$DIR" -name '.gw-*')" ] || fail "Ctrl-C after $wait s: a temporary file is left"
done

# Working folders of ended img runs are swept only when older than any run: a young one may
# belong to a live run in another PID namespace.
ended=$(sh -c 'echo $$')
mkdir "$DIR/tmp" "$DIR/tmp/gridwell-img-$ended-young1" "$DIR/tmp/gridwell-img-$ended-old111"
touch -d '3 hours ago' "$DIR/tmp/gridwell-img-$ended-old111"
TMPDIR="$DIR/tmp" "$CLI" img "$DIR/target map.mp" --mapname 11110000 --jar "$DIR/none.jar" \
    -o "$DIR" 2>/dev/null && fail "img without a jar"
[ -d "$DIR/tmp/gridwell-img-$ended-young1" ] || fail "a young working folder was swept"
[ -e "$DIR/tmp/gridwell-img-$ended-old111" ] && fail "an old working folder was left"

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

# A map number with blanks around it is one word for mkgmap.
"$CLI" img "$DIR/wide.mp" --mapname ' 11110003 ' -o "$DIR/img" >"$DIR/out" 2>"$DIR/err" ||
    fail "img --mapname ' 11110003 ': $(cat "$DIR/err")"
[ "$(cat "$DIR/out")" = "$DIR/img/11110003.img" ] || fail "img ' 11110003 ' stdout: $(cat "$DIR/out")"
[ -s "$DIR/img/11110003.img" ] || fail "img ' 11110003 ': no map"
"$CLI" img "$DIR/wide.mp" --mapname "$long" -o "$DIR/img" 2>"$DIR/err" && fail "img long name"
line=$(grep -- '--mapname wants exactly eight digits' "$DIR/err") || fail "img long: $(cat "$DIR/err")"
[ ${#line} -lt 200 ] || fail "img --mapname: the value quoted whole: $line"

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
