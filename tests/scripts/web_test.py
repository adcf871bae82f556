#!/usr/bin/env python3
"""The web build on a phone-sized headless Chromium (390x844, pixel ratio 3,
touch): whole games through real touch events, a tap, a hold and a number
press seen on screenshots, a lost and restored WebGL context, the page hidden
and shown, a reload, and a corrupt saved record. State is read through
window.minesweeper3d.control, the automation interface."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import difference, run_page_tests  # noqa: E402

RECORD_KEY = "minesweeper3d.save"
SHOTS = os.environ.get("MS3D_SHOTS", "")


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def save_shot(image, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        image.save(os.path.join(SHOTS, name + ".png"))


def tile_at(state, row, column):
    board = state["board"]
    return board["tiles"][row * board["columns"] + column]


def neighbours(state, tile):
    board = state["board"]
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            r, c = tile["row"] + dr, tile["column"] + dc
            if (dr or dc) and 0 <= r < board["rows"] and 0 <= c < board["columns"]:
                yield tile_at(state, r, c)


def enter_play(page):
    """From the title to a board, by touch; the first play's guide is closed by touch too."""
    page.step(2.0)
    state = page.state()
    expect(state["state"] == "Title", f"starts on the title, not {state['state']}")
    page.press_control(state, "UI/Title/TouchScreen")
    page.step(0.1)
    state = page.state()
    if state["state"] == "Help":
        page.press_control(state, "UI/Help/CloseButton")
        page.step(0.1)
        state = page.state()
    expect(state["state"] == "Play" and "board" in state, f"a board after the title, not {state['state']}")
    return state


def control_named(state, word):
    matches = [path for path in state["controls"] if path.endswith(word)]
    expect(matches, f"no control ending in {word}: {sorted(state['controls'])}")
    return matches[0]


def open_every_safe_tile(page, state):
    for tile in state["board"]["tiles"]:
        if tile["code"] >= 9:
            continue
        current = tile_at(page.state(), tile["row"], tile["column"])
        if not current["opened"]:
            page.tap(tile["x"], tile["y"])


def test_whole_games_and_reload(page):
    page.open()
    state = enter_play(page)
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    page.tap(mine["x"], mine["y"])
    page.step(0.5)
    expect(page.state()["board"]["mapState"] == "Fail", "touching a mine loses")
    page.step(3.0)
    state = page.state()
    expect(state["state"] == "Result", f"the result after a loss, not {state['state']}")
    expect(state["status"]["records"]["Easy"]["playCount"] == 1, "the loss is counted")
    page.press_control(state, control_named(state, "ReplayButton"))
    page.step(0.1)
    state = page.state()
    expect(state["state"] == "Play" and not any(t["opened"] for t in state["board"]["tiles"]), "replay: a fresh board")

    open_every_safe_tile(page, state)
    page.step(0.4)
    expect(page.state()["board"]["mapState"] == "Clear", "opening every safe tile wins")
    page.step(2.1)
    state = page.state()
    expect(state["state"] == "Result", f"the result after a win, not {state['state']}")
    records = state["status"]["records"]["Easy"]
    expect(records["playCount"] == 2 and records["playWin"] == 1, f"the win is recorded: {records}")

    page.reload()
    page.step(0.1)  # the status is read in the first frame
    kept = page.state()["status"]["records"]["Easy"]
    expect(kept["playCount"] == 2 and kept["playWin"] == 1 and kept["bestPlayTime"] == records["bestPlayTime"],
           f"a reload keeps the records: {kept}, was {records}")
    print("whole games by touch: a loss, a win, the records through a reload")


