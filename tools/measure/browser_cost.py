"""What the browser spends on the game's page, beside anchor pages in the same
browser: the cores used by the renderer and GPU processes (SwiftShader draws in
the GPU process, so its work shows as CPU), and the main thread's time inside
each animation-frame callback while a cascade opens under a slowed CPU.

    browser_cost.py --web build-web [--rounds 3] [--seconds 4]
    browser_cost.py --web build-web --profile none,nomesh,flatfs [--rounds 3]

Prints the figures; web_figures.py puts them in the performance report.
--profile measures the title under each named alteration of its WebGL calls
(see TITLE_PROBES; joined with "-"), beside the clearing anchor: which part of
a frame the GPU process pays for, with no build made for it."""
import argparse
import json
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))
from web_page import Page, Server, start_browser  # noqa: E402

RECORD_KEY = "minesweeper3d.save"
# The player's last size was Hard and the guide was seen: the title leads to an 11x17 board.
HARD_RECORD = json.dumps({"format": "minesweeper3d save", "version": 1, "entries": {
    "CurrentMapSize": {"type": "int", "value": 2}, "HelpPlayed": {"type": "bool", "value": True}}})
TICKS = os.sysconf("SC_CLK_TCK")

# Installed before any page script: times every animation-frame callback on the main thread.
FRAME_TIMER = """
(() => {
  if (window.__frameTimes) return;  // once a page: a second wrap would count each frame twice
  const raf = window.requestAnimationFrame.bind(window);
  window.__frameTimes = [];
  window.requestAnimationFrame = (callback) => raf((now) => {
    const start = performance.now();
    try { callback(now); } finally { window.__frameTimes.push(performance.now() - start); }
  });
})();
"""

# The anchors: a full-viewport WebGL 2 canvas at the device's pixel ratio
# cleared every frame, and a loop that asks for frames and draws nothing.
ANCHOR_PAGE = """
document.body.innerHTML = '';
document.body.style.margin = '0';
const canvas = document.createElement('canvas');
canvas.style.cssText = 'display:block;width:100vw;height:100vh';
document.body.appendChild(canvas);
canvas.width = Math.round(innerWidth * devicePixelRatio);
canvas.height = Math.round(innerHeight * devicePixelRatio);
const clear = arguments[0];
const gl = clear ? canvas.getContext('webgl2', {alpha: false}) : null;
let n = 0;
const frame = () => {
  if (gl) {
    const v = (++n % 60) / 120;
    gl.clearColor(0.1 + v, 0.1, 0.12, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""

# Alterations of the game's WebGL calls, picked by the page's "probe" query.
# The picture they draw is wrong; only their cost is of interest.
TITLE_PROBES = {
    "none": "",
    # Leave out the interface items (quads) or the world's meshes (instanced).
    "noui": "wrap('drawArrays', function(o, a) { if (a[0] !== this.TRIANGLE_STRIP) return o.apply(this, a); });",
    "nomesh": "wrap('drawElementsInstanced', function(o, a) {});",
    # Every scissor box cut to 16x16 px: the same calls over few pixels.
    "tiny": "wrap('scissor', function(o, a) { return o.call(this, a[0], a[1], 16, 16); });",
    # Every fragment shader one colour.
    "flatfs": "edit(s => s.includes('out vec4 outColor') ? '#version 300 es\\nprecision highp float;\\n"
              "out vec4 outColor;\\nvoid main() { outColor = vec4(0.5); }\\n' : s);",
    # The meshes unlit: their colour as it comes.
    "meshflat": "edit(s => s.includes('#define SHADING 0') ? "
                "s.replace('void main() {', 'void main() { if (true) { outColor = vColor; return; }') : s);",
    # The interface items as plain fills (text, rings and panels break).
    "uifill": "edit(s => s.includes('#define KIND') ? s.replace(/#define KIND \\d/, '#define KIND 3') : s);",
    # Leave out the boxes (the table, the tiles): what the largest surfaces cost.
    "nobox": "wrap('drawElementsInstanced', function(o, a) { if (a[1] !== 36) return o.apply(this, a); });",
    # The drawing buffer not kept (the picture breaks): what keeping it costs.
    "nopreserve": "const get = HTMLCanvasElement.prototype.getContext; HTMLCanvasElement.prototype.getContext = "
                  "function(t, at) { return get.call(this, t, at && Object.assign({}, at, "
                  "{preserveDrawingBuffer: false})); };",
}

PROBE_SCRIPT = """
(() => {
  const chosen = (new URLSearchParams(location.search).get('probe') || '').split('-');
  const P = WebGL2RenderingContext.prototype;
  const wrap = (n, f) => { const o = P[n]; P[n] = function(...a) { return f.call(this, o, a); }; };
  const edit = (f) => wrap('shaderSource', function(o, a) { return o.call(this, a[0], f(a[1])); });
  const probes = {%s};
  for (const name of chosen) if (probes[name]) probes[name]();
})();
""" % ", ".join(f"{json.dumps(k)}: () => {{ {v} }}" for k, v in TITLE_PROBES.items())


def _children():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        kids.setdefault(ppid, []).append(int(name))
    return kids


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().decode(errors="replace").split("\0")
    except OSError:
        return []


def drawing_processes(driver):
    """Pids of the browser's renderer and GPU processes under chromedriver."""
    kids, todo, found = _children(), [driver.service.process.pid], []
    while todo:
        pid = todo.pop()
        todo += kids.get(pid, [])
        # Chromium rewrites its command line into one string.
        args = " ".join(_cmdline(pid)).split()
        if "--type=renderer" in args or "--type=gpu-process" in args:
            found.append(pid)
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICKS


