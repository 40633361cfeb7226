#!/usr/bin/env python3
"""Draws the game's pictures into content/pictures/ (PNG, straight alpha).

Everything is drawn from signed distances (round-capped strokes, boxes, discs), so edges are
smooth at any size and the script needs only the standard library. Run it again after changing
a picture here; the PNG files it writes are kept in content/.

    scripts/make_pictures.py [OUTPUT_DIR [NAME ...]]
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


# ---------------------------------------------------------------- shapes as signed distances
# Each sd_* returns a function (x, y) -> distance in pixels to the shape's edge, negative
# inside. They combine with min (union) and max(a, -b) (cut), and fill() rasterises them with
# an anti-aliased edge. Distances are exact or close to it, which fill() relies on to skip
# blocks of pixels far from every edge.

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def sd_ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)

    def d(x, y):
        px, py = x - cx, y - cy
        lx, ly = px * ca + py * sa, -px * sa + py * ca
        return (math.hypot(lx / rx, ly / ry) - 1.0) * min(rx, ry)
    return d


def sd_box(cx, cy, hw, hh, radius=0.0, angle=0.0):
    """A rectangle of half sizes (hw, hh), corners rounded by `radius`, turned by `angle` radians."""
    ca, sa = math.cos(angle), math.sin(angle)

    def d(x, y):
        px, py = x - cx, y - cy
        lx, ly = abs(px * ca + py * sa), abs(-px * sa + py * ca)
        qx, qy = lx - hw + radius, ly - hh + radius
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return d


def sd_line(points, r):
    """A round-capped polyline of half width `r`."""
    segments = list(zip(points, points[1:])) or [(points[0], points[0])]

    def d(x, y):
        best = 1e9
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            px, py = x - ax, y - ay
            t = max(0.0, min(1.0, (px * dx + py * dy) / ((dx * dx + dy * dy) or 1e-9)))
            best = min(best, math.hypot(px - dx * t, py - dy * t))
        return best - r
    return d


def sd_polygon(points, radius=0.0):
    """A simple polygon (any winding), its corners rounded outwards by `radius`."""
    n = len(points)

    def d(x, y):
        best, inside = 1e18, False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / ((ex * ex + ey * ey) or 1e-9)))
            best = min(best, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return (-1.0 if inside else 1.0) * math.sqrt(best) - radius
    return d


def sd_union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def sd_cut(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def turned(points, cx, cy, angle):
    """`points` given about (0, 0), turned by `angle` radians and moved to (cx, cy)."""
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in points]


def fill(canvas, sd, color, alpha=1.0, grow=0.0, soft=1.0, offset=(0.0, 0.0)):
    """Paints the shape `sd` (grown outwards by `grow` pixels, edge blurred over `soft` pixels,
    moved by `offset`) in `color` over the canvas."""
    ox, oy = offset
    layer = canvas.layer()
    block = 8
    reach = block * 0.7072 + grow + soft + 1.0
    for by in range(0, canvas.h, block):
        for bx in range(0, canvas.w, block):
            # A block whose centre is far from the edge is all outside (the distance is 1-Lipschitz).
            if sd(bx + block / 2 - ox, by + block / 2 - oy) - grow > reach:
                continue
            for y in range(by, min(by + block, canvas.h)):
                for x in range(bx, min(bx + block, canvas.w)):
                    c = 0.5 - (sd(x + 0.5 - ox, y + 0.5 - oy) - grow) / soft
                    if c > 0.0:
                        layer[y * canvas.w + x] = min(1.0, c)
    canvas.paint(layer, hex_color(color) if isinstance(color, str) else color, alpha)


def gradient(canvas, top, bottom, angle_deg=0.0):
    """Fills the canvas (opaque) with a linear gradient from `top` to `bottom`; `angle_deg`
    leans its direction towards the right."""
    t_col, b_col = hex_color(top), hex_color(bottom)
    a = math.radians(angle_deg)
    dx, dy = math.sin(a), math.cos(a)
    size = canvas.w
    lo = min(0.0, dx * size) + min(0.0, dy * size)
    hi = max(0.0, dx * size) + max(0.0, dy * size)
    for y in range(canvas.h):
        for x in range(canvas.w):
            t = ((x + 0.5) * dx + (y + 0.5) * dy - lo) / (hi - lo)
            canvas.rgba[y * canvas.w + x] = [t_col[k] + (b_col[k] - t_col[k]) * t for k in range(3)] + [1.0]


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


def tutorial_swipe(path):
    """The first-run hint: a hand, its finger on the screen, and the swipe it makes up and
    forward. White on a navy outline so it reads over any sky; drawn at 512 for sharp edges."""
    c = Canvas(512)
    navy, white, gold, blue = "#1B2A4E", "#FFFFFF", "#FFD23F", "#2F80ED"

    # The swipe: a curve from the fingertip up and to the right, with its head.
    def bezier(p0, p1, p2, steps=24):
        return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                 (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
                for t in (k / steps for k in range(steps + 1))]
    p0, p1, p2 = (236, 206), (282, 96), (420, 78)
    trail = sd_line(bezier(p0, p1, p2), 15)
    tx, ty = p2[0] - p1[0], p2[1] - p1[1]
    length = math.hypot(tx, ty)
    tx, ty = tx / length, ty / length
    nx, ny = -ty, tx
    head = sd_polygon([(p2[0] + tx * 44, p2[1] + ty * 44), (p2[0] + nx * 40 - tx * 8, p2[1] + ny * 40 - ty * 8),
                       (p2[0] - nx * 40 - tx * 8, p2[1] - ny * 40 - ty * 8)], radius=5)
    arrow = sd_union(trail, head)

    # The hand: palm, the pointing finger, three curled fingers and the thumb, and a sleeve.
    palm = sd_union(sd_box(230, 352, 62, 66, 36), sd_line([(194, 330), (194, 176)], 27))
    knuckles = [sd_line([(250, 300), (250, 318)], 24), sd_line([(292, 312), (292, 328)], 22),
                sd_line([(328, 328), (328, 340)], 19)]
    thumb = sd_line([(172, 378), (140, 322)], 22)
    sleeve = sd_box(238, 452, 60, 30, 12)
    hand = sd_union(palm, thumb, sleeve, *knuckles)

    ripples = [sd_ring(194, 156, 46, 4.5), sd_ring(194, 156, 70, 4)]
    everything = sd_union(arrow, hand, *ripples)
    fill(c, everything, navy, 0.35, grow=6, soft=14, offset=(8, 12))  # soft shadow
    for ring, alpha in zip(ripples, (0.9, 0.5)):
        fill(c, ring, navy, alpha * 0.6, grow=3)
        fill(c, ring, white, alpha)
    fill(c, arrow, navy, grow=8)
    fill(c, arrow, gold)
    fill(c, hand, navy, grow=9)
    fill(c, sleeve, blue)
    fill(c, palm, white)
    for part in [thumb] + knuckles:  # each drawn over the palm with a thin line around it
        fill(c, part, navy, grow=5)
        fill(c, part, white)
    fill(c, sd_line([(180, 262), (208, 262)], 2.5), navy, 0.3)  # the finger's joint
    fill(c, sd_line([(176, 214), (184, 196)], 5), "#DCE8FF")  # a glint on the nail
    c.write_png(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "pictures")
    os.makedirs(out, exist_ok=True)
    wanted = set(sys.argv[2:])  # names to draw; all when none are given
    pictures = {"logo": logo, "tutorial_swipe": tutorial_swipe}
    for name, draw in pictures.items():
        if wanted and name not in wanted:
            continue
        draw(os.path.join(out, name + ".png"))
        print("wrote", os.path.join(out, name + ".png"), file=sys.stderr)


if __name__ == "__main__":
    main()