def test_tap_hold_and_number_press_on_screen(page):
    page.open()
    state = enter_play(page)
    page.step(1.0)
    tiles = state["board"]["tiles"]

    # A number tile with a closed safe neighbour to open by the press.
    def fits(t):
        around = list(neighbours(state, t))
        mines = [n for n in around if n["code"] >= 9]
        return 1 <= t["code"] <= 8 and len(mines) == t["code"] and any(n["code"] < 9 for n in around)

    number = next(t for t in tiles if fits(t))
    mines = [n for n in neighbours(state, number) if n["code"] >= 9]
    others = [n for n in neighbours(state, number) if n["code"] < 9]
    # Opening a neighbour first would cascade if it is empty; pick one the press must open.
    target = next((n for n in others if 1 <= n["code"] <= 8), others[0])

    before = page.screenshot()
    page.tap(number["x"], number["y"])
    page.step(0.5)
    after = page.screenshot()
    save_shot(after, "tap")
    expect(tile_at(page.state(), number["row"], number["column"])["opened"], "a tap opens the tile")
    changed = difference(page.patch(before, number["x"], number["y"]), page.patch(after, number["x"], number["y"]))
    expect(changed > 8, f"the opened tile looks different on screen (difference {changed:.1f})")

    for mine in mines:
        before = page.screenshot()
        page.tap(mine["x"], mine["y"], hold=1.5)
        page.step(0.3)
        after = page.screenshot()
        expect(tile_at(page.state(), mine["row"], mine["column"])["flagged"], "a hold flags the tile")
        changed = difference(page.patch(before, mine["x"], mine["y"]), page.patch(after, mine["x"], mine["y"]))
        expect(changed > 4, f"the flag shows on screen (difference {changed:.1f})")
    save_shot(after, "hold")

    before = page.screenshot()
    page.tap(number["x"], number["y"])
    page.step(0.6)
    after = page.screenshot()
    save_shot(after, "number_press")
    state = page.state()
    expect(all(tile_at(state, n["row"], n["column"])["opened"] for n in others),
           "pressing a number whose flags match opens its other neighbours")
    changed = difference(page.patch(before, target["x"], target["y"]), page.patch(after, target["x"], target["y"]))
    expect(changed > 8, f"the opened neighbour looks different on screen (difference {changed:.1f})")
    print("a tap, a hold and a number press, each seen on the canvas")


def lose_context(page):
    """Loses the canvas's WebGL context; loseContext.restoreContext() brings it back."""
    page.driver.execute_script("""
        const canvas = document.getElementById('canvas');
        window.glEvents = [];
        canvas.addEventListener('webglcontextlost', () => glEvents.push('lost'));
        canvas.addEventListener('webglcontextrestored', () => glEvents.push('restored'));
        window.loseContext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
        loseContext.loseContext();""")
    wait_for(page, "glEvents.includes('lost')", "the context is lost")


def test_context_lost_and_restored(page):
    page.open()
    state = enter_play(page)
    page.step(0.5)
    board_before = page.state()["board"]
    before = page.screenshot()
    lose_context(page)
    page.step(0.1)  # play goes on while nothing can be drawn
    page.driver.execute_script("loseContext.restoreContext()")
    wait_for(page, "glEvents.includes('restored')", "the context is restored")
    page.step(1 / 60)
    state = page.state()
    expect(state["board"]["tiles"] == board_before["tiles"] and state["board"]["scene"] == board_before["scene"],
           "the same board after the context came back")
    after = page.screenshot()
    save_shot(after, "context_restored")
    changed = difference(before, after)
    expect(changed < 3, f"the frame after the restore looks as before (difference {changed:.1f})")
    safe = next(t for t in state["board"]["tiles"] if 1 <= t["code"] <= 8)
    page.tap(safe["x"], safe["y"])
    page.step(0.3)
    expect(tile_at(page.state(), safe["row"], safe["column"])["opened"], "play goes on after the restore")
    shown = page.screenshot()
    changed = difference(page.patch(after, safe["x"], safe["y"]), page.patch(shown, safe["x"], safe["y"]))
    expect(changed > 8, f"the restored renderer draws the opened tile (difference {changed:.1f})")
    print("the WebGL context lost and restored in mid-play: same board, drawn again, play goes on")


def test_still_screen_idles_and_is_redrawn_after_a_lost_context(page):
    """At the page's own pace, on the settings window where nothing moves: no
    frames run until input comes, and the frame after a restored context draws
    the whole picture, though nothing changed."""
    seen = {"format": "minesweeper3d save", "version": 1, "entries": {"HelpPlayed": {"type": "bool", "value": True}}}
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, json.dumps(seen))
    page.open(query="seed=11")
    state = page.wait_for(lambda s: "UI/Title/TouchScreen" in s["controls"])
    tap_live(page, state, "UI/Title/TouchScreen")
    state = page.wait_for(lambda s: s["state"] == "Play" and "UI/Play/Setup" in s["controls"])
    tap_live(page, state, "UI/Play/Setup")
    page.wait_for(lambda s: s["state"] == "Setting")
    time.sleep(1.0)
    frame = page.send({"cmd": "state"})["frame"]
    time.sleep(1.0)
    still = page.send({"cmd": "state"})["frame"] - frame
    expect(still <= 1, f"a still settings window runs no frames ({still} in a second)")
    page.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": 20, "y": 20})
    wait_for(page, f"JSON.parse(window.minesweeper3d.control('{{\"cmd\":\"state\"}}')).frame > {frame + still}",
             "input wakes the frames")
    before = page.screenshot()
    lose_context(page)
    page.driver.execute_script("loseContext.restoreContext()")
    wait_for(page, "glEvents.includes('restored')", "the context is restored")
    time.sleep(0.5)
    after = page.screenshot()
    save_shot(after, "context_restored_still")
    changed = difference(before, after)
    expect(changed < 3, f"the still settings window is drawn again after the restore (difference {changed:.1f})")
    print("a still settings window: no frames until input; after a lost context, drawn again at once")


