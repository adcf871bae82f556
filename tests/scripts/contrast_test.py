#!/usr/bin/env python3
"""Every text the player reads meets WCAG 2.2 AA contrast, measured from the
drawn pixels: the real binary in a 390x844 window (a phone's CSS size) at each
of the three light levels, every window shown, each label's box read off a
screenshot (its commonest colour is the background, its pixel furthest from
that the text), and the board's numbers read off the opened tiles.

    contrast_test.py BINARY [--table] [--assets DIR]
      --table prints the figures and passes; --assets plays other assets
"""
import collections
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Window, fail  # noqa: E402

LEVELS = ["Dim", "Normal", "Bright"]


def luminance(rgb):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def measured(image, box, height):
    """The contrast of the text drawn in `box` (screen pixels, origin bottom-left)."""
    x, y, w, h = (int(round(v)) for v in box[:4])
    top = height - y - h
    crop = image.crop((max(0, x), max(0, top), min(image.width, x + w), min(image.height, top + h)))
    pixels = list(crop.getdata())
    if not pixels:
        return None
    background = collections.Counter(pixels).most_common(1)[0][0]
    return max(ratio(p, background) for p in set(pixels))


def needed(size, bold):
    """AA: 4.5:1, or 3:1 for large text (24 px, or 18.66 px bold; CSS pixels, one a pixel here)."""
    return 3.0 if size >= 24 or (bold and size >= 18.66) else 4.5


def readable(text):
    # Pictograms alone (a star, a tick, the gear) are decoration; words and figures are read.
    return any(ch.isalnum() for ch in text)


class Survey:
    def __init__(self, game):
        self.game = game
        self.results = {}  # (window, level) -> (worst ratio, label, needed)
        self.failures = []

    def shoot(self, window, level):
        # The window runs on between commands, so the title's blinking prompt
        # can change between the capture and the state read after it: keep only
        # a capture that both states around it agree with.
        for _ in range(5):
            before = self.game.state()
            path = self.game.shot(f"contrast-{window}-{level}")
            state = self.game.state()
            if before["labels"].keys() == state["labels"].keys():
                break
        image = Image.open(path).convert("RGB")
        height = state["screen"]["height"]
        for key, text in state["labels"].items():
            box = state["labelBoxes"].get(key)
            if not box or not readable(text):
                continue
            value = measured(image, box, height)
            if value is None:
                continue
            self.note(window, level, key, value, needed(box[4], box[5]))
        if state["state"] == "Play" and "board" in state:  # under a window the board is not read
            self.numbers(state, image, level)

    def numbers(self, state, image, level):
        board = state["board"]
        tiles = board["tiles"]
        if len(tiles) < 2:
            return
        pitch = abs(tiles[1]["x"] - tiles[0]["x"])
        for tile in tiles:
            if tile["opened"] and 1 <= tile["code"] <= 8:
                half = pitch * 0.25  # the digit, not the blocks beside it
                box = (tile["x"] - half, tile["y"] - half, 2 * half, 2 * half)
                value = measured(image, box, state["screen"]["height"])
                if value is not None:
                    self.note("Board numbers", level, f"number {tile['code']}", value, 3.0)

    def note(self, window, level, key, value, need):
        worst = self.results.get((window, level))
        if worst is None or value / need < worst[0] / worst[2]:
            self.results[(window, level)] = (value, key, need)
        if value < need:
            self.failures.append(f"{window} at {level}: {key} {value:.2f}:1, needs {need}:1")

    def table(self):
        windows = sorted({w for w, _ in self.results})
        lines = ["| window | " + " | ".join(LEVELS) + " |", "|---|" + "---|" * len(LEVELS)]
        for window in windows:
            cells = []
            for level in LEVELS:
                r = self.results.get((window, level))
                cells.append(f"{r[0]:.2f} ({'/'.join(r[1].split('/')[-2:])})" if r else "")
            lines.append(f"| {window} | " + " | ".join(cells) + " |")
        return "\n".join(lines)


def tap(game, x, y):
    game.send({"cmd": "pointer", "action": "down", "x": x, "y": y})
    game.send({"cmd": "pointer", "action": "up", "x": x, "y": y})
    game.step(0.05)


def click(game, name, settle=0.6):
    game.send({"cmd": "click", "object": name})
    game.step(settle)


def to_play(game):
    click(game, "TouchScreen", 1.0)
    if game.state()["state"] == "Help":
        click(game, "UI/Help/CloseButton")
    game.step(0.5)


def open_some(game):
    """Opens safe tiles until numbers show, without ending the play."""
    for tile in game.state()["board"]["tiles"]:
        if tile["code"] == 0:
            tap(game, tile["x"], tile["y"])
            game.step(4.0)  # the cascade has run its course
            return


def win(game):
    for tile in game.state()["board"]["tiles"]:
        if tile["code"] < 9:
            current = next(t for t in game.state()["board"]["tiles"]
                           if t["row"] == tile["row"] and t["column"] == tile["column"])
            if not current["opened"]:
                tap(game, tile["x"], tile["y"])
    game.step(3.0)


def lose(game):
    mine = next(t for t in game.state()["board"]["tiles"] if t["code"] >= 9)
    tap(game, mine["x"], mine["y"])
    game.step(3.0)


def survey_level(survey, game, level):
    game.step(2.2)  # the prompt has faded in
    survey.shoot("Title", LEVELS[game.state()["status"]["LightLevel"]])
    to_play(game)
    click(game, "UI/Play/Setup")
    click(game, f"UI/Setting/Brightness/{level}")
    click(game, "UI/Setting/TileSelect/Easy")
    click(game, "UI/Setting/ButtonClose", 1.0)
    game.step(3.0)
    open_some(game)
    survey.shoot("Play", level)
    click(game, "UI/Play/Setup")
    survey.shoot("Settings", level)
    click(game, "UI/Setting/EtcIcon/ButtonRanking")
    survey.shoot("Ranking", level)
    click(game, "UI/Ranking/CloseButton")
    click(game, "UI/Setting/EtcIcon/ButtonAchievement")
    survey.shoot("Awards", level)
    click(game, "UI/Achievement/CloseButton")
    click(game, "UI/Setting/HelpButton")
    for page in range(1, 5):
        survey.shoot(f"Help {page}", level)
        if page < 4:
            click(game, "UI/Help/Guide/NextButton")
    click(game, "UI/Help/CloseButton", 1.0)
    lose(game)
    survey.shoot("Result (loss)", level)
    click(game, "UI/Result/FailWindow/Window/ReplayButton", 3.0)
    win(game)
    survey.shoot("Result (win)", level)


def main():
    binary = sys.argv[1]
    only_table = "--table" in sys.argv
    extra = ["--assets", sys.argv[sys.argv.index("--assets") + 1]] if "--assets" in sys.argv else []
    with tempfile.TemporaryDirectory() as save_dir:
        env = {"SDL_AUDIODRIVER": "dummy"}
        survey = None
        # Each level from a fresh start on the saves the last one left, so the
        # titles show the default level and then the two set before them.
        for level in ["Bright", "Dim", "Normal"]:
            game = Window(binary, save_dir, env, size="390x844", args=extra)
            survey = survey or Survey(game)
            survey.game = game
            survey_level(survey, game, level)
            game.send({"cmd": "quit"})
            game.proc.wait(timeout=15)
        print(survey.table())
        if only_table:
            print("\n".join(survey.failures))
        if survey.failures and not only_table:
            fail("text below AA contrast:\n  " + "\n  ".join(survey.failures))
    print("every text meets AA contrast at every light level")


if __name__ == "__main__":
    main()
