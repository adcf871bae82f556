#!/usr/bin/env python3
"""The play in progress in the browser: a reload, a closed tab and a crashed
renderer in the middle of a play each come back, through the title's touch,
to the same board (tiles, flags, the clock of its last move) with no help
page. Prints what a kept move costs the page's main thread (medians)."""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, run_page_tests  # noqa: E402

RECORD_KEY = "minesweeper3d.save"


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def touch_title(page):
    page.step(2.0)
    page.press_control(page.state(), "UI/Title/TouchScreen")
    page.step(0.1)
    return page.state()


def start_play(page):
    state = touch_title(page)
    if state["state"] == "Help":
        page.press_control(state, "UI/Help/CloseButton")
        page.step(0.1)
        state = page.state()
    expect(state["state"] == "Play", f"a board after the title, not {state['state']}")
    return state["board"]


def make_moves(page, board):
    """A number tile opened and a mine flagged by a hold: the board as it then stands."""
    number = next(t for t in board["tiles"] if 1 <= t["code"] <= 8)
    mine = next(t for t in reversed(board["tiles"]) if t["code"] >= 9)
    page.tap(number["x"], number["y"])
    page.tap(mine["x"], mine["y"], hold=0.6)
    after = page.state()["board"]
    expect(sum(t["opened"] for t in after["tiles"]) >= 1 and sum(t["flagged"] for t in after["tiles"]) == 1,
           "the moves opened a tile and planted a flag")
    return after


def looks(board):
    return board["scene"], [(t["code"], t["opened"], t["flagged"]) for t in board["tiles"]]


def expect_same_play(page, before, clock, case):
    state = touch_title(page)
    expect(state["state"] == "Play", f"{case}: the kept play came back in {state['state']}, not Play")
    expect(looks(state["board"]) == looks(before), f"{case}: the board that came back is not the one left")
    expect(abs(state["board"]["playTime"] - clock) < 0.2,
           f"{case}: the clock came back at {state['board']['playTime']:.2f} s, not {clock:.2f} s")


def test_reload(page):
    """The page saves as it goes (pagehide): the clock as it stood."""
    page.open()
    before = make_moves(page, start_play(page))
    page.step(3.0)
    clock = page.state()["board"]["playTime"]
    page.reload()
    expect_same_play(page, before, clock, "a reload")
    print("a reload mid-play: the same board, flags and clock")


def test_closed_tab(page):
    first = page.driver.current_window_handle
    page.driver.get(page.base_url + "no-game-here")
    page.driver.switch_to.new_window("tab")
    tab = Page(page.driver, page.base_url)
    tab.open()
    before = make_moves(tab, start_play(tab))
    tab.step(2.0)
    clock = tab.state()["board"]["playTime"]
    tab.driver.close()
    page.driver.switch_to.window(first)
    page.open()
    expect_same_play(page, before, clock, "a closed tab")
    print("a tab closed mid-play: the next tab goes on with the same board")


def test_crashed_renderer(page):
    """As a phone's browser discards a background tab: the page ends with no
    event, so the clock comes back from the last move."""
    game = page.driver.current_window_handle
    page.driver.switch_to.new_window("tab")  # opened first: opening it would hide the game's tab
    spare = page.driver.current_window_handle
    page.driver.switch_to.window(game)
    page.open()
    before = make_moves(page, start_play(page))
    page.step(3.0)
    try:
        page.driver.execute_cdp_cmd("Page.crash", {})
    except Exception:  # the renderer is gone before it can answer
        pass
    page.driver.switch_to.window(spare)
    page.open()
    expect_same_play(page, before, before["playTime"], "a crashed renderer")
    print("a renderer killed mid-play: the same board, flags and the clock of the last move")


def test_move_cost(page):
    """A flag planted and lifted on a closed tile, again and again; each toggle is kept."""
    page.open()
    board = start_play(page)
    tile = next(t for t in board["tiles"] if t["code"] == 0 or 1 <= t["code"] <= 8)
    page.driver.execute_script(
        "window.storageMs = 0;"
        "for (const name of ['getItem', 'setItem']) {"
        "  const real = Storage.prototype[name];"
        "  Storage.prototype[name] = function(...a) {"
        "    const t = performance.now(); try { return real.apply(this, a); }"
        "    finally { window.storageMs += performance.now() - t; } }; }")
    with_move, without, storage = [], [], []

    def frame():
        page.driver.execute_script("window.storageMs = 0")
        start = time.perf_counter()
        page.step(1 / 60)
        return (time.perf_counter() - start) * 1000, page.driver.execute_script("return window.storageMs")

    for _ in range(15):
        flagged = next(t["flagged"] for t in page.state()["board"]["tiles"] if t["row"] == tile["row"]
                       and t["column"] == tile["column"])
        page.touch("touchStart", tile["x"], tile["y"])
        page.step(0.45)
        without.append(frame()[0])  # the gauge still filling
        for _ in range(20):
            ms, in_storage = frame()
            now = next(t["flagged"] for t in page.state()["board"]["tiles"] if t["row"] == tile["row"]
                       and t["column"] == tile["column"])
            if now != flagged:
                with_move.append(ms)
                storage.append(in_storage)
                break
        page.touch("touchEnd")
        page.step(0.1)
    expect(len(with_move) == 15, f"every hold toggled the flag: {len(with_move)} of 15")
    record = page.driver.execute_script("return localStorage[arguments[0]]", RECORD_KEY)
    expect("KeptPlay" in json.loads(record)["entries"], "the moves were kept in the record")
    print(f"a kept move in the browser (15 flag toggles, medians, command round trip included): the frame "
          f"of the move {statistics.median(with_move):.2f} ms, a frame of the gauge without one "
          f"{statistics.median(without):.2f} ms; localStorage calls in the move's frame "
          f"{statistics.median(storage):.3f} ms")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    run_page_tests(folder, (test_move_cost, test_reload, test_closed_tab, test_crashed_renderer))


if __name__ == "__main__":
    main()
