#!/usr/bin/env python3
"""SIGKILL, as a phone ends a background app: no pause, no quit, no signal the
game sees. Killed in the middle of a play, the next start's title touch brings
back the same board (tiles, flags, the clock from its last move) with no help
page; killed right after a loss, before the result shows, the loss is already
counted and a fresh board comes. Through the real binary and its automation
interface, with the SQLite save file checked on disk."""
import json
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
from pathlib import Path


class Game:
    def __init__(self, binary, save_dir):
        self.proc = subprocess.Popen(
            [binary, "--headless", "--seed", "5", "--save-dir", save_dir, "--control", "stdio"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise SystemExit(f"FAIL: no answer to {command}")
        reply = json.loads(answer)
        if not reply.get("ok"):
            raise SystemExit(f"FAIL: {command} answered {reply}")
        return reply

    def state(self):
        return self.send({"cmd": "state"})["state"]

    def step(self, seconds):
        self.send({"cmd": "step", "seconds": seconds})

    def press(self, tile, hold=0.0):
        self.send({"cmd": "pointer", "action": "down", "x": tile["x"], "y": tile["y"]})
        self.step(hold or 1 / 60)
        self.send({"cmd": "pointer", "action": "up", "x": tile["x"], "y": tile["y"]})
        self.step(1 / 60)

    def touch_title(self):
        self.step(2.0)
        self.send({"cmd": "click", "object": "TouchScreen"})
        self.step(0.05)
        return self.state()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)

    def quit(self):
        self.send({"cmd": "quit"})
        self.proc.wait(timeout=10)


def looks(board):
    return board["scene"], [(t["code"], t["opened"], t["flagged"]) for t in board["tiles"]]


def stored_plays(save_dir):
    with sqlite3.connect(Path(save_dir) / "save.db") as db:
        row = db.execute("SELECT value FROM entries WHERE key = 'PlayCount'").fetchone()
        kept = db.execute("SELECT value FROM entries WHERE key = 'KeptPlay'").fetchone()
    plays = list(struct.unpack(f"<{len(row[0]) // 4}i", row[0])) if row else None
    return plays, (len(kept[0]) if kept else None)


def main():
    binary = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as saves:
        # Mid-play: a number tile opened, a mine flagged by a hold, then on a while.
        game = Game(binary, saves)
        board = game.touch_title()["board"]
        game.send({"cmd": "click", "object": "UI/Help/CloseButton"})
        number = next(t for t in board["tiles"] if 1 <= t["code"] <= 8)
        mine = next(t for t in reversed(board["tiles"]) if t["code"] >= 9)
        game.press(number)
        game.press(mine, hold=0.6)
        before = game.state()["board"]
        game.step(4.0)
        game.kill()

        game = Game(binary, saves)
        state = game.touch_title()
        after = state["board"]
        if state["state"] != "Play":
            failures.append(f"mid-play: the kept play came back in {state['state']}, not Play")
        if looks(after) != looks(before):
            failures.append("mid-play: the board that came back is not the one killed")
        if abs(after["playTime"] - before["playTime"]) > 0.1:
            failures.append(f"mid-play: the clock came back at {after['playTime']:.2f} s, "
                            f"kept at {before['playTime']:.2f} s")

        # After a loss: killed at once, before any pause or the result window.
        lost = next(t for t in after["tiles"] if t["code"] >= 9 and not t["flagged"])
        game.press(lost)
        if game.state()["board"]["mapState"] != "Fail":
            failures.append("after a loss: the tapped mine did not lose the play")
        game.kill()
        plays, kept = stored_plays(saves)
        if plays != [1, 0, 0]:
            failures.append(f"after a loss: save.db holds PlayCount {plays}, not [1, 0, 0]")
        if kept != 0:
            failures.append(f"after a loss: save.db still keeps a play ({kept} bytes)")

        game = Game(binary, saves)
        board = game.touch_title()["board"]
        if any(t["opened"] or t["flagged"] for t in board["tiles"]) or board["playTime"] > 0.1:
            failures.append("after a loss: the next touch did not bring a fresh board")
        game.quit()
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("killed play: SIGKILL mid-play came back to the same board and clock; after a loss it was counted")


if __name__ == "__main__":
    main()
