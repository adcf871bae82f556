#!/usr/bin/env python3
"""Writes assets/scenes/main.json: the managers, camera rig, light and the
interface panels of the play.

    python3 tools/scenegen/main_scene.py [--assets DIR] [--check]

The window panels (result, settings, ranking, achievements, help) are prefabs
of their own under assets/prefabs/ (tools/scenegen/panels.py); this scene only
places them. --check writes nothing and fails when the committed file differs.
"""
import argparse
import json
import pathlib
import sys

from scenefile import ACCENT, ASSETS, GOLD, PRIMARY, WHITE, emit, image, node, rect, stretch, text

NIGHT = "#14202c"


def mesh(kind, color, shading="Lit", **extra):
    c = {"type": "MeshRenderer", "mesh": kind, "color": color, "shading": shading}
    c.update(extra)
    return c


def game_manager():
    light = node("Directional Light", [{"type": "Light", "intensity": 0.5, "color": "#fff4e0"}],
                 rotation=[-58, 28, 0])
    table = node("Table", [mesh("Box", "#233142")], position=[0, -0.35, 0], scale=[60, 0.5, 60])
    rim = node("Rim", [mesh("Box", "#2f4054")], position=[0, -0.12, 0], scale=[10.6, 0.1, 16.4])
    # The backdrop follows the camera; it draws nothing (a glow here lay under the table).
    backdrop = node("Backdrop", [{"type": "backMeshPos", "tr": "GameManager/CameraPos"}])
    spinner = node("Spinner", [{"type": "TurnOBJ", "Xangle": 0.0, "Yangle": 1.2, "Zangle": 0.35}], [
        node("Body", [mesh("Sphere", "#454b57")], scale=[1.1, 1.1, 1.1]),
        node("SpikeY", [mesh("Cylinder", "#5d6473")], scale=[0.16, 1.7, 0.16]),
        node("SpikeX", [mesh("Cylinder", "#5d6473")], rotation=[0, 0, 90], scale=[0.16, 1.7, 0.16]),
        node("SpikeZ", [mesh("Cylinder", "#5d6473")], rotation=[90, 0, 0], scale=[0.16, 1.7, 0.16]),
        node("Fuse", [mesh("Sphere", "#ffd54a", "Emissive")], position=[0, 0.9, 0], scale=[0.18, 0.18, 0.18]),
        node("Shine", [mesh("Sphere", "#e8eef5", "Unlit")], position=[-0.25, 0.3, 0.3], scale=[0.22, 0.22, 0.22]),
    ], scale=[1.6, 1.6, 1.6])
    # The turning mine of the title screen, shown only with the title panel.
    title_mine = node("TitleMine", [{"type": "ShowWithPanel", "panel": "UI/Title"}], [spinner],
                      position=[0, 3.0, 1.2])
    camera_rig = node("CameraPos", [{
        "type": "Animator", "defaultState": "Idle", "states": [
            {"name": "Idle", "clip": "None", "loop": True, "transitions": {"Shake": "Shake"}},
            {"name": "Shake", "clip": "CameraShake", "length": 0.6, "next": "Idle",
             "transitions": {"Shake": "Shake"}}]}], [
        node("BlurCamera", [{"type": "Camera", "fieldOfView": 55, "depth": -1, "clearColor": NIGHT},
                            {"type": "blurScreen", "blurCam": "GameManager/CameraPos/BlurCamera",
                             "blurMat1": "Blur1", "blurMat2": "Blur2", "blurMat3": "Blur3"}],
             position=[0, 15.65, 3.33], rotation=[-78, 0, 0]),
        node("Main Camera", [{"type": "Camera", "fieldOfView": 55, "clearColor": NIGHT}],
             tag="MainCamera", position=[0, 15.65, 3.33], rotation=[-78, 0, 0]),
    ])
    return node("GameManager", [{"type": "GameManager"}, {"type": "PlayTimer"}], [
        node("BG", [], [node("light", [], [light]), table, rim, backdrop, title_mine]),
        camera_rig,
    ])


def title_panel():
    return node("Title", [stretch()], [
        node("Shade", [stretch(), image("#0b131c73")]),
        node("Logo", [rect((0, 60), (900, 160), anchor=(0.5, 0.72)), text("MINESWEEPER", 104, WHITE, True)]),
        node("Logo3D", [rect((0, -120), (600, 220), anchor=(0.5, 0.72)), text("3D", 220, ACCENT, True)]),
        node("Tagline", [rect((0, -280), (900, 80), anchor=(0.5, 0.72)),
                         text("Clear the board. Mind the mines.", 44, "#b0bec5")]),
        node("Start", [rect(size=(900, 100), anchor=(0.5, 0.2)), text("Touch the screen to start", 58, WHITE, True)]),
        node("Version", [rect((-30, 30), (400, 60), anchor=(1, 0), pivot=(1, 0)),
                         text("", 40, "#90a4ae", align="Right"), {"type": "VersionPrint"}]),
        node("TouchScreen", [stretch(), image("#00000000"), {"type": "Button", "accessibleName": "Start the game"}]),
    ])


