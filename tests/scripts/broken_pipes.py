#!/usr/bin/env python3
"""A reader that goes away never ends the game: `minesweeper3d 2>&1 | less`
with less quit, or an automation client that closes the game's stdout. The
game loses a play, its log's or its answers' reader goes, and it quits; the
quit's save must still land (SIGPIPE would end it at the first line written).
Window and headless alike; the stored status is checked by a fresh start."""
import json
import subprocess
import sys
import tempfile


def fail(message):
    raise SystemExit("FAIL: " + message)


def start(binary, save_dir, window, stderr=subprocess.DEVNULL):
    mode = ["--window", "540x960"] if window else ["--headless"]
    return subprocess.Popen([binary, *mode, "--seed", "3", "--save-dir", save_dir, "--control", "stdio"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr, text=True, bufsize=1)


def send(proc, command):
    proc.stdin.write(json.dumps(command) + "\n")
    proc.stdin.flush()
    answer = proc.stdout.readline()
    if not answer:
        fail(f"no answer to {command}")
    return json.loads(answer)


def lose_a_play(game):
    send(game, {"cmd": "step", "seconds": 2.0})
    send(game, {"cmd": "click", "object": "TouchScreen"})
    send(game, {"cmd": "step", "seconds": 0.05})
    send(game, {"cmd": "click", "object": "UI/Help/CloseButton"})
    board = send(game, {"cmd": "state"})["state"]["board"]
    mine = next(t for t in board["tiles"] if t["code"] >= 9)
    send(game, {"cmd": "pointer", "action": "down", "x": mine["x"], "y": mine["y"]})
    send(game, {"cmd": "pointer", "action": "up", "x": mine["x"], "y": mine["y"]})
    send(game, {"cmd": "step", "seconds": 0.1})
    if send(game, {"cmd": "state"})["state"]["status"]["records"]["Easy"]["playCount"] != 1:
        fail("the lost play was not counted in memory")


def quit_without(game, reader):
    """Closes our end of the game's stderr or stdout, then has the game quit."""
    if reader == "log":
        game.stderr.close()
        game.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
        game.stdin.flush()
    else:
        game.stdout.close()
        game.stdin.write(json.dumps({"cmd": "state"}) + "\n")  # its answer meets the closed pipe
        game.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
        game.stdin.flush()
    game.stdin.close()
    try:
        return game.wait(timeout=20)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
        return "no end"


def stored_plays(binary, save_dir):
    again = start(binary, save_dir, window=False)
    send(again, {"cmd": "step", "seconds": 0.05})
    plays = send(again, {"cmd": "state"})["state"]["status"]["records"]["Easy"]["playCount"]
    send(again, {"cmd": "quit"})
    again.wait(timeout=10)
    return plays


def main():
    binary = sys.argv[1]
    failures = []
    for window in (False, True):
        for reader in ("log", "answers"):
            name = f"{'window' if window else 'headless'}, {reader} reader gone"
            with tempfile.TemporaryDirectory() as saves:
                game = start(binary, saves, window, stderr=subprocess.PIPE)
                lose_a_play(game)
                code = quit_without(game, reader)
                if code != 0:
                    failures.append(f"{name}: the game ended with {code}")
                plays = stored_plays(binary, saves)
                if plays != 1:
                    failures.append(f"{name}: {plays} plays stored, not the lost one")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("broken pipes: the game quit and saved with its log's or its answers' reader gone, window and headless")


if __name__ == "__main__":
    main()
