#!/usr/bin/env python3
"""The web build as a phone app: the site folder holds exactly what a host
serves, the page installs (manifest, icons), a second visit plays with the
network off, a new build replaces the offline copy as a whole, a recorded play
asks for persistent storage, and under Chromium's own autoplay policy the
sound waits for the first touch."""
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import Page, Server, _SiteHandler, start_browser  # noqa: E402
from web_test import enter_play, expect, tile_at, wait_for  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE_FILES = {"index.html", "minesweeper3d.js", "minesweeper3d.wasm", "minesweeper3d.data", "manifest.webmanifest",
              "sw.js", "favicon.ico", "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png",
              "icons/apple-touch-icon.png", "later.json"}


def site_listing(folder):
    found = set()
    for base, _, names in os.walk(folder):
        found.update(os.path.relpath(os.path.join(base, n), folder).replace(os.sep, "/") for n in names)
    return found


def later_paths(folder):
    with open(os.path.join(folder, "later.json")) as f:
        return json.load(f)


def worker_files(folder):
    with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("const FILES = ") + len("const FILES = ")
    return json.loads(text[start:text.index(";\n", start)])


def test_site_folder_holds_what_a_host_serves(folder):
    later = {re.sub(r"\.wav$", ".opus", path) for path in later_paths(folder)}
    expect(any(p.startswith("scenes/") for p in later) and any(p.startswith("audio/") for p in later),
           f"the boards and the sounds come later: {sorted(later)}")
    listing = site_listing(folder)
    expect(listing == SITE_FILES | later, f"the site holds exactly the served files: extra "
           f"{sorted(listing - SITE_FILES - later)}, missing {sorted(SITE_FILES | later - listing)}")
    expect(set(worker_files(folder)) == listing - {"sw.js"}, "the service worker keeps every file of the site")
    print("the site folder: exactly the files a host serves, all of them kept for offline play")


