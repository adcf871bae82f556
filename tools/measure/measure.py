#!/usr/bin/env python3
"""The performance report: one table of every figure against its target,
medians of repeated runs, printed and written to docs/performance.md.

    measure.py --build BUILD [--report docs/performance.md] [--runs 5]
    measure.py --build BUILD --memory [--compare OTHER_BUILD] [--runs 5]
    measure.py --build BUILD --compiles [--compare OTHER_BUILD] [--runs 5]
    measure.py --build BUILD --starts [--compare OTHER_BUILD] [--runs 5]

--memory prints only the window's memory figures (the game's peak in a play
and after more plays, beside both anchor windows of the same run) and writes
no report; with --compare the two builds take turns, so their figures are
side by side under the same load. --starts prints only the window's first
title frame with Mesa's shader cache cold and warm, beside the one-triangle
anchor window's and GNOME Mines' chooser of the same run, the same way.
--compiles counts, the same way, the LLVM compiles Mesa's llvmpipe makes
before a cold start's first title frame (its shader cache an empty folder)
and in the two seconds after it, with BUILD/tools/measure/llvm_compiles.so
preloaded.

Headless figures come from the Google Benchmark programs (BUILD/bench/benchmarks).
Window figures run under Xvfb with Mesa's software renderer (llvmpipe):
BUILD/tools/measure/window_probe plays to an 11 x 17 board and opens its
biggest empty region, and the game binary itself is timed from its start to
its first presented frame. GNOME Mines (installed here for the comparison
only, never a dependency of the game) is started in alternation with the game
for the start-up time and memory side by side.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINDOW = "540x960"
MINES = "/usr/games/gnome-mines"


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                memory = int(line.split()[1]) / 1024 / 1024
    system = platform.platform()
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    system = line.split("=", 1)[1].strip().strip('"')
    return {"cpus": os.cpu_count(), "cpu": cpu, "memory": f"{memory:.1f} GiB", "system": system}


def peak_resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


# ---- headless: the benchmarks ----

def benchmarks(build, runs):
    binary = os.path.join(build, "bench", "benchmarks")
    out = subprocess.run([binary, f"--benchmark_repetitions={runs}", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        found[b["run_name"]] = {"real": b["real_time"] * scale, "cpu": b["cpu_time"] * scale}
    return found


# ---- the window, under Xvfb ----

class Display:
    """A private Xvfb server for the window runs."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "720x1280x24", "-nolisten",
                                        "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env = dict(os.environ, DISPLAY=f":{number.decode().strip()}", LIBGL_ALWAYS_SOFTWARE="1")
        # No SDL_AUDIODRIVER: the game's own fallback on a machine with no sound card is part of its start.
        self.env.pop("SDL_AUDIODRIVER", None)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()


def wait_for_window(pid, env, deadline):
    """Seconds since the call until a window of `pid` is mapped (xdotool polled every few ms)."""
    start = time.monotonic()
    while time.monotonic() - start < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                               capture_output=True)
        if found.returncode == 0 and found.stdout.strip():
            return time.monotonic() - start
        time.sleep(0.003)
    return None


def visible_windows(pid, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env, capture_output=True,
                           text=True)
    return found.stdout.split() if found.returncode == 0 else []


def watch_windows(pid, env, seen, stop, start):
    """Until `stop` is set: when each window of `pid` was first seen mapped (xdotool polled every few ms)."""
    while not stop.is_set() and time.monotonic() - start < 20:
        for window in visible_windows(pid, env):
            seen.setdefault(window, time.monotonic() - start)
        time.sleep(0.003)


def game_start(binary, display, env=None, saves=None):
    """The game from its start: to its first presented frame (the automation
    answers a one-frame step after that frame has been drawn and presented; the
    answer names the frame, normally the first), to the mapping of the window
    that stays (one shown and thrown away while setting up does not count),
    the windows shown, and its peak memory two seconds in. Saves go to
    `saves`, or to an empty folder of the start's own: a first start."""
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-") as fresh:
        saves = saves or fresh
        seen, stop = {}, threading.Event()
        start = time.monotonic()
        env = env or display.env
        game = subprocess.Popen([binary, "--window", WINDOW, "--control", "stdio", "--save-dir", saves],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True, env=env)
        watcher = threading.Thread(target=watch_windows, args=(game.pid, env, seen, stop, start))
        watcher.start()
        # One frame's step: answered right after that frame is drawn and presented.
        game.stdin.write('{"cmd":"step","seconds":0.001}\n')
        game.stdin.flush()
        answer = json.loads(game.stdout.readline())
        first_frame = time.monotonic() - start
        stop.set()
        watcher.join()
        # The first frame is presented, so the window that stays is mapped.
        for window in visible_windows(game.pid, env):
            seen.setdefault(window, first_frame)
        kept = visible_windows(game.pid, env)
        game.stdin.write('{"cmd":"step","seconds":2}\n')
        game.stdin.flush()
        game.stdout.readline()
        peak = peak_resident_kib(game.pid)
        game.stdin.write('{"cmd":"quit"}\n')
        game.stdin.flush()
        game.wait(timeout=20)
    if not answer.get("ok") or answer.get("frame", 0) < 1:
        raise RuntimeError(f"unexpected first answer {answer}")
    mapped_at = min((seen[w] for w in kept if w in seen), default=None)
    return {"firstFrame": first_frame, "frame": answer["frame"], "mapped": mapped_at, "windows": len(seen),
            "peakKiB": peak}


