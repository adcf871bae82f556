#!/usr/bin/env python3
"""Counts the translation units of a build that parse a header, from the
dependencies Ninja recorded while compiling them (so build first).

    python3 tools/measure/header_users.py [--build build] [--list] [HEADER]

HEADER is matched against the end of each included path (default
nlohmann/json.hpp). Prints, per top folder (src, tests, tools, bench, app),
how many of its translation units parse the header, then the total.
"""
import argparse
import collections
import pathlib
import subprocess
import sys


def units(build):
    """Yields (source, [included paths]) for every object Ninja knows the deps of."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    source, deps = None, []
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):  # "object: #deps N, ..." starts a unit
            if source:
                yield source, deps
            source, deps = None, []
        elif source is None:
            source = line.strip()  # the first dependency is the source itself
        else:
            deps.append(line.strip())
    if source:
        yield source, deps


def source_folder(build):
    """The source folder the build was configured from (so an older checkout can be measured too)."""
    cache = build / "CMakeCache.txt"
    if cache.exists():
        for line in cache.read_text().splitlines():
            if line.startswith("CMAKE_HOME_DIRECTORY:INTERNAL="):
                return pathlib.Path(line.split("=", 1)[1]).resolve()
    return pathlib.Path(__file__).resolve().parents[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--list", action="store_true", help="name the translation units that parse it")
    parser.add_argument("header", nargs="?", default="nlohmann/json.hpp")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    root = source_folder(build)
    total, users = collections.Counter(), collections.Counter()
    names = []
    for source, deps in units(args.build):
        path = pathlib.Path(source).resolve()
        try:
            relative = path.relative_to(root)
        except ValueError:
            continue
        if path.suffix not in (".cpp", ".cc", ".c") or build in path.parents:
            continue  # not a source, or one the build wrote (the layer probes)
        folder = relative.parts[0]
        total[folder] += 1
        if any(d.endswith("/" + args.header) or d == args.header for d in deps):
            users[folder] += 1
            names.append(str(relative))
    if not total:
        print("header_users: no recorded dependencies in {0} (build it first)".format(args.build), file=sys.stderr)
        return 1
    for folder in sorted(total):
        print("{0:8} {1:3} of {2:3} translation units parse {3}".format(folder, users[folder], total[folder],
                                                                      args.header))
    print("{0:8} {1:3} of {2:3}".format("all", sum(users.values()), sum(total.values())))
    if args.list:
        print("\n".join(sorted(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
