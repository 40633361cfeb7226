"""Cover pictures of our twenty other games (the more-games panel and popup), in the order of
the store links in content/config.json. Each is one bold icon on a two-colour gradient, drawn
in a 256-unit square; make_pictures.py renders them at COVER_SIZE pixels as cover_NAME.png.
"""
import math

from raster import (Canvas, arc, fill, gradient, sd_box, sd_circle, sd_cut, sd_ellipse, sd_line, sd_polygon,
                    sd_ring, sd_union, turned)

COVER_SIZE = 384  # the featured cover is 340 canvas units, about 375 pixels on a phone

NAVY = "#1B2A4E"
WHITE = "#FFFFFF"
CREAM = "#FFF4D6"
GOLD = "#FFD23F"
ORANGE = "#FF8A1C"
RED = "#EB4D4B"
SKY = "#7CD4FF"
MINT = "#8BE37A"
WOOD = "#8A5A2B"


def ring_of(sd, half_width):
    """The outline of any shape, `half_width` either side of its edge."""
    return lambda x, y: abs(sd(x, y)) - half_width


def tower_tumble():
    return [
        (sd_box(128, 206, 72, 18, 6), WHITE),
        (sd_box(122, 168, 58, 18, 6, -0.06), CREAM),
        (sd_box(134, 130, 48, 18, 6, 0.09), WHITE),
        (sd_box(168, 78, 26, 20, 6, 0.55), GOLD),  # the top block tumbling off
        (sd_line([(200, 52), (214, 40)], 4), WHITE, 0.8),
        (sd_line([(206, 78), (224, 72)], 4), WHITE, 0.8),
    ]


def bottle_bounce():
    bottle = sd_union(sd_box(128, 146, 36, 58, 18), sd_ellipse(128, 94, 30, 18), sd_box(128, 72, 14, 20, 5))
    return [
        (sd_ellipse(128, 226, 46, 8), NAVY, 0.25),
        (bottle, WHITE),
        (sd_box(128, 150, 36, 20, 2), GOLD),
        (sd_box(128, 49, 17, 8, 4), NAVY),
        (sd_ellipse(112, 122, 5, 14), "#DFF7E6"),  # the glass's shine
        (sd_line([(70, 198), (82, 214)], 4), WHITE, 0.85),
        (sd_line([(186, 198), (174, 214)], 4), WHITE, 0.85),
    ]


def knife_line():
    angle = -0.42
    at = lambda pts: turned(pts, 140, 206, angle)  # the knife turns about its tip in the log
    (hx, hy), = at([(0, -150)])
    (gx, gy), = at([(0, -112)])
    blade = sd_polygon(at([(-13, -108), (13, -108), (13, -34), (0, 0), (-13, -18)]), radius=1)
    return [
        (blade, WHITE),
        (sd_box(gx, gy, 28, 6, 3, angle), "#C9D1D9"),
        (sd_box(hx, hy, 13, 36, 8, angle), "#7A4A2A"),
        (sd_box(128, 218, 92, 14, 7), "#F4B860"),
        (sd_box(128, 226, 92, 6, 3), "#D9963F"),
        (sd_union(*[sd_box(46 + 34 * i, 244, 10, 3, 2) for i in range(6)]), WHITE, 0.7),  # the line to hit
    ]


def pancake_pop():
    parts = [(sd_ellipse(128, 206, 86, 16), WHITE)]
    for i in range(4):
        y = 190 - i * 20
        parts += [(sd_ellipse(128, y, 70, 15), "#D98C2B"), (sd_ellipse(128, y - 4, 66, 11), "#F6C56B")]
    syrup = sd_union(sd_ellipse(128, 126, 42, 8), sd_line([(100, 128), (100, 142)], 5), sd_line([(152, 128), (152, 148)], 5))
    parts += [
        (syrup, "#8A4B12"),
        (sd_box(128, 118, 16, 9, 3), "#FFF1A8"),
        (sd_ellipse(156, 60, 42, 12, -0.35), "#D98C2B"),  # one flipped up, popping
        (sd_ellipse(156, 57, 38, 9, -0.35), "#F6C56B"),
        (sd_line(arc(160, 96, 60, 40, 140, 180, 10), 3.5), WHITE, 0.8),
    ]
    return parts


