#!/usr/bin/env python3
"""The web build on phones as they are held: the safe area of a notch and of a
camera cut-out (emulated through DevTools' safe-area override, which gives the
page env(safe-area-inset-*)), a page opened sideways and then turned upright,
and the play panel at three tall phone sizes. State is read through the
automation interface; positions are canvas pixels, origin bottom-left."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, Server, start_browser  # noqa: E402
from web_test import enter_play  # noqa: E402

SHOTS = os.environ.get("MS3D_SHOTS", "")
RATIO = 3.0


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def emulate(page, width, height):
    """Resizes the open page, as turning the phone does (a navigation undoes it)."""
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": RATIO, "mobile": True})
    # The resize reaches the game a frame or more later, on a busy machine later still.
    deadline = time.time() + 10
    while True:
        page.step(1 / 60)
        screen = page.state()["screen"]
        if (screen["width"], screen["height"]) == (round(width * RATIO), round(height * RATIO)):
            break
        expect(time.time() < deadline, f"the game never saw the page at {width}x{height}: {screen}")
        time.sleep(0.05)
    # Touches are placed by the canvas's size, which the turn changed.
    page.size = page.driver.execute_script(
        "const c = document.getElementById('canvas'); return [c.width, c.height, c.clientWidth, c.clientHeight];")


def set_insets(page, insets):
    """The page's env(safe-area-inset-*), in CSS pixels; read when the page lays out, so set before opening."""
    page.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": insets})


def shot(page, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        page.screenshot().save(os.path.join(SHOTS, name + ".png"))


def test_the_safe_area_follows_the_insets(page):
    """The game's safe area is the page's, and the top bar hangs right under the top inset."""
    for name, insets in (("notch and home bar", {"top": 47, "bottom": 34}), ("camera cut-out", {"top": 32})):
        page.clear_storage()
        set_insets(page, insets)
        page.open()
        state = enter_play(page)
        screen = state["screen"]
        width, height = screen["width"], screen["height"]
        top, bottom = insets.get("top", 0) * RATIO, insets.get("bottom", 0) * RATIO
        expected = [0, bottom, width, height - top - bottom]
        expect(all(abs(a - b) < 1.5 for a, b in zip(screen["safeArea"], expected)),
               f"{name}: the safe area {screen['safeArea']} is the page's {expected}")
        # The gear pill's top lies a fixed margin under the play panel's top edge.
        x, y, w, h = state["controls"]["UI/Play/Setup"]
        scale = (width / 1080 * height / 1920) ** 0.5
        margin = (height - top) - (y + h)
        expect(0 <= margin <= 40 * scale, f"{name}: the gear pill sits {margin:.0f} px under the top inset")
        shot(page, "phone-inset-" + name.replace(" ", "-"))
        print(f"the safe area with a {name}: {screen['safeArea']}, the top bar {margin:.0f} px under the inset")
    set_insets(page, {})


def test_a_page_turned_upright_shows_the_whole_board(folder_url):
    """Opened sideways, turned upright before the play: every column of the board shows."""
    driver = start_browser(phone={"width": 844, "height": 390, "pixelRatio": RATIO, "touch": True})
    try:
        page = Page(driver, folder_url)
        page.open()
        state = page.state()
        expect(state["screen"]["width"] > state["screen"]["height"], f"the page opened sideways: {state['screen']}")
        emulate(page, 390, 844)
        state = enter_play(page)
        width = state["screen"]["width"]
        expect(width < state["screen"]["height"], f"the page turned upright: {state['screen']}")
        xs = [t["x"] for t in state["board"]["tiles"]]
        expect(min(xs) > 0 and max(xs) < width,
               f"every column shows once turned: tiles from x {min(xs):.0f} to {max(xs):.0f} on a {width} px screen")
        shot(page, "phone-turned-upright")
        print(f"a page opened sideways and turned upright: the board spans x {min(xs):.0f} to {max(xs):.0f} of {width}")
    finally:
        driver.quit()


def test_the_top_bar_on_tall_phones(page):
    """The counter, the timer and the gear pill side by side, inside the screen, at three tall phones."""
    for width, height in ((390, 844), (360, 800), (412, 915)):
        page.clear_storage()
        page.open()
        emulate(page, width, height)
        state = enter_play(page)
        screen = state["screen"]
        x, y, w, h = state["controls"]["UI/Play/Setup"]
        expect(x >= 0 and x + w <= screen["width"] and y + h <= screen["height"],
               f"{width}x{height}: the gear pill {state['controls']['UI/Play/Setup']} leaves {screen}")
        shot(page, f"phone-{width}x{height}")
        print(f"{width}x{height}: the gear pill at {[round(v) for v in (x, y, w, h)]} on {screen['width']}x{screen['height']}")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    expect(os.path.exists(os.path.join(folder, "index.html")), f"no web build in {folder}: run make web")
    server = Server(folder)
    try:
        test_a_page_turned_upright_shows_the_whole_board(server.url)
        driver = start_browser()
        try:
            page = Page(driver, server.url)
            test_the_safe_area_follows_the_insets(page)
            test_the_top_bar_on_tall_phones(page)
        finally:
            driver.quit()
    finally:
        server.close()


if __name__ == "__main__":
    main()
