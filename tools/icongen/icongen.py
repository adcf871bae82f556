#!/usr/bin/env python3
"""Draws the application icon: a corner of the board seen from above, one closed
slate-blue block, two dug-out slabs with their numbers and a round mine on the
last slab. Writes the scalable SVG and the hicolor PNG sizes (rsvg-convert),
and the browser build's icons: the manifest's 192 and 512 px and a maskable
one, the home-screen icon for iPhones and the favicon.

    python3 tools/icongen/icongen.py [--out DIR] [--web-out DIR] [--check]

--check writes nothing and fails when the committed files differ.
"""
import argparse
import math
import struct
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "packaging", "icons")
WEB_OUT = os.path.join(ROOT, "web")
SIZES = (48, 64, 128, 256)
NAME = "minesweeper3d"
# The browser's icons, by file in the web folder: (size, full bleed). A full-bleed
# icon fills its square with the background and keeps the picture inside the
# middle 80% circle, where every launcher mask leaves it whole; iPhones round
# the corners themselves.
WEB_ICONS = {
    "icons/icon-192.png": (192, False),
    "icons/icon-512.png": (512, False),
    "icons/icon-maskable-512.png": (512, True),
    "icons/apple-touch-icon.png": (180, True),
}
FAVICON = ("favicon.ico", 32)

# The game's palette (docs/art.md).
BACKGROUND = "#14202C"
TABLE = "#233142"
RIM = "#2F4054"
CLOSED, CLOSED_TOP, CLOSED_STUD = "#7F9FC4", "#9BB7D8", "#5F7FA6"
SLAB, CHUNK_DARK, CHUNK_LIGHT = "#2E3546", "#2A3040", "#353D50"
MINE, SPIKE, SPARK = "#2B2B2E", "#8A93A6", "#FFD54A"
NUMBER_COLOURS = {1: "#56B4E9", 3: "#F07A3A"}

TILE = 92  # one tile's width in the 256 viewBox
GAP = 8
BOARD = 2 * TILE + GAP
X0 = (256 - BOARD) / 2
Y0 = X0 - 6  # the front faces hang below, so the board sits a little high


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def rect(x, y, w, h, r, fill, extra=""):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" fill="{fill}"{extra}/>'


def polygon(points, fill):
    return f'<polygon points="{" ".join(f"{f(x)},{f(y)}" for x, y in points)}" fill="{fill}"/>'


def closed_block(x, y):
    """A raised bevelled block: its front face, the body, the lighter top inset, the stud."""
    depth = 12
    return [
        rect(x, y + depth, TILE, TILE, 14, CLOSED_STUD),
        rect(x, y, TILE, TILE, 14, CLOSED),
        rect(x + 12, y + 10, TILE - 24, TILE - 26, 9, CLOSED_TOP),
        f'<circle cx="{f(x + TILE - 13)}" cy="{f(y + TILE - 12)}" r="6" fill="{CLOSED_STUD}"/>',
    ]


def slab(x, y, turn):
    """A low opened slab broken in pieces; `turn` picks which corners the chunks sit in."""
    depth = 5
    parts = [rect(x, y + depth, TILE, TILE, 8, "#1E2431"), rect(x, y, TILE, TILE, 8, SLAB)]
    chunks = [
        [(0.06, 0.06), (0.46, 0.06), (0.40, 0.34), (0.06, 0.44)],
        [(0.56, 0.62), (0.94, 0.54), (0.94, 0.94), (0.62, 0.94)],
    ]
    for n, chunk in enumerate(chunks):
        pts = []
        for u, v in chunk:
            for _ in range(turn):  # a quarter turn about the tile's centre
                u, v = 1 - v, u
            pts.append((x + u * TILE, y + v * TILE))
        parts.append(polygon(pts, CHUNK_DARK if n == 0 else CHUNK_LIGHT))
    return parts


def digit(n, cx, cy, size):
    """The numbers as strokes, so the icon needs no font."""
    h = size
    w = size * 0.56
    if n == 1:
        d = (f"M{f(cx - w * 0.42)},{f(cy - h * 0.28)} L{f(cx + w * 0.06)},{f(cy - h / 2)} "
             f"L{f(cx + w * 0.06)},{f(cy + h / 2)} M{f(cx - w * 0.42)},{f(cy + h / 2)} L{f(cx + w * 0.5)},{f(cy + h / 2)}")
    elif n == 3:
        r = h / 4
        d = (f"M{f(cx - w / 2)},{f(cy - h / 2)} L{f(cx + w / 2)},{f(cy - h / 2)} L{f(cx - w * 0.05)},{f(cy - h * 0.06)} "
             f"A{f(w * 0.5)},{f(r * 1.05)} 0 1 1 {f(cx - w / 2)},{f(cy + h * 0.40)}")
    else:
        raise ValueError(n)
    return [f'<path d="{d}" fill="none" stroke="{NUMBER_COLOURS[n]}" stroke-width="{f(size * 0.2)}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>']


