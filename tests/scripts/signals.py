#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP after a lost play end the game as a quit does:
the status is saved and the process exits. Each signal goes to the headless game
under --control stdio while it waits for a command; the stored status is then
checked by starting the game again on the same save folder."""
import json
import signal
import subprocess
import sys
import tempfile


def start(binary, save_dir):
    return subprocess.Popen([binary, "--headless", "--seed", "3", "--save-dir", save_dir, "--control", "stdio"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            bufsize=1)


def send(proc, command):
    proc.stdin.write(json.dumps(command) + "\n")
    proc.stdin.flush()
    answer = proc.stdout.readline()
    if not answer:
        raise SystemExit(f"FAIL: no answer to {command}")
    return json.loads(answer)


def main():
    binary = sys.argv[1]
    failures = []
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        with tempfile.TemporaryDirectory() as saves:
            game = start(binary, saves)
            send(game, {"cmd": "step", "seconds": 2.0})
            send(game, {"cmd": "click", "object": "TouchScreen"})
            send(game, {"cmd": "step", "seconds": 0.05})
            send(game, {"cmd": "click", "object": "UI/Help/CloseButton"})
            board = send(game, {"cmd": "state"})["state"]["board"]
            mine = next(t for t in board["tiles"] if t["code"] >= 9)
            send(game, {"cmd": "pointer", "action": "down", "x": mine["x"], "y": mine["y"]})
            send(game, {"cmd": "pointer", "action": "up", "x": mine["x"], "y": mine["y"]})
            send(game, {"cmd": "step", "seconds": 0.1})
            lost = send(game, {"cmd": "state"})["state"]["status"]["records"]["Easy"]["playCount"]
            if lost != 1:
                failures.append(f"{sig.name}: the lost play was not counted in memory: {lost}")
            game.send_signal(sig)  # the game is waiting for its next command
            try:
                code = game.wait(timeout=10)
            except subprocess.TimeoutExpired:
                game.kill()
                game.wait()
                failures.append(f"{sig.name}: the game did not end")
                continue
            if code != 0:
                failures.append(f"{sig.name}: exit code {code}")
            again = start(binary, saves)
            send(again, {"cmd": "step", "seconds": 0.05})  # the status is loaded before the first frame
            stored = send(again, {"cmd": "state"})["state"]["status"]["records"]["Easy"]["playCount"]
            send(again, {"cmd": "quit"})
            again.wait(timeout=10)
            if stored != 1:
                failures.append(f"{sig.name}: the lost play was not saved: {stored} plays stored")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("signals: SIGTERM, SIGINT and SIGHUP each saved the status and ended the game")


if __name__ == "__main__":
    main()
