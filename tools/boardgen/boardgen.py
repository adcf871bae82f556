#!/usr/bin/env python3
"""Writes the tile prefab and the nine board scenes.

    python3 tools/boardgen/boardgen.py [--assets DIR] [--check]

Every board is one root object "Map" (the MapManager with its size and mine
count) holding one hand-placed tile per cell and a ring of decoration. Row r
sits at one local z, smallest z first (the top of the screen); columns run
along +x. The Map is scaled so the three sizes fill about the same area, and
every board, decoration included, stays inside x in [-4.5, 4.5] and
z in [-7.2, 7.2] with the tile tops at y = 0.5.

--check writes nothing and fails when the committed files differ.
"""
import argparse
import json
import math
import random
import sys
from pathlib import Path

BOARD_HALF_X = 4.5
BOARD_HALF_Z = 7.2
MARGIN = 0.12          # world units kept free inside the allowed area
TILE_TOP = 0.5         # local height of a closed tile's top face
TILE_TOP_WORLD = 0.5
DECORATION_BAND = 0.75  # local width of the ring of decoration around the tiles

SIZES = [
    # name format, columns, rows, mines
    ("Map_7X11_{0}", 7, 11, 10),
    ("Map_9X14_{0}", 9, 14, 20),
    ("Map_11X17_{0}", 11, 17, 37),
]

NUMBER_COLOURS = ["#0072B2", "#009E73", "#D55E00", "#CC79A7", "#E69F00", "#56B4E9", "#1a1a1a", "#7a7a7a"]


def r4(v):
    """Rounds for the file; -0.0 becomes 0.0 so equal rows print equal."""
    v = round(v, 4)
    return 0.0 if v == 0 else v


def vec(*values):
    return [r4(v) for v in values]


def mesh(name, kind, colour, position=None, scale=None, rotation=None, shading=None, text=None, children=None):
    component = {"type": "MeshRenderer", "mesh": kind, "color": colour}
    if shading:
        component["shading"] = shading
    if text is not None:
        component["text"] = text
    obj = {"name": name}
    if position:
        obj["position"] = vec(*position)
    if rotation:
        obj["rotation"] = vec(*rotation)
    if scale:
        obj["scale"] = vec(*scale)
    obj["components"] = [component]
    if children:
        obj["children"] = children
    return obj


def group(name, children, position=None, components=None):
    obj = {"name": name}
    if position:
        obj["position"] = vec(*position)
    if components:
        obj["components"] = components
    obj["children"] = children
    return obj


# ---------------------------------------------------------------- the tile

def closed_body():
    # A chunky bevelled block with a lighter inset on top; the corner stud and
    # the groove make its quarter turns readable from above.
    return group("Tile", [
        mesh("Block", "BevelBox", "#7f9fc4", position=(0, 0.235, 0), scale=(0.94, 0.47, 0.94)),
        mesh("Top", "BevelBox", "#9bb7d8", position=(0, 0.48, 0), scale=(0.72, 0.04, 0.72)),
        mesh("Stud", "Cylinder", "#5f7fa6", position=(0.33, 0.485, -0.33), scale=(0.11, 0.03, 0.11)),
        mesh("Groove", "Box", "#6d8db4", position=(0, 0.501, 0.3), scale=(0.5, 0.004, 0.04)),
    ])


def broken_slab():
    # Four uneven pieces: a random quarter turn of the whole shows.
    return group("Tile_Destroy", [
        mesh("PieceA", "Box", "#d8c8a8", position=(-0.225, 0.06, -0.225), scale=(0.44, 0.12, 0.44), rotation=(0, 3, 0)),
        mesh("PieceB", "Box", "#cfbf9e", position=(0.235, 0.05, -0.215), scale=(0.42, 0.1, 0.45), rotation=(0, -4, 0)),
        mesh("PieceC", "Box", "#e0d2b4", position=(-0.21, 0.055, 0.24), scale=(0.45, 0.11, 0.41), rotation=(0, 2, 0)),
        mesh("PieceD", "Box", "#c9b894", position=(0.25, 0.032, 0.245), scale=(0.38, 0.064, 0.38), rotation=(0, -9, 0)),
    ])


def number_figures():
    figures = [
        mesh("num00{0}".format(k), "Text", NUMBER_COLOURS[k - 1], position=(0, 0.006, 0),
             scale=(0.62, 1, 0.62), shading="Unlit", text=str(k))
        for k in range(1, 9)
    ]
    return group("Tile_Nums", figures, position=(0, 0.125, 0))


