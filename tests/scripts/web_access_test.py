#!/usr/bin/env python3
"""The web build as a phone's and an assistive player's app, in headless
Chromium: what the player feels (a wrapped navigator.vibrate counts the
buzzes)."""
import os
import sys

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


def main():
    folder = sys.argv[1]
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        page.clear_storage()
        test_flags_and_a_mine_are_felt(page)
    finally:
        driver.quit()
        server.close()


if __name__ == "__main__":
    main()