def test_installable(page):
    page.open(query="")
    manifest = page.driver.execute_cdp_cmd("Page.getAppManifest", {})
    expect(manifest.get("url", "").endswith("/manifest.webmanifest"), f"the page links its manifest: {manifest}")
    expect(not manifest.get("errors"), f"the manifest parses clean: {manifest.get('errors')}")
    fields = json.loads(manifest["data"])
    expect(fields["display"] in ("fullscreen", "standalone") and fields["orientation"] == "portrait",
           f"full screen and portrait: {fields}")
    purposes = {(icon["sizes"], icon.get("purpose", "any")) for icon in fields["icons"]}
    expect({("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= purposes, f"the icons: {purposes}")
    errors = page.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
    expect(errors == [], f"Chromium can install it: {errors}")
    for link in ("favicon.ico", "icons/apple-touch-icon.png"):
        status = page.driver.execute_script(
            "return fetch(arguments[0], {cache: 'no-store'}).then(r => r.status)", page.base_url + link)
        expect(status == 200, f"{link} is served ({status})")
    print("installable: the manifest parses clean and Chromium reports no installability error")


def offline(page, off):
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": off, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def test_second_visit_plays_offline_and_asks_to_keep_the_records(page):
    page.open()
    expect(page.driver.execute_script("return navigator.serviceWorker.controller") is None,
           "the first visit plays without a service worker")
    state = enter_play(page)
    wait_for(page, "window.minesweeper3d.offlineReady", "the site is kept for offline play", timeout=30)
    expect("Persistent storage" not in page.console(), "no storage request before a play is recorded")
    mine = next(t for t in state["board"]["tiles"] if t["code"] >= 9)
    page.tap(mine["x"], mine["y"])
    page.step(0.5)
    asked = [line for line in page.console().splitlines() if "Persistent storage" in line]
    expect(len(asked) == 1, f"a recorded play asks once to keep the records, and logs the answer: {asked}")
    print(asked[0].split('"')[-2] if '"' in asked[0] else asked[0])

    offline(page, True)
    try:
        page.reload()
        expect(page.driver.execute_script("return !!navigator.serviceWorker.controller"),
               "the second visit is served by the service worker")
        state = enter_play(page)
        safe = next(t for t in state["board"]["tiles"] if t["code"] < 9)
        page.tap(safe["x"], safe["y"])
        page.step(0.3)
        expect(tile_at(page.state(), safe["row"], safe["column"])["opened"], "offline, a tap opens a tile")
        sounds = sum(path.endswith(".wav") for path in later_paths(page.folder))
        wait_for(page, f"window.minesweeper3d.soundsArrived === {sounds}", "offline, every sound arrives")
    finally:
        offline(page, False)
    print("a second visit with the network off starts and plays; a recorded play asks to keep the records")


def cache_names(page):
    return page.driver.execute_async_script("caches.keys().then(arguments[arguments.length - 1])")


def test_new_build_arrives_where_nothing_is_lost(driver, folder):
    """A second build deployed under an open page: it waits through the play,
    and takes over at the next start (a reload), with a cache of its own."""
    with tempfile.TemporaryDirectory() as scratch:
        site = os.path.join(scratch, "site")
        shutil.copytree(folder, site)
        server = Server(site)
        try:
            page = Page(driver, server.url)
            page.open()
            page.step(0.1)  # the first frame starts what comes after it
            wait_for(page, "window.minesweeper3d.offlineReady", "the first build is kept", timeout=30)
            old = cache_names(page)
            page.open()  # a second visit, served by the worker
            enter_play(page)
            page_file = os.path.join(site, "index.html")
            with open(page_file, encoding="utf-8") as f:
                text = f.read()
            with open(page_file, "w", encoding="utf-8") as f:
                f.write(text.replace("<title>Minesweeper 3D</title>", "<title>Minesweeper 3D, next build</title>"))
            subprocess.run([sys.executable, os.path.join(ROOT, "web", "precache.py"), "--site", site,
                            "--template", os.path.join(ROOT, "web", "sw.js"), "--files", *worker_files(site)],
                           check=True)
            driver.execute_async_script("navigator.serviceWorker.getRegistration().then(r => r.update())"
                                        ".then(() => arguments[0](), () => arguments[0]())")
            wait_for(page, "navigator.serviceWorker.getRegistration().then(r => window.waiting = !!(r && r.waiting))"
                     " && window.waiting", "the new build's worker waits", timeout=30)
            time.sleep(3.0)
            expect(page.state()["state"] == "Play" and not driver.execute_script(
                "return document.title.includes('next build')"), "a play goes on undisturbed on its own build")
            expect(cache_names(page) != [] and old[0] in cache_names(page), "the old build's files stay for its page")
            page.open()  # the next start: on the title, the new build takes over and the page starts again on it
            wait_for(page, "document.title.includes('next build')", "the new build at the next start", timeout=30)
            page.wait_ready(30)
            new = cache_names(page)
            expect(len(old) == 1 and len(new) == 1 and new != old, f"one cache per build, the old one gone: {old} {new}")
            served = driver.execute_script(
                "return performance.getEntriesByType('resource').map(e => e.name)"
                ".filter(n => /minesweeper3d\\.(js|wasm|data)$/.test(n)).length")
            expect(served >= 1, "the new page loaded its own files")
        finally:
            server.close()
    print("a new build deployed under a play waits through it and arrives at the next start, with a cache of its own")


def site_without(folder, scratch, missing):
    site = os.path.join(scratch, missing.replace("/", "_"))
    shutil.copytree(folder, site)
    os.remove(os.path.join(site, missing))
    return Server(site)


def test_files_that_do_not_arrive(driver, folder):
    with tempfile.TemporaryDirectory() as scratch:
        server = site_without(folder, scratch, "audio/button.opus")
        try:
            page = Page(driver, server.url)
            page.open()
            state = enter_play(page)
            safe = next(t for t in state["board"]["tiles"] if t["code"] < 9)
            page.tap(safe["x"], safe["y"])
            page.step(0.3)
            expect(tile_at(page.state(), safe["row"], safe["column"])["opened"], "without a sound the game plays on")
        finally:
            server.close()
        server = site_without(folder, scratch, "scenes/Map_9X14_2.json")
        try:
            Page(driver, server.url).open()
        except SystemExit as failure:
            expect("A board of the game is missing" in str(failure), f"a missing board is reported: {failure}")
        else:
            expect(False, "a missing board is reported, not waited for")
        finally:
            server.close()
    print("a sound that does not arrive leaves the game silent; a board that does not is reported")


class PlainTypeServer(Server):
    """Sends the wasm as plain bytes (application/octet-stream), as some hosts do."""

    def __init__(self, folder):
        super().__init__(folder)
        handler = type("PlainTypeHandler", (_SiteHandler,),
                       {"extensions_map": {**_SiteHandler.extensions_map, ".wasm": "application/octet-stream"}})
        self.httpd.RequestHandlerClass = functools.partial(handler, directory=folder)


def test_the_page_paints_first_and_the_game_keeps_its_context(driver, folder):
    """"Loading…" is on the screen before the title, the canvas's context the
    page made is the one the game draws with, and a host that does not name the
    wasm's type still starts the game."""
    for server_type in (Server, PlainTypeServer):
        server = server_type(folder)
        try:
            page = Page(driver, server.url)
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            page.open(query="")
            start = driver.execute_script("""
                const paint = performance.getEntriesByName("first-contentful-paint")[0];
                const title = performance.getEntriesByName("ms3d-first-frame")[0];
                const gl = document.getElementById("canvas").getContext("webgl2");
                return { paint: paint && paint.startTime, title: title && title.startTime,
                         attributes: gl && gl.getContextAttributes() };""")
            expect(start["paint"] is not None and start["title"] is not None and start["title"] > start["paint"],
                   f"the page paints before the title's first frame ({server_type.__name__}): {start}")
            attributes = start["attributes"] or {}
            expect(attributes.get("preserveDrawingBuffer") is True and attributes.get("alpha") is False
                   and attributes.get("depth") is True,
                   f"the canvas's context keeps its picture, as the game draws it ({server_type.__name__}): {attributes}")
            page.console()
            logged = next((line for line in reversed(page.log) if "WebGL 2 on" in line), "")
            expect(("4x MSAA" in logged) == bool(attributes.get("antialias")),
                   f"the log says what the context does: {logged!r} against {attributes}")
        finally:
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
            server.close()
    print("the page paints before the title; the game draws with the page's context, which keeps its "
          "picture; a wasm sent as plain bytes starts too")


class CutShortServer(Server):
    """Serves the site whole, except to the service worker's install: once sw.js
    has been served, the next download of the wasm is a 200 that is short and
    the next of the data has no length and ends as its connection drops."""

    CUTS = {"minesweeper3d.wasm": "short", "minesweeper3d.data": "dropped"}

    def __init__(self, folder):
        super().__init__(folder)
        self.httpd.RequestHandlerClass = functools.partial(self.Handler, self, directory=folder)
        self.armed = False
        self.cut = []

    class Handler(_SiteHandler):
        def __init__(self, server_state, *args, **kwargs):
            self.state = server_state
            super().__init__(*args, **kwargs)

        def do_GET(self):
            name = self.path.split("?")[0].lstrip("/")
            if name == "sw.js":
                self.state.armed = True
            how = CutShortServer.CUTS.get(name) if self.state.armed and name not in self.state.cut else None
            if not how:
                return super().do_GET()
            self.state.cut.append(name)
            with open(self.translate_path(self.path), "rb") as f:
                half = f.read()
            half = half[:len(half) // 2]
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(name))
            if how == "short":
                self.send_header("Content-Length", str(len(half)))
            self.end_headers()
            self.wfile.write(half)
            self.close_connection = True


def test_cut_short_downloads_never_break_a_later_visit(driver, folder):
    server = CutShortServer(folder)
    try:
        page = Page(driver, server.url)
        page.open()
        page.step(0.1)  # the first frame starts what comes after it, the worker last
        deadline = time.time() + 30
        while len(server.cut) < 2 and time.time() < deadline:
            time.sleep(0.1)
        expect(len(server.cut) == 2, f"the worker's install downloaded the files cut short: {server.cut}")
        time.sleep(1)  # the install checks them
        page.open()  # the next visit, the network whole again
        expect(page.driver.execute_script("return performance.getEntriesByType('navigation')[0].type") == "navigate",
               "the next visit starts at once, not after dropping a broken copy and loading again")
        page.step(0.1)
        wait_for(page, "window.minesweeper3d.offlineReady", "the next visit keeps the site whole", timeout=30)
        offline(page, True)
        try:
            page.reload()
            expect(page.driver.execute_script("return !!navigator.serviceWorker.controller"),
                   "offline, the visit after is served by the worker")
        finally:
            offline(page, False)
        # A kept file damaged in the browser's storage: the page drops the copy and fetches again.
        page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            caches.keys().then((names) => caches.open(names[0])).then(async (cache) => {
              const kept = await cache.match("minesweeper3d.data");
              const body = await kept.arrayBuffer();
              await cache.put("minesweeper3d.data", new Response(body.slice(0, body.byteLength / 2), kept));
            }).then(done, done);""")
        page.reload()
        size = os.path.getsize(os.path.join(folder, "minesweeper3d.data"))
        wait_for(page, "caches.keys().then((n) => caches.open(n[0])).then((c) => c.match('minesweeper3d.data'))"
                 ".then((r) => r && r.arrayBuffer()).then((b) => window.keptBytes = b ? b.byteLength : 0) && "
                 f"window.keptBytes === {size}", "the damaged copy is dropped and kept whole again", timeout=30)
    finally:
        server.close()
    print("downloads cut short for the worker's install are not kept; the next visit starts and keeps the site"
          " whole; a damaged kept file is dropped and fetched again")


def test_sound_waits_for_the_first_touch(folder):
    server = Server(folder)
    driver = start_browser(autoplay_on_load=False)
    try:
        page = Page(driver, server.url)
        page.open()
        wait_for(page, "window.minesweeper3d.laterArrived", "the sounds arrive", timeout=30)
        page.step(2.0)
        context = "Module.ms3dAudio && Module.ms3dAudio.context && Module.ms3dAudio.context.state"
        state = driver.execute_script("return " + context)
        expect(state in (None, "suspended"), f"the title is silent before a touch (the sound's state: {state})")
        music = "[...Module.ms3dAudio.voices.values()].some(v => v.loop && {})"
        expect(driver.execute_script("return " + music.format("!v.source")), "the title's music waits for the touch")
        page.press_control(page.state(), "UI/Title/TouchScreen")
        wait_for(page, f"({context}) === 'running'", "the first touch starts the sound")
        wait_for(page, music.format("v.source"), "the music plays from the first touch")
    finally:
        driver.quit()
        server.close()
    print("under Chromium's own autoplay policy: no running sound on the title, the music waiting;"
          " running after the first touch, the music with it")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "site")
    expect(os.path.exists(os.path.join(folder, "index.html")), f"no web site in {folder}: run make web")
    test_site_folder_holds_what_a_host_serves(folder)
    server = Server(folder)
    driver = start_browser()
    try:
        # Its own origin: the install check's visit registers the worker, and the
        # next test needs a first visit.
        install_server = Server(folder)
        try:
            test_installable(Page(driver, install_server.url))
        finally:
            install_server.close()
        page = Page(driver, server.url)
        page.folder = folder
        test_second_visit_plays_offline_and_asks_to_keep_the_records(page)
        test_new_build_arrives_where_nothing_is_lost(driver, folder)
        test_files_that_do_not_arrive(driver, folder)
        test_the_page_paints_first_and_the_game_keeps_its_context(driver, folder)
        test_cut_short_downloads_never_break_a_later_visit(driver, folder)
    finally:
        driver.quit()
        server.close()
    test_sound_waits_for_the_first_touch(folder)


if __name__ == "__main__":
    main()