def mine_figure():
    spikes = []
    directions = [((1, 0, 0), (0, 0, -90)), ((-1, 0, 0), (0, 0, 90)), ((0, 0, 1), (90, 0, 0)),
                  ((0, 0, -1), (-90, 0, 0)), ((0, 1, 0), (0, 0, 0))]
    for i, (d, rot) in enumerate(directions):
        spikes.append(mesh("Spike{0}".format(i + 1), "Cone", "#3a3a3f",
                           position=(0.27 * d[0], 0.26 + 0.27 * d[1], 0.27 * d[2]), scale=(0.12, 0.16, 0.12),
                           rotation=rot))
    return group("Boomb", [
        mesh("Shell", "Sphere", "#2b2b2e", position=(0, 0.26, 0), scale=(0.48, 0.48, 0.48)),
        mesh("Glint", "Sphere", "#9a9aa3", position=(-0.1, 0.4, -0.1), scale=(0.09, 0.06, 0.09), shading="Unlit"),
        *spikes,
        mesh("Fuse", "Cylinder", "#c8a165", position=(0.12, 0.49, 0.0), scale=(0.04, 0.1, 0.04), rotation=(0, 0, -30)),
        mesh("Spark", "Sphere", "#ffd54a", position=(0.16, 0.56, 0.0), scale=(0.09, 0.09, 0.09), shading="Emissive"),
    ], position=(0, 0.12, 0))


def explosion():
    flames = [
        mesh("Core", "Sphere", "#ffd54a", scale=(0.62, 0.62, 0.62), shading="Emissive"),
        mesh("Flame1", "Sphere", "#ff8c1a", position=(0.24, 0.05, 0.18), scale=(0.42, 0.42, 0.42), shading="Emissive"),
        mesh("Flame2", "Sphere", "#ff8c1a", position=(-0.22, 0.08, 0.2), scale=(0.38, 0.38, 0.38), shading="Emissive"),
        mesh("Flame3", "Sphere", "#ff8c1a", position=(0.2, 0.1, -0.24), scale=(0.36, 0.36, 0.36), shading="Emissive"),
        mesh("Flame4", "Sphere", "#ffd54a", position=(-0.2, 0.14, -0.2), scale=(0.3, 0.3, 0.3), shading="Emissive"),
    ]
    animator = {"type": "Animator", "defaultState": "Burst",
                "states": [{"name": "Burst", "clip": "Burst", "loop": True}]}
    return group("Tile_Exp", flames, position=(0, 0.35, 0), components=[animator])


def flag_figure(with_behaviour=True):
    idle = {"name": "Idle", "clip": "FigureIdle", "loop": True, "transitions": {"Extra": "Extra"}}
    if with_behaviour:
        idle = {"name": "Idle", "clip": "FigureIdle", "loop": True, "behaviours": ["SoldierAnimControl"],
                "transitions": {"Extra": "Extra"}}
    animator = {"type": "Animator", "defaultState": "Idle",
                "states": [idle, {"name": "Extra", "clip": "FigureCheer", "length": 1.2, "next": "Idle"}]}
    return group("FlagSoldier", [
        mesh("Body", "Cylinder", "#3f51b5", position=(-0.12, 0.15, 0.08), scale=(0.2, 0.3, 0.2)),
        mesh("Head", "Sphere", "#ffcc80", position=(-0.12, 0.38, 0.08), scale=(0.17, 0.17, 0.17)),
        mesh("Pole", "Cylinder", "#8d6e63", position=(0.06, 0.33, -0.02), scale=(0.035, 0.66, 0.035)),
        mesh("Flag", "Box", "#e53935", position=(0.19, 0.57, -0.02), scale=(0.24, 0.15, 0.12)),
    ], position=(0, TILE_TOP, 0), components=[animator])


def tile_prefab(with_behaviour=True):
    return {"object": {
        "name": "Tile",
        "tag": "Tile",
        "components": [
            {"type": "BoxCollider", "center": [0, TILE_TOP / 2, 0], "size": [1, TILE_TOP, 1]},
            {"type": "Tile"},
        ],
        "children": [flag_figure(with_behaviour), closed_body(), broken_slab(), number_figures(), mine_figure(),
                     explosion()],
    }}


