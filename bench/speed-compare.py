#!/usr/bin/env python3
"""Whole-process timings of two builds of the program, side by side in one
run: `welltest --version`, `welltest run` of every bundled example, and a
64-case study over k, S and C (bench/models/study-64.json).

    bench/speed-compare.py OLD_PROGRAM NEW_PROGRAM [--repeats N] [--jobs J] [--study-only]

Runs of the two programs alternate, so that the load of a shared machine
falls on both alike; every run uses blocks of its own (--private-blocks),
so that no run waits for another simulation's. The new program runs twice
per example: cold (WELLTEST_MESH_CACHE=off, every geometry meshed) and warm
(a mesh cache of this script's own, filled by a first run: a run made
again). Prints medians and their ratios, and whether wells.csv and the
study's cases.csv (but for its wall-time column) are byte for byte the same
as the old program's.
"""

import argparse
import csv
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def cases_without_times(path):
    """cases.csv without its wall-time column, the one that differs by right."""
    with open(path) as f:
        rows = list(csv.reader(f))
    drop = rows[0].index("seconds")
    return [r[:drop] + r[drop + 1:] for r in rows]


def environment(cache):
    env = dict(os.environ)
    env["WELLTEST_MESH_CACHE"] = str(cache) if cache else "off"
    return env


def study_comparison(a, work, repeats):
    """The 64-case study by either program, alternating; the new one with a
    mesh cache of its own (its first case meshes, the others read it)."""
    study = REPO / "bench" / "models" / "study-64.json"
    results = {"old": [], "new": []}
    for n in range(repeats):
        for key, program, env in (("old", a.old, environment(None)),
                                  ("new", a.new, environment(work / f"study-cache-{n}"))):
            folder = work / f"study-{key}"
            results[key].append(timed([program, "-q", "study", str(study), "-j", str(a.jobs), "--fresh", "-o",
                                       str(folder)], env))
    same = cases_without_times(work / "study-old" / "cases.csv") == cases_without_times(work / "study-new" / "cases.csv")
    old, new = statistics.median(results["old"]), statistics.median(results["new"])
    print(f"64-case study (-j {a.jobs}), {repeats} each: old {' '.join(f'{t:.1f}' for t in results['old'])} s, "
          f"new {' '.join(f'{t:.1f}' for t in results['new'])} s; medians {old:.1f} s and {new:.1f} s "
          f"({old / new:.2f}x), cases.csv {'identical' if same else 'DIFFERENT'} (but its seconds)")
    load = os.getloadavg()
    print(f"load average after: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=4, help="cases side by side in the study")
    parser.add_argument("--study-only", action="store_true",
                        help="only the study, --repeats times each program, alternating")
    a = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="welltest-speed-"))
    cache = work / "cache"
    blas = subprocess.run(["sh", "-c", "readlink -f /lib/x86_64-linux-gnu/libblas.so.3"], capture_output=True,
                          text=True).stdout.strip()
    print(f"BLAS behind libblas.so.3: {blas or 'unknown'}; cores: {os.cpu_count()}")

    load = os.getloadavg()
    print(f"load average: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    if a.study_only:
        study_comparison(a, work, a.repeats)
        shutil.rmtree(work, ignore_errors=True)
        return 0

    versions = {"old": [], "new": []}
    for _ in range(10):
        versions["old"].append(timed([a.old, "--version"]))
        versions["new"].append(timed([a.new, "--version"]))
    vo, vn = statistics.median(versions["old"]), statistics.median(versions["new"])
    print(f"--version: old {vo:.3f} s, new {vn:.3f} s ({vo / vn:.2f}x)")

    print(f"{'example':24} {'old s':>7} {'cold s':>7} {'warm s':>7} {'cold x':>7} {'warm x':>7}  wells.csv")
    cold_ratios, warm_ratios = [], []
    for model in sorted((REPO / "examples").glob("*.json")):
        name = model.stem
        runs = {"old": [], "cold": [], "warm": []}
        out = {k: work / f"{name}-{k}" for k in runs}
        run = lambda program, key, env=None: timed(
            [program, "-q", "run", str(model), "--private-blocks", "-o", str(out[key])], env)
        run(a.new, "warm", environment(cache))  # fills the cache: the runs below are runs made again
        for _ in range(a.repeats):
            runs["old"].append(run(a.old, "old", environment(None)))
            runs["cold"].append(run(a.new, "cold", environment(None)))
            runs["warm"].append(run(a.new, "warm", environment(cache)))
        m = {k: statistics.median(v) for k, v in runs.items()}
        same = all(filecmp.cmp(out["old"] / "wells.csv", out[k] / "wells.csv", shallow=False) for k in ("cold", "warm"))
        cold_ratios.append(m["old"] / m["cold"])
        warm_ratios.append(m["old"] / m["warm"])
        print(f"{name:24} {m['old']:7.2f} {m['cold']:7.2f} {m['warm']:7.2f} {cold_ratios[-1]:7.2f} "
              f"{warm_ratios[-1]:7.2f}  {'identical' if same else 'DIFFERENT'}")
    print(f"median over the examples: cold {statistics.median(cold_ratios):.2f}x, "
          f"warm (run again) {statistics.median(warm_ratios):.2f}x")

    study_comparison(a, work, 1)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
