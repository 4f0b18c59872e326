#!/usr/bin/env python3
"""Draws resources/gb_outline.png: the outline map of Great Britain behind the correction
editor, 177 x 239 pixels, a dark teal silhouette on white.

Data: Natural Earth 1:50m land polygons (public domain), as redistributed in TopoJSON form by
the npm package world-atlas (version 2.0.2, file land-50m.json). To rerun:

    cd /tmp && npm pack world-atlas@2.0.2 && tar xzf world-atlas-2.0.2.tgz
    python3 tools/make_gb_outline.py /tmp/package/land-50m.json resources/gb_outline.png

Only the Python standard library is used. Every land polygon that lies wholly inside the box
around Great Britain below is drawn (so Ireland and the continent are left out, the Isle of
Man and the islands of Scotland are kept), in a plain projection: x = longitude x cos(54.5°),
y = latitude, fitted to the picture with a small margin and anti-aliased by 4 x 4 samples.
"""
import json
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 177, 239
MARGIN = 4
TEAL = (0, 102, 102)
WHITE = (255, 255, 255)
BOX = (-9.0, 49.7, 2.2, 61.0)  # lon min, lat min, lon max, lat max
LAT0 = math.radians(54.5)
SAMPLES = 4


def decode_arcs(topo):
    sx, sy = topo["transform"]["scale"]
    tx, ty = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def ring_points(ring, arcs):
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        points.extend(arc if not points else arc[1:])
    return points


def polygons(topo):
    arcs = decode_arcs(topo)
    land = topo["objects"]["land"]
    geometries = land["geometries"] if land["type"] == "GeometryCollection" else [land]
    for g in geometries:
        parts = g["arcs"] if g["type"] == "MultiPolygon" else [g["arcs"]]
        for polygon in parts:
            yield [ring_points(r, arcs) for r in polygon]


def inside_box(polygon):
    outer = polygon[0]
    return all(BOX[0] <= lon <= BOX[2] and BOX[1] <= lat <= BOX[3] for lon, lat in outer)


def project(lon, lat):
    return lon * math.cos(LAT0), lat


def main(source, target):
    with open(source, encoding="utf-8") as f:
        topo = json.load(f)
    rings = []
    for polygon in polygons(topo):
        if inside_box(polygon):
            rings.extend([project(lon, lat) for lon, lat in ring] for ring in polygon)
    xs = [x for r in rings for x, _ in r]
    ys = [y for r in rings for _, y in r]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    scale = min((WIDTH - 2 * MARGIN) / (x1 - x0), (HEIGHT - 2 * MARGIN) / (y1 - y0))
    ox = (WIDTH - (x1 - x0) * scale) / 2
    oy = (HEIGHT - (y1 - y0) * scale) / 2
    # Pixel coordinates, y down, at SAMPLES times the resolution.
    s = SAMPLES
    edges = []
    for ring in rings:
        pts = [((x - x0) * scale * s + ox * s, (y1 - y) * scale * s + oy * s) for x, y in ring]
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if ay != by:
                edges.append((ax, ay, bx, by))

    coverage = [[0] * WIDTH for _ in range(HEIGHT)]
    for row in range(HEIGHT * s):
        yc = row + 0.5
        xs_cross = sorted(
            ax + (yc - ay) * (bx - ax) / (by - ay)
            for ax, ay, bx, by in edges
            if (ay <= yc < by) or (by <= yc < ay)
        )
        line = coverage[row // s]
        for a, b in zip(xs_cross[0::2], xs_cross[1::2]):  # even-odd rule
            first = max(0, math.ceil(a - 0.5))
            last = min(WIDTH * s - 1, math.floor(b - 0.5))
            for col in range(first, last + 1):
                line[col // s] += 1

    full = s * s
    raw = bytearray()
    for line in coverage:
        raw.append(0)  # filter type None
        for c in line:
            for land, sea in zip(TEAL, WHITE):
                raw.append(round(sea + (land - sea) * c / full))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(target, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_gb_outline.py land-50m.json gb_outline.png")
    main(sys.argv[1], sys.argv[2])
