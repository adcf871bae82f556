#!/usr/bin/env python3
"""Writes the window prefabs (result, settings, ranking, awards, help) to
assets/prefabs/. Each panel sits under the main scene's "UI" canvas
(1080 x 1920 reference) and is placed there by name, so scene paths in
references start with "UI/<Panel>".

    python3 tools/scenegen/panels.py [--assets DIR] [--check]

--check writes nothing and fails when the committed files differ.
"""
import argparse
import json
import pathlib
import sys

from scenefile import ASSETS, GOLD, INK, PRIMARY, WHITE, emit, image, node, rect, stretch, text

MUTED = "#546e7a"
CARD = "#fdfbf7f2"
CHIP = "#eef1f3"
SECONDARY = "#0277bd"
GREEN = "#66bb6a"
SHADE = "#0b131c8c"
TILE = "#8fb3d9"
TILE_EDGE = "#5f86ad"
OPENED = "#eef3f7"


def label(name, value, pos=(0, 0), size=(800, 80), font=48, color=INK, bold=False, align="Center", active=True):
    return node(name, [rect(pos, size), text(value, font, color, bold, align)], active=active)


def backdrop(material):
    # The board as the blur camera sees it, darkened; it also keeps touches off the board.
    return [node("Backdrop", [stretch(), image(WHITE, material=material)]),
            node("Shade", [stretch(), image(SHADE)])]


def card(name, pos, size, children=(), color=CARD, radius=56):
    return node(name, [rect(pos, size), image(color, radius)], children)


def button(name, caption, pos, size, color=PRIMARY, font=52, text_color=WHITE, radius=None, **image_extra):
    radius = size[1] / 2 if radius is None else radius
    return node(name, [rect(pos, size), image(color, radius, **image_extra), {"type": "Button"}],
                [label("Label", caption, (0, 0), size, font, text_color, True)])


def circle(name, pos, diameter, color, children=(), active=True, **extra):
    return node(name, [rect(pos, (diameter, diameter)), image(color, diameter / 2, **extra)], children, active)


# ---------------------------------------------------------------- settings

def chip_toggle(panel, group, name, caption, pos, size, method, index, align="Center", tick=True):
    path = f"UI/{panel}/{group}/{name}"
    width, height = size
    mark_children = []
    if tick:
        mark_children.append(label("Tick", "\u2713", (width / 2 - 60, 0), (70, 70), 52, PRIMARY, True))
    return node(name, [
        rect(pos, size), image(CHIP, 40),
        {"type": "Toggle", "group": f"UI/{panel}/{group}", "checkmark": f"{path}/Checkmark",
         "onValueChanged": [{"target": f"UI/{panel}", "component": "SettingWindowControl",
                             "method": method, "arg": index}]}], [
        node("Checkmark", [stretch(), image("#ffe7dd", 40, outline=6, outlineColor=PRIMARY)], mark_children,
             active=False),
        label("Label", caption, (0, 0), (width - 80, height), 48 if align == "Left" else 44, INK, True, align),
    ])


def sound_toggle():
    width, height = 860, 112
    switch_x = width / 2 - 110
    return node("SoundToggle", [
        rect((0, 22), (width, height)), image(CHIP, 40),
        # On, as the status starts: the first showing then leaves the music alone.
        {"type": "Toggle", "isOn": True, "checkmark": "UI/Setting/SoundToggle/Switch/On",
         "accessibleName": "Sound and vibration"}], [
        label("Icon", "\u266a", (-width / 2 + 70, 0), (80, 80), 56, PRIMARY, True),
        label("Label", "Sound & vibration", (-width / 2 + 120 + 300, 0), (600, height), 44, INK, True, "Left"),
        node("Switch", [rect((switch_x, 0), (150, 80)), image("#cfd8dc", 40)], [
            circle("Knob", (-35, 0), 64, WHITE),
            node("On", [stretch(), image(PRIMARY, 40)], [circle("Knob", (35, 0), 64, WHITE)], active=False),
        ]),
    ])


def caption(name, value, y):
    return label(name, value, (0, y), (860, 56), 40, MUTED, True, "Left")


