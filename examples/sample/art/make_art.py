#!/usr/bin/env python3
"""Draws the sample product's pictures into this folder (Python's standard library only):

    background.png  400 x 300, with alpha: the emblem on the background window
    side.png        164 x 314: the picture panel of the pages with a picture (86 x 172 dialog units)
    header.png      500 x 50: the header band, light on the left where the header texts stand
    app.ico         16, 32 and 48 pixels: the product's icon

One motif throughout: a sun on a horizon over water, in deep teal and navy with a warm accent.
Shapes are signed distance functions, so their edges are smooth at every size without
supersampling. The output depends on nothing but this file: run it again after a change here.

    python3 make_art.py [OUTDIR]
"""
import math
import os
import struct
import sys
import zlib

NAVY = (20, 33, 61)
DEEP_TEAL = (14, 77, 92)
TEAL = (26, 120, 128)
MIST = (92, 160, 160)
CREAM = (244, 241, 234)
AMBER = (242, 165, 65)
CORAL = (224, 122, 95)
WHITE = (255, 255, 255)


# ---- shapes: distance in pixels from the edge, negative inside ----

def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def arc(cx, cy, r, width, start, end):
    """A ring between two angles (degrees, clockwise from the right, y pointing down)."""
    a0, a1 = math.radians(start), math.radians(end)
    mid, half = (a0 + a1) / 2, (a1 - a0) / 2

    def d(x, y):
        angle = math.atan2(y - cy, x - cx)
        off = (angle - mid + math.pi) % (2 * math.pi) - math.pi
        if abs(off) <= half:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        # Round caps at both ends.
        ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def capsule(x0, x1, y0, width):
    """A horizontal bar with round ends."""
    def d(x, y):
        px = min(max(x, x0), x1)
        return math.hypot(x - px, y - y0) - width / 2
    return d


def above(y0):
    return lambda x, y: y - y0


def below(y0):
    return lambda x, y: y0 - y


def right_of_slant(x0, y0, slope):
    """The part right of a line through (x0, y0) that leans by slope pixels across per pixel down."""
    norm = math.hypot(1, slope)
    return lambda x, y: ((x0 + (y - y0) * slope) - x) / norm


def below_wave(base, amplitude, period, phase):
    k = 2 * math.pi / period

    def d(x, y):
        edge = base + amplitude * math.sin(k * x + phase)
        slope = amplitude * k * math.cos(k * x + phase)
        return (edge - y) / math.hypot(1, slope)
    return d


