#!/usr/bin/env python3
"""Window tests: the real binary in an X window (run under Xvfb with Mesa's
software renderer), driven by real X pointer events (xdotool) at positions read
through the automation interface, checked through screenshots."""
import atexit
import ctypes
import json
import os
import subprocess
import sys
import tempfile
import time

CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
SHOTS = os.environ.get("MS3D_SHOTS", "")


def fail(message):
    raise SystemExit("FAIL: " + message)


RUNNING = []


def stop_all():
    """A failed check must not leave a game window running."""
    for proc in RUNNING:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


atexit.register(stop_all)


class Window:
    def __init__(self, binary, save_dir, extra_env=None, seed=5, size="540x960", args=()):
        env = dict(os.environ)
        env.update(extra_env or {})
        env = {k: v for k, v in env.items() if v is not None}  # None takes a variable away
        self.proc = subprocess.Popen(
            [binary, "--window", size, *args, "--seed", str(seed), "--save-dir", save_dir, "--control", "stdio"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(save_dir, "log.txt"), "a"),
            text=True, bufsize=1, env=env)
        RUNNING.append(self.proc)
        self.window = None
        self.send({"cmd": "step", "seconds": 0.05})  # the backend has finished setting up its window
        deadline = time.time() + 20
        while time.time() < deadline and not self.window:
            out = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)], capture_output=True, text=True)
            for candidate in out.stdout.split():
                info = subprocess.run(["xwininfo", "-id", candidate], capture_output=True, text=True).stdout
                if '"Minesweeper 3D"' in info and "IsViewable" in info:
                    self.window = candidate
            if not self.window:
                time.sleep(0.1)
        if not self.window:
            fail("no window appeared")
        self.find_origin()

    def find_origin(self):
        geo = subprocess.run(["xdotool", "getwindowgeometry", self.window], capture_output=True, text=True).stdout
        pos = [l for l in geo.splitlines() if "Position" in l][0].split()[1].split(",")
        self.origin = (int(pos[0]), int(pos[1]))

    def alive(self):
        if self.proc.poll() is not None:
            fail(f"the game ended with {self.proc.returncode}")

    def send(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            fail(f"the game stopped answering at {command}")
        answer = json.loads(line)
        if not answer.get("ok"):
            fail(f"{command}: {answer}")
        return answer

    def state(self):
        return self.send({"cmd": "state"})["state"]

    def step(self, seconds):
        self.send({"cmd": "step", "seconds": seconds})

    def to_x(self, x, y):
        height = self.state()["screen"]["height"]
        return int(self.origin[0] + x), int(self.origin[1] + height - y)

    def press(self, x, y, button=1, hold=0.05):
        wx, wy = self.to_x(x, y)
        subprocess.run(["xdotool", "mousemove", str(wx), str(wy)], check=True)
        subprocess.run(["xdotool", "mousedown", str(button)], check=True)
        time.sleep(hold)
        subprocess.run(["xdotool", "mouseup", str(button)], check=True)
        self.step(0.15)

    def press_control(self, path):
        controls = self.state()["controls"]
        if path not in controls:
            fail(f"no control {path} among {sorted(controls)}")
        x, y, w, h = controls[path]
        self.press(x + w / 2, y + h / 2)

    def shot(self, name):
        path = os.path.join(tempfile.gettempdir(), f"ms3d-{os.getpid()}-{name}.png")
        self.step(0.1)
        # A capture of the root window holds what GL presented (a capture of the
        # GL window itself can read back black).
        state = self.state()
        w, h = state["screen"]["width"], state["screen"]["height"]
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{self.origin[0]}+{self.origin[1]}",
                        "+repage", path], check=True)
        if SHOTS:
            subprocess.run(["cp", path, os.path.join(SHOTS, name + ".png")])
        return path

    def close(self):
        """Asks the window to close as a window manager's close button does."""
        x11 = xlib()
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(None)
        protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(self.window)
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = delete
        x11.XSendEvent(display, int(self.window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)
        try:
            return self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("closing the window did not end the game")


def region(path, x, y, w, h, window_height):
    """Mean colour (r, g, b in 0..1) of a rectangle given in screen pixels, origin bottom-left."""
    top = int(window_height - y - h)
    geometry = f"{int(w)}x{int(h)}+{int(x)}+{max(0, top)}"
    out = subprocess.run([CONVERT, path, "-crop", geometry, "+repage", "-format",
                          "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return tuple(float(v) for v in out)


def fraction(path, x, y, w, h, window_height, expression):
    """Share of the pixels of a rectangle (screen pixels, origin bottom-left) for which `expression` holds."""
    top = int(window_height - y - h)
    geometry = f"{int(w)}x{int(h)}+{int(x)}+{max(0, top)}"
    out = subprocess.run([CONVERT, path, "-crop", geometry, "+repage", "-fx", f"({expression})?1:0", "-format",
                          "%[fx:mean]", "info:"], capture_output=True, text=True, check=True).stdout
    return float(out)


def differing_share(a, b):
    """Share of the pixels that differ visibly between two screenshots of one size."""
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", a, b, "null:"], capture_output=True, text=True)
    if out.returncode > 1:
        fail(f"the screenshots cannot be compared: {out.stderr.strip()}")
    width, height = (int(v) for v in subprocess.run([CONVERT, a, "-format", "%w %h", "info:"], capture_output=True,
                                                      text=True, check=True).stdout.split())
    return float(out.stderr.split()[0]) / (width * height)


def open_guide(game):
    """From the title to the first play's guide, a still page with a button."""
    game.step(2.2)
    game.press_control("UI/Title/TouchScreen")
    game.step(0.3)
    if game.state()["state"] != "Help":
        fail(f"no guide on the first play: {game.state()['state']}")


def check_like_fresh(game, name, reference):
    """The window shows what a window opened at its size shows, and a click lands on the drawn button."""
    game.alive()
    shot = game.shot(name)
    share = differing_share(shot, reference)
    if share > 0.002:
        fail(f"{name}: {share:.2%} of the pixels differ from a window opened at that size")
    game.press_control("UI/Help/CloseButton")
    if game.state()["state"] != "Play":
        fail(f"{name}: a click on the guide's close button did not close it")
    game.alive()


def xlib():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def one_window_at_start(binary):
    """Mesa finding its software renderer by itself (no LIBGL_ALWAYS_SOFTWARE): the game maps one window."""
    class MapEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                    ("override_redirect", ctypes.c_int)]

    class Event(ctypes.Union):
        _fields_ = [("xmap", MapEvent), ("pad", ctypes.c_long * 24)]

    x11 = xlib()
    display = x11.XOpenDisplay(None)
    substructure_notify = 1 << 19
    x11.XSelectInput(display, x11.XDefaultRootWindow(display), substructure_notify)
    x11.XSync(display, 0)
    with tempfile.TemporaryDirectory() as save_dir:
        game = Window(binary, save_dir, {"SDL_AUDIODRIVER": "dummy", "LIBGL_ALWAYS_SOFTWARE": None})
        game.step(0.2)
        x11.XSync(display, 0)
        mapped, event = set(), Event()
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.xmap.type == 19:  # MapNotify
                mapped.add(event.xmap.window)
        game.close()
    x11.XCloseDisplay(display)
    if len(mapped) != 1:
        fail(f"the game showed {len(mapped)} windows while starting, not one")


def window_sizes(binary):
    """The window grows, shrinks, grows by a pixel, and starts full screen, with no window manager."""
    env = {"SDL_AUDIODRIVER": "dummy"}
    references = {}
    # Each keeps the window's proportions: the camera's field of view is set
    # from them once, at start, so the 3D scene of another shape differs by design.
    for width, height in [(720, 1280), (450, 800), (541, 961)]:
        with tempfile.TemporaryDirectory() as save_dir:
            fresh = Window(binary, save_dir, env, size=f"{width}x{height}")
            open_guide(fresh)
            references[(width, height)] = fresh.shot(f"fresh-{width}x{height}")
            fresh.close()
        with tempfile.TemporaryDirectory() as save_dir:
            game = Window(binary, save_dir, env)
            open_guide(game)
            subprocess.run(["xdotool", "windowsize", game.window, str(width), str(height)], check=True)
            game.step(0.3)
            game.alive()
            # Onto the screen whole, for the screenshot.
            subprocess.run(["xdotool", "windowmove", game.window, "0", "0"], check=True)
            game.step(0.3)
            game.alive()
            screen = game.state()["screen"]
            if (screen["width"], screen["height"]) != (width, height):
                fail(f"resized to {width}x{height}, the game has {screen['width']}x{screen['height']}")
            game.find_origin()
            check_like_fresh(game, f"resized-{width}x{height}", references[(width, height)])
            game.close()
    with tempfile.TemporaryDirectory() as save_dir:
        game = Window(binary, save_dir, env, args=["--fullscreen"])
        open_guide(game)
        screen = game.state()["screen"]
        if (screen["width"], screen["height"]) != (720, 1280) or game.origin != (0, 0):
            fail(f"full screen is {screen['width']}x{screen['height']} at {game.origin}, not the screen")
        check_like_fresh(game, "fullscreen", references[(720, 1280)])
        game.close()


def landscape_window(binary):
    """A window wider than tall (a maximised desktop window) plays in its centred column:
    the guide's and the settings' buttons are pressed where they are drawn, and
    the bands beside the column show the backdrop."""
    with tempfile.TemporaryDirectory() as save_dir:
        game = Window(binary, save_dir, {"SDL_AUDIODRIVER": "dummy"}, size="720x540")
        open_guide(game)
        state = game.state()
        cx, cy, cw, ch = state["screen"]["column"]
        if not (cw < 720 and abs(cx + cw / 2 - 360) <= 1 and ch == 540):
            fail(f"a 720x540 window plays in a centred column, not {state['screen']}")
        for path, (x, y, w, h) in state["controls"].items():
            if x < cx or x + w > cx + cw or y < 0 or y + h > 540:
                fail(f"{path} at {[round(v) for v in (x, y, w, h)]} leaves the column {state['screen']['column']}")
        shot = game.shot("landscape-guide")
        for x in (0, cx + cw):
            r, g, b, spread = region(shot, x + 4, 20, cx - 8, 500, 540)
            if spread > 0.02 or abs(r - 0x14 / 255) > 0.03 or abs(b - 0x2c / 255) > 0.03:
                fail(f"the band at x {x} is not the backdrop: {r:.2f} {g:.2f} {b:.2f} spread {spread:.3f}")
        game.press_control("UI/Help/CloseButton")
        game.press_control("UI/Play/Setup")
        if game.state()["state"] != "Setting":
            fail(f"the gear, pressed where drawn, opens the settings, not {game.state()['state']}")
        game.press_control("UI/Setting/ButtonClose")
        game.step(0.5)
        state = game.state()
        if state["state"] != "Play":
            fail(f"the settings' Close, pressed where drawn, returns to the board, not {state['state']}")
        probe = [t for t in state["board"]["tiles"] if t["code"] < 9][0]
        game.press(probe["x"], probe["y"])
        if not [t for t in game.state()["board"]["tiles"] if (t["row"], t["column"]) == (probe["row"], probe["column"])][0]["opened"]:
            fail("a click on a tile of the column's board does not open it")
        game.close()


def main():
    binary = sys.argv[1]
    one_window_at_start(binary)
    window_sizes(binary)
    landscape_window(binary)
    with tempfile.TemporaryDirectory() as save_dir:
        game = Window(binary, save_dir, {"SDL_AUDIODRIVER": "dummy"})
        game.step(2.2)
        state = game.state()
        height = state["screen"]["height"]
        width = state["screen"]["width"]
        if state["state"] != "Title":
            fail(f"starts on the title, not {state['state']}")
        shot = game.shot("title")
        r, g, b, spread = region(shot, 0, 0, width, height, height)
        if spread < 0.03:
            fail("the title frame is blank")
        r, g, b, _ = region(shot, width * 0.4, height * 0.62, width * 0.2, height * 0.07, height)
        if r < 0.25:
            fail(f"the orange 3D of the logo is missing: {r:.2f} {g:.2f} {b:.2f}")

        # The desktop matches the window to its menu entry and icon by the class.
        wm_class = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"], capture_output=True, text=True).stdout
        if '"com.minesweeper3d.game", "com.minesweeper3d.game"' not in wm_class:
            fail(f"the window class is not the desktop entry's: {wm_class.strip()}")

        game.press_control("UI/Title/TouchScreen")
        game.step(0.3)
        state = game.state()
        if state["state"] == "Help":
            shot = game.shot("help")
            r, g, b, _ = region(shot, width * 0.3, height * 0.45, width * 0.4, height * 0.1, height)
            if min(r, g, b) < 0.6:
                fail(f"the help page is not shown in the middle: {r:.2f} {g:.2f} {b:.2f}")
            game.press_control("UI/Help/CloseButton")
            state = game.state()
        if state["state"] != "Play" or "board" not in state:
            fail(f"no play after the guide: {state['state']}")

        shot = game.shot("board")
        tiles = state["board"]["tiles"]
        closed = [t for t in tiles if t["code"] < 9]
        probe = closed[len(closed) // 2]
        closed_colour = region(shot, probe["x"] - 8, probe["y"] - 8, 16, 16, height)
        r, g, b, _ = closed_colour
        if not b > r:
            fail(f"a closed tile should read slate blue: {r:.2f} {g:.2f} {b:.2f}")

        # Open a safe tile with a real click.
        game.press(probe["x"], probe["y"])
        state = game.state()
        index = probe["row"] * state["board"]["columns"] + probe["column"]
        if not state["board"]["tiles"][index]["opened"]:
            fail("a click did not open the tile")
        shot = game.shot("opened")
        opened_colour = region(shot, probe["x"] - 8, probe["y"] - 8, 16, 16, height)
        change = sum(abs(a - b) for a, b in zip(opened_colour, closed_colour))
        if change < 0.15:
            fail(f"the opened tile looks as it did closed: {opened_colour} vs {closed_colour}")

        # Flag a closed tile with a right click.
        target = next(t for t in game.state()["board"]["tiles"] if not t["opened"])
        game.press(target["x"], target["y"], button=3)
        state = game.state()
        tile = state["board"]["tiles"][target["row"] * state["board"]["columns"] + target["column"]]
        if not tile["flagged"]:
            fail("a right click did not plant a flag")
        shot = game.shot("flag")
        red = fraction(shot, target["x"] - 40, target["y"] - 20, 80, 90, height, "r>0.55&&g<0.35&&b<0.35")
        if red < 0.002:
            fail(f"no red flag at the tile ({red:.4f} of the pixels are red)")

        # The settings window.
        game.press_control("UI/Play/Setup")
        state = game.state()
        if state["state"] != "Setting":
            fail(f"the set-up button did not open the settings: {state['state']}")
        shot = game.shot("settings")
        r, g, b, _ = region(shot, width * 0.3, height * 0.45, width * 0.4, height * 0.1, height)
        if min(r, g, b) < 0.6:
            fail(f"the settings window is not shown: {r:.2f} {g:.2f} {b:.2f}")
        close = [p for p in state["controls"] if p.startswith("UI/Setting") and p.endswith("ButtonClose")]
        if not close:
            fail("the settings window has no close button")
        game.press_control(close[0])
        game.step(0.5)

        # Lose by opening a mine, then the result window.
        state = game.state()
        mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9 and not t["flagged"])
        game.press(mine["x"], mine["y"])
        game.step(2.3)
        state = game.state()
        if state["state"] != "Result":
            fail(f"no result after a loss: {state['state']}")
        shot = game.shot("result")
        r, g, b, _ = region(shot, width * 0.3, height * 0.45, width * 0.4, height * 0.08, height)
        if min(r, g, b) < 0.6:
            fail(f"the result window is not shown: {r:.2f} {g:.2f} {b:.2f}")

        if game.proc.poll() is not None:
            fail(f"the game ended on its own with {game.proc.returncode}: " + open(os.path.join(save_dir, "log.txt")).read()[-1500:])
        code = game.close()
        if code != 0:
            fail(f"closing the window exited {code}")

        # A restart shows what the close saved.
        game = Window(binary, save_dir)
        game.step(0.2)
        records = game.state()["status"]["records"]["Easy"]
        if records["playCount"] != 1:
            fail(f"the finished play was not saved on close: {records}")
        game.close()
    print("window tests passed: one window at start, resized and full screen, title, help, board, open, flag, settings, result, close and "
          "restart")


if __name__ == "__main__":
    main()
