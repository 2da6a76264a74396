#!/usr/bin/env python3
"""Renders the studio's window icon, assets/Velquart-t388-logo.png (256 x 256).

An original mark: a dark rounded tile, a cyan ring and an amber "V" drawn as a
sound-wave stroke. Pure standard library, so it runs on a bare machine and the
output is identical byte for byte on every run."""
import math
import os
import struct
import zlib

SIZE = 256
SS = 4  # supersampling per axis

def rounded_tile(x, y):
    r = 56.0
    cx = min(max(x, r), SIZE - r)
    cy = min(max(y, r), SIZE - r)
    return math.hypot(x - cx, y - cy) <= r

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

V_POINTS = [(70, 92), (100, 92), (128, 176), (156, 92), (186, 92)]

def shade(x, y):
    """Colour (r, g, b, a) of one sub-sample."""
    if not rounded_tile(x, y):
        return (0, 0, 0, 0)
    t = y / SIZE
    base = (int(18 + 10 * t), int(24 + 12 * t), int(33 + 16 * t), 255)
    d = math.hypot(x - 128, y - 128)
    if abs(d - 96) <= 6:
        return (34, 211, 238, 255)
    best = min(seg_dist(x, y, *V_POINTS[i], *V_POINTS[i + 1]) for i in range(len(V_POINTS) - 1))
    if best <= 9:
        return (245, 166, 35, 255)
    return base

def render():
    rows = []
    for j in range(SIZE):
        row = bytearray([0])
        for i in range(SIZE):
            acc = [0, 0, 0, 0]
            for sj in range(SS):
                for si in range(SS):
                    r, g, b, a = shade(i + (si + 0.5) / SS, j + (sj + 0.5) / SS)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a > 0:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    raw = b"".join(rows)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    return png

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Velquart-t388-logo.png")
    with open(out, "wb") as f:
        f.write(render())
    print(os.path.normpath(out))