def setting_panel():
    sizes = [("Easy", "Easy 7\u00d711"), ("Normal", "Normal 9\u00d714"), ("Hard", "Hard 11\u00d717")]
    levels = [("Dim", "Dim"), ("Normal", "Normal"), ("Bright", "Bright")]
    tile_select = node("TileSelect", [rect((0, 436), (860, 356)), {"type": "ToggleGroup", "allowSwitchOff": False}],
                       [chip_toggle("Setting", "TileSelect", key, text_, (0, 122 - 122 * i), (860, 112),
                                    "OnValueChangedMapSize", i, "Left")
                        for i, (key, text_) in enumerate(sizes)])
    brightness = node("Brightness", [rect((0, 150), (860, 112)), {"type": "ToggleGroup", "allowSwitchOff": False}],
                      [chip_toggle("Setting", "Brightness", key, text_, (-292 + 292 * i, 0), (276, 112),
                                   "OnValueChangedLightLevel", i, tick=False)
                       for i, (key, text_) in enumerate(levels)])
    statistics = node("StatisticText", [rect((0, -210), (860, 220)), image(CHIP, 40)], [
        node("Text", [rect((0, 0), (780, 210)),
                      text("Play games: 0\nWin rate:  0.00 % \nBest Time: No Record \nTotal Play Time: 0h0m0s",
                           42, INK, False, "Left")]),
    ])
    etc = node("EtcIcon", [rect((0, -398), (860, 112))], [
        button("ButtonReview", "\u2605 Rate us", (-292, 0), (276, 112), SECONDARY, 44),
        button("ButtonRanking", "Ranking", (0, 0), (276, 112), SECONDARY, 44),
        button("ButtonAchievement", "Awards", (292, 0), (276, 112), SECONDARY, 44),
    ])
    return node("Setting", [stretch(), {"type": "SettingWindowControl", "helpButton": "UI/Setting/HelpButton"}], [
        *backdrop("Blur2"),
        card("Card", (0, 0), (940, 1600)),
        label("Title", "Settings", (0, 716), (700, 110), 84, INK, True),
        caption("SizeCaption", "Board size", 646),
        tile_select,
        caption("LightCaption", "Light", 232),
        brightness,
        sound_toggle(),
        caption("StatisticCaption", "Records of this size", -72),
        statistics,
        etc,
        button("HelpButton", "How to play", (0, -528), (860, 112), WHITE, 48, SECONDARY, outline=5,
               outlineColor=SECONDARY),
        button("ButtonClose", "Close", (0, -676), (860, 124), PRIMARY, 56),
    ])


# ---------------------------------------------------------------- result

def result_row(y, caption_name, caption_text, value_name, value_text):
    return [
        node(f"{value_name}Row", [rect((0, y), (780, 104)), image(CHIP, 36)]),
        label(caption_name, caption_text, (-150, y), (420, 104), 44, MUTED, True, "Left"),
        label(value_name, value_text, (150, y), (420, 104), 56, INK, True, "Right"),
    ]


def review_request():
    return node("ReviewRequest", [stretch(), image("#0b131ccc"), {"type": "RequestReviewControl"}], [
        card("Card", (0, 0), (860, 640)),
        label("Stars", "\u2605 \u2605 \u2605 \u2605 \u2605", (0, 200), (700, 100), 72, GOLD, True),
        label("Message", "Enjoying the game?", (0, 70), (800, 100), 68, INK, True),
        label("Hint", "A rating helps other players find it.", (0, -30), (800, 70), 40, MUTED),
        button("CloseButton", "Later", (-200, -190), (340, 120), SECONDARY, 52),
        button("RequestButton", "Rate it", (200, -190), (340, 120), PRIMARY, 52),
    ], active=False)


def result_window(name, title, cleared):
    if cleared:
        badge = circle("Badge", (0, 530), 180, GOLD, [label("Icon", "\u2605", (0, 4), (180, 180), 110, WHITE, True)],
                       outline=8, outlineColor=WHITE)
    else:
        badge = circle("Badge", (0, 530), 180, "#37474f", [
            circle("Spark", (38, 40), 34, "#ff7043"),
            label("Icon", "!", (0, 0), (180, 180), 110, WHITE, True)], outline=8, outlineColor=WHITE)
    window = card("Window", (0, 60), (900, 1060), [
        badge,
        label("Title", title, (0, 370), (800, 130), 96, INK, True),
        *result_row(220, "TileSizeCaption", "Board", "TileSize", "Easy"),
        *result_row(100, "TimeCaption", "Time", "Time", "00:00:00"),
        *result_row(-20, "BombDisposalCaption", "Mines flagged", "BombDisposal", "0 / 0"),
        node("BestRecord", [rect((0, -150), (440, 88)), image(GOLD, 44)],
             [label("Label", "\u2605 New best! \u2605", (0, 0), (440, 88), 46, INK, True)], active=False),
        button("ReplayButton", "Replay", (0, -370), (620, 136), PRIMARY, 60),
    ])
    return node(name, [stretch(), {"type": "ResultWindowControl"}], [window, review_request()])


