#!/usr/bin/env python3
"""Writes assets/scenes/main.json: the managers, camera rig, light and the
interface panels of the play. Run from the repository root:

    python3 tools/scenegen/main_scene.py

The window panels (result, settings, ranking, achievements, help) are prefabs
of their own under assets/prefabs/; this scene only places them.
"""
import json
import pathlib

INK = "#263238"
NIGHT = "#14202c"
ACCENT = "#ff7043"
GOLD = "#ffd54a"
WHITE = "#ffffff"


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min),
            "anchorMax": list(anchor_max or anchor_min), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0))


def image(color, radius=0, **extra):
    c = {"type": "Image", "color": color}
    if radius:
        c["cornerRadius"] = radius
    c.update(extra)
    return c


def text(value, size=48, color=WHITE, bold=False, align="Center"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "bold": bold, "align": align}


def node(name, components=(), children=(), active=True, **transform):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(transform)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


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
        node("Logo", [rect((0.5, 0.72), pos=(0, 60), size=(1000, 160)), text("MINESWEEPER", 120, WHITE, True)]),
        node("Logo3D", [rect((0.5, 0.72), pos=(0, -120), size=(600, 220)), text("3D", 220, ACCENT, True)]),
        node("Tagline", [rect((0.5, 0.72), pos=(0, -280), size=(1000, 80)),
                         text("Clear the board. Mind the mines.", 44, "#b0bec5")]),
        node("Start", [rect((0.5, 0.2), size=(1000, 100)), text("Touch the screen to start", 58, WHITE, True)]),
        node("Version", [rect((1, 0), pivot=(1, 0), pos=(-30, 30), size=(400, 60)),
                         text("", 32, "#90a4ae", align="Right"), {"type": "VersionPrint"}]),
        node("TouchScreen", [stretch(), image("#00000000"), {"type": "Button"}]),
    ])


def play_panel():
    bar = node("TopBar", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 160)), image("#101a24e0")])
    mine = node("Mine", [rect((0, 1), pivot=(0, 0.5), pos=(30, -80), size=(300, 110)),
                         image("#ffffff1a", 55)], [
        node("Icon", [rect((0, 0.5), pivot=(0, 0.5), pos=(14, 0), size=(82, 82)), image("#2b2b2e", 41)], [
            node("Spark", [rect((0.72, 0.78), size=(22, 22)), image(GOLD, 11)])]),
        node("Count", [rect((0, 0), (1, 1), pos=(50, 0), size=(-110, 0)), text("00/00", 62, WHITE, True)]),
    ])
    play_time = node("PlayTime", [rect((0.5, 1), pos=(0, -62), size=(380, 90))], [
        node("Text", [rect((0, 0), (1, 1), size=(0, 0)), text("00:00:00", 64, WHITE, True)]),
        node("BestRecord", [rect((0.5, 0), pivot=(0.5, 1), pos=(0, 4), size=(380, 46))], [
            node("Label", [rect((0, 0), (1, 1), size=(0, 0)), text("00:00:00", 34, GOLD)]),
        ], active=False),
    ])
    size_marks = [node(n, [rect((1, 0.5), pivot=(1, 0.5), pos=(-20, 0), size=(150, 70)),
                           text(label, 36, WHITE, True)], active=False)
                  for n, label in (("TextEasy", "EASY"), ("TextNormal", "NORMAL"), ("TextHard", "HARD"))]
    setup = node("Setup", [rect((1, 1), pivot=(1, 0.5), pos=(-30, -80), size=(290, 110)),
                           image(ACCENT, 55), {"type": "Button"}], [
        node("Gear", [rect((0, 0.5), pivot=(0, 0.5), pos=(22, 0), size=(80, 80)), text("\u2699", 70, WHITE, True)]),
        *size_marks,
    ])
    gauge = node("FlagInstall", [rect((0.5, 0.5), size=(190, 190))], [
        node("Back", [rect((0, 0), (1, 1), size=(0, 0)), image("#00000066", 95)]),
        node("GaugeRing", [rect((0, 0), (1, 1), size=(-16, -16)),
                           image("#ffd54a", shape="Ring", fillAmount=0.0, ringThickness=0.26)]),
        node("Flag", [rect((0.5, 0.5), size=(60, 60)), text("\u2691", 60, "#e53935", True)]),
    ], active=False)
    return node("Play", [stretch()], [bar, mine, play_time, setup, gauge], active=False)


def loading_screen():
    return node("LoadingScreen", [stretch(), image("#0b131cf2")], [
        node("Label", [rect((0.5, 0.5), size=(800, 120)), text("Loading\u2026", 72, WHITE, True)]),
        node("Hint", [rect((0.5, 0.5), pos=(0, -120), size=(900, 80)),
                      text("Every board is new: mines are laid at random.", 40, "#90a4ae")]),
    ])


def interface():
    return node("UI", [
        {"type": "Canvas", "referenceResolution": [1080, 1920], "match": 0.5},
        rect((0, 0), (1, 1), size=(0, 0)),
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
        node("Log", [rect((0, 1), pivot=(0, 1), pos=(20, -170), size=(1040, 300)),
                     text("", 30, "#ffeb3b", align="Left"), {"type": "Log"}]),
    ])


def audio():
    return node("Audio", [{"type": "AudioManager", "audioResource": "audio/catalogue.json"},
                          {"type": "AudioSource", "loop": True}])


def main():
    scene = {"objects": [game_manager(), interface(), audio()]}
    out = pathlib.Path(__file__).resolve().parents[2] / "assets" / "scenes" / "main.json"
    out.write_text(json.dumps(scene, indent=1) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
