#!/usr/bin/env python3
"""The web build's figures, in a section of their own in the performance
report ("## In the browser", replaced on each run):

    web_figures.py --web build-web/site [--report docs/performance.md] [--runs 5]

- bytes the page transfers, gzip-compressed (as a static host that gzips sends them);
- start to the first title frame in headless Chromium, from navigation start;
- the same on a phone network (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up,
  CPU slowed 4x), a first visit on a fresh profile and a repeat visit, with the
  bytes that arrived before the first title frame;
- main-thread time per frame while an 11x17 cascade opens, CPU slowed 4x;
- the wasm heap after that play;
- what the browser spends beside anchor pages in the same run (browser_cost.py):
  cores of the renderer and GPU processes on the title and the idle board, and
  the main thread's time in each animation-frame callback during a cascade;
  the cores of a still help page, settings window and result window (sound off);
- the page's memory on the title and after 10 Replays beside a trivial page
  (measureUserAgentSpecificMemory, cross-origin isolated);
- Lighthouse's mobile scores and total blocking time (lighthouse_run.py).
Medians of --runs fresh page loads (--cost-rounds rounds for the costs).

    web_figures.py --compare-visits SITE SITE... [--runs 3]
    web_figures.py --compare-tasks SITE SITE... [--runs 3]

measures only the phone-network visits, or only the start's long tasks (CPU
slowed 4x, the page's own long-task observer), of several site folders,
taking turns, so that builds are compared under the same load of a shared
machine."""
import argparse
import gzip
import os
import re
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))
from web_page import Page, Server, start_browser  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_cost  # noqa: E402
import lighthouse_run  # noqa: E402

SECTION = "## In the browser"
# The title's cost is held at or under this many clearing anchors: crisp tiles
# on a software rasteriser put its floor near 1.5, so this is a guard, not a goal.
TITLE_GUARD = 2.0
RECORD_KEY, HARD_RECORD = browser_cost.RECORD_KEY, browser_cost.HARD_RECORD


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
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    page.driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    page.open(query="")
    return wait_first_frame(page, timeout=20)


# Lighthouse's mobile profile: 150 ms round trip, 1.6 Mbit/s down and 750 kbit/s up
# (its kilobits are 1024 bits), with the CPU slowed 4x.
PHONE_NETWORK = {"offline": False, "latency": 150, "downloadThroughput": 1.6 * 1024 * 1024 / 8,
                 "uploadThroughput": 750 * 1024 / 8}
PHONE_CPU_SLOWDOWN = 4