def rooftop_run():
    parts = [(sd_cut(sd_circle(196, 58, 22), sd_circle(206, 51, 18)), CREAM)]  # a crescent moon
    buildings = [(54, 140, 36), (128, 170, 30), (204, 120, 38)]
    for cx, top, half in buildings:
        parts.append((sd_box(cx, top + 80, half, 80, 4), NAVY))
        for row in range(4):
            for col in (-1, 1):
                parts.append((sd_box(cx + col * half * 0.45, top + 22 + row * 26, 6, 7, 1.5), GOLD, 0.9))
    hop = [(54 + t * 150, 134 - 150 * t * (1 - t) * 1.9) for t in (k / 9 for k in range(10))]
    parts.append((sd_union(*[sd_circle(x, y, 3.5) for x, y in hop[1:-1]]), WHITE, 0.8))
    parts.append((sd_circle(hop[4][0], hop[4][1], 15), WHITE))
    parts.append((sd_circle(hop[4][0], hop[4][1], 9), GOLD))
    return parts


def stack_jack():
    colours = [WHITE, GOLD, "#FF7AB6", WHITE, SKY]
    parts = []
    for i, (dx, half, colour) in enumerate(zip((0, -8, 6, -4, 8), (80, 72, 66, 60, 54), colours)):
        parts.append((sd_box(128 + dx, 212 - i * 30, half, 13, 6), colour))
    parts.append((sd_box(150, 50, 46, 13, 6, 0.12), WHITE))  # the next bar coming down
    parts.append((sd_union(sd_line([(110, 70), (110, 78)], 3), sd_line([(190, 62), (190, 72)], 3)), WHITE, 0.7))
    return parts


def hoop_drop():
    rim = sd_ellipse(128, 128, 42, 10)
    net = sd_union(*[sd_line([(90 + 19 * i, 132), (106 + 11 * i, 180)], 2.5) for i in range(5)],
                   sd_line(arc(128, 150, 34, 6, 180, 360, 12), 2.5))
    ball = sd_circle(128, 160, 26)
    seams = sd_union(sd_line([(102, 160), (154, 160)], 2.5), sd_line([(128, 134), (128, 186)], 2.5))
    return [
        (sd_box(128, 72, 70, 46, 8), WHITE),
        (ring_of(sd_box(128, 88, 26, 20, 3), 3.5), RED),
        (sd_box(128, 118, 6, 10, 2), "#C9D1D9"),
        (ball, ORANGE),
        (sd_cut(seams, sd_ring(128, 160, 40, 14)), NAVY, 0.8),
        (net, WHITE, 0.9),
        (ring_of(rim, 4), ORANGE),
        (sd_line([(98, 212), (94, 226)], 4), WHITE, 0.8),
        (sd_line([(158, 212), (162, 226)], 4), WHITE, 0.8),
    ]


def rocket_roll():
    angle = 0.72
    at = lambda pts: turned(pts, 134, 122, angle)
    (wx, wy), = at([(0, -8)])
    return [
        (sd_union(sd_circle(62, 200, 15), sd_circle(42, 220, 11), sd_circle(26, 236, 8)), WHITE, 0.6),
        (sd_polygon(at([(-16, 48), (0, 100), (16, 48)]), radius=3), GOLD),
        (sd_polygon(at([(-8, 48), (0, 80), (8, 48)]), radius=2), ORANGE),
        (sd_polygon(at([(-24, 12), (-48, 50), (-22, 40)]), radius=3), RED),
        (sd_polygon(at([(24, 12), (48, 50), (22, 40)]), radius=3), RED),
        (sd_line(at([(0, -28), (0, 34)]), 26), WHITE),
        (sd_polygon(at([(-25, -30), (0, -78), (25, -30)]), radius=2), RED),
        (sd_circle(wx, wy, 13), NAVY),
        (sd_circle(wx, wy, 8), SKY),
    ]


def cube_cannon():
    spokes = sd_union(sd_line([(70, 174), (114, 218)], 3), sd_line([(114, 174), (70, 218)], 3))
    return [
        (sd_line([(86, 178), (154, 112)], 24), NAVY),
        (sd_circle(154, 112, 26), "#11192F"),
        (sd_circle(154, 112, 15), "#050A14"),
        (sd_circle(92, 196, 31), "#7A4A2A"),
        (sd_cut(sd_ring(92, 196, 22, 3), sd_circle(92, 196, 8)), "#5B3A1E"),
        (spokes, "#5B3A1E"),
        (sd_circle(92, 196, 9), GOLD),
        (sd_union(sd_circle(176, 96, 12), sd_circle(186, 110, 8), sd_circle(168, 82, 9)), WHITE, 0.85),
        (sd_box(204, 58, 24, 24, 5, 0.42), GOLD),
        (sd_box(204, 58, 14, 14, 3, 0.42), "#FFE680"),
    ]


