"""Drawing for the picture generators: an RGBA canvas, shapes as signed distances with
anti-aliased edges, gradients, and PNG output. Standard library only.

A canvas may be drawn in design units other than its pixels (Canvas(384, units=256)): shapes
are then given in units and rasterised at the canvas's own size, so one drawing serves any
resolution.
"""
import math
import struct
import zlib


class Canvas:
    def __init__(self, size, units=None, height=None):
        self.w, self.h = size, height or size  # `height`: a wide picture, `size` across
        self.units = units or size  # the drawing's coordinates span 0..units across, at the same scale down
        self.rgba = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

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

    def write_png(self, path, opaque=False):
        """RGBA, or RGB when `opaque`; each row filtered the way that packs best."""
        channels = 3 if opaque else 4
        stride = self.w * channels
        previous = bytes(stride)
        rows = []
        for y in range(self.h):
            line = bytearray()
            for x in range(self.w):
                px = self.rgba[y * self.w + x]
                line += bytes(max(0, min(255, int(round(v * 255)))) for v in px[:channels])
            rows.append(_filtered(bytes(line), previous, channels))
            previous = bytes(line)
        raw = zlib.compress(b"".join(rows), 9)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2 if opaque else 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", raw))
            f.write(chunk(b"IEND", b""))


def _filtered(line, previous, bpp):
    """The PNG row filter (none, sub, up or Paeth) with the smallest sum of bytes, prefixed."""
    def paeth(a, b, c):
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
    left = lambda i: line[i - bpp] if i >= bpp else 0
    up_left = lambda i: previous[i - bpp] if i >= bpp else 0
    candidates = [
        (0, line),
        (1, bytes((line[i] - left(i)) & 255 for i in range(len(line)))),
        (2, bytes((line[i] - previous[i]) & 255 for i in range(len(line)))),
        (4, bytes((line[i] - paeth(left(i), previous[i], up_left(i))) & 255 for i in range(len(line)))),
    ]
    kind, data = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
    return bytes([kind]) + data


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


def fill(canvas, sd, color, alpha=1.0, grow=0.0, soft=0.0, offset=(0.0, 0.0)):
    """Paints the shape `sd` (grown outwards by `grow`, edge blurred over `soft`, moved by
    `offset`; all in the canvas's units, the edge at least a pixel wide) in `color` over the canvas."""
    ox, oy = offset
    k = canvas.units / canvas.w  # units per pixel
    layer = canvas.layer()
    block = 8
    reach = (block * 0.7072 + 1.0) * k + grow + soft
    for by in range(0, canvas.h, block):
        for bx in range(0, canvas.w, block):
            # A block whose centre is far from the edge is all outside (the distance is 1-Lipschitz).
            if sd((bx + block / 2) * k - ox, (by + block / 2) * k - oy) - grow > reach:
                continue
            for y in range(by, min(by + block, canvas.h)):
                for x in range(bx, min(bx + block, canvas.w)):
                    # The edge is soft over `soft` units but never sharper than a pixel.
                    c = 0.5 - (sd((x + 0.5) * k - ox, (y + 0.5) * k - oy) - grow) / max(soft, k)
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
