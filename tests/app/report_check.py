#!/usr/bin/python3
"""`welltest report` of the output folder of each analysis it knows (run,
data, match, deconvolve), made from the bundled examples: the page is well
formed HTML, every SVG of the folder is inlined (not linked), the numbers it
shows are those of the folder's JSON documents, a match's parameters are
shown with their 95 % intervals, and a file name holding < and & is escaped.

The page `welltest report` adds to a folder is replaced by the next output
into it; a folder of no analysis is refused.

Usage: report_check.py WELLTEST_PROGRAM EXAMPLES_DIR WORK_DIR"""

import html.parser
import json
import math
import os
import re
import shutil
import subprocess
import sys

PROGRAM, EXAMPLES, WORK = sys.argv[1:4]
VOID = {"meta", "br", "hr", "img", "input", "link", "area", "base", "col", "embed", "param", "source", "track", "wbr"}


class Page(html.parser.HTMLParser):
    """Checks that every element is closed in order; collects the numbers
    shown, the inlined pictures and the text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.numbers, self.figures, self.svgs = [], [], [], [], 0
        self.links, self.text, self._in_num, self.ids = [], [], False, []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.append(a["id"])
        if tag == "figure":
            self.figures.append(a.get("data-file"))
        if tag == "svg" and self.stack and self.stack[-1] == "figure":
            self.svgs += 1
        if tag in ("img", "object", "embed", "iframe", "link") or (tag == "image" and "href" in a):
            self.links.append((tag, a))
        self._in_num = tag == "span" and a.get("class") == "num"
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if "id" in dict(attrs):  # <path id=... />: opens and closes
            self.ids.append(dict(attrs)["id"])

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append(f"</{tag}> closes <{self.stack[-1] if self.stack else 'nothing'}> at {self.getpos()}")
            return
        self.stack.pop()
        self._in_num = False

    def handle_data(self, data):
        if self._in_num:
            self.numbers.append(float(data))
        self.text.append(data)


def numbers_shown(value, out):
    """The numbers of a JSON document that the page shows in full: lists of
    more than 16 numbers and tables of more than 60 rows are cut short."""
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return
    if isinstance(value, (int, float)):
        out.append(float(value))
    elif isinstance(value, dict):
        for v in value.values():
            numbers_shown(v, out)
    elif all(isinstance(e, dict) for e in value):
        for e in value[:60]:
            numbers_shown(e, out)
    elif all(not isinstance(e, (dict, list)) for e in value):
        for e in value[:16]:
            numbers_shown(e, out)
    else:
        for e in value:
            numbers_shown(e, out)


def welltest(*args):
    return subprocess.Popen([PROGRAM, "-q", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    data = os.path.join(EXAMPLES, "data")
    # A gauge file whose name holds characters of HTML's own.
    gauge = os.path.join(WORK, "gauge <a&b>.csv")
    shutil.copy(os.path.join(data, "build-up.csv"), gauge)
    rates = os.path.join(data, "rates.csv")
    out = {k: os.path.join(WORK, k) for k in ("run", "data", "match", "deconvolve")}
    # Side by side: each takes a second or two.
    runs = {
        "run": welltest("run", os.path.join(EXAMPLES, "vertical-well.json"), "--engine", "analytic", "-o", out["run"]),
        "data": welltest("data", gauge, "--rates-file", rates, "--decimate", "20", "--report", "-o", out["data"]),
        "match": welltest("match", os.path.join(EXAMPLES, "match", "build-up.json"), "--rates-file", rates,
                          "--decimate", "20", "--engine", "analytic", "--report", "-o", out["match"]),
        "deconvolve": welltest("deconvolve", os.path.join(data, "multi-rate.csv"), "--rates-file",
                               os.path.join(data, "multi-rate-rates.csv"), "--decimate", "20", "-o", out["deconvolve"]),
    }
    failures = []
    for kind, p in runs.items():
        _, err = p.communicate()
        if p.returncode != 0:
            failures.append(f"{kind}: welltest exited {p.returncode}: {err}")
    if failures:
        sys.exit("\n".join(failures))
    # The folders written without --report get theirs from `welltest report`.
    for kind in ("run", "deconvolve"):
        r = subprocess.run([PROGRAM, "report", out[kind]], capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"report {kind}: exited {r.returncode}: {r.stderr}")

    # The page of `welltest report` is the program's entry of the folder: the
    # next output into it replaces it, --report or not.
    r = subprocess.run([PROGRAM, "-q", "run", os.path.join(EXAMPLES, "vertical-well.json"), "--engine", "analytic",
                        "--report", "-o", out["run"]], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"run again into the reported folder: exited {r.returncode}: {r.stderr}")
    # A folder that is no analysis's: refused, naming what was looked for.
    r = subprocess.run([PROGRAM, "report", WORK], capture_output=True, text=True)
    if r.returncode != 1 or "match.json, results.json, summary.json" not in r.stderr:
        failures.append(f"report of a folder of no analysis: exited {r.returncode}: {r.stderr}")

    documents = {"run": ["summary.json"], "data": ["results.json", "summary.json"], "match": ["match.json"],
                 "deconvolve": ["results.json"]}
    for kind, folder in out.items():
        page_file = os.path.join(folder, "report.html")
        if not os.path.exists(page_file):
            failures.append(f"{kind}: no report.html")
            continue
        page_text = open(page_file, encoding="utf-8").read()
        page = Page()
        page.feed(page_text)
        page.close()
        fail = lambda m: failures.append(f"{kind}: {m}")
        for e in page.errors[:5]:
            fail(e)
        if page.stack:
            fail(f"elements left open: {page.stack[:5]}")
        if f"welltest {kind}" not in page_text or "welltest 0." not in "".join(page.text):
            fail("the header does not name the analysis and the program's version")
        # The pictures' glyphs and clip paths, one name each in the page.
        if len(set(page.ids)) != len(page.ids):
            fail(f"ids given twice: {sorted(i for i in set(page.ids) if page.ids.count(i) > 1)[:5]}")
        if page.links:
            fail(f"links to outside files: {page.links[:3]}")
        svgs = sorted(os.path.relpath(os.path.join(d, f), folder).replace(os.sep, "/")
                      for d, _, files in os.walk(folder) for f in files if f.endswith(".svg"))
        if not svgs:
            fail("the folder holds no SVG")
        if sorted(page.figures) != svgs or page.svgs != len(svgs):
            fail(f"pictures inlined {page.svgs} {page.figures}, folder's {svgs}")
        # Every number shown is one of the documents', and all of theirs are shown.
        stored = []
        for name in documents[kind]:
            numbers_shown(json.load(open(os.path.join(folder, name))), stored)
        shown = set(page.numbers)
        missing = [v for v in stored if v not in shown]
        foreign = [v for v in shown if v not in set(stored) and not math.isnan(v)]
        if missing:
            fail(f"{len(missing)} numbers of the documents not shown, e.g. {missing[:5]}")
        if foreign:
            fail(f"numbers shown that no document holds: {foreign[:5]}")
        # Units: from a key's suffix, and from a run's table of units.
        unit_shown = {"run": r'<th>lastTime</th><td><span class="num">[^<]*</span></td><td class="unit">h<',
                      "data": r'<th>startPressure \(MPa\)</th>', "match": r'<th>rms</th>.{0,80}class="unit">MPa<',
                      "deconvolve": r'<th>rate</th><td><span class="num">[^<]*</span></td><td class="unit">m³/d<'}
        if not re.search(unit_shown[kind], page_text):
            fail(f"no unit where {unit_shown[kind]} expects one")
        if kind == "match":
            m = json.load(open(os.path.join(folder, "match.json")))
            for p in m["parameters"]:
                low, high = p["ci95"]
                if f">{json.dumps(low)}</span> to <span class=\"num\">{json.dumps(high)}<" not in page_text:
                    fail(f"no interval {low} to {high} of {p['path']}")
        if kind == "data":
            if "gauge &lt;a&amp;b&gt;.csv" not in page_text or "gauge <a&b>" in page_text:
                fail("the gauge's file name is not escaped")
    if failures:
        sys.exit("\n".join(failures))
    print("reports of run, data, match and deconvolve checked")


main()
