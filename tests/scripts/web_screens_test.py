#!/usr/bin/env python3
"""The web build on screens wider than a phone, and a phone turned sideways:
a landscape tablet played by touch (a pinch zooms the board and opens
nothing), a desktop page played with a mouse (the wheel zooms), each in its
centred portrait column; and the play's clock held while the "turn upright"
notice covers the board. State is read through the automation interface;
positions are canvas pixels, origin bottom-left."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, Server, start_browser  # noqa: E402
from web_test import enter_play  # noqa: E402

SHOTS = os.environ.get("MS3D_SHOTS", "")


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def shot(page, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        page.screenshot().save(os.path.join(SHOTS, name + ".png"))


def expect_in_column(state, what):
    """Every control of `state` lies inside the screen's centred column."""
    cx, cy, cw, ch = state["screen"]["column"]
    expect(cw < state["screen"]["width"], f"{what}: a wide screen plays in a column: {state['screen']}")
    expect(abs((cx + cw / 2) - state["screen"]["width"] / 2) <= 1, f"{what}: the column is centred: {state['screen']}")
    for path, (x, y, w, h) in state["controls"].items():
        expect(x >= cx and y >= cy and x + w <= cx + cw and y + h <= cy + ch,
               f"{what}: {path} at {[round(v) for v in (x, y, w, h)]} leaves the column {state['screen']['column']}")


def middle_tile(state):
    board = state["board"]
    for t in board["tiles"]:
        if t["row"] == board["rows"] // 2 and t["column"] == board["columns"] // 2:
            return t
    raise SystemExit("FAIL: no middle tile")


def test_a_landscape_tablet_by_touch(folder_url):
    driver = start_browser(phone={"width": 1024, "height": 768, "pixelRatio": 2, "touch": True})
    try:
        page = Page(driver, folder_url)
        page.open()
        page.step(2.0)
        state = page.state()
        expect_in_column(state, "tablet title")
        page.press_control(state, "UI/Title/TouchScreen")
        page.step(0.1)
        state = page.state()
        expect(state["state"] == "Help", f"the first play opens the guide, not {state['state']}")
        expect_in_column(state, "tablet guide")
        shot(page, "tablet-sideways-guide")
        page.press_control(state, "UI/Help/CloseButton")
        page.step(0.5)
        state = page.state()
        expect(state["state"] == "Play", f"the guide's Play button plays, not {state['state']}")
        tile = middle_tile(state)
        # Two fingers spread apart over the board: a pinch zooms in and opens nothing.
        x, y = page.css(tile["x"], tile["y"])
        def fingers(kind, spread):
            points = [{"x": x - spread, "y": y, "id": 1}, {"x": x + spread, "y": y, "id": 2}]
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        fingers("touchStart", 20)
        page.step(1 / 60)
        for spread in (40, 60, 80):
            fingers("touchMove", spread)
            page.step(1 / 60)
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        page.step(0.7)
        state = page.state()
        expect(state["board"]["zoom"] > 1.5, f"a pinch zooms the board: zoom {state['board']['zoom']}")
        expect(not any(t["opened"] for t in state["board"]["tiles"]), "a pinch opens no tile")
        expect(not any(t["flagged"] for t in state["board"]["tiles"]), "a pinch plants no flag")
        # A tap on the zoomed board opens the tile under the finger.
        tile = middle_tile(state)
        page.tap(tile["x"], tile["y"])
        state = page.state()
        expect(middle_tile(state)["opened"], "a tap on the zoomed board opens the tile under it")
        shot(page, "tablet-sideways-zoomed")
        print(f"a 1024x768 tablet: column {state['screen']['column']}, a pinch zoomed to {state['board']['zoom']:.2f}")
    finally:
        driver.quit()


def mouse(driver, kind, x, y, **extra):
    driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, **extra})


def click(page, state, path):
    x, y, w, h = state["controls"][path]
    cx, cy = page.css(x + w / 2, y + h / 2)
    mouse(page.driver, "mouseMoved", cx, cy)
    mouse(page.driver, "mousePressed", cx, cy, button="left", clickCount=1)
    page.step(1 / 60)
    mouse(page.driver, "mouseReleased", cx, cy, button="left", clickCount=1)
    page.step(0.2)
    return page.state()


