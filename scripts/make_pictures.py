#!/usr/bin/env python3
"""Draws the game's pictures into content/pictures/ (PNG, straight alpha).

Everything is drawn from signed distances (round-capped strokes, boxes, discs), so edges are
smooth at any size and the script needs only the standard library. Run it again after changing
a picture here; the PNG files it writes are kept in content/.

    scripts/make_pictures.py [OUTPUT_DIR]
"""
import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, size):
        self.w = self.h = size
        self.rgba = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def layer(self):
        return [0.0] * (self.w * self.h)

    def paint(self, coverage, color, alpha=1.0):
        """Composites `color` over the canvas through a coverage layer ("over", straight alpha)."""
        r, g, b = color
        for i, c in enumerate(coverage):
            a = c * alpha
            if a <= 0.0:
                continue
            px = self.rgba[i]
            out_a = a + px[3] * (1.0 - a)
            if out_a <= 0.0:
                continue
            for k, v in enumerate((r, g, b)):
                px[k] = (v * a + px[k] * px[3] * (1.0 - a)) / out_a
            px[3] = out_a

    def write_png(self, path):
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                px = self.rgba[y * self.w + x]
                row += bytes(max(0, min(255, int(round(v * 255)))) for v in px)
            rows.append(bytes(row))
        raw = zlib.compress(b"".join(rows), 9)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", raw))
            f.write(chunk(b"IEND", b""))


def stroke(canvas, layer, points, radius, soft=1.0):
    """Round-capped polyline of `radius` pixels; `soft` widens the anti-aliased edge (shadows)."""
    reach = radius + soft + 1
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        x0, x1 = int(min(ax, bx) - reach), int(max(ax, bx) + reach) + 1
        y0, y1 = int(min(ay, by) - reach), int(max(ay, by) + reach) + 1
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        for y in range(max(0, y0), min(canvas.h, y1)):
            for x in range(max(0, x0), min(canvas.w, x1)):
                px, py = x + 0.5 - ax, y + 0.5 - ay
                t = max(0.0, min(1.0, (px * dx + py * dy) / length2))
                d = math.hypot(px - dx * t, py - dy * t) - radius
                c = max(0.0, min(1.0, 0.5 - d / soft))
                i = y * canvas.w + x
                if c > layer[i]:
                    layer[i] = c


