#!/usr/bin/env python3
"""The web build as a phone's and an assistive player's app, in headless
Chromium: what the player feels (a wrapped navigator.vibrate counts the
buzzes), and a first visit on a network that drops (the DevTools protocol
blocks the game's files, then lets them through and says the network is
back), the title kept still for a player who asks for less motion, and a
whole Easy game won by a player who has only the keyboard and
what the page tells assistive technology (the DevTools protocol's
accessibility tree: the named canvas and the live region)."""
import json
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, Server, start_browser  # noqa: E402
from web_test import enter_play, expect  # noqa: E402

# Installed before the page's own scripts: every call is kept, and the device "vibrates".
WRAP_VIBRATE = """
window.__buzzes = [];
navigator.vibrate = function (pattern) { window.__buzzes.push([].concat(pattern)); return true; };
"""


def buzzes(page):
    return page.driver.execute_script("return window.__buzzes")


def hold(page, tile):
    page.tap(tile["x"], tile["y"], hold=0.6)


def test_flags_and_a_mine_are_felt(page):
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WRAP_VIBRATE})
    page.open()
    state = enter_play(page)
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    hold(page, mine)
    hold(page, mine)
    felt = buzzes(page)
    expect(len(felt) == 2 and felt[0] == felt[1], f"a tick each for planting and lifting a flag: {felt}")
    expect(0 < felt[0][0] <= 50, f"a flag's tick is brief: {felt[0]}")
    page.tap(mine["x"], mine["y"])
    page.step(0.5)
    felt = buzzes(page)
    expect(len(felt) == 3 and sum(felt[2][0::2]) > 4 * felt[0][0], f"a mine knocks, longer than a flag: {felt}")
    print("a flag planted and lifted buzzes briefly, a mine going off longer:", felt)


DEVELOPER_WORDS = ("RuntimeError", "Aborted", "ASSERTIONS", "wasm", "HTTP")


def network(page, blocked=(), offline=False):
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": list(blocked)})
    page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def loading_text(page):
    return page.driver.execute_script("return document.querySelector('#loading .label').textContent")


def test_a_first_visit_waits_for_the_network(page):
    page.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    network(page, blocked=["*minesweeper3d.wasm*"], offline=False)
    page.driver.get(page.base_url + "index.html?automation&seed=11")
    time.sleep(2.5)
    network(page, blocked=["*minesweeper3d.wasm*"], offline=True)
    time.sleep(1.5)
    text = loading_text(page)
    expect(not any(word in text for word in DEVELOPER_WORDS), f"a plain sentence while the network is away: {text}")
    expect("network is back" in text, f"the page says it will start by itself: {text}")
    expect(not page.driver.execute_script("return window.minesweeper3d.ready"), "no game without its files")
    network(page, blocked=[], offline=False)  # the browser fires "online"
    started = time.time()
    page.wait_ready(30)
    expect(page.driver.execute_script("return performance.getEntriesByType('navigation').length") == 1,
           "started without a reload")
    print(f"a first visit without its files says so plainly ({text!r}) and starts by itself "
          f"{time.time() - started:.1f} s after the network is back, without a reload")


def test_music_lost_to_the_network_comes_when_it_is_back(page):
    page.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    network(page, blocked=["*bgm_*"])
    page.driver.get(page.base_url + "index.html?automation&seed=11")
    deadline = time.time() + 30
    while not page.driver.execute_script("return !!(window.minesweeper3d && window.minesweeper3d.ready)"):
        expect(time.time() < deadline, "the game starts without its music")
        time.sleep(0.1)
    time.sleep(2.0)
    expect(not page.driver.execute_script("return window.minesweeper3d.laterArrived"), "the music is still awaited")
    network(page, blocked=[], offline=True)
    network(page, blocked=[], offline=False)
    deadline = time.time() + 30
    while not page.driver.execute_script("return window.minesweeper3d.laterArrived"):
        expect(time.time() < deadline, "the music arrives once the network is back")
        time.sleep(0.1)
    page.wait_ready(5)
    enter_play(page)
    page.step(0.5)
    playing = [source["clip"] for source in page.state()["audio"]]
    expect(any(clip.startswith("bgm_") for clip in playing), f"the board's music plays once it has arrived: {playing}")
    print("music that did not arrive is fetched when the network is back, and plays:", playing)


KEYS = {"ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40), "ArrowLeft": ("ArrowLeft", 37),
        "ArrowRight": ("ArrowRight", 39), " ": ("Space", 32), "Enter": ("Enter", 13), "Escape": ("Escape", 27),
        "Tab": ("Tab", 9), "f": ("KeyF", 70)}


