#!/bin/sh
# Smoke test of gridwell-cli img --gmapsupp with Debian's mkgmap: output path on stdout, install
# into a folder laid out like a mounted card, refusals before mkgmap runs.
# Usage: cli_device_test.sh PATH/TO/gridwell-cli
set -u
CLI=$1
DIR=$(mktemp -d "${TMPDIR:-/tmp}/gw device.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mp() { # mp FILE LAT: a small map with a wood, a road and a point
    printf '[IMG ID]\r\nid=31396614\r\nName=Moxel\r\nCodePage=1252\r\nLevels=2\r\nLevel0=24\r\nLevel1=22\r\nZoom0=0\r\nZoom1=1\r\n[END-IMG ID]\r\n[POLYGON]\r\nType=0x15\r\nLabel=Woodland\r\nData0=(%s,-1.5),(%s.1,-1.5),(%s.1,-1.4),(%s,-1.4)\r\n[END]\r\n[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(%s,-1.6),(%s.1,-1.3)\r\n[END]\r\n' "$2" "$2" "$2" "$2" "$2" "$2" > "$1"
}
mp "$DIR/north map.mp" 51
mp "$DIR/south.mp" 50
mkdir -p "$DIR/img dir" "$DIR/media/CARD/Garmin"
printf 'older map' > "$DIR/media/CARD/Garmin/gmapsupp.img"

# The same header id twice: refused before mkgmap runs, nothing written.
"$CLI" img --gmapsupp -o "$DIR/img dir" "$DIR/north map.mp" "$DIR/south.mp" >"$DIR/out" 2>"$DIR/err" &&
    fail "clashing numbers accepted"
grep -q 'map number 31396614 is used by both' "$DIR/err" || fail "clash message: $(cat "$DIR/err")"
[ -z "$(ls -A "$DIR/img dir")" ] || fail "files written after a refusal"

# A bad settings line names the file and the line.
printf 'family-id=2768\r\nfamily-id=0\r\n' > "$DIR/device.dat"
"$CLI" img --gmapsupp --settings "$DIR/device.dat" -o "$DIR/img dir" "$DIR/south.mp" 2>"$DIR/err" &&
    fail "bad settings accepted"
grep -q "$DIR/device.dat: line 2: family-id wants a whole number" "$DIR/err" ||
    fail "settings message: $(cat "$DIR/err")"

# A settings file that is a FIFO, or holds a 100 MB line, is refused at once in a short message.
mkfifo "$DIR/fifo.dat"
printf 'family-name=' > "$DIR/huge.dat"
truncate -s 100000000 "$DIR/huge.dat"
for f in fifo.dat huge.dat; do
    timeout 60 "$CLI" img --gmapsupp --settings "$DIR/$f" -o "$DIR/img dir" "$DIR/south.mp" \
        2>"$DIR/err"
    [ $? -eq 1 ] || fail "$f: not refused with exit 1 (124: it hung)"
    grep -q "^gridwell-cli img: $DIR/$f: " "$DIR/err" || fail "$f message: $(head -c 300 "$DIR/err")"
    [ "$(wc -c < "$DIR/err")" -lt 300 ] || fail "$f: $(wc -c < "$DIR/err") bytes on standard error"
done
[ -z "$(ls -A "$DIR/img dir")" ] || fail "files written after a refused settings file"

# Numbers given: built and installed under Gridwell's own name; the card's own map untouched.
"$CLI" img --gmapsupp --family-id 2770 -o "$DIR/img dir" --install "$DIR/media/CARD" \
    "$DIR/north map.mp:11110001" "$DIR/south.mp:11110002" >"$DIR/out" 2>"$DIR/err" ||
    fail "build: $(cat "$DIR/err")"
printf '%s\n%s\n' "$DIR/img dir/gmapsupp.img" "$DIR/media/CARD/Garmin/gridwell-2770.img" > "$DIR/want"
cmp -s "$DIR/out" "$DIR/want" || fail "stdout: $(cat "$DIR/out")"
cmp -s "$DIR/img dir/gmapsupp.img" "$DIR/media/CARD/Garmin/gridwell-2770.img" || fail "installed map"
[ "$(cat "$DIR/media/CARD/Garmin/gmapsupp.img")" = "older map" ] || fail "the card's map was touched"
[ -f "$DIR/img dir/gridwell.tdb" ] || fail "no .tdb"

# As gmapsupp.img, twice: the card's own map is kept once and survives the second install.
"$CLI" img --gmapsupp --as-gmapsupp 2>"$DIR/err"
[ $? -eq 2 ] && grep -q -- '--as-gmapsupp wants --install DIR' "$DIR/err" ||
    fail "--as-gmapsupp without --install: $(cat "$DIR/err")"
for run in 1 2; do
    "$CLI" img --gmapsupp --family-id 2770 -o "$DIR/img dir" --install "$DIR/media/CARD" \
        --as-gmapsupp "$DIR/north map.mp:11110001" >"$DIR/out" 2>"$DIR/err" ||
        fail "install $run as gmapsupp: $(cat "$DIR/err")"
    [ "$(sed -n 2p "$DIR/out")" = "$DIR/media/CARD/Garmin/gmapsupp.img" ] ||
        fail "install $run stdout: $(cat "$DIR/out")"
    cmp -s "$DIR/img dir/gmapsupp.img" "$DIR/media/CARD/Garmin/gmapsupp.img" ||
        fail "install $run: map"
    [ "$(cat "$DIR/media/CARD/Garmin/gmapsupp.img.original")" = "older map" ] ||
        fail "install $run: the card's own map is lost"
done

# A TYP of the user's with a tag mkgmap does not know: built, its warning on standard error.
printf '[_id]\r\nFID=2768\r\nProductCode=1\r\n[end]\r\n[_polygon]\r\nType=0x50\r\nBogus=1\r\nXpm="0 0 1 0"\r\n"1 c #00FF00"\r\n[end]\r\n' > "$DIR/own typ.txt"
mkdir "$DIR/typ dir"
"$CLI" img --gmapsupp --typ "$DIR/own typ.txt" --output "$DIR/typ dir" "$DIR/south.mp:11110002" \
    >"$DIR/out" 2>"$DIR/err" || fail "build with own TYP: $(cat "$DIR/err")"
[ "$(cat "$DIR/out")" = "$DIR/typ dir/gmapsupp.img" ] || fail "own TYP stdout: $(cat "$DIR/out")"
printf 'gridwell-cli img: %s\ngridwell-cli img: %s\n' \
    "The device map was built: $DIR/typ dir/gmapsupp.img holds 1 map; mkgmap reported 1 warning." \
    "mkgmap warning: tag 'Bogus' not known" > "$DIR/want"
cmp -s "$DIR/err" "$DIR/want" || fail "own TYP stderr: $(cat "$DIR/err")"

# The options are those of every command: wrong use exits 2 with the usage.
"$CLI" img --gmapsupp --typ a --typ b 2>"$DIR/err" && fail "--typ twice accepted"
[ $? -eq 2 ] && grep -q '^gridwell-cli img: option --typ is given twice$' "$DIR/err" ||
    fail "--typ twice: $(cat "$DIR/err")"
"$CLI" img --gmapsupp --bogus 2>"$DIR/err"
[ $? -eq 2 ] && grep -q '^Usage: gridwell-cli img --gmapsupp' "$DIR/err" || fail "--bogus: $(cat "$DIR/err")"
"$CLI" img --gmapsupp --help >"$DIR/out" || fail "--help"
grep -q '^Usage: gridwell-cli img --gmapsupp' "$DIR/out" || fail "--help on stdout"
echo "PASS"
