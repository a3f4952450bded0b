#!/usr/bin/env python3
"""What each failed test of a ctest run said, in a few lines, at the end of
a CI log (whose middle may be cut): its failures and messages without the
sanitizers' stack frames, and the machine it ran on.

    scripts/test-failures.py BUILD_DIR
"""
import os
import re
import shutil
import sys

NOISE = re.compile(r"^\s*#\d+ |^SUMMARY: |^\s*$|^(Direct|Indirect) leak of |^=+$|^-+$|^\[[ =-]+\]|"
                   r"^Command: |^Directory: |^Output:|^<end of output>|^Test time")
MESSAGE = re.compile(r"Failure|[Ee]rror|Expected|Which is|Value of|Actual|welltest:|refused|cannot|"
                     r"did not|timed? ?out|Timeout|Sanitizer|Assertion|terminate|signal")


def sections(log):
    name, lines = None, None
    for line in log:
        m = re.match(r"^\d+/\d+ Test: (.*)$", line)
        if m:
            name, lines = m.group(1), []
            continue
        if lines is None:
            continue
        if line.startswith("Test Failed") or line.startswith("Test Passed") or line.startswith("Test Skipped"):
            yield name, line.startswith("Test Failed"), lines
            name, lines = None, None
            continue
        lines.append(line.rstrip("\n"))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    try:
        log = open(path, encoding="utf-8", errors="replace")
    except OSError as e:
        print(f"no test log to summarise: {e}")
        return
    total = shutil.disk_usage(os.environ.get("TMPDIR", "/tmp"))
    print(f"--- failed tests, briefly ({os.cpu_count()} processors, "
          f"{total.free / 2**30:.1f} GiB free of {total.total / 2**30:.1f} GiB in the temporary folder) ---")
    with log:
        for name, failed, lines in sections(log):
            if not failed:
                continue
            kept = [l for l in lines if not NOISE.match(l)]
            messages = [l for l in kept if MESSAGE.search(l)][:30]
            print(f"* {name}")
            for l in messages + ["  ..."] + kept[-8:]:
                print("    " + l[:300])


if __name__ == "__main__":
    main()