def result_panel():
    return node("Result", [stretch()], [
        *backdrop("Blur1"),
        button("ButtonRanking", "\u2605 Ranking", (0, -640), (560, 120), SECONDARY, 52),
        result_window("ClearWindow", "Cleared!", True),
        result_window("FailWindow", "Boom!", False),
    ])


# ---------------------------------------------------------------- ranking

def stat_column(name, caption_text, x, width):
    return node(name, [rect((x, -40), (width, 150))], [
        label("Value", "0", (0, 22), (width, 70), 44, INK, True),
        label("Caption", caption_text, (0, -40), (width, 50), 40, MUTED),
    ])


def ranking_card(key, dims, accent, y):
    return card(key, (0, y), (860, 320), [
        node("Accent", [rect((-430 + 30, 95), (16, 70)), image(accent, 8)]),
        label("Name", key, (-430 + 60 + 200, 95), (400, 80), 56, INK, True, "Left"),
        label("Size", dims, (430 - 40 - 150, 95), (300, 80), 40, MUTED, True, "Right"),
        stat_column("Best", "Best time", -285, 290),
        stat_column("Plays", "Plays", -65, 150),
        stat_column("Wins", "Wins", 85, 150),
        stat_column("Rate", "Win rate", 295, 270),
    ], color=CHIP, radius=44)


def close_button(y):
    return button("CloseButton", "Close", (0, y), (860, 124), PRIMARY, 56)


def ranking_panel():
    return node("Ranking", [stretch(), {"type": "RankingPanel"}], [
        *backdrop("Blur2"),
        card("Window", (0, 0), (940, 1500), [
            label("Title", "Ranking", (0, 640), (700, 110), 84, INK, True),
            ranking_card("Easy", "7\u00d711", GREEN, 400),
            ranking_card("Normal", "9\u00d714", SECONDARY, 50),
            ranking_card("Hard", "11\u00d717", PRIMARY, -300),
        ]),
        close_button(-635),
    ])


# ---------------------------------------------------------------- awards

def award_row(index, y):
    return node(f"Row{index}", [rect((0, y), (860, 126)), image(CHIP, 36)], [
        circle("Open", (-382, 0), 76, "#00000000", outline=5, outlineColor="#b0bec5"),
        circle("Check", (-382, 0), 76, GREEN, [label("Mark", "\u2713", (0, 0), (76, 76), 50, WHITE, True)],
               active=False),
        label("Title", "Award", (50, 24), (760, 56), 40, INK, True, "Left"),
        label("Detail", "", (50, -30), (760, 48), 40, MUTED, False, "Left"),
    ])


def achievement_panel():
    return node("Achievement", [stretch(), {"type": "AchievementPanel"}], [
        *backdrop("Blur2"),
        card("Window", (0, 0), (940, 1600), [
            label("Title", "Awards", (0, 706), (700, 110), 84, INK, True),
            label("Summary", "0 / 8 earned", (0, 628), (700, 60), 42, MUTED, True),
            node("List", [rect((0, 0), (860, 1100))], [award_row(i, 510 - 140 * i) for i in range(8)]),
        ]),
        close_button(-690),
    ])


# ---------------------------------------------------------------- help

def tile(name, pos, opened=False, number=None, flag=False, size=150, glow=False):
    extra = {"outline": 6, "outlineColor": PRIMARY} if glow else {"outline": 5, "outlineColor": TILE_EDGE}
    if opened and not glow:
        extra = {"outline": 3, "outlineColor": "#cfd8dc"}
    children = []
    if number is not None:
        children.append(label("Number", str(number), (0, 0), (size, size), size * 0.55,
                              "#1565c0" if number == 1 else "#2e7d32", True))
    if flag:
        children.append(label("Flag", "\u2691", (0, 0), (size, size), size * 0.6, "#e53935", True))
    return node(name, [rect(pos, (size, size)), image(OPENED if opened else TILE, 22, **extra)], children)


def finger(pos, diameter=96):
    return circle("Finger", pos, diameter, "#ff7043d9", outline=6, outlineColor=WHITE)


