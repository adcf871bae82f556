#!/usr/bin/env python3
"""The saved records in the browser, against what could erase them: two tabs
playing on one record, a tab left before its first frame, a storage whose
getItem throws, a record nested 30,000 deep and one holding a NUL. Each case
reads the stored record back afterwards."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, run_page_tests  # noqa: E402

RECORD_KEY = "minesweeper3d.save"


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def record_with(plays, light=2):
    """A stored record of `plays` lost plays on Easy, the guide seen and the light at `light`."""
    def entry(kind, value):
        return {"type": kind, "value": value}
    return json.dumps({"format": "minesweeper3d save", "version": 1, "entries": {
        "HelpPlayed": entry("bool", True), "LightLevel": entry("int", light), "Nickname": entry("string", "Mira"),
        "PlayCount": entry("int_list", [plays, 0, 0]), "PlayWin": entry("int_list", [0, 0, 0]),
        "BestPlayTime": entry("float_list", [-1, -1, -1]), "TotalPlayTime": entry("float_list", [10.0 * plays, 0, 0])}})


def stored(page):
    """The record as stored; read as a property, so a patched getItem plays no part."""
    return page.driver.execute_script("return localStorage[arguments[0]] ?? null", RECORD_KEY)


def stored_plays(page):
    return json.loads(stored(page))["entries"]["PlayCount"]["value"][0]


def other_keys(page):
    return page.driver.execute_script(
        "return Object.keys(localStorage).filter(k => k !== arguments[0]).map(k => [k, localStorage[k]])", RECORD_KEY)


def put(page, key, text):
    page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", key, text)


def lose_a_play(page):
    """From the title, onto a board, a mine touched, on to the result."""
    page.step(2.0)
    page.press_control(page.state(), "UI/Title/TouchScreen")
    page.step(0.1)
    state = page.state()
    if state["state"] == "Help":  # on defaults the first play's guide comes first
        page.press_control(state, "UI/Help/CloseButton")
        page.step(0.1)
        state = page.state()
    expect(state["state"] == "Play" and "board" in state, f"a board after the title, not {state['state']}")
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    page.tap(mine["x"], mine["y"])
    page.step(3.5)
    expect(page.state()["state"] == "Result", "the result after a loss")


def easy_plays(page):
    return page.state()["status"]["records"]["Easy"]["playCount"]


def test_two_tabs(page):
    put(page, RECORD_KEY, record_with(5))
    first = page.driver.current_window_handle
    page.open()
    page.step(0.1)  # the status is read in the first frame
    page.driver.switch_to.new_window("tab")
    second = page.driver.current_window_handle
    other = Page(page.driver, page.base_url)
    other.open()
    other.step(0.1)
    lose_a_play(other)
    other.ok({"cmd": "pause"})  # the tab goes to the back: it saves
    page.driver.switch_to.window(first)
    lose_a_play(page)
    page.ok({"cmd": "pause"})
    expect(stored_plays(page) == 7, f"both tabs' plays are stored: {stored(page)}")
    page.driver.switch_to.window(second)
    other.ok({"cmd": "resume"})  # back to the front: it shows the other tab's play
    other.step(0.1)
    expect(easy_plays(other) == 7, f"a tab back in front shows both tabs' plays, not {easy_plays(other)}")
    other.driver.close()
    page.driver.switch_to.window(first)
    print("two tabs on one record: both tabs' plays kept, and shown once a tab is back in front")


def test_left_before_the_first_frame(page):
    record = record_with(5)
    put(page, RECORD_KEY, record)
    page.open()  # no frame runs until the test steps the game
    page.driver.get(page.base_url + "no-game-here")
    expect(stored(page) == record, f"a tab left before its first frame writes nothing: {stored(page)}")
    print("a tab left before its first frame: the record as it was")


def test_storage_that_refuses_to_read(page):
    put(page, RECORD_KEY, record_with(40))
    script = page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
        "Storage.prototype.getItem = function() { throw new DOMException('held back', 'SecurityError'); };")})
    page.open()
    page.step(0.1)
    lose_a_play(page)
    page.ok({"cmd": "pause"})
    page.console()
    log = "\n".join(page.log)
    page.driver.get(page.base_url + "no-game-here")
    page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
    expect(stored_plays(page) == 40, f"nothing is written over the record it could not read: {stored(page)}")
    expect("storage is unavailable" in log, f"the log says the storage is unavailable:\n{log[-3000:]}")
    page.open()
    page.step(0.1)
    expect(easy_plays(page) == 40, f"the record is read once the storage answers: {easy_plays(page)}")
    print("a storage whose getItem throws: the 40 stored plays kept, nothing written over them")


def test_deep_and_nul_records(page):
    deep = '{"format": "minesweeper3d save", "version": 1, "entries": {"k": ' + "[" * 30000 + "]" * 30000 + "}}"
    for name, text in (("nested 30,000 deep", deep), ("holding a NUL", "{\"a\": \0 }")):
        page.clear_storage()
        put(page, RECORD_KEY, text)
        page.open()
        page.step(0.1)
        expect(easy_plays(page) == 0, f"a record {name} starts on defaults")
        kept = other_keys(page)
        expect(len(kept) == 1 and kept[0][1] == text, f"a record {name} is kept aside whole: {str(kept)[:200]}")
        lose_a_play(page)
        page.ok({"cmd": "pause"})
        expect(stored_plays(page) == 1, f"after a record {name}, saves work: {stored(page)}")
    print("records nested 30,000 deep or holding a NUL: kept aside whole, the game starts on defaults and saves")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    run_page_tests(folder, (test_two_tabs, test_left_before_the_first_frame, test_storage_that_refuses_to_read,
                            test_deep_and_nul_records))


if __name__ == "__main__":
    main()
