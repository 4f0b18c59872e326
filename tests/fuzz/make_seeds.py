#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/): small real inputs of each
reader, laid out as the target cuts its input (see fuzzinput.h). Run from any folder."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data.encode("latin-1") if isinstance(data, str) else data)


# ---- Shapefiles: .shp, .shx and .dbf joined with length prefixes ----

def shp_files(shape_type, records, box):
    """records: list of record contents (bytes, starting with the record's shape type)."""
    body, index, offset = b"", b"", 50
    for i, content in enumerate(records):
        words = len(content) // 2
        body += struct.pack(">ii", i + 1, words) + content
        index += struct.pack(">ii", offset, words)
        offset += 4 + words

    def header(length_words):
        return (struct.pack(">i", 9994) + b"\0" * 20 + struct.pack(">i", length_words) +
                struct.pack("<ii", 1000, shape_type) + struct.pack("<4d", *box) +
                b"\0" * 32)

    shp = header(50 + len(body) // 2) + body
    shx = header(50 + len(index) // 2) + index
    return shp, shx


def poly(shape_type, parts, box):
    points = [p for part in parts for p in part]
    c = struct.pack("<i4dii", shape_type, *box, len(parts), len(points))
    start = 0
    for part in parts:
        c += struct.pack("<i", start)
        start += len(part)
    for x, y in points:
        c += struct.pack("<2d", x, y)
    return c


def dbf(classes):
    fields = [("ID", 8), ("CLASS", 40)]
    rec_len = 1 + sum(w for _, w in fields)
    head = struct.pack("<BBBBIHH20x", 3, 124, 1, 1, len(classes), 32 + 32 * len(fields) + 1,
                       rec_len)
    for name, width in fields:
        head += name.encode().ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([width, 0]) + b"\0" * 14
    head += b"\r"
    rows = b""
    for i, cls in enumerate(classes):
        rows += b" " + str(i + 1).encode().ljust(8) + cls.encode("cp1252").ljust(40)
    return head + rows + b"\x1a"


def join(*parts):
    out = b""
    for p in parts[:-1]:
        out += struct.pack("<I", len(p)) + p
    return out + parts[-1]


def ring(x, y, d=0.1):
    return [(x, y), (x, y + d), (x + d, y + d), (x + d, y), (x, y)]


box = (-1.5, 51.0, -1.0, 51.5)
shp, shx = shp_files(5, [poly(5, [ring(-1.4, 51.1)], box), poly(5, [ring(-1.2, 51.3)], box)], box)
put("fuzz_convshp", "woodland-polygons", join(shp, shx, dbf(["Woodland", "Woodland"])))
shp, shx = shp_files(3, [poly(3, [[(-1.4, 51.1), (-1.3, 51.2), (-1.1, 51.2)]], box)], box)
put("fuzz_convshp", "road-line", join(shp, shx, dbf(["A Road"])))
gbox = (440000.0, 150000.0, 450000.0, 160000.0)
shp, shx = shp_files(5, [poly(5, [ring(441000, 151000, 500)], gbox)], gbox)
put("fuzz_convshp", "grid-metres-water", join(shp, shx, dbf(["Water"])))
shp, shx = shp_files(1, [struct.pack("<i2d", 1, -1.2, 51.2)], box)
put("fuzz_convshp", "point", join(shp, shx, dbf(["Building"])))

# ---- Polish maps: the preview, the correction pass, the KML export ----

CRLF = "\r\n"
header = CRLF.join(["[IMG ID]", "id=31396614", "Name=Moxel", "Preprocess=F", "TreMargin=0#",
                    "POIIndex=N", "POIZipFirst=N", "Levels=2", "Level0=24", "Level1=22",
                    "Zoom0=0", "Zoom1=1", "Transparent=Y", "[END-IMG ID]", "", ""])


def section(tag, typ, label, pairs):
    data = ",".join("(%s,%s)" % p for p in pairs)
    return "[%s]%sType=0x%s%sLabel=%s%sData0=%s%s[END]%s%s" % (
        tag, CRLF, typ, CRLF, label, CRLF, data, CRLF, CRLF, CRLF)


area = [("51.10000", "-1.40000"), ("51.20000", "-1.40000"), ("51.20000", "-1.30000"),
        ("51.10000", "-1.40000")]
line = [("51.10000", "-1.40000"), ("51.15000", "-1.35000"), ("51.30000", "-1.20000")]
maps = {
    "polygons": header + section("POLYGON", "50", "Woodland", area) +
    section("POLYGON", "3c", "Water", area),
    "polylines": header + section("POLYLINE", "2", "A Road", line) +
    section("POLYLINE", "1f", "River", line),
    "point": header + "[POI]" + CRLF + "Type=0x2f00" + CRLF + "Data0=(51.2,-1.2)" + CRLF +
    "[END]" + CRLF,
    "bad-pair": header + section("POLYLINE", "2", "Lane", [("51.1", "x"), ("51.2", "-1.3")]),
}
for target in ("fuzz_plotmp", "fuzz_correction", "fuzz_kml"):
    for name, text in maps.items():
        put(target, name, text)

# ---- The settings file ----

with open(os.path.join(TESTS, "grid", "data", "default-dadodo.dat"), "rb") as f:
    settings = f.read()
put("fuzz_settingsfile", "default", settings)
put("fuzz_settingsfile", "cut-short", b"\r\n".join(settings.split(b"\r\n")[:40]))

# ---- .prj texts: box (four doubles) then the text ----

geog_osgb = ('GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",SPHEROID["Airy_1830",6377563.396,'
             '299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
geog_wgs = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
            '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
tm = (',PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",%s],'
      'PARAMETER["False_Northing",%s],PARAMETER["Central_Meridian",%s],'
      'PARAMETER["Scale_Factor",%s],PARAMETER["Latitude_Of_Origin",%s],UNIT["Meter",1.0]]')
bng = 'PROJCS["British_National_Grid",' + geog_osgb + tm % (
    "400000.0", "-100000.0", "-2.0", "0.9996012717", "49.0")
utm = 'PROJCS["WGS_1984_UTM_Zone_30N",' + geog_wgs + tm % ("500000.0", "0.0", "-3.0", "0.9996",
                                                            "0.0")
gb = struct.pack("<4d", *gbox)
ll = struct.pack("<4d", *box)
put("fuzz_shapecrs", "bng", gb + bng.encode())
put("fuzz_shapecrs", "wgs84", ll + geog_wgs.encode())
put("fuzz_shapecrs", "utm30", gb + utm.encode())
put("fuzz_shapecrs", "not-a-crs", gb + b"not a coordinate system")

# ---- Product presets: the shipped files and a few short tables ----

presets = os.path.join(os.path.dirname(TESTS), "resources", "presets")
for name in sorted(os.listdir(presets)):
    if name.endswith(".preset"):
        with open(os.path.join(presets, name), "rb") as f:
            put("fuzz_preset", name[:-len(".preset")], f.read())
put("fuzz_preset", "two-fields-lines",
    "product P\ntable T\nfields A B C\nkind line\nlabel '${C}'\nC=1 [0x01]\nfields X Y\n")
put("fuzz_preset", "tabs-and-themes",
    "product P\nfolder p\ntable T\ntheme Road\nfields A\nkind point\nA=1\t[0x2f00 level 3]\n"
    "A=* [none]\n")

# ---- The device map's settings file ----

put("fuzz_devicesettings", "all-keys",
    "family-id=2768\r\nproduct-id=1\r\nfamily-name=Gridwell\r\nseries-name=Gridwell\r\n"
    "overview-name=Gridwell overview\r\noverview-number=63240000\r\ntyp=gridwell.typ\r\n"
    "device=/media/card\r\n")
put("fuzz_devicesettings", "bad-number", "family-id=2768\r\nproduct-id=x1\r\n")

# ---- .img containers: a one-point map compiled by mkgmap (committed as it is), cut short ----

with open(os.path.join(HERE, "corpus", "fuzz_imgdir", "one-point-map"), "rb") as f:
    img = f.read()
put("fuzz_imgdir", "cut-short", img[:1536])