def wait_for(page, condition, what, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if page.driver.execute_script("return " + condition):
            return
        time.sleep(0.05)
    raise SystemExit(f"FAIL: {what}: timed out\n{page.console()}")


def test_hidden_and_shown(page):
    """At the page's own pace (no automation): hidden saves and holds time."""
    # The guide was seen: at the page's pace it would come up at a moment of its own choosing.
    seen = {"format": "minesweeper3d save", "version": 1, "entries": {"HelpPlayed": {"type": "bool", "value": True}}}
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", RECORD_KEY, json.dumps(seen))
    page.open(query="seed=11")
    state = page.wait_for(lambda s: "UI/Title/TouchScreen" in s["controls"])
    tap_live(page, state, "UI/Title/TouchScreen")
    page.wait_for(lambda s: s["state"] == "Play" and "board" in s and "LoadingScreen" not in s["panels"])
    time.sleep(1.0)
    page.driver.execute_script(f"localStorage.removeItem('{RECORD_KEY}')")
    window = page.driver.execute_cdp_cmd("Browser.getWindowForTarget", {})["windowId"]
    clock_before = page.send({"cmd": "state"})["time"]
    page.driver.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "minimized"}})
    wait_for(page, "document.visibilityState === 'hidden'", "the page is hidden")
    record = page.driver.execute_script(f"return localStorage.getItem('{RECORD_KEY}')")
    expect(record is not None and json.loads(record).get("version") == 1, f"hiding the page saves: {record}")
    time.sleep(1.5)
    clock_hidden = page.send({"cmd": "state"})["time"]
    page.driver.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "normal"}})
    wait_for(page, "document.visibilityState === 'visible'", "the page is shown")
    wait_for(page, f"JSON.parse(window.minesweeper3d.control('{{\"cmd\":\"state\"}}')).time > {clock_hidden}",
             "the clock goes on once the page is shown")
    state = page.send({"cmd": "state"})
    expect(clock_hidden - clock_before < 0.25, f"no time passes while hidden ({clock_hidden - clock_before:.2f} s)")
    expect(state["state"]["state"] == "Play", f"play goes on once shown, not {state['state']['state']}")
    print("the page hidden and shown: the status saved, the clock held")


def tap_live(page, state, path):
    x, y, w, h = state["controls"][path]
    page.touch("touchStart", x + w / 2, y + h / 2)
    time.sleep(0.1)
    page.touch("touchEnd")


def test_corrupt_record_starts_on_defaults(page):
    page.clear_storage()
    page.driver.execute_script(f"localStorage.setItem('{RECORD_KEY}', '{{\"format\": 7, ')")
    page.open()
    page.step(0.1)
    status = page.state()["status"]
    expect(all(r["playCount"] == 0 and r["playWin"] == 0 for r in status["records"].values()),
           f"a corrupt record starts on defaults: {status['records']}")
    expect(status["CurrentMapSize"] == "Easy" and status["SoundOnOff"] is True, f"default settings: {status}")
    kept = page.driver.execute_script(
        "return Object.keys(localStorage).filter(k => k !== arguments[0]).map(k => localStorage.getItem(k))",
        RECORD_KEY)
    expect('{"format": 7, ' in kept, f"the unreadable record is kept under another key: {kept}")
    print("a corrupt saved record: the game starts on defaults and keeps it aside")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    expect(os.path.exists(os.path.join(folder, "index.html")), f"no web build in {folder}: run make web")
    run_page_tests(folder, (test_whole_games_and_reload, test_tap_hold_and_number_press_on_screen,
                            test_context_lost_and_restored,
                            test_still_screen_idles_and_is_redrawn_after_a_lost_context, test_hidden_and_shown,
                            test_corrupt_record_starts_on_defaults))


if __name__ == "__main__":
    main()