class Listener:
    """A player who hears only the accessibility tree and speaks only keys."""

    def __init__(self, page):
        self.page = page
        self.driver = page.driver
        self.driver.execute_cdp_cmd("Accessibility.enable", {})
        self.last = ""

    def tree(self):
        return self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

    def heard(self):
        """What the live region says now."""
        nodes = self.tree()
        by_id = {n["nodeId"]: n for n in nodes}
        for node in nodes:
            if node.get("role", {}).get("value") == "status":
                texts, pending = [], list(node.get("childIds", []))
                while pending:
                    child = by_id.get(pending.pop(0))
                    if not child:
                        continue
                    if child.get("role", {}).get("value") in ("StaticText", "text"):
                        texts.append(child.get("name", {}).get("value", ""))
                    pending += child.get("childIds", [])
                return "".join(texts)
        raise SystemExit("FAIL: the page has no live region")

    def names(self):
        return [(n.get("role", {}).get("value"), n.get("name", {}).get("value")) for n in self.tree()]

    def press(self, key, shift=False, expect_change=True):
        code, number = KEYS[key]
        base = {"key": key, "code": code, "windowsVirtualKeyCode": number, "modifiers": 8 if shift else 0}
        text = {"text": "\r" if key == "Enter" else key} if key in (" ", "Enter", "f") else {}
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", **base, **text})
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", **base})
        deadline = time.time() + (3 if expect_change else 0.3)
        said = self.heard()
        while said == self.last and time.time() < deadline:
            time.sleep(0.02)
            said = self.heard()
        self.last = said
        return said


TILE = re.compile(r"row (\d+), column (\d+): (\w+)")


