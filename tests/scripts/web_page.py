"""The web build in headless Chromium as a phone: a local server for the
site folder (gzipping as a static host does), a phone-sized page (390x844 CSS pixels, pixel ratio 3, touch),
real touches through the DevTools protocol, the automation interface through
window.minesweeper3d.control, and screenshots. Used by the browser tests and
by the performance figures."""
import base64
import email.utils
import functools
import gzip
import http.server
import io
import json
import os
import shutil
import threading
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

PHONE = {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True}


class Server:
    """A site folder on 127.0.0.1 at a free port, on a thread of its own.
    isolated=True sends the headers that make its pages cross-origin isolated
    (what the browser's memory measurement needs); `pages` are extra files,
    path to bytes, served beside the folder's."""

    def __init__(self, folder, isolated=False, pages=None):
        handler = functools.partial(_SiteHandler, directory=folder, isolated=isolated, pages=pages or {})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Files as a static host serves them: text and wasm gzipped when the browser
    accepts it, revalidated by their modification time."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}
    PACKED = (".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".svg", ".ico")
    _packed = {}

    def __init__(self, *args, isolated=False, pages=None, **kwargs):
        self.isolated, self.pages = isolated, pages or {}
        super().__init__(*args, **kwargs)

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def do_GET(self):
        extra = self.pages.get(self.path.split("?")[0])
        if extra is not None:
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(extra)))
            self.end_headers()
            self.wfile.write(extra)
            return
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not (os.path.isfile(path) and path.endswith(self.PACKED)
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            return super().do_GET()
        stamp = os.stat(path).st_mtime
        modified = email.utils.formatdate(int(stamp), usegmt=True)
        if self.headers.get("If-Modified-Since") == modified:
            self.send_response(304)
            self.end_headers()
            return
        key = (path, stamp)
        if key not in self._packed:
            with open(path, "rb") as f:
                self._packed[key] = gzip.compress(f.read(), 9)
        body = self._packed[key]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def chromium_binary():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("FAIL: no chromium on PATH (make deps installs it)")


def start_browser(extra_args=(), phone=PHONE, autoplay_on_load=True):
    """autoplay_on_load=False keeps Chromium's own policy: sound waits for the first touch."""
    options = webdriver.ChromeOptions()
    options.binary_location = chromium_binary()
    arguments = ["--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
                 "--disable-background-timer-throttling",
                 "--disable-renderer-backgrounding", "--window-size=390,844", *extra_args]
    if autoplay_on_load:
        arguments.append("--autoplay-policy=user-gesture-required")
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for argument in arguments:
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {"deviceMetrics": phone})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


class Page:
    """One tab on the game. Positions are the engine's: canvas pixels, origin bottom-left."""

    def __init__(self, driver, base_url):
        self.driver = driver
        self.base_url = base_url
        self.log = []

    def open(self, query="automation&seed=11", timeout=30):
        self.driver.get(self.base_url + "index.html" + ("?" + query if query else ""))
        self.wait_ready(timeout)

    def clear_storage(self):
        """Empties the origin's storage from a page without the game, which would save again as it leaves."""
        self.driver.get(self.base_url + "no-game-here")
        self.driver.execute_script("localStorage.clear()")

    def reload(self, timeout=30):
        self.driver.refresh()
        self.wait_ready(timeout)

    def wait_ready(self, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            failure = self.driver.execute_script("return document.querySelector('#loading.failed .label')?.textContent")
            if failure:
                raise SystemExit(f"FAIL: the page reports: {failure}\n{self.console()}")
            # Ready, with every file that comes after the first frame (the boards, the sounds).
            if self.driver.execute_script(
                    "return !!(window.minesweeper3d && window.minesweeper3d.ready && window.minesweeper3d.laterArrived)"):
                self.size = self.driver.execute_script(
                    "const c = document.getElementById('canvas');"
                    "return [c.width, c.height, c.clientWidth, c.clientHeight];")
                return
            time.sleep(0.05)
        raise SystemExit(f"FAIL: the game was not ready within {timeout} s\n{self.console()}")

    def console(self):
        self.log += [entry["message"] for entry in self.driver.get_log("browser")]
        return "\n".join(self.log[-40:])

    # The automation interface.
    def send(self, command):
        line = command if isinstance(command, str) else json.dumps(command)
        answer = self.driver.execute_script("return window.minesweeper3d.control(arguments[0])", line)
        return json.loads(answer)

    def ok(self, command):
        answer = self.send(command)
        if not answer.get("ok"):
            raise SystemExit(f"FAIL: {command} failed: {answer}")
        return answer

    def state(self):
        return self.ok({"cmd": "state"})["state"]

    def wait_for(self, condition, what="the expected state", timeout=10):
        """The state once `condition` holds of it; a failure naming `what` after `timeout` seconds."""
        deadline = time.time() + timeout
        state = self.state()
        while not condition(state):
            if time.time() > deadline:
                raise SystemExit(f"FAIL: the game did not reach {what}: {state['state']}")
            time.sleep(0.1)
            state = self.state()
        return state

    def step(self, seconds):
        return self.ok({"cmd": "step", "seconds": seconds})

    # Real touches, in CSS pixels of the viewport.
    def css(self, x, y):
        width, height, css_width, css_height = self.size
        return x * css_width / width, (height - y) * css_height / height

    def touch(self, kind, x=None, y=None):
        points = []
        if x is not None:
            cx, cy = self.css(x, y)
            points = [{"x": cx, "y": cy, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, x, y, hold=1 / 60, step=True):
        """A finger down at (x, y) for `hold` seconds of game time, then up."""
        self.touch("touchStart", x, y)
        if step:
            self.step(hold)
        self.touch("touchEnd")
        if step:
            self.step(1 / 60)

    def press_control(self, state, path, hold=1 / 60):
        rect = state["controls"].get(path)
        if rect is None:
            raise SystemExit(f"FAIL: no control {path} among {sorted(state['controls'])}")
        x, y, w, h = rect
        self.tap(x + w / 2, y + h / 2, hold)

    def screenshot(self):
        """The page as the phone shows it, in device pixels, top row first."""
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def patch(self, image, x, y, radius=30):
        """The square of the screenshot around engine position (x, y)."""
        width, height, _, _ = self.size
        sx, sy = image.width / width, image.height / height
        cx, cy = x * sx, (height - y) * sy
        r = radius * sx
        return image.crop((int(cx - r), int(cy - r), int(cx + r), int(cy + r)))


def difference(a, b):
    """Mean absolute difference of two same-sized images, 0 to 255."""
    pixels_a, pixels_b = a.tobytes(), b.tobytes()
    return sum(abs(p - q) for p, q in zip(pixels_a, pixels_b)) / max(1, len(pixels_a))


def run_page_tests(folder, tests):
    """Each test on one page of one browser, from empty storage."""
    server = Server(folder)
    driver = start_browser()
    try:
        page = Page(driver, server.url)
        for test in tests:
            page.clear_storage()
            test(page)
    finally:
        driver.quit()
        server.close()