HARD_BOARD = [
    '{"cmd":"step","seconds":2}', '{"cmd":"click","object":"TouchScreen"}', '{"cmd":"step","seconds":0.05}',
    '{"cmd":"click","object":"UI/Help/CloseButton"}', '{"cmd":"click","object":"UI/Play/Setup"}',
    '{"cmd":"click","object":"UI/Setting/TileSelect/Hard"}', '{"cmd":"click","object":"UI/Setting/ButtonClose"}',
    '{"cmd":"step","seconds":1}',
]


def headless_peak_kib(binary):
    """Peak memory of the game alone: headless, driven to an 11 x 17 board."""
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-") as saves:
        game = subprocess.Popen([binary, "--headless", "--control", "stdio", "--save-dir", saves],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in HARD_BOARD:
            game.stdin.write(line + "\n")
            game.stdin.flush()
            game.stdout.readline()
        game.stdin.write('{"cmd":"state"}\n')
        game.stdin.flush()
        rows = json.loads(game.stdout.readline())["state"].get("board", {}).get("rows")
        peak = peak_resident_kib(game.pid)
        game.stdin.write('{"cmd":"quit"}\n')
        game.stdin.flush()
        game.wait(timeout=20)
    if rows != 17:
        raise RuntimeError("the headless game did not reach an 11 x 17 board")
    return peak


IDLE_SECONDS = 3.0
SCREENS = ["title", "help", "board", "settings", "result", "hidden"]


def process_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Controlled:
    """The game in its window, driven through its automation interface."""

    def __init__(self, binary, display, saves):
        self.display = display
        self.game = subprocess.Popen([binary, "--window", WINDOW, "--control", "stdio", "--save-dir", saves],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, env=display.env)

    def send(self, command):
        self.game.stdin.write(json.dumps(command) + "\n")
        self.game.stdin.flush()
        answer = json.loads(self.game.stdout.readline())
        if not answer.get("ok"):
            raise RuntimeError(f"{command} answered {answer}")
        return answer

    def state(self):
        return self.send({"cmd": "state"})["state"]

    def press(self, tile):
        for action in ("down", "up"):
            self.send({"cmd": "pointer", "action": action, "x": tile["x"], "y": tile["y"]})
            self.send({"cmd": "step", "seconds": 0.05})

    def idle(self):
        """Cores used and frames drawn a second while nothing is touched."""
        before, cpu = self.state()["frames"]["drawn"], process_cpu_seconds(self.game.pid)
        start = time.monotonic()
        time.sleep(IDLE_SECONDS)
        spent = time.monotonic() - start
        cores = (process_cpu_seconds(self.game.pid) - cpu) / spent
        return {"cores": cores, "fps": (self.state()["frames"]["drawn"] - before) / spent}

    def quit(self):
        self.game.stdin.write('{"cmd":"quit"}\n')
        self.game.stdin.flush()
        self.game.wait(timeout=20)


def idle_screens(binary, display):
    """Per screen, the cores used and frames drawn a second with nothing touched."""
    out = {}
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-") as saves:
        game = Controlled(binary, display, saves)
        game.send({"cmd": "step", "seconds": 2})
        out["title"] = game.idle()
        game.send({"cmd": "click", "object": "TouchScreen"})
        game.send({"cmd": "step", "seconds": 1})
        out["help"] = game.idle()
        game.send({"cmd": "click", "object": "UI/Help/CloseButton"})
        game.send({"cmd": "step", "seconds": 1})
        tiles = game.state()["board"]["tiles"]
        game.press(next(t for t in tiles if t["code"] < 9))
        game.send({"cmd": "step", "seconds": 1})
        out["board"] = game.idle()
        game.send({"cmd": "click", "object": "UI/Play/Setup"})
        game.send({"cmd": "step", "seconds": 1})
        out["settings"] = game.idle()
        game.send({"cmd": "click", "object": "UI/Setting/ButtonClose"})
        game.send({"cmd": "step", "seconds": 1})
        tiles = game.state()["board"]["tiles"]
        game.press(next(t for t in tiles if t["code"] >= 9 and not t["opened"] and not t["flagged"]))
        game.send({"cmd": "step", "seconds": 4})
        out["result"] = game.idle()
        window = subprocess.run(["xdotool", "search", "--pid", str(game.game.pid)], env=display.env,
                                capture_output=True, text=True).stdout.split()
        for w in window:
            subprocess.run(["xdotool", "windowunmap", w], env=display.env, capture_output=True)
        time.sleep(0.5)
        out["hidden"] = game.idle()
        game.quit()
    return out


def mines_idle(display):
    """GNOME Mines' cores used while nothing is touched, two seconds after its start."""
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-mines-") as home:
        env = dict(display.env, HOME=home, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=home)
        mines = subprocess.Popen([MINES], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_window(mines.pid, env, 20)
        time.sleep(2.0)
        cpu, start = process_cpu_seconds(mines.pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        cores = (process_cpu_seconds(mines.pid) - cpu) / (time.monotonic() - start)
        mines.terminate()
        try:
            mines.wait(timeout=10)
        except subprocess.TimeoutExpired:
            mines.kill()
    return cores


class ProbedDisplay:
    """Keeps the X server from resetting (it does when its last client leaves)
    and lets GTK probe it once, as on any desktop where GNOME Mines is not the
    first GTK program: a client stays connected, and Mines runs once first."""

    def __init__(self, display):
        self.display = display

    def __enter__(self):
        self.client = subprocess.Popen(["xprop", "-root", "-spy"], env=self.display.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        mines_start(self.display)
        return self

    def __exit__(self, *exc):
        self.client.terminate()
        self.client.wait()


def mines_start(display):
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-mines-") as home:
        env = dict(display.env, HOME=home, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=home)
        start = time.monotonic()
        mines = subprocess.Popen([MINES], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mapped = wait_for_window(mines.pid, env, 20)
        time.sleep(max(0.0, 2.0 - (time.monotonic() - start)))
        peak = peak_resident_kib(mines.pid)
        mines.terminate()
        try:
            mines.wait(timeout=10)
        except subprocess.TimeoutExpired:
            mines.kill()
    return {"mapped": mapped, "peakKiB": peak}


# Seeds whose 11 x 17 board's biggest empty region opens a cascade of 14 to
# 40 tiles (seed 1 opens one tile: no cascade at all).
CASCADE_SEEDS = [12, 9, 4, 10, 7]
MORE_PLAYS = 10


def window_probe(build, display, seed, more_plays=MORE_PLAYS):
    out = subprocess.run([os.path.join(build, "tools", "measure", "window_probe"), str(seed), str(more_plays)],
                         env=display.env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise RuntimeError(f"window_probe failed: {out.stderr.strip()}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def anchor_peak_kib(build, display, kind):
    """Peak memory of a window with nothing of the game in it: "clear" or "triangle"."""
    out = subprocess.run([os.path.join(build, "tools", "measure", "anchor_window"), kind], env=display.env,
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise RuntimeError(f"anchor_window {kind} failed: {out.stderr.strip()}")
    return json.loads(out.stdout.strip().splitlines()[-1])["peakResidentKiB"]


def anchor_start(build, env):
    """Seconds from the one-triangle anchor window's start to its first frame
    swapped and finished, which it says on stdout: the floor of any GL window here."""
    start = time.monotonic()
    anchor = subprocess.Popen([os.path.join(build, "tools", "measure", "anchor_window"), "triangle"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = anchor.stdout.readline()
    first = time.monotonic() - start
    anchor.stdout.read()
    anchor.wait(timeout=60)
    if anchor.returncode != 0 or json.loads(line or "{}").get("presented") != 1:
        raise RuntimeError(f"anchor_window triangle did not present a frame: {line.strip()!r}")
    return first


def cache_starts(build, display, binary=None):
    """A player's first start, Mesa's shader cache empty and no saves yet (as after
    installing; after a Mesa upgrade only the cache is empty), then the second,
    with the cache and the saves the first left; the anchor window's two starts
    the same way. Each pair with a cache folder of its own. Seconds to the first
    presented frame: {"cold", "warm", "anchorCold", "anchorWarm"}."""
    binary = binary or os.path.join(build, "minesweeper3d")
    starts = {}
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-cache-") as cache:
        env = dict(display.env, MESA_SHADER_CACHE_DIR=cache)
        starts["anchorCold"] = anchor_start(build, env)
        starts["anchorWarm"] = anchor_start(build, env)
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-cache-") as cache, \
            tempfile.TemporaryDirectory(prefix="ms3d-perf-") as saves:
        env = dict(display.env, MESA_SHADER_CACHE_DIR=cache)
        starts["cold"] = game_start(binary, display, env, saves)["firstFrame"]
        starts["warm"] = game_start(binary, display, env, saves)["firstFrame"]
    return starts


def start_rows(starts, chooser):
    """The cold and warm first title frame against GNOME Mines' chooser (on a
    probed display), each with the anchor window's of the same run beside it."""
    rows = []
    for label, limit in (("cold", 1.3), ("warm", 1.0)):
        value = median([s[label] for s in starts])
        anchor = median([s["anchor" + label.title()] for s in starts])
        ratio_text = f" ({value / chooser:.2f}× GNOME Mines' chooser, {chooser * 1e3:.0f} ms)" if chooser else ""
        rows.append((f"Start to first presented title frame, Mesa's shader cache {label}",
                     fmt(value * 1e3, "ms", 0) + ratio_text, f"≤ {limit}× GNOME Mines' chooser",
                     verdict(value / chooser, limit + 0.005) if chooser else "—",
                     "MESA_SHADER_CACHE_DIR an empty folder of the run's own, no saves yet: a first start"
                     if label == "cold" else "the same folder and saves, as the cold start left them: the "
                     "second start; GNOME Mines on a display GTK has probed"))
        anchor_ratio = f" ({anchor / chooser:.2f}× the chooser)" if chooser else ""
        rows.append((f"  the one-triangle anchor window's own first frame, cache {label}",
                     fmt(anchor * 1e3, "ms", 0) + anchor_ratio, "report", "—",
                     f"anchor_window triangle in the same run, a cache folder of its own; the game "
                     f"{value / anchor:.2f}× it, {(value - anchor) * 1e3:+.0f} ms"))
    return rows


def cadence(build, display, hz):
    out = subprocess.run([os.path.join(build, "tools", "measure", "window_probe"), "--cadence", str(hz)],
                         env=display.env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise RuntimeError(f"window_probe --cadence failed: {out.stderr.strip()}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def install_mines():
    if os.path.exists(MINES):
        return True
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "gnome-mines"], env=env,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "gnome-mines"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.exists(MINES)


# ---- the report ----

def fmt(value, unit, digits=1):
    if value is None:
        return "n/a"
    return f"{value:.{digits}f} {unit}"


def verdict(value, target):
    if value is None or target is None:
        return "—"
    return "met" if value < target else "**missed**"


def report(build, runs):
    rows = []  # (figure, measured text, target text, verdict, how)
    bench = benchmarks(build, runs)

    def bench_row(figure, name, kind, unit, scale, target, how):
        value = bench.get(name, {}).get(kind)
        value = None if value is None else value * scale
        rows.append((figure, fmt(value, unit, 2 if value is not None and value < 10 else 1),
                     f"< {target} {unit}", verdict(value, target), how))

    bench_row("Frame while an 11×17 cascade opens, headless", "BM_CascadeFrameHardBoard", "cpu", "µs", 1e6, 50,
              "bench: BM_CascadeFrameHardBoard, CPU time")
    bench_row("Board load 11×17 (scene file, assembly, mines)", "BM_LoadAssembleAndMineHardBoard", "real", "ms", 1e3,
              10, "bench: BM_LoadAssembleAndMineHardBoard")
    bench_row("Status save", "BM_StatusSave", "real", "ms", 1e3, 5, "bench: BM_StatusSave, wall time (commit to disk)")
    bench_row("Status load", "BM_StatusLoad", "real", "ms", 1e3, 2, "bench: BM_StatusLoad")
    bench_row("Play kept after a move, 11×17", "BM_KeepPlayAfterAMove/0", "real", "ms", 1e3, 1,
              "bench: BM_KeepPlayAfterAMove/0, wall time (commit, no wait for the disk)")
    bench_row("Play kept after a move, browser's record", "BM_KeepPlayAfterAMove/1", "real", "ms", 1e3, 1,
              "bench: BM_KeepPlayAfterAMove/1, native code over storage in memory")

    game_binary = os.path.join(build, "minesweeper3d")
    have_mines = install_mines()
    probes, ours, found, theirs, screens, mines_cores = [], [], [], [], [], []
    anchors, cache, probed = {"clear": [], "triangle": []}, [], []
    cadences = {hz: [] for hz in (60, 120, 144)}
    with Display() as display:
        # Mesa falls back to its software renderer by itself (no GPU driver), unasked.
        unasked = {k: v for k, v in display.env.items() if k != "LIBGL_ALWAYS_SOFTWARE"}
        for run in range(runs):
            probes.append(window_probe(build, display, CASCADE_SEEDS[run % len(CASCADE_SEEDS)]))
            for kind, peaks in anchors.items():
                peaks.append(anchor_peak_kib(build, display, kind))
            cache.append(cache_starts(build, display))
            for hz, samples in cadences.items():
                samples.append(cadence(build, display, hz))
            ours.append(game_start(game_binary, display))  # alternating with GNOME Mines
            found.append(game_start(game_binary, display, unasked))
            screens.append(idle_screens(game_binary, display))
            if have_mines:
                theirs.append(mines_start(display))
                mines_cores.append(mines_idle(display))
        if have_mines:  # GNOME Mines on a display GTK has probed already
            with ProbedDisplay(display):
                probed = [mines_start(display) for _ in range(runs)]
    mines_idle_cores = median(mines_cores)

    goals = {"title": 0.25, "board": 0.25, "help": 0.10, "settings": 0.10, "result": 0.10, "hidden": 0.02}
    idle_rows = []
    for screen in SCREENS:
        cores = median([s[screen]["cores"] for s in screens])
        fps = median([s[screen]["fps"] for s in screens])
        rows.append((f"Cores used, {screen} screen, nothing touched ({fps:.1f} frames drawn a second)",
                     fmt(cores, "cores", 3), f"< {goals[screen]} cores", verdict(cores, goals[screen]),
                     f"process CPU over {IDLE_SECONDS:.0f} s (/proc), frames from the automation state"))
        idle_rows.append((f"Cores used while idle: {screen}", fmt(cores, "cores", 3),
                          fmt(mines_idle_cores, "cores", 3),
                          f"{cores / mines_idle_cores:.0f}" if cores and mines_idle_cores else "n/a"))

    for hz, samples in cadences.items():
        fps = median([c["framesPerSecond"] for c in samples])
        gap = median([c["longestGapMs"] for c in samples])
        rows.append((f"Frames a second while a play's clock runs, display at {hz} Hz (longest gap)",
                     f"{fps:.1f} ({gap:.0f} ms)", f"≥ {hz * 0.95:.0f}", verdict(-fps, -hz * 0.95),
                     "window_probe --cadence: 3 s of a play, no flag on the board, SdlOptions::refreshHz"))

    cpu = median([p["cpuPerFrameMs"] for p in probes])
    render = median([p["renderPerFrameMs"] for p in probes])
    rows.append((f"CPU per frame while an 11×17 cascade opens, window {WINDOW} (Xvfb, llvmpipe), whole process",
                 fmt(cpu, "ms", 2), "< 8 ms", verdict(cpu, 8),
                 "window_probe: process CPU time over the cascade's frames, software rasterizer included"))
    game = median([p["gamePerFrameMs"] for p in probes])
    rows.append(("  the game and engine alone (main thread, outside drawing)", fmt(game, "ms", 3), "< 8 ms",
                 verdict(game, 8), "window_probe: thread CPU time of the frame less that inside Render"))
    rows.append(("  wall time of drawing and presenting (llvmpipe)", fmt(render, "ms", 2), "—", "—",
                 "window_probe: SdlBackend::LastRenderSeconds"))
    first = median([o["firstFrame"] for o in ours])
    frames = sorted({o["frame"] for o in ours})
    rows.append(("Start to first presented title frame, window", fmt(first and first * 1e3, "ms", 0), "< 200 ms",
                 verdict(first and first * 1e3, 200),
                 "from the process start to the answer of a one-frame step sent at once, written after that "
                 f"frame is drawn and presented (answered in frame {'/'.join(map(str, frames))})"))
    found_first = median([o["firstFrame"] for o in found])
    found_mapped = median([o["mapped"] for o in found])
    windows = sorted({o["windows"] for o in ours + found})
    rows.append(("  the same, the software renderer found at run time (no LIBGL_ALWAYS_SOFTWARE)",
                 fmt(found_first and found_first * 1e3, "ms", 0), "< 200 ms",
                 verdict(found_first and found_first * 1e3, 200),
                 f"as above; window mapped at {fmt(found_mapped and found_mapped * 1e3, 'ms', 0)}; windows shown "
                 f"at start: {'/'.join(map(str, windows))}"))
    peak = median([p["peakResidentKiB"] / 1024 for p in probes])
    rows.append(("Peak resident memory during an 11×17 play, window", fmt(peak, "MiB"), "< 110 MiB",
                 verdict(peak, 110), "window_probe: VmHWM at the end of the cascade (Mesa included)"))
    clear = median([k / 1024 for k in anchors["clear"]])
    triangle = median([k / 1024 for k in anchors["triangle"]])
    after = median([p["peakAfterPlaysKiB"] / 1024 for p in probes])
    opened = median([p["openedTiles"] for p in probes])
    anchor_how = (f"beside anchor_window of the same run: a window that only clears {clear:.1f} MiB, one drawing one "
                  f"triangle with one program {triangle:.1f} MiB")
    rows.append(("  the game's own: that peak above the one-triangle window", fmt(peak - triangle, "MiB"),
                 "≤ 16 MiB", verdict(peak - triangle, 16.05),
                 f"{anchor_how}; the cascade opened {opened:.0f} tiles (seeds {CASCADE_SEEDS[:runs]})"))
    rows.append((f"  the same after {MORE_PLAYS} more plays", fmt(after - triangle, "MiB"), "≤ 16 MiB",
                 verdict(after - triangle, 16.05), f"window_probe: VmHWM after {MORE_PLAYS} more 11×17 plays "
                 f"({after:.1f} MiB), each opened where it cascades most"))
    chooser = median([t["mapped"] for t in probed]) if probed else None
    rows += start_rows(cache, chooser)
    headless = median([headless_peak_kib(game_binary) / 1024 for _ in range(runs)])
    rows.append(("  the same play headless (no window, no Mesa)", fmt(headless, "MiB"), "—", "—",
                 "minesweeper3d --headless --control stdio to an 11×17 board: VmHWM"))
    idle = median([p["drawCallsIdle"] for p in probes])
    busy = median([p["drawCallsCascade"] for p in probes])
    rows.append(("Draw calls per frame on an 11×17 board (still / cascading)",
                 f"{idle:.0f} / {busy:.0f}" if idle is not None else "n/a", "report", "—",
                 "window_probe: SdlBackend::LastDrawCalls"))

    ours_mapped = median([o["mapped"] for o in ours])
    ours_peak = median([o["peakKiB"] / 1024 for o in ours if o["peakKiB"]])
    theirs_mapped = median([t["mapped"] for t in theirs])
    theirs_peak = median([t["peakKiB"] / 1024 for t in theirs if t["peakKiB"]])

    def ratio(a, b):
        return f"{a / b:.2f}" if a and b else "n/a"

    comparison = [
        ("Start to window mapped, the window that stays (xdotool polled every 3 ms)",
         fmt(ours_mapped and ours_mapped * 1e3, "ms", 0),
         fmt(theirs_mapped and theirs_mapped * 1e3, "ms", 0), ratio(ours_mapped, theirs_mapped)),
        ("Peak resident memory 2 s after start", fmt(ours_peak, "MiB"), fmt(theirs_peak, "MiB"),
         ratio(ours_peak, theirs_peak)),
        ("First frame (the game) against window mapped (GNOME Mines)", fmt(first and first * 1e3, "ms", 0),
         fmt(theirs_mapped and theirs_mapped * 1e3, "ms", 0), ratio(first, theirs_mapped)),
        ("Peak memory in an 11×17 play (the game) against 2 s after start (GNOME Mines)", fmt(peak, "MiB"),
         fmt(theirs_peak, "MiB"), ratio(peak, theirs_peak)),
    ]
    if probed:
        probed_peak = median([t["peakKiB"] / 1024 for t in probed if t["peakKiB"]])
        probed_mapped = median([t["mapped"] for t in probed])
        comparison += [
            ("GNOME Mines on a display GTK has probed (as on a desktop): window mapped", fmt(first * 1e3, "ms", 0),
             fmt(probed_mapped * 1e3, "ms", 0), ratio(first, probed_mapped)),
            ("  peak memory at its size chooser, 2 s in (the game: in an 11×17 play)", fmt(peak, "MiB"),
             fmt(probed_peak, "MiB"), ratio(peak, probed_peak)),
        ]
    comparison += idle_rows
    return rows, comparison, have_mines


def render_markdown(rows, comparison, have_mines, info, runs):
    now = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    lines = [
        "# Performance",
        "",
        f"Measured {now} by `make perf` (tools/measure/measure.py), medians of {runs} runs.",
        f"Machine: {info['cpus']} CPUs, {info['cpu']}, {info['memory']} memory, {info['system']}.",
        "Window figures: Xvfb with Mesa's llvmpipe, so every pixel is drawn by the CPU; a phone's GPU "
        "takes that part off the CPU.",
        "",
        "| Figure | Measured | Target | | How |",
        "|---|---|---|---|---|",
    ]
    lines += [f"| {figure} | {value} | {target} | {ok} | {how} |" for figure, value, target, ok, how in rows]
    lines += [
        "",
        "## Beside GNOME Mines",
        "",
        "Started in turn with the game, each in its own Xvfb window, the same number of runs. In the rows "
        "above the last two, GNOME Mines is the first GTK program on its X server, which resets when its last "
        "client leaves, so GTK probes GLX at every start; in the last two a client stays connected and Mines "
        "has run once, as on any desktop." if have_mines else
        "GNOME Mines could not be installed on this machine; its column is empty.",
        "",
        "| Figure | Minesweeper 3D | GNOME Mines | ratio |",
        "|---|---|---|---|",
    ]
    lines += [f"| {figure} | {a} | {b} | {r} |" for figure, a, b, r in comparison]
    lines += [
        "",
        "Start-up is timed from the process start. The game's first frame is the moment its automation "
        "interface answers a one-frame step sent at once: the answer comes after that frame has been drawn "
        "and presented. For the comparison both are timed to their window being mapped, which is all that can "
        "be seen of GNOME Mines from outside; for the game, the window that stays. The game's peak memory in "
        "the window includes Mesa's software renderer; the headless row shows the game without it. The cold and "
        "warm start rows have beside them the one-triangle anchor window (tools/measure/AnchorWindow.cpp, one "
        "program, one draw) started the same way in the same run, timed to its first frame swapped and "
        "finished: the floor of any GL window on this machine. The cold start is a first start (no shader "
        "cache, no saves), the warm one the second (the cache and the saves the first left).",
        "",
        "Where Mesa falls back to its software renderer by itself (no GPU driver, and no LIBGL_ALWAYS_SOFTWARE), "
        "the game used to make a shown window with 4× multisampling, find the renderer was software, and make "
        "a second window. Now the window stays hidden until it is the one kept, and X's "
        "`GLX_MESA_query_renderer` says the renderer is software before any GL context is made. Measured on "
        "2026-12-25, 9 runs each side by side under a load of about 20 on 15 cores, medians: the window that "
        "stays was mapped at 265 ms and the first frame presented at 313 ms, with 2 windows shown; now 207 ms "
        "and 270 ms, with 1 window (with LIBGL_ALWAYS_SOFTWARE=1 in the same run: 128 and 179 ms before, 130 "
        "and 183 ms now).",
        "",
        "## How a frame is drawn now",
        "",
        "The renderer compares each draw list with the one it drew last and redraws only the boxes that changed "
        "(changed interface items; the projected bounds, before and after, of changed meshes; items showing a "
        "target drawn anew), scissored, leaving out meshes outside them. Under X with "
        "`GLX_MESA_copy_sub_buffer` and no display-paced swap (as here), the back buffer is never swapped: it "
        "keeps the whole picture and only the changed boxes are copied to the window. Elsewhere the picture "
        "lives in a canvas target that is copied to the screen before each swap. `GLX_EXT_buffer_age` was "
        "tried: Mesa's software GLX here reports age 0 for every frame, so it cannot spare the copy on this "
        "machine; on phones `EGL_EXT_buffer_age` would, and is not built yet.",
        "",
        "## Where the rest goes (profile of the missed goals)",
        "",
        "Profiled with `perf` (per thread) and heaptrack on 2026-12-24, 540×960 under Xvfb with llvmpipe's 15 "
        "threads.",
        "",
        "- **Title (0.25 to 0.28 of a core over the runs of 2026-12-24, against 0.25):** the mine turns and the \"touch the "
        "screen\" label pulses, so 60 frames a second redraw and present two boxes: the mine's, about "
        "200×200 pixels, and the label's, about 415×38. Joined into one box they were 2.7 times the area, "
        "and cost the same, so what is left does not scale with pixels: the game and engine take about "
        "0.3 ms of a frame, and the rest is llvmpipe's fixed cost of a frame, waking and parking its 15 "
        "rasteriser threads (futex and barrier time in the kernel, about a third of the samples), setting "
        "up each draw and transforming the mine's vertices. Tried for the profile only: with "
        "`LP_NUM_THREADS=4` the title takes 0.16 cores and the board 0.06 (0.29 and 0.11 with 15). Since "
        "2026-12-25 the game itself asks llvmpipe for four threads unless the user has set "
        "`LP_NUM_THREADS`: side by side (three runs each, a quiet machine) the idle title went from 0.26 to "
        "0.16 cores, the idle board from 0.18 to 0.08, a cascade frame's CPU from 3.1 to 1.5 ms and its "
        "drawing's wall time from 1.26 to 0.89 ms (fewer threads to wake and park); six threads measured "
        "between the two. A GPU takes that work off the CPU.",
        "- **Memory:** an empty SDL2 + GLES window is already 74 to 76 MiB here (LLVM's code pages and Mesa's "
        "libraries), one drawing a triangle with one program 94 MiB. Measured on 2027-01-02 (heaptrack and "
        "/proc/PID/smaps of an 11×17 play after a cascade, the build before these changes beside it): the "
        "heap at the peak went from 39 to 33 MiB. What went: llvmpipe bins every triangle of a frame before "
        "it draws any and kept a whole board's (130 blocks of 64 KiB, 8.5 MiB); the window backend now "
        "flushes every 4096 triangles on a software rasteriser (1024 and 512 measured worse: more scenes in "
        "flight). Programs compiled when first drawn took Mesa's compiler again after it had been released "
        "and left its holes in the heap (5.8 MiB at the peak); all are now compiled and linked before the "
        "scenes are built, then the compiler is released. Unlit and emissive meshes shade alike and share a "
        "program. Of the three music tracks held as samples (2.5 MiB) only the one playing is. Compiling "
        "the two programs this play never draws costs nothing measurable (tried). Where the rest above the "
        "triangle window goes (smaps, 2027-01-02 late, after the cuts below): the heap 7 MiB more (Mesa's eight "
        "linked programs about 1 MiB each, llvmpipe's scenes and variants, the scenes' objects 1.5, the clips' "
        "samples 1.3), more of LLVM's code touched 2.4 MiB and of Mesa's own 1.4, the libraries only the game "
        "loads (SDL_mixer's codecs about 3, SQLite's code 1.3, spdlog 0.5), its own code 1.2 MiB. Cut since: "
        "a tile's hidden parts (flag figure, broken slab, mine, explosion) get their details when first "
        "shown, 14 of its 31 objects; the fonts are mapped from their files, so only the glyphs drawn are "
        "resident (about 450 of 1450 KiB); after each scene change the heap's free pages go back to the "
        "system (malloc_trim, 0.3 to 0.6 ms), which took the growth over ten more plays from 3.8 to 0.6 MiB. "
        "The window now draws with six programs in place of eight (lit and unlit meshes share one, panels "
        "share the texts' and images'), which took five of llvmpipe's twelve compiles out of a cold start's "
        "first frame but the peak down by 1 MiB at most (2027-01-03). What would remove more: SDL_mixer's "
        "codec libraries (kept: it is the design's sound library), a GPU driver.",
        "",
    ]
    return "\n".join(lines)


def memory_only(builds, runs):
    """The window's memory rows alone, the builds taking turns in one Xvfb."""
    peaks = {b: {"play": [], "after": []} for b in builds}
    anchors = {"clear": [], "triangle": []}
    with Display() as display:
        for run in range(runs):
            seed = CASCADE_SEEDS[run % len(CASCADE_SEEDS)]
            for kind, samples in anchors.items():
                samples.append(anchor_peak_kib(builds[0], display, kind) / 1024)
            for b in builds:
                probe = window_probe(b, display, seed)
                peaks[b]["play"].append(probe["peakResidentKiB"] / 1024)
                peaks[b]["after"].append(probe["peakAfterPlaysKiB"] / 1024)
    load = os.getloadavg()[0]
    clear, triangle = median(anchors["clear"]), median(anchors["triangle"])
    print(f"{runs} runs, load {load:.1f}; anchors: clear {clear:.1f} MiB, one triangle {triangle:.1f} MiB")
    for b in builds:
        play, after = median(peaks[b]["play"]), median(peaks[b]["after"])
        print(f"{b}: play {play:.1f} MiB (+{play - triangle:.1f}), after {MORE_PLAYS} more plays {after:.1f} MiB "
              f"(+{after - triangle:.1f}); runs: {', '.join(f'{v:.1f}' for v in peaks[b]['play'])} / "
              f"{', '.join(f'{v:.1f}' for v in peaks[b]['after'])}")
    return 0


def starts_only(builds, runs):
    """The start rows alone, the builds taking turns in one Xvfb with GNOME Mines after them."""
    starts = {b: [] for b in builds}
    have_mines = install_mines()
    with Display() as display:
        for run in range(runs):
            for b in builds:
                starts[b].append(cache_starts(b, display))
        probed = []
        if have_mines:
            with ProbedDisplay(display):
                probed = [mines_start(display) for _ in range(runs)]
    chooser = median([t["mapped"] for t in probed]) if probed else None
    print(f"{runs} runs, load {os.getloadavg()[0]:.1f}; GNOME Mines' chooser on a probed display "
          f"{fmt(chooser and chooser * 1e3, 'ms', 0)}")
    for b in builds:
        print(b)
        for figure, value, _target, ok, how in start_rows(starts[b], chooser):
            print(f"  {figure}: {value} {ok} ({how})")
        for key in ("cold", "warm", "anchorCold", "anchorWarm"):
            print(f"    {key}: {', '.join(f'{s[key] * 1e3:.0f}' for s in starts[b])} ms")
    return 0


def cold_compiles(build, binary, display):
    """A cold start's first frame and the LLVM compiles before it and in the two seconds after."""
    with tempfile.TemporaryDirectory(prefix="ms3d-perf-cache-") as cache:
        log = os.path.join(cache, "compiles.log")
        env = dict(display.env, MESA_SHADER_CACHE_DIR=os.path.join(cache, "mesa"), LLVM_COMPILES_LOG=log,
                   LD_PRELOAD=os.path.join(build, "tools", "measure", "llvm_compiles.so"))
        started = time.monotonic()
        first = game_start(binary, display, env)["firstFrame"]
        with open(log) as f:
            times = [float(line.split()[0]) - started for line in f]
    return {"firstFrame": first, "before": sum(t < first for t in times),
            "after": sum(first <= t < first + 2 for t in times)}


def compiles_only(builds, runs):
    """The cold start's compiles alone, the builds taking turns in one Xvfb."""
    found = {b: [] for b in builds}
    with Display() as display:
        for _ in range(runs):
            for b in builds:
                found[b].append(cold_compiles(builds[0], os.path.join(b, "minesweeper3d"), display))
    print(f"{runs} runs, load {os.getloadavg()[0]:.1f}")
    for b in builds:
        runs_of = found[b]
        print(f"{b}: cold first frame {median([r['firstFrame'] for r in runs_of]) * 1000:.0f} ms, LLVM compiles "
              f"before it {median([r['before'] for r in runs_of]):.0f}, in the 2 s after "
              f"{median([r['after'] for r in runs_of]):.0f}; runs: "
              f"{', '.join(str(r['before']) + '/' + str(r['after']) for r in runs_of)}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--report", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--memory", action="store_true", help="only the window's memory figures, no report")
    parser.add_argument("--starts", action="store_true", help="only the window's cold and warm start, no report")
    parser.add_argument("--compiles", action="store_true", help="only a cold start's LLVM compiles, no report")
    parser.add_argument("--compare",
                        help="with --memory, --starts or --compiles: a second build measured in turn with the first")
    args = parser.parse_args()
    builds = [args.build] + ([args.compare] if args.compare else [])
    if args.compiles:
        return compiles_only(builds, args.runs)
    if args.memory:
        return memory_only(builds, args.runs)
    if args.starts:
        return starts_only(builds, args.runs)
    rows, comparison, have_mines = report(args.build, args.runs)
    text = render_markdown(rows, comparison, have_mines, machine(), args.runs)
    print(text)
    # The browser's section (web_figures.py) and the notes written after it are kept.
    kept = ""
    if os.path.exists(args.report):
        old = open(args.report).read()
        at = old.find("\n## In the browser")
        if at >= 0:
            kept = old[at:]
    with open(args.report, "w") as f:
        f.write(text.rstrip("\n") + "\n" + kept)
    return 0


if __name__ == "__main__":
    sys.exit(main())
