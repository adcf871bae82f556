#!/usr/bin/env python3
"""Checks every #include of the C++ sources against the layers
(docs/architecture.md, "Layers"):

    python3 tools/check/layers.py

  engine    src/engine, save/, draw/  the engine only
  headless  src/engine/headless engine + headless
  gles      src/engine/gles     gles + the engine's draw data (draw/) and its log (Logger.h) + GL
  sdl       src/engine/sdl      engine + gles + sdl + SDL, GL
  web       src/engine/web      engine + gles + web + emscripten, GL
  framework src/framework       engine + framework
  shared    src/shared          engine + framework + shared (the words every module uses)
  status    src/status          ... + shared + status
  board     src/board           ... + shared + board
  audio     src/audio           ... + shared + audio
  ui        src/ui              ... + shared + status + ui
  game      src/game            ... + every game module: the one that ties them
  testing   src/testing         game + the board's test access (tests and benchmarks only)

that SDL, GL, emscripten, SQLite, tweeny and spdlog are included only in the
layers that own them, and that no source anywhere reaches a header with "../".
A header is checked with everything it includes in turn, so the renderer may
include the draw folder's data but not its components, which are the engine's.

The build enforces the same layers with one include folder per layer target
(src/CMakeLists.txt, ms3d_expose; tests/layers proves it), but a quoted
include is looked up next to the including file first, so from src/engine a
"sdl/SdlBackend.h" or from anywhere a "../" would still compile: this script
closes those ways round. Each quoted include is resolved the way the compiler
does (next to the file, then from src/), and the layer of the header it finds
must be one the including layer may see, and so must the layers of the
headers that one includes, all the way down. Exits 1 and names each offence.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SRC = ROOT / "src"
FOLDERS = ["src", "app", "tests", "tools", "bench", "fuzz"]
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
GAME_MODULES = ["game", "board", "status", "ui", "audio", "shared"]
# The game's modules call down only: each may include these (and itself).
MODULE_BELOW = {
    "shared": set(),
    "status": {"shared"},
    "board": {"shared"},
    "audio": {"shared"},
    "ui": {"status", "shared"},
    "game": {"ui", "board", "audio", "status", "shared"},
}

# "../" escapes that predate this check; each is owed a proper home. The
# check fails once one of them is gone, so that its line is dropped here too.
KNOWN_ESCAPES = set()

# Which layers each layer may include. "draw" is the engine's draw folder and
# "log" its log: the part of the engine the renderer sees.
BELOW_ALL = {"engine", "draw", "log"}
MAY_INCLUDE = {
    "log": {"log"},
    "draw": BELOW_ALL,
    "engine": BELOW_ALL,
    "headless": BELOW_ALL | {"headless"},
    "gles": {"gles", "draw", "log"},
    "sdl": BELOW_ALL | {"gles", "sdl"},
    "web": BELOW_ALL | {"gles", "web"},
    "framework": BELOW_ALL | {"framework"},
    **{module: BELOW_ALL | {"framework", module} | below for module, below in MODULE_BELOW.items()},
    # The board's test access: for tests and benchmarks, never the game.
    "testing": BELOW_ALL | {"framework", "testing"} | set(GAME_MODULES),
}
LOG = "engine/Logger.h"

# System headers owned by some layers: the window systems, GL and the engine's
# own libraries. The draw folder and the log count as the engine here.
SYSTEM = [
    (re.compile(r"^(SDL2?/|SDL[_.A-Za-z0-9]*\.h$)"), "SDL", {"sdl"}),
    (re.compile(r"^emscripten"), "emscripten", {"web"}),
    (re.compile(r"^X11/"), "X11", {"sdl"}),
    (re.compile(r"^(GLES\d*/|GL/|EGL/|KHR/|epoxy/)"), "GL", {"gles", "sdl", "web"}),
    (re.compile(r"^sqlite3\.h$"), "SQLite", {"engine"}),
    (re.compile(r"^tweeny/"), "tweeny", {"engine"}),
    (re.compile(r"^spdlog/"), "spdlog", {"engine", "headless", "sdl", "web"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a file under src/, or None outside src/."""
    try:
        parts = path.relative_to(SRC).parts
    except ValueError:
        return None
    if parts[0] == "engine":
        if len(parts) > 2 and parts[1] in ("gles", "sdl", "headless", "web", "draw"):
            return parts[1]
        return "log" if "/".join(parts) == LOG else "engine"
    if parts[0] == "framework":
        return "framework"
    if parts[0] in GAME_MODULES:
        return parts[0]
    if parts[0] == "testing":
        return "testing"
    return None