def play_panel():
    # Laid out for the narrowest interface the canvas gives a tall phone (about
    # 966 units wide at 9:20): counter, timer and gear pill each keep their
    # widest text ("-10/37", "59:59:99", "NORMAL") inside, with gaps between.
    bar = node("TopBar", [rect(size=(0, 160), anchor=(0, 1), anchor_max=(1, 1), pivot=(0.5, 1)), image("#101a24e0")])
    mine = node("Mine", [rect((20, -80), (290, 110), anchor=(0, 1), pivot=(0, 0.5)),
                         image("#ffffff1a", 55)], [
        node("Icon", [rect((12, 0), (72, 72), anchor=(0, 0.5), pivot=(0, 0.5)), image("#2b2b2e", 36)], [
            node("Spark", [rect(size=(20, 20), anchor=(0.72, 0.78)), image(GOLD, 10)])]),
        node("Count", [rect((92, 0), (186, 0), anchor=(0, 0), anchor_max=(0, 1), pivot=(0, 0.5)),
                       text("00/00", 50, WHITE, True)]),
    ])
    play_time = node("PlayTime", [rect((0, -62), (290, 90), anchor=(0.5, 1))], [
        node("Text", [stretch(), text("00:00:00", 56, WHITE, True)]),
        node("BestRecord", [rect((0, 6), (290, 50), anchor=(0.5, 0), pivot=(0.5, 1))], [
            node("Label", [stretch(), text("00:00:00", 40, GOLD)]),
        ], active=False),
    ])
    size_marks = [node(n, [rect((-18, 0), (170, 70), anchor=(1, 0.5), pivot=(1, 0.5)),
                           text(label, 40, WHITE, True)], active=False)
                  for n, label in (("TextEasy", "EASY"), ("TextNormal", "NORMAL"), ("TextHard", "HARD"))]
    setup = node("Setup", [rect((-20, -80), (290, 112), anchor=(1, 1), pivot=(1, 0.5)),
                           image(PRIMARY, 55), {"type": "Button", "accessibleName": "Settings"}], [
        node("Gear", [rect((18, 0), (72, 72), anchor=(0, 0.5), pivot=(0, 0.5)), text("\u2699", 62, WHITE, True)]),
        *size_marks,
    ])
    gauge = node("FlagInstall", [rect(size=(190, 190))], [
        node("Back", [stretch(), image("#00000066", 95)]),
        node("GaugeRing", [stretch(8),
                           image("#ffd54a", shape="Ring", fillAmount=0.0, ringThickness=0.26)]),
        node("Flag", [rect(size=(60, 60)), text("\u2691", 60, "#e53935", True)]),
    ], active=False)
    # The keyboard's cursor over a tile: white inside dark, to show on any tile.
    cursor = node("TileCursor", [rect(size=(100, 100)), image("#00000000", 16, outline=7, outlineColor=WHITE, raycastTarget=False)], [
        node("Edge", [stretch(-7), image("#00000000", 22, outline=6, outlineColor="#0b131c", raycastTarget=False)])],
                  active=False)
    return node("Play", [stretch()], [bar, mine, play_time, setup, gauge, cursor], active=False)


def loading_screen():
    return node("LoadingScreen", [stretch(), image("#0b131cf2")], [
        node("Label", [rect(size=(800, 120)), text("Loading\u2026", 72, WHITE, True)]),
        node("Hint", [rect((0, -120), (900, 80)),
                      text("Every board is new: mines are laid at random.", 40, "#90a4ae")]),
    ])


def interface():
    return node("UI", [
        {"type": "Canvas", "referenceResolution": [1080, 1920], "match": 0.5},
        stretch(),
        {"type": "UIManager"},
    ], [
        title_panel(),
        play_panel(),
        node("Result", prefab="result_panel", active=False),
        node("Setting", prefab="setting_panel", active=False),
        node("Ranking", prefab="ranking_panel", active=False),
        node("Achievement", prefab="achievement_panel", active=False),
        node("Help", prefab="help_panel", active=False),
        loading_screen(),
        node("Log", [rect((20, -170), (1040, 300), anchor=(0, 1), pivot=(0, 1)),
                     text("", 40, "#ffeb3b", align="Left"), {"type": "Log"}]),
    ])


def audio():
    return node("Audio", [{"type": "AudioManager", "audioResource": "audio/catalogue.json"},
                          {"type": "AudioSource", "loop": True}])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", default=str(ASSETS))
    parser.add_argument("--check", action="store_true", help="fail when the committed file differs")
    args = parser.parse_args()
    scene = {"objects": [game_manager(), interface(), audio()]}
    files = {pathlib.Path(args.assets) / "scenes" / "main.json": json.dumps(scene, indent=1) + "\n"}
    return emit("main_scene", files, args.check)


if __name__ == "__main__":
    sys.exit(main())
