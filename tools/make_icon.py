#!/usr/bin/env python3
"""Draws the program icon resources/gridwell.png: a 4 x 4 grid of map tiles (land green, sea
pale cyan, one picked tile yellow) on a grey ground with a blue and a dark-red guide line, the
look of the correction editor. Pure standard library; run it from the repository root."""

import struct
import zlib

SIZE = 64


def colour_at(x, y):
    grey = (224, 224, 224)
    border = (64, 64, 64)
    if x < 2 or y < 2 or x >= SIZE - 2 or y >= SIZE - 2:
        return border
    # Guide lines: blue across, dark red down, three pixels wide.
    if 39 <= y <= 41 and 6 <= x <= 58:
        return (0, 0, 255)
    if 23 <= x <= 25 and 6 <= y <= 58:
        return (128, 0, 0)
    cell = 13
    gx, gy = (x - 6) // cell, (y - 6) // cell
    if 0 <= gx < 4 and 0 <= gy < 4 and x >= 6 and y >= 6:
        if (x - 6) % cell == cell - 1 or (y - 6) % cell == cell - 1:
            return border
        if (gx, gy) == (2, 1):
            return (255, 255, 0)
        land = {(0, 1), (1, 1), (1, 2), (2, 2), (2, 3), (3, 2), (1, 3), (0, 2)}
        return (200, 230, 160) if (gx, gy) in land else (192, 255, 255)
    return grey


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("resources/gridwell.png", "wb") as out:
        out.write(png(SIZE, SIZE, colour_at))