def paper_plane():
    trail = [(40 + 10 * k, 200 - 60 * math.sin(k / 9 * math.pi * 0.9)) for k in range(10)]
    dashes = sd_union(*[sd_line([trail[k], trail[k + 1]], 3.5) for k in range(0, 9, 2)])
    return [
        (sd_union(sd_circle(168, 214, 22), sd_circle(196, 206, 28), sd_circle(224, 218, 20)), WHITE, 0.4),
        (dashes, WHITE, 0.8),
        (sd_polygon([(106, 150), (222, 60), (134, 168)], radius=3), "#D7E3F5"),
        (sd_polygon([(70, 128), (222, 60), (120, 150)], radius=3), WHITE),
        (sd_polygon([(120, 150), (222, 60), (134, 200)], radius=3), "#B8CCEA"),
    ]


def skate_flip():
    deck = sd_line([(66, 154), (190, 102)], 16)
    return [
        (sd_line(arc(128, 128, 96, 96, 200, 320, 24), 5), WHITE, 0.8),
        (sd_polygon([(178, 210), (206, 198), (186, 222)], radius=2), WHITE, 0.8),
        (sd_line(arc(128, 128, 96, 96, 20, 140, 24), 5), WHITE, 0.8),
        (sd_polygon([(78, 46), (50, 58), (70, 34)], radius=2), WHITE, 0.8),
        (sd_box(100, 158, 9, 6, 2, -0.4), "#C9D1D9"),
        (sd_box(162, 132, 9, 6, 2, -0.4), "#C9D1D9"),
        (sd_circle(98, 172, 12), CREAM),
        (sd_circle(168, 144, 12), CREAM),
        (sd_circle(98, 172, 4), NAVY),
        (sd_circle(168, 144, 4), NAVY),
        (deck, NAVY),
        (sd_line([(76, 146), (180, 102)], 3), "#FF6B3D"),
    ]


def marble_maze():
    walls = sd_union(
        sd_line([(96, 56), (200, 56), (200, 110)], 7), sd_line([(200, 146), (200, 200), (56, 200), (56, 92)], 7),
        sd_line([(92, 92), (164, 92)], 7), sd_line([(128, 92), (128, 128)], 7),
        sd_line([(92, 128), (92, 164), (164, 164)], 7), sd_line([(164, 128), (200, 128)], 7))
    path = [(74, 40), (74, 110), (110, 110), (110, 146), (146, 146)]
    dots = sd_union(*[sd_circle(x, y, 3) for (ax, ay), (bx, by) in zip(path, path[1:])
                      for x, y in [(ax + (bx - ax) * t / 3, ay + (by - ay) * t / 3) for t in range(3)]])
    return [
        (walls, WHITE),
        (dots, WHITE, 0.55),
        (sd_circle(146, 146, 14), GOLD),
        (sd_circle(141, 141, 5), WHITE, 0.85),
    ]


def jelly_jump():
    jelly = sd_union(sd_ellipse(128, 134, 52, 56), sd_box(128, 172, 60, 24, 16))
    return [
        (sd_ellipse(128, 226, 52, 8), NAVY, 0.25),
        (sd_line([(82, 206), (74, 220)], 4), WHITE, 0.85),
        (sd_line([(174, 206), (182, 220)], 4), WHITE, 0.85),
        (jelly, MINT),
        (sd_ellipse(100, 112, 9, 17, -0.4), WHITE, 0.7),
        (sd_circle(112, 146, 9), NAVY),
        (sd_circle(146, 146, 9), NAVY),
        (sd_circle(115, 143, 3), WHITE),
        (sd_circle(149, 143, 3), WHITE),
        (sd_line(arc(129, 160, 12, 8, 200, 340, 12), 3), NAVY),
    ]


def box_fort():
    cardboard, edge = "#E2A65E", "#B97A34"
    door = sd_union(sd_box(128, 200, 18, 20, 2), sd_circle(128, 180, 18))
    return [
        (sd_line([(186, 104), (186, 48)], 3), WHITE),
        (sd_polygon([(188, 48), (224, 60), (188, 72)], radius=2), RED),
        (sd_box(128, 170, 76, 52, 6), cardboard),
        (sd_union(*[sd_box(66 + 41 * i, 112, 15, 13, 3) for i in range(4)]), cardboard),
        (sd_line([(58, 150), (198, 150)], 3), edge),
        (sd_line([(90, 124), (90, 216)], 3), edge),
        (sd_line([(166, 124), (166, 216)], 3), edge),
        (sd_cut(door, sd_box(128, 240, 40, 20)), NAVY),
    ]