# ---------------------------------------------------------------- the boards

class Layout:
    """How one of the three variants of a size places its tiles."""

    def __init__(self, pitch_x, pitch_z, row_offset, yaw, decoration):
        self.pitch_x = pitch_x
        self.pitch_z = pitch_z
        self.row_offset = row_offset  # row -> x shift in pitches
        self.yaw = yaw                # (rng, row, column) -> degrees
        self.decoration = decoration  # "pebbles", "grass" or "crystals"


LAYOUTS = {
    1: Layout(1.1, 1.1, lambda r: 0.0, lambda rng, r, c: rng.uniform(-3.0, 3.0), "pebbles"),
    2: Layout(1.14, 1.06, lambda r: 0.12 if r % 2 else -0.12,
              lambda rng, r, c: 90.0 * rng.randrange(4) + rng.uniform(-1.5, 1.5), "grass"),
    3: Layout(1.07, 1.12, lambda r: 0.16 * math.sin(r * 0.9),
              lambda rng, r, c: rng.uniform(-7.0, 7.0), "crystals"),
}


def pebble(rng, name, x, z):
    colour = rng.choice(["#8d8d8d", "#a39e93", "#6f6a64", "#b5ada0"])
    sx = rng.uniform(0.16, 0.3)
    return mesh(name, "Sphere", colour, position=(x, 0.04, z), scale=(sx, rng.uniform(0.08, 0.13), sx * rng.uniform(0.6, 0.9)),
                rotation=(0, rng.uniform(0, 180), 0))


def grass_tuft(rng, name, x, z):
    blades = []
    for i in range(3):
        colour = rng.choice(["#6b8e23", "#7cb342", "#558b2f"])
        blades.append(mesh("Blade{0}".format(i + 1), "Cone", colour,
                           position=(rng.uniform(-0.08, 0.08), 0.12, rng.uniform(-0.08, 0.08)),
                           scale=(0.07, rng.uniform(0.2, 0.32), 0.07),
                           rotation=(rng.uniform(-18, 18), 0, rng.uniform(-18, 18))))
    return group(name, blades, position=(x, 0, z))


def crystal(rng, name, x, z):
    colour = rng.choice(["#7e57c2", "#4dd0e1", "#9575cd", "#26c6da"])
    shards = [
        mesh("Shard1", "Cone", colour, position=(0, 0.14, 0), scale=(0.12, 0.3, 0.12), rotation=(rng.uniform(-10, 10), 0, rng.uniform(-10, 10))),
        mesh("Shard2", "Cone", colour, position=(0.07, 0.08, 0.03), scale=(0.08, 0.18, 0.08), rotation=(0, 0, -25)),
        mesh("Glow", "Sphere", "#e1f5fe", position=(0, 0.05, 0), scale=(0.06, 0.06, 0.06), shading="Emissive"),
    ]
    return group(name, shards, position=(x, 0, z))


def decoration(rng, kind, half_w, half_h):
    """Items in a ring just outside the tiles, never over them."""
    inner = 0.3
    outer = 0.35
    makers = {"pebbles": [pebble], "grass": [grass_tuft, grass_tuft, pebble], "crystals": [crystal, pebble]}[kind]
    items = []
    perimeter = 4 * (half_w + half_h)
    count = int(perimeter / 1.6)
    for i in range(count):
        t = (i + rng.uniform(0.2, 0.8)) / count * perimeter
        depth = rng.uniform(0.0, outer)
        # Walk the rectangle's edge; t runs clockwise from the top-left corner.
        if t < 2 * half_w:
            x, z = -half_w + t, -half_h - inner - depth
        elif t < 2 * half_w + 2 * half_h:
            x, z = half_w + inner + depth, -half_h + (t - 2 * half_w)
        elif t < 4 * half_w + 2 * half_h:
            x, z = half_w - (t - 2 * half_w - 2 * half_h), half_h + inner + depth
        else:
            x, z = -half_w - inner - depth, half_h - (t - 4 * half_w - 2 * half_h)
        maker = makers[i % len(makers)]
        items.append(maker(rng, "{0}{1}".format(kind.capitalize().rstrip("s"), i + 1), x, z))
    return group("Decoration", items)


