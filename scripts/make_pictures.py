#!/usr/bin/env python3
"""Draws the game's pictures into content/pictures/ (PNG, straight alpha; covers opaque): the
logo, the menu's wordmark, the lock of a locked level, the first-match swipe hint and the
covers of our other games (cover_art.py).

Everything is drawn from signed distances (raster.py), so edges are smooth at any size and the
script needs only the standard library. Run it again after changing a picture here, naming the
pictures to redraw or none for all; the PNG files it writes are kept in content/.

    scripts/make_pictures.py [OUTPUT_DIR [NAME ...]]
"""
import functools
import math
import multiprocessing
import os
import sys

from cover_art import COVERS, draw_cover
from raster import (Canvas, arc, box, fill, hex_color, sd_box, sd_line, sd_polygon, sd_ring, sd_union, stroke)

# Letters of the wordmark as strokes in a box one unit tall (y up), `width` units wide.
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


def logo(path):
    size = 1024
    c = Canvas(size)
    navy, wood, tip, grass, grass_dark = map(hex_color, ("#1E2A4A", "#F4B860", "#D9463B", "#5BC85B", "#3FA048"))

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

    paint_wordmark(c, 880, 112)
    c.write_png(path)


def paint_wordmark(c, baseline, height, outline=0):
    """FLIP in coral, STICK in blue, with a soft navy shadow, centred across the canvas; with
    `outline`, a white rim of that many pixels around the letters, so they read over any sky."""
    navy, coral, blue, white = map(hex_color, ("#1E2A4A", "#FF6B3D", "#2F7FE0", "#FFFFFF"))
    tracking, radius = height * 40 / 112, height * 17 / 112
    total = word_width("FLIPSTICK", height, tracking) + tracking * 0.6 + 2 * radius
    x0 = (c.w - total) / 2 + radius
    flip, x_end = word("FLIP", x0, baseline, height, tracking)
    stick_strokes, _ = word("STICK", x_end + tracking * 1.3, baseline, height, tracking)
    shift = height / 112
    shadow = c.layer()
    for s in flip + stick_strokes:
        stroke(c, shadow, [(x + 6 * shift, y + 10 * shift) for x, y in s], radius + outline + 2, soft=8 * shift)
    c.paint(shadow, navy, 0.35)
    if outline:
        rim = c.layer()
        for s in flip + stick_strokes:
            stroke(c, rim, s, radius + outline)
        c.paint(rim, white)
    for strokes, color in ((flip, coral), (stick_strokes, blue)):
        layer = c.layer()
        for s in strokes:
            stroke(c, layer, s, radius)
        c.paint(layer, color)


def wordmark(path):
    """The menu's title: the splash's wordmark alone, wide, with a white rim."""
    c = Canvas(1200, height=300)
    paint_wordmark(c, 215, 128, outline=13)
    c.write_png(path)


def lock(path):
    """The padlock on a locked level: a white body with a keyhole, and its shackle."""
    c = Canvas(128)
    navy, white = hex_color("#1E2A4A"), hex_color("#FFFFFF")
    shackle = c.layer()
    stroke(c, shackle, arc(64, 60, 24, 30, 0, 180), 9)
    stroke(c, shackle, [(40, 60), (40, 72)], 9)
    stroke(c, shackle, [(88, 60), (88, 72)], 9)
    shade = c.layer()
    box(c, shade, 64, 90, 44, 34, 12)
    c.paint(shade, navy, 0.35)
    c.paint(shackle, white)
    body = c.layer()
    box(c, body, 64, 86, 40, 30, 10)
    c.paint(body, white)
    hole = c.layer()
    stroke(c, hole, [(64, 80), (64, 94)], 6)
    c.paint(hole, navy)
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


PICTURES = {"logo": logo, "wordmark": wordmark, "lock": lock, "tutorial_swipe": tutorial_swipe}
for _name, _top, _bottom, _drawing in COVERS:
    PICTURES["cover_" + _name] = functools.partial(draw_cover, top=_top, bottom=_bottom, drawing=_drawing)


def draw(job):
    name, path = job
    PICTURES[name](path)
    return path


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "pictures")
    os.makedirs(out, exist_ok=True)
    wanted = set(sys.argv[2:])  # names to draw; all when none are given
    jobs = [(name, os.path.join(out, name + ".png")) for name in PICTURES if not wanted or name in wanted]
    # Pure Python is slow: draw on two cores.
    with multiprocessing.Pool(2) as pool:
        for path in pool.imap_unordered(draw, jobs):
            print("wrote", path, file=sys.stderr)


if __name__ == "__main__":
    main()