def test_a_desktop_page_with_a_mouse(folder_url):
    driver = start_browser(phone={"width": 1920, "height": 1080, "pixelRatio": 1, "touch": False})
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        page = Page(driver, folder_url)
        page.open()
        page.step(2.0)
        state = page.state()
        expect_in_column(state, "desktop title")
        shot(page, "desktop-title")
        state = click(page, state, "UI/Title/TouchScreen")
        expect(state["state"] == "Help", f"a click on the title opens the guide, not {state['state']}")
        expect_in_column(state, "desktop guide")
        state = click(page, state, "UI/Help/CloseButton")
        state = click(page, state, "UI/Play/Setup")
        expect(state["state"] == "Setting", f"the gear opens the settings, not {state['state']}")
        expect_in_column(state, "desktop settings")
        state = click(page, state, "UI/Setting/ButtonClose")
        page.step(0.5)
        state = page.state()
        expect(state["state"] == "Play", f"the settings' Close returns to the board, not {state['state']}")
        tile = middle_tile(state)
        x, y = page.css(tile["x"], tile["y"])
        mouse(driver, "mouseWheel", x, y, deltaX=0, deltaY=-300)
        page.step(0.1)
        state = page.state()
        expect(state["board"]["zoom"] > 1.2, f"the wheel zooms the board: zoom {state['board']['zoom']}")
        tile = middle_tile(state)
        x, y = page.css(tile["x"], tile["y"])
        mouse(driver, "mousePressed", x, y, button="left", clickCount=1)
        page.step(1 / 60)
        mouse(driver, "mouseReleased", x, y, button="left", clickCount=1)
        page.step(0.2)
        state = page.state()
        expect(middle_tile(state)["opened"], "a click on the zoomed board opens the tile under the pointer")
        shot(page, "desktop-board")
        print(f"a 1920x1080 desktop page: column {state['screen']['column']}, the wheel zoomed to "
              f"{state['board']['zoom']:.2f}")
    finally:
        driver.quit()


def turn(page, width, height):
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
    deadline = time.time() + 10
    while True:
        page.step(1 / 60)
        screen = page.state()["screen"]
        if (screen["width"], screen["height"]) == (width * 3, height * 3):
            break
        expect(time.time() < deadline, f"the game never saw the page at {width}x{height}: {screen}")
        time.sleep(0.05)
    page.size = page.driver.execute_script(
        "const c = document.getElementById('canvas'); return [c.width, c.height, c.clientWidth, c.clientHeight];")


def test_the_clock_holds_while_the_phone_is_sideways(folder_url):
    driver = start_browser(phone={"width": 390, "height": 844, "pixelRatio": 3, "touch": True})
    try:
        page = Page(driver, folder_url)
        page.open()
        enter_play(page)
        page.step(1.0)
        before = page.state()["labels"]["UI/Play/PlayTime/Text"]
        turn(page, 844, 390)
        expect(driver.execute_script("return getComputedStyle(document.getElementById('turn')).display") != "none",
               "sideways, the page asks to turn the phone upright")
        page.step(2.0)
        turn(page, 390, 844)
        after = page.state()["labels"]["UI/Play/PlayTime/Text"]
        seconds = lambda text: int(text.split(":")[0]) * 60 + int(text.split(":")[1]) + int(text.split(":")[2]) / 100
        expect(seconds(after) - seconds(before) < 0.5,
               f"the clock ran while the board could not be played: {before} -> {after}")
        page.step(1.0)
        later = page.state()["labels"]["UI/Play/PlayTime/Text"]
        expect(seconds(later) - seconds(after) > 0.9, f"upright again, the clock runs on: {after} -> {later}")
        print(f"sideways for 2 s: the clock read {before}, then {after}; upright a second later {later}")
    finally:
        driver.quit()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    expect(os.path.exists(os.path.join(folder, "index.html")), f"no web build in {folder}: run make web")
    server = Server(folder)
    try:
        test_a_landscape_tablet_by_touch(server.url)
        test_a_desktop_page_with_a_mouse(server.url)
        test_the_clock_holds_while_the_phone_is_sideways(server.url)
    finally:
        server.close()
    print("web screens: ok")


if __name__ == "__main__":
    main()