def box(canvas, layer, cx, cy, hw, hh, radius, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    reach = math.hypot(hw, hh) + 2
    for y in range(max(0, int(cy - reach)), min(canvas.h, int(cy + reach) + 1)):
        for x in range(max(0, int(cx - reach)), min(canvas.w, int(cx + reach) + 1)):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            lx, ly = abs(px * ca + py * sa), abs(-px * sa + py * ca)
            qx, qy = lx - hw + radius, ly - hh + radius
            d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
            c = max(0.0, min(1.0, 0.5 - d))
            i = y * canvas.w + x
            if c > layer[i]:
                layer[i] = c


def arc(cx, cy, rx, ry, start, end, steps=28):
    """Points along an elliptical arc; angles in degrees, y down (screen)."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * k / steps)),
             cy - ry * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]


# Letters as strokes in a box one unit tall (y up), `width` units wide.
LETTERS = {
    "F": (0.62, [[(0, 0), (0, 1), (0.62, 1)], [(0, 0.53), (0.5, 0.53)]]),
    "L": (0.58, [[(0, 1), (0, 0), (0.58, 0)]]),
    "I": (0.0, [[(0, 0), (0, 1)]]),
    "P": (0.62, [[(0, 0), (0, 1), (0.36, 1)] + arc(0.36, -0.74, 0.26, 0.26, 90, -90)[1:] + [(0, 0.48)]]),
    "S": (0.66, [arc(0.33, -0.75, 0.31, 0.25, 25, 270) + arc(0.33, -0.25, 0.33, 0.25, 90, -155)[1:]]),
    "T": (0.7, [[(0, 1), (0.7, 1)], [(0.35, 1), (0.35, 0)]]),
    "C": (0.7, [arc(0.46, -0.5, 0.46, 0.5, 48, 312, 40)]),
    "K": (0.64, [[(0, 0), (0, 1)], [(0.62, 1), (0.02, 0.4)], [(0.22, 0.6), (0.64, 0)]]),
}


def word(text, x, baseline, height, tracking):
    """Strokes of `text` placed with its bottom-left at (x, baseline) in pixels (y down)."""
    strokes = []
    for ch in text:
        width, parts = LETTERS[ch]
        for part in parts:
            # arc() works in y-down units already negated; plain points are y-up.
            strokes.append([(x + px * height, baseline - (-py if py < 0 else py) * height) for px, py in part])
        x += width * height + tracking
    return strokes, x - tracking


def word_width(text, height, tracking):
    return sum(LETTERS[ch][0] * height for ch in text) + tracking * (len(text) - 1)


def hex_color(h):
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def logo(path):
    size = 1024
    c = Canvas(size)
    navy, coral, blue, wood, tip, grass, grass_dark = map(hex_color, (
        "#1E2A4A", "#FF6B3D", "#2F7FE0", "#F4B860", "#D9463B", "#5BC85B", "#3FA048"))

    # The glyph: a stick flipping along a dotted arc and landing stuck in a block of ground.
    def path_y(x):
        return 0.00586 * (x - 390) ** 2 + 200

    trail = c.layer()
    for k in range(10):
        x = 150 + k * 48
        stroke(c, trail, [(x, path_y(x)), (x + 0.01, path_y(x))], 5 + k * 0.7)
    c.paint(trail, navy, 0.3)

    def stick(cx, cy, angle, alpha, with_tip=True):
        body, end = c.layer(), c.layer()
        dx, dy = math.cos(angle), math.sin(angle)
        half = 120
        stroke(c, body, [(cx - dx * half, cy - dy * half), (cx + dx * half, cy + dy * half)], 22)
        c.paint(body, wood, alpha)
        if with_tip:
            stroke(c, end, [(cx + dx * (half - 12), cy + dy * (half - 12)), (cx + dx * half, cy + dy * half)], 23)
            c.paint(end, tip, alpha)

    stick(200, path_y(200) - 10, math.radians(-25), 0.25, with_tip=False)
    stick(395, 190, math.radians(62), 0.45, with_tip=False)
    # The landed stick leans into the ground; the block is drawn over its lower end.
    stick(662, 452, math.radians(-64), 1.0)
    ground = c.layer()
    box(c, ground, 600, 600, 170, 46, 30)
    ground_side = c.layer()
    box(c, ground_side, 600, 628, 170, 22, 20)
    c.paint(ground, grass)
    c.paint(ground_side, grass_dark)
    burst = c.layer()
    for (ax, ay), (bx, by) in (((560, 520), (530, 490)), ((580, 500), (572, 462)), ((680, 530), (715, 510))):
        stroke(c, burst, [(ax, ay), (bx, by)], 6)
    c.paint(burst, navy, 0.55)

    # The wordmark: FLIP in coral, STICK in blue, with a soft navy shadow.
    height, tracking, radius = 112, 40, 17
    total = word_width("FLIPSTICK", height, tracking) + tracking * 0.6 + 2 * radius
    x0 = (size - total) / 2 + radius
    baseline = 880
    flip, x_end = word("FLIP", x0, baseline, height, tracking)
    stick_strokes, _ = word("STICK", x_end + tracking * 1.3, baseline, height, tracking)
    shadow = c.layer()
    for s in flip + stick_strokes:
        stroke(c, shadow, [(x + 6, y + 10) for x, y in s], radius + 2, soft=8)
    c.paint(shadow, navy, 0.35)
    for strokes, color in ((flip, coral), (stick_strokes, blue)):
        layer = c.layer()
        for s in strokes:
            stroke(c, layer, s, radius)
        c.paint(layer, color)
    c.write_png(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "pictures")
    os.makedirs(out, exist_ok=True)
    logo(os.path.join(out, "logo.png"))
    print("wrote", os.path.join(out, "logo.png"), file=sys.stderr)


if __name__ == "__main__":
    main()