def mine(cx, cy, r):
    """The round mine: steel spikes, a dark body with a soft highlight, the fuse spark."""
    parts = [f'<ellipse cx="{f(cx)}" cy="{f(cy + r * 0.95)}" rx="{f(r * 1.05)}" ry="{f(r * 0.32)}" '
             f'fill="#000000" fill-opacity="0.35"/>']
    for k in range(8):
        a = math.radians(22.5 + 45 * k)
        x1, y1 = cx + math.cos(a) * r * 0.6, cy + math.sin(a) * r * 0.6
        x2, y2 = cx + math.cos(a) * r * 1.38, cy + math.sin(a) * r * 1.38
        parts.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{SPIKE}" '
                     f'stroke-width="{f(r * 0.26)}" stroke-linecap="round"/>')
    parts += [
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="url(#body)"/>',
        f'<path d="M{f(cx + r * 0.35)},{f(cy - r * 0.9)} q{f(r * 0.25)},{f(-r * 0.45)} {f(r * 0.6)},{f(-r * 0.5)}" '
        f'fill="none" stroke="{SPIKE}" stroke-width="{f(r * 0.16)}" stroke-linecap="round"/>',
        f'<circle cx="{f(cx + r * 0.98)}" cy="{f(cy - r * 1.42)}" r="{f(r * 0.28)}" fill="url(#spark)"/>',
    ]
    return parts


def build_svg(full_bleed=False):
    a, b = X0, X0 + TILE + GAP
    top, bottom = Y0, Y0 + TILE + GAP
    board = [
        rect(X0 - 12, Y0 - 12, BOARD + 24, BOARD + 34, 22, RIM),
        rect(X0 - 8, Y0 - 8, BOARD + 16, BOARD + 26, 18, TABLE),
    ]
    board += closed_block(a, top)
    board += slab(b, top, 1)
    board += digit(1, b + TILE / 2, top + TILE / 2, 50)
    board += slab(a, bottom, 2)
    board += digit(3, a + TILE / 2, bottom + TILE / 2, 50)
    board += slab(b, bottom, 0)
    board += mine(b + TILE / 2, bottom + TILE / 2 + 2, 29)
    if full_bleed:
        # The board's rounded corners lie about 148 units from the middle: scaled into the 102-unit circle.
        body = [rect(0, 0, 256, 256, 0, BACKGROUND), '<g transform="translate(128 128) scale(0.68) '
                'translate(-128 -128)">'] + board + ["</g>"]
    else:
        body = [rect(0, 0, 256, 256, 48, BACKGROUND)] + board
    defs = (
        '<defs>'
        f'<radialGradient id="body" cx="0.36" cy="0.32" r="0.75">'
        f'<stop offset="0" stop-color="#5A5C66"/><stop offset="0.55" stop-color="{MINE}"/>'
        '<stop offset="1" stop-color="#161618"/></radialGradient>'
        f'<radialGradient id="spark"><stop offset="0" stop-color="#FFFFFF"/>'
        f'<stop offset="0.45" stop-color="{SPARK}"/><stop offset="1" stop-color="#FF8C1A"/></radialGradient>'
        '</defs>'
    )
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f'<title>Minesweeper 3D</title>\n{defs}\n' + "\n".join(body) + "\n</svg>\n")


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    svg = os.path.join(folder, f"{NAME}.svg")
    with open(svg, "w", encoding="utf-8") as out:
        out.write(build_svg())
    for size in SIZES:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                        os.path.join(folder, f"{NAME}-{size}.png"), svg], check=True)


def render(svg_text, size, target, scratch):
    svg = os.path.join(scratch, "icon.svg")
    with open(svg, "w", encoding="utf-8") as out:
        out.write(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", target, svg], check=True)


def write_web(folder):
    with tempfile.TemporaryDirectory() as scratch:
        for name, (size, full_bleed) in WEB_ICONS.items():
            target = os.path.join(folder, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            render(build_svg(full_bleed), size, target, scratch)
        name, size = FAVICON
        png = os.path.join(scratch, "favicon.png")
        render(build_svg(), size, png, scratch)
        with open(png, "rb") as f:
            data = f.read()
        # An .ico holding one PNG image: the header, one directory entry, the image.
        header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), 22)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(header + data)


def outputs():
    return [f"{NAME}.svg"] + [f"{NAME}-{size}.png" for size in SIZES]


def web_outputs():
    return list(WEB_ICONS) + [FAVICON[0]]


def stale_files(write, names, committed_folder):
    with tempfile.TemporaryDirectory() as scratch:
        write(scratch)
        stale = []
        for name in names:
            committed = os.path.join(committed_folder, name)
            with open(os.path.join(scratch, name), "rb") as fresh:
                if not os.path.exists(committed) or open(committed, "rb").read() != fresh.read():
                    stale.append(name)
    return stale


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=OUT, help="folder to write the packaging icons into")
    parser.add_argument("--web-out", default=WEB_OUT, help="folder to write the browser icons into")
    parser.add_argument("--check", action="store_true", help="fail when the committed files differ")
    args = parser.parse_args()
    if not args.check:
        write_all(args.out)
        write_web(args.web_out)
        return 0
    stale = stale_files(write_all, outputs(), args.out) + stale_files(write_web, web_outputs(), args.web_out)
    for name in stale:
        print(f"icongen: {name} differs from the generator; run python3 tools/icongen/icongen.py", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
