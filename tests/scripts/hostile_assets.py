#!/usr/bin/env python3
"""A scene, prefab, material or sound file missing or broken at start-up: the
game must refuse to start with one clear line naming the file, exit 1 and not
crash. Runs the build's binary, and the sanitizer build's too when it exists.

    hostile_assets.py BUILD [ASAN_BUILD]
"""
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")


def remove(path):
    def apply(folder):
        target = os.path.join(folder, path)
        shutil.rmtree(target) if os.path.isdir(target) else os.remove(target)
    return apply


def write(path, data):
    def apply(folder):
        with open(os.path.join(folder, path), "wb") as f:
            f.write(data)
    return apply


def truncate(path, size):
    def apply(folder):
        with open(os.path.join(ASSETS, path), "rb") as f:
            data = f.read(size)
        write(path, data)(folder)
    return apply


def replace(path, old, new):
    def apply(folder):
        with open(os.path.join(ASSETS, path), "rb") as f:
            data = f.read()
        assert old in data, f"{old!r} not in {path}"
        write(path, data.replace(old, new, 1))(folder)
    return apply


def wave_field(path, chunk, offset, fmt, value):
    """Overwrites one field of a WAVE chunk: offset counts from the chunk's id."""
    def apply(folder):
        with open(os.path.join(ASSETS, path), "rb") as f:
            data = bytearray(f.read())
        at = data.find(chunk) + offset
        data[at:at + struct.calcsize(fmt)] = struct.pack(fmt, value)
        write(path, bytes(data))(folder)
    return apply


def directory_instead(path):
    def apply(folder):
        remove(path)(folder)
        os.mkdir(os.path.join(folder, path))
    return apply


# (what is broken, how, the file the message must name)
CASES = [
    ("main scene missing", remove("scenes/main.json"), "scenes/main.json"),
    ("main scene not JSON", write("scenes/main.json", b"garbage"), "scenes/main.json"),
    ("main scene a folder", directory_instead("scenes/main.json"), "scenes/main.json"),
    ("board cut short", truncate("scenes/Map_11X17_2.json", 500), "scenes/Map_11X17_2.json"),
    ("board empty", write("scenes/Map_9X14_3.json", b""), "scenes/Map_9X14_3.json"),
    ("board of no objects", write("scenes/Map_7X11_3.json", b'{"objects": 7}'), "scenes/Map_7X11_3.json"),
    ("scenes folder missing", remove("scenes"), "scenes/"),
    ("tile prefab missing", remove("prefabs/tile.json"), "prefabs/tile.json"),
    ("panel of an unknown component",
     replace("prefabs/setting_panel.json", b'"RectTransform"', b'"NoSuchThing"'), "prefabs/setting_panel.json"),
    ("panel in another encoding", write("prefabs/help_panel.json", b"\xff\xfe\x00"), "prefabs/help_panel.json"),
    ("materials missing", remove("materials.json"), "materials.json"),
    ("materials broken", write("materials.json", b"{"), "materials.json"),
    ("sound catalogue missing", remove("audio/catalogue.json"), "audio/catalogue.json"),
    ("sound catalogue broken", write("audio/catalogue.json", b"[1,2"), "audio/catalogue.json"),
    ("sound missing", remove("audio/explosion.wav"), "audio/explosion.wav"),
    ("sound of ten bytes", truncate("audio/button.wav", 10), "audio/button.wav"),
    ("sound cut in its data", truncate("audio/button.wav", 60), "audio/button.wav"),
    ("sound that is text", write("audio/bgm_1.wav", b"not a wave"), "audio/bgm_1.wav"),
    ("sound with a huge data chunk", wave_field("audio/toggle.wav", b"data", 4, "<I", 0xFFFFFFF0), "audio/toggle.wav"),
    ("sound with a huge format chunk", wave_field("audio/toggle.wav", b"fmt ", 4, "<I", 0xFFFFFFF0),
     "audio/toggle.wav"),
    ("sound of no channels", wave_field("audio/toggle.wav", b"fmt ", 10, "<H", 0), "audio/toggle.wav"),
    ("sound of 7-bit samples", wave_field("audio/toggle.wav", b"fmt ", 22, "<H", 7), "audio/toggle.wav"),
]


def run_case(binary, case):
    name, breakage, named = case
    with tempfile.TemporaryDirectory(prefix="ms3d-assets-") as scratch:
        folder = os.path.join(scratch, "assets")
        shutil.copytree(ASSETS, folder)
        breakage(folder)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        done = subprocess.run(
            [binary, "--headless", "--assets", folder, "--frames", "5", "--save-dir", os.path.join(scratch, "save")],
            capture_output=True, text=True, errors="replace", timeout=120, env=env)
    problems = []
    if done.returncode != 1:
        problems.append(f"exit code {done.returncode}, not 1")
    lines = [line for line in done.stderr.splitlines() if "cannot start" in line]
    if len(lines) != 1:
        problems.append(f"{len(lines)} 'cannot start' lines")
    elif named not in lines[0]:
        problems.append(f"the message does not name {named}: {lines[0]}")
    if "Sanitizer" in done.stderr or "runtime error" in done.stderr:
        problems.append("a sanitizer report:\n" + done.stderr[-3000:])
    return name, problems


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    asan_build = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("ASAN_BUILD", "build-asan")
    binaries = [os.path.join(build, "minesweeper3d")]
    if os.path.exists(os.path.join(asan_build, "minesweeper3d")):
        binaries.append(os.path.join(asan_build, "minesweeper3d"))
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for binary in binaries:
            results = pool.map(lambda case: run_case(binary, case), CASES)
            for name, problems in results:
                failures += bool(problems)
                print(f"{'ok  ' if not problems else 'FAIL'} {binary}: {name}")
                for problem in problems:
                    print(f"     {problem}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
