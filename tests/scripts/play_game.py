#!/usr/bin/env python3
"""Plays a whole game through the automation interface of the real binary:
title, first-play guide closed, play, win by opening every safe tile, result,
replay. Exits non-zero with a message on the first thing that is wrong."""
import json
import subprocess
import sys
import tempfile


class Game:
    def __init__(self, binary, save_dir, seed=11):
        self.proc = subprocess.Popen(
            [binary, "--headless", "--seed", str(seed), "--save-dir", save_dir, "--control", "stdio"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, command):
        line = command if isinstance(command, str) else json.dumps(command)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise SystemExit(f"no answer to {line}")
        return json.loads(answer)

    def ok(self, command):
        answer = self.send(command)
        if not answer.get("ok"):
            raise SystemExit(f"{command} failed: {answer}")
        return answer

    def state(self):
        return self.ok({"cmd": "state"})["state"]

    def step(self, seconds):
        return self.ok({"cmd": "step", "seconds": seconds})

    def tap(self, x, y):
        self.ok({"cmd": "pointer", "action": "down", "x": x, "y": y})
        self.ok({"cmd": "pointer", "action": "up", "x": x, "y": y})
        self.step(1 / 60)


def expect(condition, message):
    if not condition:
        raise SystemExit("FAIL: " + message)


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as save_dir:
        game = Game(binary, save_dir)
        # Bad lines answer ok:false and the game goes on.
        for bad in ["not json", "{}", '{"cmd":"fly"}', '{"cmd":"step"}', '{"cmd":"step","seconds":1,"x":2}',
                    '{"cmd":"pointer","action":"up","x":1,"y":1}', '{"cmd":"click","object":"NoSuchThing"}']:
            answer = game.send(bad)
            expect(answer.get("ok") is False and "error" in answer, f"bad line accepted: {bad} -> {answer}")
        state = game.state()
        expect(state["state"] == "Title", f"starts on the title, not {state['state']}")
        game.step(2.0)
        game.ok({"cmd": "click", "object": "TouchScreen"})
        game.step(0.05)
        state = game.state()
        if state["state"] == "Help":
            game.ok({"cmd": "click", "object": "UI/Help/CloseButton"})
            state = game.state()
        expect(state["state"] == "Play", f"play after the guide, not {state['state']}")
        board = state["board"]
        for tile in board["tiles"]:
            if tile["code"] >= 9:
                continue
            current = game.state()["board"]["tiles"][tile["row"] * board["columns"] + tile["column"]]
            if current["opened"]:
                continue
            game.tap(tile["x"], tile["y"])
        game.step(0.4)
        state = game.state()
        expect(state["board"]["mapState"] == "Clear", f"board cleared, not {state['board']['mapState']}")
        game.step(2.1)
        state = game.state()
        expect(state["state"] == "Result", f"result after 2 s, not {state['state']}")
        expect("Result" in state["panels"], "the result panel shows")
        size = state["labels"].get("UI/Result/ClearWindow/Window/TileSize")
        expect(size == "Easy", f"result names the size: {size}")
        expect(state["status"]["records"]["Easy"]["playWin"] == 1, "the win is recorded")
        game.ok({"cmd": "click", "object": "UI/Result/ClearWindow/Window/ReplayButton"})
        game.step(0.05)
        state = game.state()
        expect(state["state"] == "Play" and "board" in state, "replay starts a fresh board")
        expect(not any(t["opened"] for t in state["board"]["tiles"]), "the fresh board is closed")
        game.ok({"cmd": "quit"})
        game.proc.wait(timeout=10)
        expect(game.proc.returncode == 0, f"quit exits 0, not {game.proc.returncode}")
    print("played a whole game: title, guide, win, result, replay")


if __name__ == "__main__":
    main()