def cores_over(page, seconds):
    """Cores the renderer and GPU processes use over `seconds`, and animation frames a second."""
    driver = page.driver
    pids = drawing_processes(driver)
    frames0 = driver.execute_script("return (window.__frameTimes || []).length")
    cpu0, wall0 = cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    cpu1, wall1 = cpu_seconds(pids), time.monotonic()
    frames1 = driver.execute_script("return (window.__frameTimes || []).length")
    return (cpu1 - cpu0) / (wall1 - wall0), (frames1 - frames0) / (wall1 - wall0)


def open_game(page, record=None, query="seed=11"):
    page.clear_storage()
    if record:
        page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, record)
    page.open(query=query)


def real_tap(page, x, y):
    page.touch("touchStart", x, y)
    time.sleep(0.05)
    page.touch("touchEnd")


def control_centre(state, path):
    x, y, w, h = state["controls"][path]
    return x + w / 2, y + h / 2


def to_board(page):
    """From the title to an 11x17 board by a real tap; the board's state."""
    deadline = time.time() + 10
    while time.time() < deadline:
        state = page.state()
        if "UI/Title/TouchScreen" in state.get("controls", {}):
            break
        time.sleep(0.1)
    real_tap(page, *control_centre(state, "UI/Title/TouchScreen"))
    deadline = time.time() + 10
    while time.time() < deadline:
        board = page.state().get("board", {})
        if (board.get("rows"), board.get("columns")) == (17, 11) and board.get("tiles"):
            time.sleep(1.0)  # the board's entrance settles
            return page.state()["board"]
        time.sleep(0.1)
    raise SystemExit("no 11x17 board within 10 s of the tap")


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


def safe_number(board):
    """A numbered tile beside an empty one (so no mine): a tap opens it alone and starts the clock."""
    columns, rows, tiles = board["columns"], board["rows"], board["tiles"]
    for t in tiles:
        if t["code"] > 0 and any(tiles[r * columns + c]["code"] == 0
                                 for r in range(max(0, t["row"] - 1), min(rows, t["row"] + 2))
                                 for c in range(max(0, t["column"] - 1), min(columns, t["column"] + 2))):
            return t["x"], t["y"]
    raise SystemExit("no numbered tile beside an empty one")


def widest_empty(board):
    return max((t for t in board["tiles"] if t["code"] == 0), key=lambda t: cascade_size(board, t))


def open_anchor(page, clear):
    """An anchor in a document of its own, with the phone's viewport: on the game's
    page the game would go on running beneath it, and a page without a viewport
    is laid out 980 CSS px wide, a canvas six times the phone's."""
    driver = page.driver
    driver.get("about:blank")
    driver.execute_script("const m = document.createElement('meta'); m.name = 'viewport';"
                          "m.content = 'width=device-width, initial-scale=1'; document.head.appendChild(m);")
    time.sleep(0.3)
    driver.execute_script(FRAME_TIMER + ANCHOR_PAGE, clear)
    time.sleep(1.0)


def measure_costs(page, seconds):
    """One round, side by side: the anchors, the title and the idle board with its clock running."""
    figures = {}
    for name, clear in (("anchor_clear", True), ("anchor_raf", False)):
        open_anchor(page, clear)
        figures[name] = cores_over(page, seconds)
    open_game(page)
    time.sleep(2.0)  # the title's entrance
    figures["title"] = cores_over(page, seconds)
    open_game(page, HARD_RECORD)
    board = to_board(page)
    real_tap(page, *safe_number(board))
    time.sleep(1.5)
    figures["board"] = cores_over(page, seconds)
    figures.update(still_screens(page))
    return figures


def quiet_record(guide_seen):
    """Sound off: a playing tune costs the audio thread, whatever the frames do."""
    entries = {"SoundOnOff": {"type": "bool", "value": False}, "HelpPlayed": {"type": "bool", "value": guide_seen}}
    return json.dumps({"format": "minesweeper3d save", "version": 1, "entries": entries})


# A still page costs a few clock ticks a second at most: it is watched longer,
# twice: as it arrives, while the browser still tidies up after the pages
# before it (in one browser after the anchors, the title and the board, that
# reads up to 0.02 cores and fades over some 20 s), and then settled.
STILL_SECONDS = 10.0


def still_cost(page):
    """(cores, frames/s) of the page settled, then of its first seconds."""
    arriving = cores_over(page, STILL_SECONDS)
    return cores_over(page, STILL_SECONDS) + arriving


