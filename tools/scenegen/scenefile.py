"""What the scene generators share: the palette they have in common, the
builders of scene-file objects and components (assets/scenes/*.json,
assets/prefabs/*.json; docs/architecture.md, "Asset formats"), and writing or
checking the generated files.
"""
import pathlib
import sys

ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"

INK = "#263238"
WHITE = "#ffffff"
GOLD = "#ffd54a"
# Dark enough for white button text at AA (4.9:1); orange on the dark title is ACCENT.
PRIMARY = "#c9431a"
ACCENT = "#ff7043"


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), anchor_max=None):
    """A RectTransform anchored at one point (or from anchor to anchor_max)."""
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=0):
    """A RectTransform filling its parent, `inset` short of each edge."""
    return rect(size=(-2 * inset, -2 * inset), anchor=(0, 0), anchor_max=(1, 1))


def image(color, radius=0, **extra):
    c = {"type": "Image", "color": color}
    if radius:
        c["cornerRadius"] = radius
    c.update(extra)
    return c


def text(value, size=48, color=INK, bold=False, align="Center"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "bold": bold, "align": align}


def node(name, components=(), children=(), active=True, **fields):
    """An object; `fields` are its other keys (position, rotation, scale, tag, prefab)."""
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(fields)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def emit(tool, files, check):
    """Writes `files` ({path: text}), or with `check` writes nothing and fails
    when a committed file differs. Returns the exit status."""
    stale = []
    for path, content in files.items():
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != content:
                stale.append(str(path))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(content, encoding="utf-8")
        print("wrote", path)
    if stale:
        print("{0}: out of date: {1} (run tools/scenegen/{0}.py)".format(tool, ", ".join(stale)), file=sys.stderr)
        return 1
    return 0
