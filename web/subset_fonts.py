#!/usr/bin/env python3
"""Cuts the game's fonts down to the glyphs its texts can show: all of
printable ASCII (so that any log or diagnostic line still reads) and every
character of every string in the given JSON assets.

    subset_fonts.py --out DIR --texts FILE.json... --fonts FONT.ttf...
"""
import argparse
import json
import os
import sys

from fontTools import subset


def characters(paths):
    found = {chr(c) for c in range(0x20, 0x7F)}

    def walk(value):
        if isinstance(value, str):
            found.update(value)
        elif isinstance(value, list):
            for item in value:
                walk(item)
        elif isinstance(value, dict):
            for item in value.values():
                walk(item)

    for path in paths:
        with open(path, encoding="utf-8") as f:
            walk(json.load(f))
    return "".join(sorted(c for c in found if c >= " "))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--texts", nargs="+", required=True)
    parser.add_argument("--fonts", nargs="+", required=True)
    args = parser.parse_args()
    text = characters(args.texts)
    os.makedirs(args.out, exist_ok=True)
    options = subset.Options()
    options.hinting = False  # the game rasterises at large sizes, where hints do nothing
    options.drop_tables += ["FFTM"]
    options.name_IDs = ["*"]  # the copyright and the licence travel with the font
    options.name_languages = ["*"]
    for font_path in args.fonts:
        font = subset.load_font(font_path, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        subset.save_font(font, os.path.join(args.out, os.path.basename(font_path)), options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
