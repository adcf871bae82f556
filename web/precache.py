#!/usr/bin/env python3
"""Writes the site's service worker: the template with the list of the site's
files, each file's length and SHA-256 (the worker keeps only whole files),
and a hash of the template and of the files' names and contents, which names
the cache (a new worker never serves what an older one kept). Files
the build no longer makes (left by an older build) are removed, so that the
folder holds exactly what a host serves. Run after everything else is in it.

    precache.py --site DIR --template sw.js --files PATH...
"""
import argparse
import hashlib
import json
import os
import sys

WORKER = "sw.js"


def site_files(site):
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != WORKER:
                found.append(path)
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--files", nargs="+", required=True, help="the site's files, relative to it")
    args = parser.parse_args()
    files = sorted(set(args.files))
    missing = [path for path in files if not os.path.isfile(os.path.join(args.site, path))]
    if missing:
        print(f"precache: the site lacks {', '.join(missing)}", file=sys.stderr)
        return 1
    for stale in set(site_files(args.site)) - set(files):
        os.remove(os.path.join(args.site, stale))
    for folder, _, _ in os.walk(args.site, topdown=False):
        if folder != args.site and not os.listdir(folder):
            os.rmdir(folder)
    with open(args.template, encoding="utf-8") as f:
        worker = f.read()
    digest = hashlib.sha256(worker.encode())
    whole = {}
    for path in files:
        with open(os.path.join(args.site, path), "rb") as f:
            content = f.read()
        whole[path] = {"size": len(content), "sha256": hashlib.sha256(content).hexdigest()}
        digest.update(path.encode() + b"\0" + bytes.fromhex(whole[path]["sha256"]))
    worker = (worker.replace("@SITE_HASH@", digest.hexdigest()[:16]).replace("@SITE_FILES@", json.dumps(files))
              .replace("@SITE_WHOLE@", json.dumps(whole, sort_keys=True)))
    target = os.path.join(args.site, WORKER)
    old = open(target, encoding="utf-8").read() if os.path.exists(target) else None
    if worker != old:
        with open(target, "w", encoding="utf-8") as f:
            f.write(worker)
    return 0


if __name__ == "__main__":
    sys.exit(main())