def both(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


# ---- a picture in straight-alpha floats, painted shape by shape ----

class Canvas:
    def __init__(self, width, height, colour=None):
        self.width, self.height = width, height
        fill = (colour[0] / 255, colour[1] / 255, colour[2] / 255, 1.0) if colour else (0.0, 0.0, 0.0, 0.0)
        self.px = [list(fill) for _ in range(width * height)]

    def paint(self, shape, colour, alpha=1.0):
        """Lays a shape over the picture; colour is a colour or a function (x, y) -> colour."""
        for y in range(self.height):
            for x in range(self.width):
                cover = min(max(0.5 - shape(x + 0.5, y + 0.5), 0.0), 1.0) * alpha
                if cover <= 0:
                    continue
                c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                p = self.px[y * self.width + x]
                out_a = cover + p[3] * (1 - cover)
                for i in range(3):
                    p[i] = (c[i] / 255 * cover + p[i] * p[3] * (1 - cover)) / out_a
                p[3] = out_a

    def rgba_rows(self):
        rows = []
        for y in range(self.height):
            row = bytearray()
            for p in self.px[y * self.width:(y + 1) * self.width]:
                row += bytes(round(v * 255) for v in p)
            rows.append(bytes(row))
        return rows


def vertical(top, bottom, y0, y1):
    def colour(x, y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return colour


def everywhere(x, y):
    return -1e9


# ---- the pictures ----

def background():
    """The emblem: a sun on the horizon and its reflection inside a ring, with a warm arc."""
    c = Canvas(400, 300)
    cx, cy = 200, 150
    c.paint(disc(cx, cy, 132), MIST, 0.14)
    inner = disc(cx, cy, 104)
    c.paint(inner, vertical(TEAL, NAVY, cy - 104, cy + 104), 0.92)
    horizon = cy + 18
    c.paint(both(disc(cx, horizon, 46), above(horizon), inner), AMBER)
    for i, (half, alpha) in enumerate(((70, 0.9), (50, 0.75), (30, 0.6))):
        y = horizon + 16 + 17 * i
        c.paint(both(capsule(cx - half, cx + half, y, 7), inner), CREAM, alpha)
    c.paint(ring(cx, cy, 116, 6), CREAM, 0.95)
    c.paint(arc(cx, cy, 128, 5, -150, -30), CORAL)
    return c


def side():
    """The panel: sky, hills and the sun over water with its reflection."""
    w, h = 164, 314
    c = Canvas(w, h, DEEP_TEAL)
    horizon = 212
    c.paint(everywhere, vertical(DEEP_TEAL, TEAL, 0, horizon))
    sun_x, sun_y = 104, 176
    c.paint(ring(sun_x, sun_y, 50, 2), CREAM, 0.35)
    c.paint(disc(sun_x, sun_y, 34), AMBER)
    c.paint(below_wave(190, 8, 170, 0.8), MIST)
    c.paint(below_wave(201, 6, 120, 2.4), DEEP_TEAL)
    c.paint(below(horizon), vertical(DEEP_TEAL, NAVY, horizon, h))
    for i, half in enumerate((34, 26, 18, 11, 5)):
        c.paint(capsule(sun_x - half, sun_x + half, horizon + 12 + 15 * i, 5), CREAM, 0.85 - 0.12 * i)
    c.paint(arc(sun_x, sun_y, 62, 3, -160, -100), CORAL)
    return c


def header():
    """The band: white where the header texts stand, the motif at the right behind a slant."""
    w, h = 500, 50
    c = Canvas(w, h, WHITE)
    band = right_of_slant(330, 0, -0.6)
    c.paint(band, vertical(TEAL, NAVY, 0, h))
    c.paint(both(band, disc(452, 30, 15), above(30)), AMBER)
    for i, half in enumerate((22, 15, 8)):
        c.paint(both(band, capsule(452 - half, 452 + half, 36 + 5 * i, 2.5)), CREAM, 0.85)
    c.paint(both(right_of_slant(324, 0, -0.6), lambda x, y: -band(x, y)), CORAL)
    return c


def icon(size):
    """The emblem reduced: the disc, the sun on its horizon, and the water's lines."""
    c = Canvas(size, size)
    s = size / 48
    cx = cy = size / 2
    inner = disc(cx, cy, 23 * s)
    c.paint(inner, vertical(TEAL, NAVY, 0, size))
    horizon = cy + 4 * s
    c.paint(both(disc(cx, horizon, 11 * s), above(horizon), inner), AMBER)
    lines = ((12, 9), (7, 15)) if size >= 32 else ((10, 10),)
    for half, dy in lines:
        c.paint(both(capsule(cx - half * s, cx + half * s, horizon + dy * s, max(2.5 * s, 1.6)), inner), CREAM, 0.9)
    return c


# ---- files ----

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(canvas, alpha):
    raw = bytearray()
    for row in canvas.rgba_rows():
        raw += b"\0"
        raw += row if alpha else bytes(b for i, b in enumerate(row) if i % 4 != 3)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")


def ico(canvases):
    """Classic icon images: 32-bit bottom-up colour with alpha, then the 1-bit mask of clear pixels."""
    images = []
    for c in canvases:
        rows = c.rgba_rows()
        colour, mask = bytearray(), bytearray()
        mask_stride = ((c.width + 31) // 32) * 4
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for x in range(c.width):
                r, g, b, a = row[4 * x:4 * x + 4]
                colour += bytes((b, g, r, a))
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, c.width, 2 * c.height, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
        images.append((c.width, info + colour + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    files = {
        "background.png": png(background(), alpha=True),
        "side.png": png(side(), alpha=False),
        "header.png": png(header(), alpha=False),
        "app.ico": ico([icon(16), icon(32), icon(48)]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