def wait_first_frame(page, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        mark = page.driver.execute_script(
            "const m = performance.getEntriesByName('ms3d-first-frame'); return m.length ? m[0].startTime : null")
        if mark is not None:
            return mark
        time.sleep(0.05)
    raise SystemExit(f"no first frame within {timeout} s")


def bytes_before(page, mark):
    """Bytes on the wire (gzipped bodies and headers) of every response complete before `mark`."""
    return page.driver.execute_script("""
        const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
        return entries.filter(e => e.responseEnd <= arguments[0]).reduce((sum, e) => sum + e.transferSize, 0);""",
                                      mark)


def phone_network_visits(folder):
    """A first and a repeat visit on a fresh profile over the phone network: (first ms, repeat ms, bytes)."""
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", PHONE_NETWORK)
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": PHONE_CPU_SLOWDOWN})
        driver.get(server.url)
        first = wait_first_frame(page)
        sent = bytes_before(page, first)
        wait_until_stored(driver)
        driver.get(server.url)
        repeat = wait_first_frame(page)
        return first, repeat, sent
    finally:
        driver.quit()
        server.close()


def observed_long_tasks(folder, seconds=12):
    """The main thread's tasks over 50 ms from navigation start, as the page's own
    long-task observer sees them with the CPU slowed 4x (a fresh browser, cache
    off): their durations in ms, the time they blocked input (each less 50 ms),
    and the durations of those that began before and after the first title frame."""
    server = Server(folder)
    driver = start_browser()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.__longTasks = [];
            new PerformanceObserver((list) => { for (const e of list.getEntries())
              window.__longTasks.push([e.startTime, e.duration]); }).observe({type: "longtask", buffered: true});"""})
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": PHONE_CPU_SLOWDOWN})
        driver.get(server.url)
        frame = wait_first_frame(Page(driver, server.url))
        time.sleep(seconds)
        tasks = driver.execute_script("return window.__longTasks")
    finally:
        driver.quit()
        server.close()
    durations = [d for _, d in tasks]
    before = [d for start, d in tasks if start < frame]
    after = [d for start, d in tasks if start >= frame]
    return durations, sum(d - 50 for d in durations), before, after


def compare_tasks(folders, runs):
    """observed_long_tasks of several site folders, taking turns."""
    results = {folder: [] for folder in folders}
    for _ in range(runs):
        for folder in folders:
            results[folder].append(observed_long_tasks(folder))
    for folder, rows in results.items():
        blocked = statistics.median(r[1] for r in rows)
        print(f"{folder}: blocked {blocked:.0f} ms (median of {runs}; "
              + "; ".join(f"{r[1]:.0f}" for r in rows) + "); long tasks of each run (ms): "
              + " | ".join(", ".join(f"{d:.0f}" for d in sorted(r[0], reverse=True)) for r in rows)
              + "; of those after the first frame: "
              + " | ".join(", ".join(f"{d:.0f}" for d in sorted(r[3], reverse=True)) or "none" for r in rows))


def compare_visits(folders, runs):
    visits = {folder: [] for folder in folders}
    for _ in range(runs):
        for folder in folders:
            visits[folder].append(phone_network_visits(folder))
    for folder, figures in visits.items():
        first, repeat, sent = (statistics.median(f[i] for f in figures) for i in range(3))
        print(f"{folder}: first visit {first:.0f} ms, repeat visit {repeat:.0f} ms, {sent / 1024:.0f} KiB before the"
              f" frame (firsts: {', '.join(f'{f[0]:.0f}' for f in figures)})")


def wait_until_stored(driver, timeout=90):
    """Until the page reports that it can start offline; a page that never says so gets 10 s."""
    deadline = time.time() + timeout
    settle = time.time() + 10
    while time.time() < deadline:
        if driver.execute_script("return !!(window.minesweeper3d && window.minesweeper3d.offlineReady)"):
            return
        if time.time() > settle and not driver.execute_script("return 'serviceWorker' in navigator && "
                                                              "!!navigator.serviceWorker.getRegistration"):
            return
        if time.time() > settle and driver.execute_script("return !(window.minesweeper3d && "
                                                          "'offlineReady' in window.minesweeper3d)"):
            return
        time.sleep(0.2)
    raise SystemExit(f"the page did not store itself for offline use within {timeout} s")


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
    empty = max((t for t in board["tiles"] if t["code"] == 0), key=lambda t: browser_cost.cascade_size(board, t))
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
    heap = page.driver.execute_script("return Module.HEAP8.buffer.byteLength")
    return statistics.median(times), max(times), opened, heap


# The anchor of the page's memory: a page with nothing but a WebGL 2 canvas
# made as the game makes its own, cleared once, under the same isolation.
TRIVIAL_PAGE = b"""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>anchor</title>
<meta name="viewport" content="width=device-width, initial-scale=1"></head>
<body style="margin:0;background:#14202c"><canvas id="c" style="display:block;width:100vw;height:100vh"></canvas>
<script>
const c = document.getElementById("c");
c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;
const gl = c.getContext("webgl2", {alpha: false, depth: true, antialias: false, preserveDrawingBuffer: true});
gl.clearColor(0.08, 0.13, 0.17, 1); gl.clear(gl.COLOR_BUFFER_BIT);
</script></body></html>"""


def page_bytes(driver):
    """The page's own memory as the browser measures it (cross-origin isolated pages only)."""
    driver.set_script_timeout(90)
    value = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        if (!self.crossOriginIsolated || !performance.measureUserAgentSpecificMemory) return done(-1);
        performance.measureUserAgentSpecificMemory().then((r) => done(r.bytes), () => done(-1));""")
    if value < 0:
        raise SystemExit("FAIL: the page's memory cannot be measured (not cross-origin isolated?)")
    return value


def page_memory(folder, replays=10):
    """Bytes of the trivial page, of the game's title, and after `replays` lost plays and Replays, in one browser."""
    server = Server(folder, isolated=True, pages={"/anchor.html": TRIVIAL_PAGE})
    driver = start_browser(["--enable-blink-features=ForceEagerMeasureMemory"])
    try:
        page = Page(driver, server.url)
        driver.get(server.url + "anchor.html")
        time.sleep(1.0)
        anchor = page_bytes(driver)
        page.clear_storage()
        page.open()
        page.step(2.0)
        title = page_bytes(driver)
        page.press_control(page.state(), "UI/Title/TouchScreen")
        page.step(0.1)
        state = page.state()
        if state["state"] == "Help":
            page.press_control(state, "UI/Help/CloseButton")
            page.step(0.1)
        after = []
        for _ in range(replays):
            mine = next(t for t in page.state()["board"]["tiles"] if t["code"] >= 9)
            page.tap(mine["x"], mine["y"])
            page.step(3.5)
            state = page.state()
            replay = next((p for p in state["controls"] if p.endswith("ReplayButton")), None)
            if state["state"] != "Result" or not replay:
                raise SystemExit(f"FAIL: no result window to replay from ({state['state']})")
            page.press_control(state, replay)
            page.step(0.5)
            after.append(page_bytes(driver))
    finally:
        driver.quit()
        server.close()
    return anchor, title, after


def memory_rows(memory):
    anchor, title, after = memory
    mb = 1e6
    above = (title - anchor) / mb
    last = (after[-1] - anchor) / mb
    return [
        ("Page memory, anchor: a page with only a cleared WebGL 2 canvas", f"{anchor / mb:.1f} MB", "report", "—",
         "performance.measureUserAgentSpecificMemory(), cross-origin isolated, the same browser"),
        ("Page memory, the title", f"{title / mb:.1f} MB ({above:+.1f} MB on the anchor)", "≤ 4 MB above the anchor",
         "met" if above <= 4 else "**missed**", "the same measure, 2 s into the title"),
        (f"Page memory after {len(after)} lost plays and Replays", f"{after[-1] / mb:.1f} MB ({last:+.1f} MB on the anchor)",
         "flat, ≤ 4 MB above the anchor", "met" if last <= 4 and after[-1] <= after[0] + 1e6 else "**missed**",
         "after each Replay: " + ", ".join(f"{b / mb:.1f}" for b in after) + " MB"),
    ]


def cost_rows(cost):
    anchor, anchor_rate = cost["anchor_clear"]
    rows = [
        ("Cores, anchor: a page clearing its whole WebGL canvas every frame", f"{anchor:.2f} cores", "report", "—",
         f"{anchor_rate:.0f} frames a second; renderer plus GPU process CPU over the same seconds as the rows below"),
        ("Cores, anchor: an animation-frame loop that draws nothing", f"{cost['anchor_raf'][0]:.3f} cores", "report",
         "—", f"{cost['anchor_raf'][1]:.0f} frames a second"),
    ]
    # The anchor may not reach the display's rate here; CPU per frame compares them too.
    anchor_frame = 1000 * anchor / anchor_rate if anchor_rate > 0 else float("inf")
    for name, label in (("title", "the title (a turning mine, a pulsing label)"),
                        ("board", "the idle 11×17 board, its clock running")):
        cores, rate = cost[name]
        ratio = cores / anchor if anchor > 0 else float("inf")
        frame = 1000 * cores / rate if rate > 0 else float("inf")
        limit = TITLE_GUARD if name == "title" else 1.5
        rows.append((f"Cores, {label}", f"{cores:.2f} cores ({ratio:.2f}× the clearing anchor)",
                     f"≤ {limit}× the anchor", "met" if ratio <= limit else "**missed**",
                     f"{rate:.0f} frames a second; renderer plus GPU process CPU; {frame:.0f} ms of CPU a frame "
                     f"against the anchor's {anchor_frame:.0f} ms ({frame / anchor_frame:.2f}×)"))
    for name, label in (("help", "help page"), ("settings", "settings window"), ("result", "result window")):
        cores, rate, arriving, _ = cost[name]
        rows.append((f"Cores, a still {label}, nothing touched", f"{cores:.3f} cores", "≤ 0.01",
                     "met" if cores <= 0.01 else "**missed**",
                     f"{rate:.1f} animation frames a second over the {browser_cost.STILL_SECONDS:.0f} s after its "
                     f"first {browser_cost.STILL_SECONDS:.0f} s ({arriving:.3f} cores in those, while the browser "
                     "tidies up after the pages before); "
                     "sound off (a tune costs the audio thread); beside the "
                     f"animation-frame anchor's {cost['anchor_raf'][0]:.3f}"))
    c = cost["cascade"]
    rows.append(("Main thread per animation frame, 11×17 cascade, CPU slowed 4×",
                 f"median {c['median']:.1f} ms, p95 {c['p95']:.1f} ms, worst {c['worst']:.1f} ms", "p95 ≤ 8 ms",
                 "met" if c["p95"] <= 8 else "**missed**",
                 f"the page's own requestAnimationFrame callbacks timed from inside, {c['frames']:.0f} frames over "
                 f"1.5 s after a real tap ({c['opened']:.0f} tiles opened)"))
    return rows


def lighthouse_rows(s):
    how = (f"Lighthouse {s['version']}'s default mobile run (simulated slow 4G, CPU slowed 4×), the site served "
           f"gzipped, median of {s['runs']}")
    tasks = ", ".join(f"{t:.0f}" for t in s["long_tasks"]) or "none"
    return [
        ("Lighthouse performance score", f"{s['performance']:.0f}", "≥ 95", "met" if s["performance"] >= 95 else
         "**missed**", f"{how}; first contentful paint {s['fcp']:.0f} ms, largest {s['lcp']:.0f} ms, speed index "
         f"{s['si']:.0f} ms"),
        ("Lighthouse total blocking time", f"{s['tbt']:.0f} ms ({s['tbt_range'][0]:.0f} to {s['tbt_range'][1]:.0f})",
         "≤ 200 ms", "met" if s["tbt"] <= 200 else "**missed**",
         f"the same runs; the long tasks of the median run, as simulated (ms): {tasks}"),
        ("Lighthouse accessibility, best practices, SEO",
         f"{s['accessibility']:.0f}, {s['best-practices']:.0f}, {s['seo']:.0f}", "report", "—",
         "the same runs; not passed: " + ("; ".join(s["problems"]) or "nothing")),
    ]


def section(folder, runs, cost_rounds):
    cost = browser_cost.measure(folder, cost_rounds, 4.0) if cost_rounds > 0 else None
    lighthouse = lighthouse_run.measure(folder, 3)
    lighthouse["version"] = lighthouse_run.lighthouse_version()
    memory = page_memory(folder)
    visits = [phone_network_visits(folder) for _ in range(3)]
    tasks = [observed_long_tasks(folder) for _ in range(3)]
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        starts, frames, worst, heaps, opened = [], [], [], [], []
        for _ in range(runs):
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
    rows += memory_rows(memory)
    if cost:
        rows += cost_rows(cost)
    first, repeat, sent = (statistics.median(v[i] for v in visits) for i in range(3))
    network = ("on a phone network (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up, CPU slowed 4×: "
               "Lighthouse's mobile profile), gzipped, a fresh profile, median of 3")
    rows += [
        ("First visit: start to first title frame", f"{first:.0f} ms", "≤ 2300 ms", verdict(first, 2300.5),
         network),
        ("Repeat visit: start to first title frame", f"{repeat:.0f} ms", "≤ 1000 ms", verdict(repeat, 1000.5),
         "the same profile a moment later, served by the service worker's copy"),
        ("Bytes before the first title frame, first visit", f"{sent / 1024:.0f} KiB", "≤ 400 KiB",
         verdict(sent / 1024, 400.5), "every response complete before the frame, as they came over the wire"),
    ]
    rows += lighthouse_rows(lighthouse)
    _, _, before, after = sorted(tasks, key=lambda t: len(t[3]))[len(tasks) // 2]

    def listed(durations):
        return ", ".join(f"{d:.0f}" for d in sorted(durations, reverse=True)) or "none"

    rows.append(("Tasks over 50 ms after the first title frame, CPU slowed 4×", str(len(after)), "0",
                 "met" if not after else "**missed**",
                 "the page's own long-task observer over 12 s, a fresh browser, cache off; the median of 3 runs by "
                 f"that count: its tasks (ms) {listed(after)}, and before the frame {listed(before)}"))
    lines = [SECTION, "",
             f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `make perf` "
             f"(tools/measure/web_figures.py), medians of {runs} page loads"
             + (f"; the cores and animation frames are medians of {cost_rounds} rounds, each measuring the anchors "
                "and the game's pages one after another in one browser, 4 s a page." if cost else "."),
             "The phone-network rows come from three fresh browsers of their own.",
             f"Headless Chromium {version} as a phone (390×844 CSS pixels, pixel ratio 3, so a 1170×2532 canvas), "
             f"WebGL 2 on {renderer}: the GPU process rasterises in software, outside the main thread.",
             "", "| Figure | Measured | Target | | How |", "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--report", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cost-rounds", type=int, default=3)
    parser.add_argument("--compare-visits", nargs="+", metavar="SITE")
    parser.add_argument("--compare-tasks", nargs="+", metavar="SITE")
    args = parser.parse_args()
    if args.compare_visits:
        return compare_visits(args.compare_visits, args.runs)
    if args.compare_tasks:
        return compare_tasks(args.compare_tasks, args.runs)
    text = section(args.web, args.runs, args.cost_rounds)
    print(text)
    old = open(args.report).read() if os.path.exists(args.report) else "# Performance\n"
    pattern = re.compile(re.escape(SECTION) + r"\n.*?(?=^## |\Z)", re.S | re.M)
    new = pattern.sub(lambda _: text + "\n", old) if pattern.search(old) else old.rstrip("\n") + "\n\n" + text
    with open(args.report, "w") as f:
        f.write(new.rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
