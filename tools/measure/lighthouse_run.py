#!/usr/bin/env python3
"""Lighthouse's default mobile run (simulated slow 4G, CPU slowed 4x) over the
site folder served gzipped, as a static host sends it:

    lighthouse_run.py --web build-web/site [--runs 3] [--keep DIR]
    lighthouse_run.py --compare SITE SITE... [--runs 3]

prints the median of --runs runs of the performance, accessibility, best
practices and SEO scores, the total blocking time and the long tasks, and
the first title frame (the page's own mark, as Lighthouse observed it).
Lighthouse is the version pinned in tools/measure/lighthouse/package.json;
`make lighthouse` installs it with npm ci. Used by web_figures.py."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))
from web_page import Server, chromium_binary  # noqa: E402

LIGHTHOUSE = os.path.join(HERE, "lighthouse", "node_modules", ".bin", "lighthouse")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
CHROME_FLAGS = ["--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"]
FIRST_FRAME_MARK = "ms3d-first-frame"


def lighthouse_version():
    if not os.path.exists(LIGHTHOUSE):
        raise SystemExit("FAIL: no Lighthouse in tools/measure/lighthouse (make lighthouse installs it)")
    return subprocess.run([LIGHTHOUSE, "--version"], capture_output=True, text=True, check=True).stdout.strip()


def one_run(url, out_path):
    """One Lighthouse run; its JSON report, parsed."""
    flags = CHROME_FLAGS + (["--no-sandbox"] if os.geteuid() == 0 else [])
    env = dict(os.environ, CHROME_PATH=chromium_binary())
    command = [LIGHTHOUSE, url, "--quiet", "--output=json", f"--output-path={out_path}",
               "--only-categories=" + ",".join(CATEGORIES), "--chrome-flags=" + " ".join(flags)]
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    if result.returncode != 0 or not os.path.exists(out_path):
        raise SystemExit(f"FAIL: Lighthouse did not finish ({result.returncode}): {result.stderr[-2000:]}")
    with open(out_path) as f:
        return json.load(f)


def scored_run(url, out_path, tries=3):
    """figures() of a run that Lighthouse could score: a page whose largest
    paint it missed (NO_LCP) has no performance score, and is run again."""
    for _ in range(tries):
        report = one_run(url, out_path)
        if "numericValue" in report["audits"]["total-blocking-time"]:
            return figures(report)
        error = report["audits"]["total-blocking-time"].get("errorMessage", "?")
        print(f"  a run without a score ({error}), run again", file=sys.stderr)
    raise SystemExit(f"FAIL: {tries} Lighthouse runs without a score ({error})")


def figures(report):
    """The scores (0 to 100), TBT (ms), long tasks (ms, largest first) and the first frame's mark (ms)."""
    audits = report["audits"]
    row = {name: round(100 * (report["categories"][name]["score"] or 0)) for name in CATEGORIES}
    row["tbt"] = audits["total-blocking-time"]["numericValue"]
    row["fcp"] = audits["first-contentful-paint"]["numericValue"]
    row["lcp"] = audits["largest-contentful-paint"]["numericValue"]
    row["si"] = audits["speed-index"]["numericValue"]
    tasks = (audits.get("long-tasks", {}).get("details") or {}).get("items", [])
    row["long_tasks"] = sorted((t["duration"] for t in tasks), reverse=True)
    marks = (audits.get("user-timings", {}).get("details") or {}).get("items", [])
    frame = [m["startTime"] for m in marks if m.get("name") == FIRST_FRAME_MARK]
    row["first_frame"] = frame[0] if frame else float("nan")
    problems = []
    for name in CATEGORIES[1:]:
        for ref in report["categories"][name]["auditRefs"]:
            audit = audits[ref["id"]]
            if ref["weight"] > 0 and audit.get("score") is not None and audit["score"] < 1:
                problems.append(f"{name}: {audit['title']}")
    row["problems"] = problems
    return row


def measure(folder, runs=3, keep=None):
    """Medians over `runs` runs: a dict of the figures above, long tasks of the median-TBT run."""
    return measure_in_turns([folder], runs, keep)[0]


def measure_in_turns(folders, runs=3, keep=None):
    """measure() of several site folders, their runs taking turns, so that
    builds are compared under the same load of a shared machine."""
    servers = [Server(folder) for folder in folders]
    rows = [[] for _ in folders]
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for run in range(runs):
                for index, server in enumerate(servers):
                    out = os.path.join(scratch, f"site{index}-run{run}.json")
                    rows[index].append(scored_run(server.url, out))
                    if keep:
                        os.makedirs(keep, exist_ok=True)
                        shutil.copy(out, os.path.join(keep, f"lighthouse-{index}-{run}.json"))
    finally:
        for server in servers:
            server.close()
    return [summarise(r) for r in rows]


def summarise(rows):
    median_run = sorted(rows, key=lambda r: r["tbt"])[len(rows) // 2]
    summary = {key: statistics.median(r[key] for r in rows)
               for key in (*CATEGORIES, "tbt", "fcp", "lcp", "si", "first_frame")}
    summary["tbt_range"] = (min(r["tbt"] for r in rows), max(r["tbt"] for r in rows))
    summary["long_tasks"] = median_run["long_tasks"]
    summary["problems"] = sorted({p for r in rows for p in r["problems"]})
    summary["runs"] = len(rows)
    return summary


def describe(s):
    tasks = ", ".join(f"{t:.0f}" for t in s["long_tasks"]) or "none"
    return (f"performance {s['performance']:.0f}, accessibility {s['accessibility']:.0f}, "
            f"best practices {s['best-practices']:.0f}, SEO {s['seo']:.0f}; "
            f"TBT {s['tbt']:.0f} ms ({s['tbt_range'][0]:.0f} to {s['tbt_range'][1]:.0f}); "
            f"FCP {s['fcp']:.0f} ms, LCP {s['lcp']:.0f} ms, speed index {s['si']:.0f} ms; "
            f"long tasks (ms) {tasks}; first title frame mark at {s['first_frame']:.0f} ms (observed)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep", help="a folder to keep each run's JSON report in")
    parser.add_argument("--compare", nargs="+", metavar="SITE", help="several site folders, measured in turns")
    args = parser.parse_args()
    print(f"Lighthouse {lighthouse_version()}, median of {args.runs}")
    folders = args.compare or [args.web]
    for folder, summary in zip(folders, measure_in_turns(folders, args.runs, args.keep)):
        print(f"{folder}: {describe(summary)}")
        for problem in summary["problems"]:
            print("  not passed:", problem)


if __name__ == "__main__":
    main()