def board_scene(columns, rows, mines, variant):
    layout = LAYOUTS[variant]
    rng = random.Random(columns * 1000 + rows * 10 + variant)
    z0 = -(rows - 1) * layout.pitch_z / 2
    xs = [[(c - (columns - 1) / 2 + layout.row_offset(r)) * layout.pitch_x for c in range(columns)] for r in range(rows)]
    tiles = []
    for r in range(rows):
        z = r4(z0 + r * layout.pitch_z)
        for c in range(columns):
            tiles.append({"prefab": "tile", "name": "Tile", "position": [r4(xs[r][c]), 0.0, z],
                          "rotation": [0.0, r4(layout.yaw(rng, r, c)), 0.0]})
    # Hand-placed boards are rarely stored in order: shuffle the file order so
    # the board sorts its tiles itself.
    rng.shuffle(tiles)
    half_w = max(abs(x) for row in xs for x in row) + 0.5
    half_h = abs(z0) + 0.5
    extent_x = half_w + DECORATION_BAND + 0.15
    extent_z = half_h + DECORATION_BAND + 0.15
    scale = min((BOARD_HALF_X - MARGIN) / extent_x, (BOARD_HALF_Z - MARGIN) / extent_z)
    scale = math.floor(scale * 1000) / 1000
    children = tiles + [decoration(rng, layout.decoration, half_w, half_h)]
    return {"objects": [{
        "name": "Map",
        "position": vec(0, TILE_TOP_WORLD - scale * TILE_TOP, 0),
        "scale": vec(scale, scale, scale),
        "components": [{"type": "MapManager", "columns": columns, "rows": rows, "noMines": mines}],
        "children": children,
    }]}


# ---------------------------------------------------------------- checks

def world_extent(scene):
    """Largest |x| and |z| of any unit mesh corner, through every transform."""
    def euler(deg):
        # z, then x, then y, as the engine applies them.
        ax, ay, az = (math.radians(d) for d in deg)
        def rot(p):
            x, y, z = p
            x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
            y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
            x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
            return (x, y, z)
        return rot

    prefab = tile_prefab()["object"]
    worst = [0.0, 0.0]

    def walk(obj, chain):
        if "prefab" in obj:
            merged = dict(prefab)
            merged.update({k: v for k, v in obj.items() if k != "prefab"})
            obj = merged
        pos = obj.get("position", [0, 0, 0])
        rot = euler(obj.get("rotation", [0, 0, 0]))
        scl = obj.get("scale", [1, 1, 1])

        def local_to_parent(p, pos=pos, rot=rot, scl=scl):
            q = rot((p[0] * scl[0], p[1] * scl[1], p[2] * scl[2]))
            return (q[0] + pos[0], q[1] + pos[1], q[2] + pos[2])

        here = chain + [local_to_parent]
        if any(c.get("type") == "MeshRenderer" for c in obj.get("components", [])):
            for cx in (-0.5, 0.5):
                for cy in (-0.5, 0.5):
                    for cz in (-0.5, 0.5):
                        p = (cx, cy, cz)
                        for f in reversed(here):
                            p = f(p)
                        worst[0] = max(worst[0], abs(p[0]))
                        worst[1] = max(worst[1], abs(p[2]))
        for child in obj.get("children", []):
            walk(child, here)

    for root in scene["objects"]:
        walk(root, [])
    return worst


def outputs():
    files = {"prefabs/tile.json": tile_prefab()}
    for name_format, columns, rows, mines in SIZES:
        for variant in (1, 2, 3):
            files["scenes/{0}.json".format(name_format.format(variant))] = board_scene(columns, rows, mines, variant)
    return files


def render(data):
    return json.dumps(data, indent=1, separators=(",", ": ")) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", default=str(Path(__file__).resolve().parents[2] / "assets"))
    parser.add_argument("--check", action="store_true", help="fail when the committed files differ")
    args = parser.parse_args()
    assets = Path(args.assets)
    stale = []
    for relative, data in outputs().items():
        if relative.startswith("scenes/"):
            ex, ez = world_extent(data)
            if ex > BOARD_HALF_X or ez > BOARD_HALF_Z:
                print("boardgen: {0} reaches x {1:.2f}, z {2:.2f}: outside the board area".format(relative, ex, ez),
                      file=sys.stderr)
                return 1
        text = render(data)
        path = assets / relative
        if args.check:
            if not path.exists() or path.read_text() != text:
                stale.append(relative)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        print("wrote", path)
    if stale:
        print("boardgen: out of date: " + ", ".join(stale) + " (run tools/boardgen/boardgen.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
