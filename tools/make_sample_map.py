#!/usr/bin/env python3
"""Writes a sample Polish map (roads, rivers and woods around lat 51.5, lon -1.5) for the
manual's screenshots and for trying the preview by hand. Deterministic: the same file every run.

Usage: make_sample_map.py OUT.mp [SECTIONS]
"""
import math
import random
import sys


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    rnd = random.Random(15)
    lines = ["[IMG ID]", "Name=Sample", "ID=11110000", "[END-IMG ID]", ""]
    for i in range(n):
        kind = rnd.random()
        label = "Road" if kind < 0.6 else ("Water" if kind < 0.8 else "Wood")
        lat = 51.0 + rnd.random()
        lon = -2.0 + rnd.random()
        heading = rnd.random() * 2 * math.pi
        pts = []
        for _ in range(rnd.randint(2, 12)):
            pts.append((lat, lon))
            heading += rnd.uniform(-0.5, 0.5)
            step = rnd.uniform(0.001, 0.01)
            lat += step * math.sin(heading)
            lon += step * math.cos(heading) / math.cos(math.radians(51.5))
        data = ",".join("(%.5f,%.5f)" % p for p in pts)
        lines += ["[POLYLINE]", "Type=0x5", "Label=" + label, "Data0=" + data, "[END]", ""]
    with open(out, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
