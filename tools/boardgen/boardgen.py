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

# Okabe-Ito hues, lightened where needed to read on the dark slab; every pair
# stays apart under protanopia, deuteranopia and tritanopia (docs/art.md).
NUMBER_COLOURS = ["#56B4E9", "#00A87A", "#F07A3A", "#CC79A7", "#E69F00", "#F0E442", "#F5F5F5", "#A77BEA"]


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
#
# Every tile of the hard board is built from this prefab 187 times, so each
# part carries its own mesh where it can and the rest are few: a part's first
# mesh sits on the part's object and its details are children placed in that
# object's scaled frame (see `inside`).

def inside(parent_scale, offset, scale):
    """Position and scale of a child, given in tile units, inside a scaled parent."""
    position = tuple(o / p for o, p in zip(offset, parent_scale))
    return position, tuple(s / p for s, p in zip(scale, parent_scale))


def part(name, kind, colour, position, scale, details=(), shading=None, components=()):
    """A required child of the tile holding its main mesh; `details` are
    (name, kind, colour, offset, size[, rotation[, shading]]) in tile units,
    relative to the part's centre."""
    children = []
    for detail in details:
        d_name, d_kind, d_colour, offset, size = detail[:5]
        rotation = detail[5] if len(detail) > 5 else None
        d_shading = detail[6] if len(detail) > 6 else None
        p, sc = inside(scale, offset, size)
        children.append(mesh(d_name, d_kind, d_colour, position=p, scale=sc, rotation=rotation, shading=d_shading))
    obj = mesh(name, kind, colour, position=position, scale=scale, shading=shading, children=children or None)
    obj["components"] = list(components) + obj["components"]
    return obj


def closed_body():
    # A chunky bevelled block with a lighter inset on top; the corner stud
    # makes its quarter turns readable from above.
    return part("Tile", "BevelBox", "#7f9fc4", (0, 0.235, 0), (0.94, 0.47, 0.94), details=[
        ("Top", "BevelBox", "#9bb7d8", (0, 0.245, 0), (0.72, 0.04, 0.72)),
        ("Stud", "Cylinder", "#5f7fa6", (0.33, 0.25, -0.33), (0.11, 0.04, 0.11)),
    ])


def broken_slab():
    # A low base with two loose chunks on it: a random quarter turn shows.
    return part("Tile_Destroy", "Box", "#252b3a", (0, 0.03, 0), (0.92, 0.06, 0.92), details=[
        ("ChunkA", "Box", "#222838", (-0.24, 0.05, -0.22), (0.4, 0.07, 0.42), (0, 4, 0)),
        ("ChunkB", "Box", "#2c3345", (0.26, 0.035, 0.25), (0.34, 0.05, 0.36), (0, -8, 0)),
    ])


def number_figures():
    # The figures lie flat on the slab, readable from the camera above.
    figures = [{"name": "num00{0}".format(k),
                "components": [{"type": "MeshRenderer", "mesh": "Text", "color": NUMBER_COLOURS[k - 1],
                                "shading": "Unlit", "text": str(k)}]}
               for k in range(1, 9)]
    return {"name": "Tile_Nums", "position": vec(0, 0.13, 0), "scale": vec(0.62, 1, 0.62), "children": figures}


def mine_figure():
    spikes = [("Spike{0}".format(i + 1), "Cone", "#8a93a6", (0.27 * dx, 0.0, 0.27 * dz), (0.12, 0.17, 0.12), rot)
              for i, (dx, dz, rot) in enumerate([(1, 0, (0, 0, -90)), (-1, 0, (0, 0, 90)),
                                                 (0, 1, (90, 0, 0)), (0, -1, (-90, 0, 0))])]
    return part("Boomb", "Sphere", "#2b2b2e", (0, 0.38, 0), (0.48, 0.48, 0.48), details=spikes + [
        ("Spike5", "Cone", "#8a93a6", (0, 0.27, 0), (0.12, 0.17, 0.12)),
        ("Spark", "Sphere", "#ffd54a", (0.13, 0.25, 0.0), (0.1, 0.1, 0.1), None, "Emissive"),
    ])


def explosion():
    animator = {"type": "Animator", "defaultState": "Burst",
                "states": [{"name": "Burst", "clip": "Burst", "loop": True}]}
    return part("Tile_Exp", "Sphere", "#ffd54a", (0, 0.35, 0), (0.62, 0.62, 0.62), shading="Emissive",
                components=[animator], details=[
                    ("Flame1", "Sphere", "#ff8c1a", (0.24, 0.05, 0.18), (0.42, 0.42, 0.42), None, "Emissive"),
                    ("Flame2", "Sphere", "#ff8c1a", (-0.22, 0.08, 0.2), (0.38, 0.38, 0.38), None, "Emissive"),
                    ("Flame3", "Sphere", "#ff8c1a", (0.05, 0.1, -0.26), (0.4, 0.4, 0.4), None, "Emissive"),
                ])


