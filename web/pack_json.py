#!/usr/bin/env python3
"""Copies JSON files without the whitespace between their tokens, for the
packed files the title needs: the parser then reads a third of the bytes, and
the download is smaller. Strings, numbers and the order of keys stay exactly
as written; a file that is not valid JSON stops the build, naming it.

    pack_json.py --root assets --out DIR FILE...   (DIR/<path under root>)"""
import argparse
import json
import os
import re
import sys

# A string literal (escapes included) or a run of JSON's own whitespace.
TOKENS = re.compile(r'"(?:[^"\\]|\\.)*"|[ \t\r\n]+|[^" \t\r\n]+')


def without_whitespace(text):
    return "".join(t for t in TOKENS.findall(text) if t[0] not in " \t\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    for path in args.files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            value = json.loads(text)
        except ValueError as e:
            sys.exit(f"pack_json: {path} is not valid JSON: {e}")
        packed = without_whitespace(text)
        if json.loads(packed) != value:
            sys.exit(f"pack_json: {path} reads differently without its whitespace")
        target = os.path.join(args.out, os.path.relpath(path, args.root))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(packed)


if __name__ == "__main__":
    main()
