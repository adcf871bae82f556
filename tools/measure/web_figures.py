#!/usr/bin/env python3
"""The web build's figures, in a section of their own in the performance
report ("## In the browser", replaced on each run):

    web_figures.py --web build-web [--report docs/performance.md] [--runs 5]

- bytes the page transfers, gzip-compressed (as a static host that gzips sends them);
- start to the first title frame in headless Chromium, from navigation start;
- main-thread time per frame while an 11x17 cascade opens, CPU slowed 4x;
- the wasm heap after that play;
- the cores a still settings window, help page and result window cost, beside
  a bare requestAnimationFrame loop measured in the same run.
Medians of --runs fresh page loads."""
import argparse
import gzip
import json
import os
import re
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))
from web_page import Page, Server, start_browser  # noqa: E402

SECTION = "## In the browser"
RECORD_KEY = "minesweeper3d.save"
# The player's last size was Hard and the guide was seen: the title leads to an 11x17 board.
HARD_RECORD = json.dumps({"format": "minesweeper3d save", "version": 1, "entries": {
    "CurrentMapSize": {"type": "int", "value": 2}, "HelpPlayed": {"type": "bool", "value": True}}})


def transfer_sizes(page, folder):
    """Every file the page fetched from the build folder, raw and gzipped."""
    names = page.driver.execute_script(
        "return [location.pathname, ...performance.getEntriesByType('resource').map(e => new URL(e.name).pathname)]")
    raw = packed = 0
    files = set()
    for name in names:
        path = os.path.join(folder, name.lstrip("/"))
        if os.path.isfile(path) and path not in files:
            files.add(path)
            with open(path, "rb") as f:
                data = f.read()
            raw += len(data)
            packed += len(gzip.compress(data, 9))
    return raw, packed, len(files)


def first_title_frame(page):
    page.clear_storage()
    page.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    page.open(query="")
    deadline = time.time() + 20
    while time.time() < deadline:
        mark = page.driver.execute_script(
            "const m = performance.getEntriesByName('ms3d-first-frame'); return m.length ? m[0].startTime : null")
        if mark is not None:
            return mark
        time.sleep(0.05)
    raise SystemExit("no first frame within 20 s")


def cascade_size(board, start):
    """Tiles a tap on the empty tile `start` opens: its empty region and that region's rim."""
    columns, rows, tiles = board["columns"], board["rows"], board["tiles"]
    seen, todo = {(start["row"], start["column"])}, [start]
    while todo:
        tile = todo.pop()
        if tile["code"] != 0:
            continue
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                r, c = tile["row"] + dr, tile["column"] + dc
                if 0 <= r < rows and 0 <= c < columns and (r, c) not in seen:
                    seen.add((r, c))
                    todo.append(tiles[r * columns + c])
    return len(seen)


def cascade_frames(page):
    """Milliseconds of main-thread work per frame (logic and GL submission) while a cascade opens."""
    page.clear_storage()
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, HARD_RECORD)
    page.open()
    page.step(2.0)
    state = page.state()
    page.press_control(state, "UI/Title/TouchScreen")
    page.step(0.5)
    state = page.state()
    board = state.get("board", {})
    if (board.get("rows"), board.get("columns")) != (17, 11):
        raise SystemExit(f"expected an 11x17 board, got {board.get('columns')}x{board.get('rows')}")
    empty = max((t for t in board["tiles"] if t["code"] == 0), key=lambda t: cascade_size(board, t))
    page.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
    try:
        page.touch("touchStart", empty["x"], empty["y"])
        page.step(1 / 60)
        page.touch("touchEnd")
        times = page.driver.execute_script("""
            const times = [];
            for (let i = 0; i < 90; ++i) {
              const start = performance.now();
              window.minesweeper3d.control('{"cmd":"step","seconds":0.016666666666666666}');
              times.push(performance.now() - start);
            }
            return times;""")
    finally:
        page.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
    opened = sum(t["opened"] for t in page.state()["board"]["tiles"])
    heap = page.driver.execute_script("return wasmMemory.buffer.byteLength")
    return statistics.median(times), max(times), opened, heap


IDLE_SECONDS = 10.0


def quiet_record(guide_seen):
    """Sound off: a playing tune costs the audio thread, whatever the frames do."""
    entries = {"SoundOnOff": {"type": "bool", "value": False}, "HelpPlayed": {"type": "bool", "value": guide_seen}}
    return json.dumps({"format": "minesweeper3d save", "version": 1, "entries": entries})


def browser_cpu_seconds(driver):
    """CPU seconds so far of the browser's renderer and GPU processes (where a page's frames cost)."""
    ticks = os.sysconf("SC_CLK_TCK")
    root = driver.service.process.pid
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            continue
    total, work = 0.0, [root]
    while work:
        pid = work.pop()
        work += children.get(pid, [])
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if b"--type=renderer" in command or b"--type=gpu-process" in command:
            total += (int(fields[11]) + int(fields[12])) / ticks
    return total


def cores_while_still(page):
    time.sleep(1.0)  # what was moving has settled
    start_cpu, start = browser_cpu_seconds(page.driver), time.time()
    time.sleep(IDLE_SECONDS)
    return (browser_cpu_seconds(page.driver) - start_cpu) / (time.time() - start)


def game_state(page):
    return json.loads(page.driver.execute_script("return window.minesweeper3d.control('{\"cmd\":\"state\"}')"))["state"]