def flag_figure(with_behaviour=True):
    idle = {"name": "Idle", "clip": "FigureIdle", "loop": True, "transitions": {"Extra": "Extra"}}
    if with_behaviour:
        idle = {"name": "Idle", "clip": "FigureIdle", "loop": True, "behaviours": ["SoldierAnimControl"],
                "transitions": {"Extra": "Extra"}}
    animator = {"type": "Animator", "defaultState": "Idle",
                "states": [idle, {"name": "Extra", "clip": "FigureCheer", "length": 1.2, "next": "Idle"}]}
    # The figure's body is the part itself, standing on the closed tile; it
    # is drawn large enough to read from the camera's height on every size.
    k = 1.6
    return when_shown(part("FlagSoldier", "Cylinder", "#3f51b5", (-0.16, TILE_TOP + 0.17 * k, 0.08),
                (0.26 * k, 0.34 * k, 0.26 * k), components=[animator], details=[
                    ("Head", "Sphere", "#ffcc80", (0, 0.27 * k, 0), (0.22 * k, 0.22 * k, 0.22 * k)),
                    ("Pole", "Cylinder", "#8d6e63", (0.22 * k, 0.22 * k, -0.12), (0.05, 0.78 * k, 0.05)),
                    ("Flag", "Box", "#e53935", (0.38 * k, 0.5 * k, -0.12), (0.3 * k, 0.19 * k, 0.08)),
                ]))


def when_shown(obj):
    # A part most tiles never show: its details are built the first time it is.
    obj["childrenWhenShown"] = True
    return obj


def tile_prefab(with_behaviour=True):
    return {"object": {
        "name": "Tile",
        "tag": "Tile",
        "components": [
            {"type": "BoxCollider", "center": [0, TILE_TOP / 2, 0], "size": [1, TILE_TOP, 1]},
            {"type": "Tile"},
        ],
        "children": [flag_figure(with_behaviour), closed_body(), when_shown(broken_slab()), number_figures(),
                     when_shown(mine_figure()), when_shown(explosion())],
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
    # Blades lean outward so they read from the camera above.
    blades = [mesh("Clump", "Sphere", "#4e7a27", position=(0, 0.03, 0), scale=(0.26, 0.07, 0.22))]
    for i in range(3):
        colour = rng.choice(["#6b8e23", "#7cb342", "#558b2f"])
        yaw = 120 * i + rng.uniform(-25, 25)
        blades.append(mesh("Blade{0}".format(i + 1), "Cone", colour,
                           position=(0.07 * math.sin(math.radians(yaw)), 0.13, 0.07 * math.cos(math.radians(yaw))),
                           scale=(0.09, rng.uniform(0.3, 0.42), 0.09),
                           rotation=(rng.uniform(30, 45), yaw, 0)))
    return group(name, blades, position=(x, 0, z))


def crystal(rng, name, x, z):
    colour = rng.choice(["#7e57c2", "#4dd0e1", "#9575cd", "#26c6da"])
    shards = [
        mesh("Shard1", "Cone", colour, position=(0, 0.17, 0), scale=(0.17, 0.38, 0.17),
             rotation=(rng.uniform(12, 22), rng.uniform(0, 360), 0)),
        mesh("Shard2", "Cone", colour, position=(0.09, 0.1, 0.04), scale=(0.11, 0.24, 0.11), rotation=(30, 100, 0)),
        mesh("Shard3", "Cone", colour, position=(-0.08, 0.08, -0.05), scale=(0.09, 0.2, 0.09), rotation=(35, 250, 0)),
        mesh("Glow", "Sphere", "#e1f5fe", position=(0, 0.05, 0), scale=(0.08, 0.08, 0.08), shading="Emissive"),
    ]
    return group(name, shards, position=(x, 0, z))


def decoration(rng, kind, half_w, half_h):
    """Items in a ring just outside the tiles, never over them."""
    inner = 0.3
    outer = 0.35
    makers = {"pebbles": [pebble], "grass": [grass_tuft, grass_tuft, pebble], "crystals": [crystal, pebble]}[kind]
    items = []
    perimeter = 4 * (half_w + half_h)
    count = int(perimeter / 1.2)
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


def check_rows(scene):
    """Rows sort apart only if 1000 x the row gap exceeds the spread of x."""
    tiles = [c for c in scene["objects"][0]["children"] if c.get("prefab") == "tile"]
    zs = sorted({t["position"][2] for t in tiles})
    xs = [t["position"][0] for t in tiles]
    gap = min(b - a for a, b in zip(zs, zs[1:]))
    return 1000 * gap > max(xs) - min(xs)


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
            if not check_rows(data):
                print("boardgen: {0}: rows too close for the tile order".format(relative), file=sys.stderr)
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