def resolve(source, name):
    """The file a quoted include names: next to the including file, then from src/."""
    beside = (source.parent / name).resolve()
    if beside.exists():
        return beside
    from_src = (SRC / name).resolve()
    return from_src if from_src.exists() else None


def project_includes(path):
    """The project headers a file includes by quoted name."""
    found = []
    for line in path.read_text(errors="replace").splitlines():
        match = INCLUDE.match(line)
        if match and match.group(1) == '"':
            target = resolve(path, match.group(2))
            if target is not None and layer_of(target) is not None:
                found.append(target)
    return found


def first_unseen(header, layer, chain=(), visited=None):
    """The first header in what `header` brings in (itself first) that `layer`
    may not see, with the headers that led to it; None if it sees them all.
    Headers of `layer` itself are checked as sources of their own."""
    visited = set() if visited is None else visited
    if header in visited or layer_of(header) == layer:
        return None
    visited.add(header)
    chain = chain + (header,)
    if layer_of(header) not in MAY_INCLUDE[layer]:
        return chain
    for included in project_includes(header):
        found = first_unseen(included, layer, chain, visited)
        if found:
            return found
    return None


def sources():
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                yield path


def check():
    offences = []
    seen_escapes = set()
    for source in sources():
        relative = source.relative_to(ROOT).as_posix()
        layer = layer_of(source)
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            where = "{0}:{1}: #include {2}{3}{4}".format(relative, number, kind, name, '"' if kind == '"' else ">")
            if ".." in pathlib.PurePosixPath(name).parts:
                if (relative, name) in KNOWN_ESCAPES:
                    seen_escapes.add((relative, name))
                else:
                    offences.append(where + ": reaches out with ../ (include it by its layer path)")
                continue
            if layer is None:
                continue
            if kind == "<":
                owner = "engine" if layer in ("draw", "log") else layer
                for pattern, what, allowed in SYSTEM:
                    if pattern.match(name) and owner not in allowed:
                        offences.append("{0}: {1} is for {2} only, not for {3}".format(
                            where, what, ", ".join(sorted(allowed)), owner))
                continue
            target = resolve(source, name)
            if target is None:
                continue  # not a project header; the compiler will say if it is missing
            if layer_of(target) is None:
                offences.append(where + ": {0} includes a header outside src/".format(layer))
                continue
            chain = first_unseen(target, layer)
            if chain:
                unseen = chain[-1]
                shown = "the engine" if layer_of(unseen) == "engine" else layer_of(unseen)
                through = " through " + " -> ".join(c.relative_to(SRC).as_posix() for c in chain[:-1]) if len(chain) > 1 else ""
                offences.append("{0}: {1} may not include {2} ({3}){4}".format(
                    where, layer, shown, unseen.relative_to(ROOT).as_posix(), through))
    for relative, name in sorted(KNOWN_ESCAPES - seen_escapes):
        offences.append('{0}: no longer includes "{1}": drop it from KNOWN_ESCAPES in tools/check/layers.py'.format(
            relative, name))
    return offences


def main():
    offences = check()
    for offence in offences:
        print("layers: " + offence, file=sys.stderr)
    if offences:
        print("layers: {0} include(s) cross the layers (docs/architecture.md)".format(len(offences)), file=sys.stderr)
        return 1
    print("layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