class Solver:
    """Plays the board from what it hears: each tile read by walking the cursor over it."""

    def __init__(self, ear, rows, columns):
        self.ear, self.rows, self.columns = ear, rows, columns
        self.at = None
        self.known = {}
        self.mines = set()

    def hear_tile(self, said):
        m = TILE.search(said)
        if m:
            self.at = (int(m.group(1)) - 1, int(m.group(2)) - 1)
            self.known[self.at] = m.group(3)
        return m

    def walk_to(self, row, column):
        if self.at is None:
            self.hear_tile(self.ear.press("ArrowDown"))
        while self.at[0] != row:
            self.hear_tile(self.ear.press("ArrowDown" if self.at[0] < row else "ArrowUp"))
        while self.at[1] != column:
            self.hear_tile(self.ear.press("ArrowRight" if self.at[1] < column else "ArrowLeft"))

    def survey(self):
        """Reads every tile, in a snake from the top left."""
        self.walk_to(0, 0)
        for row in range(self.rows):
            for column in (range(self.columns) if row % 2 == 0 else reversed(range(self.columns))):
                self.walk_to(row, column)

    def neighbours(self, cell):
        r, c = cell
        return [(r + dr, c + dc) for dr in (-1, 0, 1) for dc in (-1, 0, 1)
                if (dr or dc) and 0 <= r + dr < self.rows and 0 <= c + dc < self.columns]

    def safe_cells(self):
        changed = True
        while changed:
            changed = False
            for cell, what in self.known.items():
                if not what.isdigit():
                    continue
                closed = [n for n in self.neighbours(cell) if self.known.get(n) == "closed"]
                if closed and len(closed) == int(what) and not set(closed) <= self.mines:
                    self.mines |= set(closed)
                    changed = True
        safe = set()
        for cell, what in self.known.items():
            if what.isdigit():
                closed = [n for n in self.neighbours(cell) if self.known.get(n) == "closed"]
                if sum(n in self.mines for n in closed) == int(what):
                    safe |= {n for n in closed if n not in self.mines}
        return sorted(safe)

    def risk(self, cell):
        """How likely a closed tile is a mine, as its most telling number says."""
        odds = []
        for n in self.neighbours(cell):
            what = self.known.get(n, "")
            if what.isdigit():
                closed = [c for c in self.neighbours(n) if self.known.get(c) == "closed" and c not in self.mines]
                left = int(what) - sum(c in self.mines for c in self.neighbours(n))
                odds.append(left / max(1, len(closed)))
        return max(odds) if odds else 0.2

    def open(self, cell):
        self.walk_to(*cell)
        said = self.ear.press(" ")
        self.hear_tile(said)
        time.sleep(0.3)
        return said

    def play(self, luck):
        """Plays to the end; the last thing heard."""
        self.survey()
        self.open((self.rows // 2, self.columns // 2))
        while True:
            said = self.ear.last
            if "Cleared!" in said or "Boom!" in said:
                return said
            time.sleep(1.0)  # a cascade runs its course
            if "Cleared!" in self.ear.heard() or "Boom!" in self.ear.heard():
                return self.ear.heard()
            self.survey()
            safe = self.safe_cells()
            if not safe:
                closed = [c for c, w in self.known.items() if w == "closed" and c not in self.mines]
                if not closed:
                    time.sleep(1.0)
                    return self.ear.heard()
                safe = [min(closed, key=lambda c: (self.risk(c), luck.random()))]
            for cell in safe:
                said = self.open(cell)
                if "Boom!" in said:
                    return said
                if "Cleared!" in said:
                    return said


def test_a_game_won_by_keyboard_and_the_accessibility_tree(page):
    page.driver.get(page.base_url + "index.html?seed=3")
    deadline = time.time() + 60
    while not page.driver.execute_script("return !!(window.minesweeper3d && window.minesweeper3d.laterArrived)"):
        expect(time.time() < deadline, "the page is ready")
        time.sleep(0.1)
    ear = Listener(page)
    named = ear.names()
    expect(("application", "Minesweeper 3D") in named, f"the canvas is named in the tree: {named[:12]}")
    time.sleep(2.5)  # the title's prompt
    ear.press("Tab")
    expect("button" in ear.last, f"Tab reaches the title's button: {ear.last!r}")
    ear.press("Enter")
    time.sleep(1.5)
    ear.press("Escape")  # the first play's guide closes
    time.sleep(0.5)
    ear.press("Escape", expect_change=False)  # the settings open
    for _ in range(30):
        if ear.press("Tab").startswith("Easy"):
            break
    expect(ear.last.startswith("Easy"), f"Tab reaches the Easy size: {ear.last!r}")
    ear.press(" ")
    ear.press("Escape", expect_change=False)
    time.sleep(4.0)  # the Easy board loads and takes input
    luck = random.Random(1)
    for game in range(1, 11):  # a guess may be wrong; a few boards give a win
        end = Solver(ear, 11, 7).play(luck)
        if "Cleared!" in end:
            expect(re.search(r"\d\d:\d\d:\d\d", end), f"the end says the time: {end!r}")
            print(f"an Easy game won by keyboard from the accessibility tree alone (game {game}): {end!r}")
            return
        time.sleep(3.0)  # the result window
        for _ in range(20):
            if ear.press("Tab").startswith("Replay"):
                break
        ear.press("Enter", expect_change=False)
        time.sleep(3.0)
    raise SystemExit("FAIL: no Easy game won by keyboard in ten")


def drawn_frames(page):
    return json.loads(page.driver.execute_script(
        "return window.minesweeper3d.control('{\"cmd\":\"state\"}')"))["state"]["frames"]["drawn"]


def test_reduced_motion_keeps_the_title_still(page):
    counts = {}
    for wish in ("reduce", "no-preference"):
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-reduced-motion", "value": wish}]})
        page.driver.get(page.base_url + "index.html?seed=3")
        deadline = time.time() + 60
        while not page.driver.execute_script("return !!(window.minesweeper3d && window.minesweeper3d.laterArrived)"):
            expect(time.time() < deadline, "the page is ready")
            time.sleep(0.1)
        time.sleep(2.5)  # the title is up
        before = drawn_frames(page)
        time.sleep(2.0)
        counts[wish] = drawn_frames(page) - before
    page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    expect(counts["reduce"] == 0, f"asked for less motion, the title draws no frames: {counts}")
    expect(counts["no-preference"] > 30, f"otherwise its mine turns: {counts}")
    print("prefers-reduced-motion: the title still (frames drawn in 2 s):", counts)


def main():
    folder = sys.argv[1]
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        page.clear_storage()
        test_flags_and_a_mine_are_felt(page)
        page.clear_storage()
        test_a_first_visit_waits_for_the_network(page)
        page.clear_storage()
        test_music_lost_to_the_network_comes_when_it_is_back(page)
        page.clear_storage()
        test_reduced_motion_keeps_the_title_still(page)
        page.clear_storage()
        test_a_game_won_by_keyboard_and_the_accessibility_tree(page)
    finally:
        driver.quit()
        server.close()


if __name__ == "__main__":
    main()
