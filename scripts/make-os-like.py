#!/usr/bin/env python3
"""Synthetic multi-tile data laid out as an OS OpenMap Local download, for the national build.

Writes, for each 100 km square asked for, <SQ>_Building, <SQ>_Road, <SQ>_Woodland and
<SQ>_NamedPlace shapefiles (.shp, .shx, .dbf, .prj in British National Grid metres) with the
fields of OS OpenMap Local's tables (ID, FEATCODE, DISTNAME, ...), as OS's documentation gives
them. Buildings are five-point squares of 8 to 24 m spread over the square; roads cross it. As
OS does, a road that crosses the edge between two squares of the output is written whole into
both (same ID, same points).

  make-os-like.py OUT [--tiles SU,SP,TQ] [--buildings 20000] [--dense TQ] [--dense-buildings N]

--dense makes one square as dense as TQ (London: about 1.5 million buildings; set the number
with --dense-buildings). The output is the same for the same arguments.
"""

import argparse
import os
import random
import struct
import sys

PRJ = ('PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",'
       'SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],'
       'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
       'PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],'
       'PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],'
       'PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]]')

LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"


def square_origin(name):
    """South-west corner (metres) of a 100 km square such as 'TQ'."""
    for n in range(13):
        for e in range(7):
            first = (19 - n) - (19 - n) % 5 + (e + 10) // 5
            second = (19 - n) * 5 % 25 + e % 5
            if LETTERS[first] + LETTERS[second] == name.upper():
                return e * 100000, n * 100000
    sys.exit("make-os-like.py: %s is no 100 km square of the National Grid" % name)