def step_page(index, heading, lines, diagram):
    return node(f"step{index}", [stretch()], [
        label("Page", f"{index} / 4", (0, 594), (300, 56), 40, MUTED, True),
        label("Heading", heading, (0, 504), (860, 110), 84, INK, True),
        node("Diagram", [rect((0, 110), (760, 600))], diagram),
        label("Text", lines, (0, -380), (860, 260), 46, INK),
    ], active=False)


def grid(cells, size=150, gap=16):
    out = []
    for i, cell in enumerate(cells):
        row, col = divmod(i, 3)
        pos = ((col - 1) * (size + gap), (1 - row) * (size + gap))
        out.append(tile(f"Tile{i}", pos, size=size, **cell))
    return out


def help_panel():
    closed = {}
    page1 = grid([{"opened": True, "number": 1}, closed, closed,
                  {"opened": True}, {"opened": True, "number": 2}, closed,
                  closed, closed, closed]) + [
        circle("TapRing", (196, -30), 150, "#00000000", outline=5, outlineColor="#ff7043aa"),
        finger((196, -30))]
    page2 = [
        node("Ring", [rect((0, 0), (400, 400)), image(PRIMARY, shape="Ring", fillAmount=0.7, ringThickness=0.12,
                                                      outlineColor="#cfd8dc")]),
        tile("Tile", (0, 0), size=230, flag=True),
        finger((70, -70), 104)]
    page3 = grid([{"opened": True, "glow": True}, {"flag": True}, {"opened": True, "number": 1, "glow": True},
                  {"opened": True, "glow": True}, {"opened": True, "number": 1}, {"opened": True, "glow": True},
                  {"opened": True, "glow": True}, {"opened": True, "glow": True}, {"opened": True, "glow": True}]) + [
        finger((62, -62), 80)]
    chips = [("Easy", -250, False), ("Normal", 0, True), ("Hard", 250, False)]
    page4 = [
        node("Gear", [rect((0, 210), (320, 120)), image(PRIMARY, 60)], [
            label("Icon", "\u2699", (-100, 0), (90, 90), 76, WHITE, True),
            label("Size", "EASY", (50, 0), (180, 80), 40, WHITE, True)]),
        finger((-70, 180), 90),
        *[node(f"Chip{name}", [rect((x, 20), (230, 100)),
                               image("#ffe7dd" if on else CHIP, 40, outline=6 if on else 0, outlineColor=PRIMARY)],
               [label("Label", name, (0, 0), (230, 100), 42, INK, True)]) for name, x, on in chips],
        node("LightChip", [rect((-130, -130), (340, 100)), image(CHIP, 40)],
             [label("Label", "\u2600 Light", (0, 0), (340, 100), 42, INK, True)]),
        node("SoundChip", [rect((200, -130), (260, 100)), image(CHIP, 40)],
             [label("Label", "\u266a Sound", (0, 0), (260, 100), 42, INK, True)]),
    ]
    guide = node("Guide", [stretch()], [
        card("Background", (0, 60), (940, 1340), [
            step_page(1, "Tap to open", "Tap a tile to open it.\nNumbers count the mines\naround a tile.", page1),
            step_page(2, "Hold to flag", "Hold a tile until the ring\nfills to plant or lift a flag.", page2),
            step_page(3, "Quick open",
                      "Press an open number whose\nflags are all placed to open\nits other neighbours at once.",
                      page3),
            step_page(4, "Make it yours",
                      "Pick Easy, Normal or Hard and\nthe light and sound in Settings\n(the gear at the top).",
                      page4),
        ]),
        button("PreButton", "\u2039 Back", (-300, -716), (260, 120), SECONDARY, 48),
        button("NextButton", "Next \u203a", (300, -716), (260, 120), SECONDARY, 48),
    ])
    return node("Help", [stretch(), {"type": "HelpPlayer"}], [
        *backdrop("Blur3"),
        guide,
        button("CloseButton", "Play", (0, -716), (300, 120), PRIMARY, 52),
    ])


PANELS = [("result_panel", result_panel), ("setting_panel", setting_panel), ("ranking_panel", ranking_panel),
          ("achievement_panel", achievement_panel), ("help_panel", help_panel)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", default=str(ASSETS))
    parser.add_argument("--check", action="store_true", help="fail when the committed files differ")
    args = parser.parse_args()
    prefabs = pathlib.Path(args.assets) / "prefabs"
    files = {prefabs / f"{name}.json": json.dumps({"object": build()}, indent=1, ensure_ascii=False) + "\n"
             for name, build in PANELS}
    return emit("panels", files, args.check)


if __name__ == "__main__":
    sys.exit(main())