def still_screens(page):
    """The help page, the settings window and the result window at the page's own pace, nothing touched."""
    figures = {}
    title = (lambda s: "UI/Title/TouchScreen" in s.get("controls", {}), "the title")
    open_game(page, quiet_record(False))  # the first play shows the guide
    real_tap(page, *control_centre(page.wait_for(*title, timeout=15), "UI/Title/TouchScreen"))
    page.wait_for(lambda s: s["state"] == "Help", "the help page", timeout=15)
    time.sleep(1.0)
    figures["help"] = still_cost(page)
    open_game(page, quiet_record(True))
    real_tap(page, *control_centre(page.wait_for(*title, timeout=15), "UI/Title/TouchScreen"))
    state = page.wait_for(lambda s: s["state"] == "Play" and "UI/Play/Setup" in s["controls"], "a play", timeout=15)
    real_tap(page, *control_centre(state, "UI/Play/Setup"))
    page.wait_for(lambda s: s["state"] == "Setting", "the settings window", timeout=15)
    time.sleep(1.0)
    figures["settings"] = still_cost(page)
    open_game(page, quiet_record(True))
    real_tap(page, *control_centre(page.wait_for(*title, timeout=15), "UI/Title/TouchScreen"))
    state = page.wait_for(lambda s: s.get("board", {}).get("tiles") and "LoadingScreen" not in s["panels"], "a board",
                          timeout=15)
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    real_tap(page, mine["x"], mine["y"])
    page.wait_for(lambda s: s["state"] == "Result", "the result window", timeout=15)
    time.sleep(3.0)  # the window's entrance
    figures["result"] = still_cost(page)
    return figures


def cascade_frames(page, seconds=1.5):
    """Main-thread milliseconds of each animation-frame callback while an 11x17 cascade opens, CPU slowed 4x."""
    open_game(page, HARD_RECORD)
    board = to_board(page)
    empty = widest_empty(board)
    driver = page.driver
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
    try:
        time.sleep(0.3)
        driver.execute_script("window.__frameTimes.length = 0")
        real_tap(page, empty["x"], empty["y"])
        time.sleep(seconds)
        times = driver.execute_script("return window.__frameTimes.slice()")
    finally:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
    opened = sum(t["opened"] for t in page.state()["board"]["tiles"])
    return times, opened


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def measure(folder, rounds, seconds):
    server = Server(folder)
    driver = start_browser()
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_TIMER})
    try:
        page = Page(driver, server.url)
        costs, cascades = [], []
        for _ in range(rounds):
            costs.append(measure_costs(page, seconds))
            cascades.append(cascade_frames(page))
    finally:
        driver.quit()
        server.close()
    result = {}
    for name in costs[0]:
        result[name] = tuple(statistics.median(c[name][i] for c in costs) for i in range(len(costs[0][name])))
    medians = [statistics.median(t) for t, _ in cascades]
    p95s = [percentile(t, 0.95) for t, _ in cascades]
    worsts = [max(t) for t, _ in cascades]
    result["cascade"] = {"median": statistics.median(medians), "p95": statistics.median(p95s),
                         "worst": statistics.median(worsts), "frames": statistics.median(len(t) for t, _ in cascades),
                         "opened": statistics.median(o for _, o in cascades)}
    return result


def profile_title(folder, probes, rounds, seconds):
    """Cores of the title under each probe, and of the clearing anchor, one after another in each round."""
    server = Server(folder)
    driver = start_browser()
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_TIMER + PROBE_SCRIPT})
    figures = {name: [] for name in ["anchor_clear"] + probes}
    try:
        page = Page(driver, server.url)
        for _ in range(rounds):
            open_anchor(page, True)
            figures["anchor_clear"].append(cores_over(page, seconds)[0])
            for probe in probes:
                open_game(page, query="seed=11&probe=" + probe)
                time.sleep(2.0)
                figures[probe].append(cores_over(page, seconds)[0])
    finally:
        driver.quit()
        server.close()
    anchor = statistics.median(figures["anchor_clear"])
    for name, values in figures.items():
        median = statistics.median(values)
        print(f"{name}: {median:.2f} cores ({median / anchor:.2f}x the clearing anchor), rounds "
              + ", ".join(f"{v:.2f}" for v in values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--profile", help="comma-separated probes of the title: " + ", ".join(TITLE_PROBES))
    args = parser.parse_args()
    if args.profile:
        probes = args.profile.split(",")
        unknown = [p for p in probes if any(part not in TITLE_PROBES for part in p.split("-"))]
        if unknown:
            parser.error("unknown probe: " + ", ".join(unknown))
        profile_title(args.web, probes, args.rounds, args.seconds)
        return
    result = measure(args.web, args.rounds, args.seconds)
    for name, value in result.items():
        if name == "cascade":
            print("cascade ms per frame: " + ", ".join(f"{k} {v:.2f}" for k, v in value.items()))
        else:
            print(f"{name}: {value[0]:.3f} cores, {value[1]:.1f} frames/s"
                  + (f" (arriving: {value[2]:.3f} cores)" if len(value) > 2 else ""))
    anchor = result["anchor_clear"][0]
    for name in ("title", "board"):
        print(f"{name} / clearing anchor: {result[name][0] / anchor:.2f}x")


if __name__ == "__main__":
    main()