class ShapeWriter:
    """A shapefile written record by record (points, polylines or polygons), .shx and .dbf
    beside it; the headers are filled in on close."""

    def __init__(self, base, shape_type, fields):
        self.base, self.type, self.fields = base, shape_type, fields
        self.shp = open(base + ".shp", "wb")
        self.shx = open(base + ".shx", "wb")
        self.dbf = open(base + ".dbf", "wb")
        self.shp.write(b"\0" * 100)
        self.shx.write(b"\0" * 100)
        self.dbf.write(b"\0" * (32 + 32 * len(fields) + 1))
        self.count = 0
        self.box = [float("inf"), float("inf"), float("-inf"), float("-inf")]

    def add(self, parts, values):
        """parts: a list of point lists; one part of one point for a point file."""
        self.count += 1
        pts = [p for part in parts for p in part]
        for x, y in pts:
            self.box = [min(self.box[0], x), min(self.box[1], y),
                        max(self.box[2], x), max(self.box[3], y)]
        if self.type == 1:
            content = struct.pack("<idd", 1, pts[0][0], pts[0][1])
        else:
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            content = struct.pack("<i4d2i", self.type, min(xs), min(ys), max(xs), max(ys),
                                  len(parts), len(pts))
            start = 0
            for part in parts:
                content += struct.pack("<i", start)
                start += len(part)
            content += b"".join(struct.pack("<2d", x, y) for x, y in pts)
        offset = self.shp.tell()
        self.shp.write(struct.pack(">2i", self.count, len(content) // 2) + content)
        self.shx.write(struct.pack(">2i", offset // 2, len(content) // 2))
        row = b" "
        for (name, width), value in zip(self.fields, values):
            row += str(value).encode("latin-1")[:width].ljust(width)
        self.dbf.write(row)

    def close(self):
        for f, length in ((self.shp, self.shp.tell()), (self.shx, self.shx.tell())):
            f.seek(0)
            f.write(struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length // 2))
            f.write(struct.pack("<2i4d4d", 1000, self.type, *self.box, 0, 0, 0, 0))
            f.close()
        self.dbf.write(b"\x1a")
        rowlen = 1 + sum(w for _, w in self.fields)
        head = struct.pack("<B3BIHH20x", 3, 124, 1, 1, self.count,
                           32 + 32 * len(self.fields) + 1, rowlen)
        for name, width in self.fields:
            head += struct.pack("<11sc4xBB14x", name.encode(), b"C", width, 0)
        head += b"\r"
        self.dbf.seek(0)
        self.dbf.write(head)
        self.dbf.close()
        with open(self.base + ".prj", "w") as f:
            f.write(PRJ)


def make_tile(out, name, buildings, tiles, seed):
    e0, n0 = square_origin(name)
    rnd = random.Random("%s-%d" % (name, seed))
    w = ShapeWriter(os.path.join(out, name + "_Building"), 5, [("ID", 38), ("FEATCODE", 5)])
    for i in range(buildings):
        x = e0 + 50 + rnd.random() * 99900
        y = n0 + 50 + rnd.random() * 99900
        d = 8 + rnd.random() * 16
        ring = [(x, y), (x, y + d), (x + d, y + d), (x + d, y), (x, y)]
        w.add([ring], ["%s-B%08d" % (name, i), "15014"])
    w.close()
    w = ShapeWriter(os.path.join(out, name + "_Woodland"), 5, [("ID", 38), ("FEATCODE", 5)])
    for i in range(max(1, buildings // 200)):
        x = e0 + 500 + rnd.random() * 98000
        y = n0 + 500 + rnd.random() * 98000
        d = 200 + rnd.random() * 800
        ring = [(x, y), (x, y + d), (x + d, y + d * 1.1), (x + d, y), (x, y)]
        w.add([ring], ["%s-W%06d" % (name, i), "15999"])
    w.close()
    fields = [("ID", 38), ("DISTNAME", 120), ("ROADNUMBER", 32), ("CLASSIFICA", 42),
              ("DRAWLEVEL", 2), ("OVERRIDE", 1), ("FEATCODE", 5)]
    w = ShapeWriter(os.path.join(out, name + "_Road"), 3, fields)
    for i in range(max(1, buildings // 20)):
        x = e0 + 100 + rnd.random() * 99800
        y = n0 + 100 + rnd.random() * 99800
        pts = [(x + 60 * k, y + 25 * k * (k % 3 - 1)) for k in range(6)]
        pts = [(min(px, e0 + 99990), py) for px, py in pts]
        w.add([pts], ["%s-R%07d" % (name, i), "Road %d" % i, "", "Local Road", "0", "F", "15760"])
    # The roads that cross into a neighbouring square of the output, written whole in both
    # squares as OS does: one along each north-south edge, named by the western square.
    for other in tiles:
        oe, on = square_origin(other)
        if on == n0 and abs(oe - e0) == 100000:
            edge = max(oe, e0)
            west = other if oe < e0 else name
            pts = [(edge - 300.0, n0 + 50000.0), (edge + 300.0, n0 + 50100.0)]
            w.add([pts], ["%s-EDGE-%d" % (west, edge), "Edge Road", "A1", "A Road", "0", "F",
                          "15723"])
    w.close()
    fields = [("ID", 38), ("DISTNAME", 120), ("HTMLNAME", 120), ("CLASSIFICA", 42),
              ("FONTHEIGHT", 12), ("ORIENTATIO", 3), ("FEATCODE", 5)]
    w = ShapeWriter(os.path.join(out, name + "_NamedPlace"), 1, fields)
    for i in range(max(1, buildings // 500)):
        x = e0 + rnd.random() * 100000
        y = n0 + rnd.random() * 100000
        w.add([[(x, y)]], ["%s-P%05d" % (name, i), "Place %s %d" % (name, i), "",
                           "Populated Place", "Small", "0", "15801"])
    w.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--tiles", default="SU,SP,TQ")
    ap.add_argument("--buildings", type=int, default=20000)
    ap.add_argument("--dense", default="")
    ap.add_argument("--dense-buildings", type=int, default=1500000)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    tiles = [t.strip().upper() for t in a.tiles.split(",") if t.strip()]
    if a.dense and a.dense.upper() not in tiles:
        tiles.append(a.dense.upper())
    for t in tiles:
        square_origin(t)
    for t in tiles:
        n = a.dense_buildings if t == a.dense.upper() else a.buildings
        make_tile(a.out, t, n, tiles, a.seed)
        print("%s: %d buildings" % (t, n))


if __name__ == "__main__":
    main()