def sling_sheep():
    wool = sd_union(sd_circle(132, 84, 20), sd_circle(150, 70, 21), sd_circle(168, 84, 20), sd_circle(150, 98, 20),
                    sd_circle(134, 100, 14), sd_circle(166, 100, 14))
    return [
        (sd_union(sd_line([(128, 236), (128, 184)], 9), sd_line([(128, 188), (96, 140)], 8),
                  sd_line([(128, 188), (160, 140)], 8)), WOOD),
        (sd_line([(96, 140), (124, 160), (160, 140)], 3), "#3B2A1A"),
        (sd_union(sd_line([(86, 60), (104, 70)], 4), sd_line([(80, 84), (100, 88)], 4)), WHITE, 0.75),
        (sd_line([(140, 112), (134, 126)], 4), NAVY),
        (sd_line([(160, 114), (162, 128)], 4), NAVY),
        (wool, WHITE),
        (sd_ellipse(184, 88, 12, 15, 0.3), NAVY),
        (sd_circle(188, 84, 3), WHITE),
    ]


def dart_dash():
    parts = []
    for r, colour in ((82, NAVY), (70, CREAM), (56, "#F25F5C"), (42, CREAM), (28, "#F25F5C"), (12, GOLD)):
        parts.append((sd_circle(118, 140, r), colour))
    parts += [
        (sd_line([(118, 140), (128, 130)], 2.5), "#C9D1D9"),
        (sd_line([(128, 130), (190, 68)], 5), NAVY),
        (sd_polygon([(184, 74), (218, 70), (200, 58)], radius=2), GOLD),
        (sd_polygon([(184, 74), (188, 40), (198, 56)], radius=2), GOLD),
        (sd_union(sd_line([(30, 196), (52, 196)], 4), sd_line([(24, 214), (50, 212)], 4)), WHITE, 0.7),
    ]
    return parts


def bridge_build():
    arch_y = lambda x: 206 - 60 * math.sqrt(max(0.0, 1 - ((x - 128) / 86) ** 2))
    hangers = sd_union(*[sd_line([(x, 150), (x, arch_y(x))], 3) for x in (72, 96, 116, 140, 160, 184)])
    waves = sd_union(*[sd_line([(x + 4 * k, y + 4 * math.sin(k * 0.9)) for k in range(14)], 3) for x, y in
                       ((20, 222), (150, 222), (84, 238))])
    return [
        (waves, WHITE, 0.6),
        (sd_line(arc(128, 206, 86, 60, 0, 180, 40), 7), GOLD),
        (hangers, WHITE, 0.8),
        (sd_box(40, 184, 10, 40, 3), WHITE),
        (sd_box(216, 184, 10, 40, 3), WHITE),
        (sd_box(128, 150, 104, 9, 4), WHITE),
        (sd_box(152, 104, 22, 12, 3, 0.18), GOLD),  # the next piece coming down into place
        (sd_line([(152, 122), (152, 134)], 3), WHITE, 0.8),
    ]


def balloon_crush():
    def balloon(cx, cy, colour):
        return [(sd_ellipse(cx, cy, 28, 35), colour), (sd_polygon([(cx - 6, cy + 40), (cx, cy + 32), (cx + 6, cy + 40)]), colour),
                (sd_ellipse(cx - 10, cy - 12, 6, 11, 0.4), WHITE, 0.6)]
    strings = sd_union(sd_line([(84, 150), (100, 190), (124, 236)], 2), sd_line([(162, 136), (150, 190), (132, 236)], 2),
                       sd_line([(122, 180), (126, 236)], 2))
    star = [(196 + (26 if k % 2 == 0 else 11) * math.cos(k * math.pi / 8), 176 + (26 if k % 2 == 0 else 11) * math.sin(k * math.pi / 8))
            for k in range(16)]
    return ([(strings, NAVY, 0.6)] + balloon(84, 108, GOLD) + balloon(162, 94, SKY) + balloon(122, 142, MINT) +
            [(sd_polygon(star, radius=1), WHITE), (sd_circle(196, 176, 6), "#E11D48")])


