#!/usr/bin/env bash
# A quit before the status is loaded (the first command, stdin closed at once,
# SIGTERM right after launch) must leave the stored status as it was: the
# game had nothing of its own to save.
set -uo pipefail
BIN=${1:-build}/minesweeper3d
exec /usr/bin/python3 - "$BIN" <<'PY'
import os, signal, sqlite3, struct, subprocess, sys, tempfile, time

binary = sys.argv[1]
STORED = {  # key: (type, value), none of them a default
    "CurrentMapSize": ("int", 2), "LightLevel": ("int", 2), "SoundOnOff": ("bool", 1),
    "HelpPlayed": ("bool", 1), "ReviewRequested": ("bool", 1), "Nickname": ("string", "Mira"),
    "PlayCount": ("int_list", struct.pack("<3i", 10, 4, 2)), "PlayWin": ("int_list", struct.pack("<3i", 7, 3, 0)),
    "BestPlayTime": ("float_list", struct.pack("<3f", 35.25, 83.5, -1)),
    "TotalPlayTime": ("float_list", struct.pack("<3f", 600.5, 402, 310.75)),
}

def seed(folder):
    db = sqlite3.connect(os.path.join(folder, "save.db"))
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT INTO entries VALUES (?, ?, ?)", [(k, t, v) for k, (t, v) in STORED.items()])
    db.commit()
    db.close()

def stored(folder):
    db = sqlite3.connect(os.path.join(folder, "save.db"))
    rows = {k: (t, v) for k, t, v in db.execute("SELECT key, type, value FROM entries")}
    db.close()
    return rows

def run(args, stdin_text=None, term_after=None):
    proc = subprocess.Popen([binary, "--seed", "3"] + args, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if term_after is not None:
        time.sleep(term_after)
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=20)
    else:
        _, err = proc.communicate(stdin_text, timeout=20)
    return err

cases = [
    ("quit as the first command", ["--headless", "--control", "stdio"], '{"cmd":"quit"}\n', None),
    ("stdin closed at once", ["--headless", "--control", "stdio"], "", None),
    ("SIGTERM 0.05 s after launch", ["--headless"], None, 0.05),
]
failed = 0
for name, args, text, term_after in cases:
    with tempfile.TemporaryDirectory() as folder:
        seed(folder)
        err = run(args + ["--save-dir", folder], text, term_after)
        rows = stored(folder)
        wrong = {k: rows.get(k) for k in STORED if rows.get(k) != STORED[k]}
        if wrong:
            failed = 1
            print(f"FAIL {name}: changed {wrong}\n{err[-2000:]}")
        else:
            print(f"ok   {name}")
sys.exit(failed)
PY