def wait_game_state(page, condition, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        state = game_state(page)
        if condition(state):
            return state
        time.sleep(0.1)
    raise SystemExit(f"the game did not get there: {state['state']}")


def touch_at(page, x, y):
    page.touch("touchStart", x, y)
    time.sleep(0.1)
    page.touch("touchEnd")


def touch_control(page, state, path):
    x, y, w, h = state["controls"][path]
    touch_at(page, x + w / 2, y + h / 2)


def still_screen_cores(page):
    """Cores of a bare animation-frame loop, then of the game's still screens, at the page's own pace."""
    page.driver.get(page.base_url + "no-game-here")
    page.driver.execute_script("(function loop() { requestAnimationFrame(loop); })()")
    figures = {"anchor": cores_while_still(page)}
    page.clear_storage()
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, quiet_record(False))
    page.open(query="seed=11")  # the first play shows the guide
    state = wait_game_state(page, lambda s: "UI/Title/TouchScreen" in s["controls"])
    touch_control(page, state, "UI/Title/TouchScreen")
    wait_game_state(page, lambda s: s["state"] == "Help")
    figures["help"] = cores_while_still(page)
    page.clear_storage()
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, quiet_record(True))
    page.open(query="seed=11")
    state = wait_game_state(page, lambda s: "UI/Title/TouchScreen" in s["controls"])
    touch_control(page, state, "UI/Title/TouchScreen")
    state = wait_game_state(page, lambda s: s["state"] == "Play" and "UI/Play/Setup" in s["controls"])
    touch_control(page, state, "UI/Play/Setup")
    wait_game_state(page, lambda s: s["state"] == "Setting")
    figures["settings"] = cores_while_still(page)
    page.open(query="seed=11")
    state = wait_game_state(page, lambda s: "UI/Title/TouchScreen" in s["controls"])
    touch_control(page, state, "UI/Title/TouchScreen")
    state = wait_game_state(page, lambda s: s["state"] == "Play" and "board" in s and "LoadingScreen" not in s["panels"])
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    touch_at(page, mine["x"], mine["y"])
    wait_game_state(page, lambda s: s["state"] == "Result")
    time.sleep(3.0)  # the window's entrance
    figures["result"] = cores_while_still(page)
    return figures


def section(folder, runs):
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        starts, frames, worst, heaps, opened, still = [], [], [], [], [], []
        for _ in range(runs):
            still.append(still_screen_cores(page))
            starts.append(first_title_frame(page))
            raw, packed, files = transfer_sizes(page, folder)
            median, peak, count, heap = cascade_frames(page)
            frames.append(median)
            worst.append(peak)
            opened.append(count)
            heaps.append(heap)
        renderer = driver.execute_script(
            "const gl = document.createElement('canvas').getContext('webgl2');"
            "const i = gl.getExtension('WEBGL_debug_renderer_info');"
            "return String(gl.getParameter(i ? i.UNMASKED_RENDERER_WEBGL : gl.RENDERER))")
        version = driver.capabilities.get("browserVersion", "?")
    finally:
        driver.quit()
        server.close()

    def verdict(value, limit):
        return "met" if value < limit else "**missed**"

    start = statistics.median(starts)
    frame = statistics.median(frames)
    heap = statistics.median(heaps) / 2 ** 20
    mib = packed / 2 ** 20
    rows = [
        ("Bytes the page transfers, gzip -9", f"{mib:.2f} MiB", "< 2 MiB", verdict(mib, 2),
         f"the {files} files the page fetches ({raw / 2 ** 20:.2f} MiB unpacked) as a gzipping host sends them"),
        ("Start to first title frame", f"{start:.0f} ms", "< 1500 ms", verdict(start, 1500),
         "navigation start to the first frame drawn (a performance mark), from 127.0.0.1, cache off"),
        ("Main-thread time per frame, 11×17 cascade, CPU slowed 4×", f"{frame:.2f} ms", "< 8 ms", verdict(frame, 8),
         f"median of 90 frames after the tap (worst {statistics.median(worst):.1f} ms; "
         f"{statistics.median(opened):.0f} tiles opened): the frame's logic and its WebGL calls, "
         "timed around window.minesweeper3d.control"),
        ("Wasm heap after that play", f"{heap:.1f} MiB", "report", "—", "WebAssembly memory size"),
    ]
    anchor = statistics.median(s["anchor"] for s in still)
    for key, name in (("settings", "settings window"), ("help", "help page"), ("result", "result window")):
        cores = statistics.median(s[key] for s in still)
        rows.append((f"Cores of a still {name}", f"{cores:.3f}", "≤ 0.01", verdict(cores, 0.0101),
                     f"renderer + GPU process CPU over {IDLE_SECONDS:.0f} s at the page's own pace, sound off; "
                     "anchor of the "
                     f"same run, a bare requestAnimationFrame loop that draws nothing: {anchor:.3f}"))
    lines = [SECTION, "",
             f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `make perf` "
             f"(tools/measure/web_figures.py), medians of {runs} page loads.",
             f"Headless Chromium {version} as a phone (390×844 CSS pixels, pixel ratio 3, so a 1170×2532 canvas), "
             f"WebGL 2 on {renderer}: the GPU process rasterises in software, outside the main thread.",
             "", "| Figure | Measured | Target | | How |", "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--report", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    text = section(args.web, args.runs)
    print(text)
    old = open(args.report).read() if os.path.exists(args.report) else "# Performance\n"
    pattern = re.compile(re.escape(SECTION) + r"\n.*?(?=^## |\Z)", re.S | re.M)
    new = pattern.sub(lambda _: text + "\n", old) if pattern.search(old) else old.rstrip("\n") + "\n\n" + text
    with open(args.report, "w") as f:
        f.write(new.rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