def tiny_truck():
    return [
        (sd_union(*[sd_box(40 + 48 * i, 228, 16, 3, 2) for i in range(5)]), WHITE, 0.6),
        (sd_union(sd_line([(14, 128), (40, 128)], 4), sd_line([(8, 150), (34, 150)], 4)), WHITE, 0.7),
        (sd_box(104, 144, 58, 38, 8), GOLD),
        (sd_line([(64, 132), (144, 132)], 3), "#E6B800"),
        (sd_box(186, 156, 30, 28, 9), RED),
        (sd_box(192, 144, 17, 12, 4), "#BFE9FF"),
        (sd_box(128, 186, 90, 8, 4), NAVY),
        (sd_circle(82, 198, 19), NAVY),
        (sd_circle(176, 198, 19), NAVY),
        (sd_circle(82, 198, 7), CREAM),
        (sd_circle(176, 198, 7), CREAM),
    ]


def wall_whack():
    bricks = []
    for row in range(4):
        y = 150 + row * 28
        shift = 0 if row % 2 == 0 else 26
        for col in range(-1, 6):
            x = 22 + col * 52 + shift
            bricks.append(sd_box(x, y, 23, 11, 3))
    burst = sd_union(*[sd_line([(178 + 20 * math.cos(a), 136 + 20 * math.sin(a)), (178 + 34 * math.cos(a), 136 + 34 * math.sin(a))], 4)
                       for a in (math.radians(d) for d in (190, 230, 290, 330, 10))])
    angle = 0.72  # the head lies across the handle and strikes down to the right
    return [
        (sd_union(*bricks), "#E76F51"),
        (sd_line([(180, 140), (170, 160), (182, 172), (174, 192)], 2.5), NAVY, 0.6),  # the crack
        (burst, WHITE, 0.9),
        (sd_line([(140, 96), (196, 32)], 8), WOOD),
        (sd_box(140, 96, 32, 19, 6, angle), NAVY),
        (sd_box(160, 114, 6, 19, 3, angle), "#3A4D7A"),  # the striking face
    ]


# (file name, gradient top, gradient bottom, drawing), in store-link order.
COVERS = [
    ("tower_tumble", "#FF8AB0", "#C7336E", tower_tumble),
    ("bottle_bounce", "#5EDB7D", "#17813B", bottle_bounce),
    ("knife_line", "#7C8798", "#2B3140", knife_line),
    ("pancake_pop", "#FFB547", "#D9620B", pancake_pop),
    ("rooftop_run", "#4D95F0", "#1A3F8A", rooftop_run),
    ("stack_jack", "#A782FA", "#5A2FC2", stack_jack),
    ("hoop_drop", "#FF7A6E", "#A8232A", hoop_drop),
    ("rocket_roll", "#2DD4BF", "#0B6E63", rocket_roll),
    ("cube_cannon", "#E0954A", "#8A4712", cube_cannon),
    ("paper_plane", "#8CC0FF", "#2F6BD6", paper_plane),
    ("skate_flip", "#FF9A4D", "#B84A06", skate_flip),
    ("marble_maze", "#38BDF8", "#0667A0", marble_maze),
    ("jelly_jump", "#F472B6", "#A81E64", jelly_jump),
    ("box_fort", "#C98A2E", "#6B3F03", box_fort),
    ("sling_sheep", "#84CC16", "#3F6A06", sling_sheep),
    ("dart_dash", "#F05252", "#8F1313", dart_dash),
    ("bridge_build", "#9B6BF5", "#4A1BA6", bridge_build),
    ("balloon_crush", "#FB5A7E", "#9B0F2E", balloon_crush),
    ("tiny_truck", "#22B8D8", "#055E75", tiny_truck),
    ("wall_whack", "#E8A93A", "#8A5D02", wall_whack),
]


def draw_cover(path, top, bottom, drawing):
    c = Canvas(COVER_SIZE, units=256)
    gradient(c, top, bottom, angle_deg=18)
    fill(c, sd_circle(46, 30, 128), WHITE, 0.10)  # a soft light from the top left
    fill(c, sd_circle(236, 250, 70), "#000000", 0.08)
    parts = [(p[0], p[1], p[2] if len(p) > 2 else 1.0) for p in drawing()]
    solid = sd_union(*[sd for sd, _, alpha in parts if alpha >= 1.0])
    fill(c, solid, "#0A1020", 0.30, grow=1, soft=9, offset=(3, 6))  # one soft shadow under the icon
    for sd, colour, alpha in parts:
        fill(c, sd, colour, alpha)
    c.write_png(path, opaque=True)
