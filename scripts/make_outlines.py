#!/usr/bin/env python3
"""Writes the "Outline" child of every player skin template: a dark copy of the skin's look,
each part grown by a fixed border about its own centre and set a little behind the object, so
the thrown object reads against any scene (a cream blade on a cream stage included).

The copy is made from the skin's look template (SkinNNNameLook.json), so run this again after
a look changes (a unit test compares the two).

    scripts/make_outlines.py [CONTENT_DIR]
"""
import json
import math
import os
import re
import sys

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
TEMPLATES = os.path.join(CONTENT, "templates")

BORDER = 0.03      # units the outline shows around every part, in the object's own frame
COLOR = "#141826"  # near black with a little blue: dark on grass, sand, sky and stage alike


def load(path):
    with open(path) as f:
        text = f.read()
    return json.loads(re.sub(r"//[^\n]*", "", text)), text


def extents(mesh):
    """The full size of a shape along its own x, y and z, and the centre of that box."""
    kind = mesh["shape"] if isinstance(mesh, dict) else mesh
    m = mesh if isinstance(mesh, dict) else {}
    r = m.get("radius", 0.5)
    h = m.get("height", 1.0)
    if kind == "Box":
        return list(m.get("size", [1, 1, 1])), [0, 0, 0]
    if kind in ("Cylinder", "Cone", "Capsule"):
        return [2 * r, h, 2 * r], [0, 0, 0]
    if kind == "Sphere":
        return [2 * r] * 3, [0, 0, 0]
    if kind == "Torus":
        outer = 2 * (r + m.get("tubeRadius", 0.25))
        return [outer, 2 * m.get("tubeRadius", 0.25), outer], [0, 0, 0]
    if kind == "Extrusion":
        xs = [p[0] for p in m["outline"]]
        ys = [p[1] for p in m["outline"]]
        return [max(xs) - min(xs), max(ys) - min(ys), m.get("depth", 1.0)], [(max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2, 0]
    raise ValueError(f"unknown shape {kind}")


def rotate(euler, v):
    """Turns v by Euler degrees as content does: about z, then x, then y."""
    x, y, z = v
    ax, ay, az = (math.radians(a) for a in euler)
    x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    return [x, y, z]


def grown(part):
    """The part grown by BORDER on every side, about the centre of its own bounds."""
    size, centre = extents(part["mesh"])
    scale = part.get("scale", [1, 1, 1])
    rotation = part.get("rotation", [0, 0, 0])
    position = part.get("position", [0, 0, 0])
    new_scale = [s * (e * s + 2 * BORDER) / (e * s) if e * s > 0 else s for e, s in zip(size, scale)]
    # Growing about the shape's origin would shift an off-centre shape (an extrusion's outline):
    # move it back so the bounds' centre stays put.
    drift = rotate(rotation, [c * (ns - s) for c, s, ns in zip(centre, scale, new_scale)])
    out = {"mesh": part["mesh"], "position": [round(p - d, 5) for p, d in zip(position, drift)]}
    if any(rotation):
        out["rotation"] = rotation
    out["scale"] = [round(s, 5) for s in new_scale]
    return out


def outline_of(look):
    parts = []
    for child in look.get("children", []):
        assert not any(k in child for k in ("position", "rotation", "scale")), child["name"]
        for c in child.get("components", []):
            if c["type"] != "MeshRenderer":
                continue
            parts += [grown(p) for p in c.get("parts", [])] or [grown({"mesh": c["mesh"]})]
    # Behind the object by more than the border, so the copy never covers its front faces.
    return {
        "name": "Outline",
        "position": [0, 0, round(BORDER + 0.01, 4)],
        "components": [{"type": "MeshRenderer", "parts": parts, "color": COLOR, "shading": "Flat", "castShadows": False}],
    }


def compact(text):
    """json.dumps with short number and name lists on one line, as the templates are written."""
    text = re.sub(r"\[\s+([-\d.e]+),\s+([-\d.e]+)\s+\]", r"[\1, \2]", text)
    text = re.sub(r"\[\s+([-\d.e]+),\s+([-\d.e]+),\s+([-\d.e]+)\s+\]", r"[\1, \2, \3]", text)
    return re.sub(r'\[\s+("[^"]*"(?:,\s+"[^"]*")*)\s+\]', lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text)


def main():
    skins, _ = load(os.path.join(TEMPLATES, "SkinList.json"))
    names = [n for family in skins["components"][0]["families"] for n in family]
    for name in names:
        path = os.path.join(TEMPLATES, name + ".json")
        player, text = load(path)
        look, _ = load(os.path.join(TEMPLATES, name + "Look.json"))
        children = [c for c in player["children"] if c.get("name") != "Outline"]
        at = next(i for i, c in enumerate(children) if c.get("name") == "Model") + 1
        children.insert(at, outline_of(look))
        player["children"] = children
        header = "".join(line + "\n" for line in text.split("\n") if line.startswith("//"))
        with open(path, "w") as f:
            f.write(header + compact(json.dumps(player, indent=2)) + "\n")
    print(f"{len(names)} skin outlines written")


if __name__ == "__main__":
    main()
