"""The module's entry points under random hostile arguments (module_fuzz.py,
seeded): no call may crash the interpreter, hang, or grow without bound.
Each seed runs in a process of its own under a 2 GB address-space limit;
WELLTEST_FUZZ_SECONDS sets the time per seed (default 4)."""

import os
import resource
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
SECONDS = float(os.environ.get("WELLTEST_FUZZ_SECONDS", "4"))
LIMIT = 2 << 30


def limited():
    # The sanitizers' runtimes reserve terabytes of address space: no limit there.
    if "asan" not in os.environ.get("LD_PRELOAD", ""):
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_no_hostile_argument_crashes_or_hangs_the_interpreter(tmp_path, seed):
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    if "ASAN_OPTIONS" in env:
        # Under AddressSanitizer (preloaded, numpy's allocations too) a huge
        # request aborts; as without it, it must fail as a MemoryError.
        env["ASAN_OPTIONS"] += ":allocator_may_return_null=1"
    try:
        done = subprocess.run([sys.executable, str(HERE / "module_fuzz.py"), str(seed), str(SECONDS), str(tmp_path)],
                              capture_output=True, text=True, timeout=SECONDS + 120, preexec_fn=limited, env=env,
                              cwd=tmp_path)
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        last = [line for line in out.splitlines() if line.startswith("CALL")][-1:]
        pytest.fail(f"seed {seed}: hung in {last}")
    lines = done.stdout.splitlines()
    calls = [line for line in lines if line.startswith("CALL")]
    assert done.returncode == 0, (f"seed {seed}: exit status {done.returncode} after {len(calls)} calls, "
                                  f"the last {calls[-1:]}\n{done.stderr[-2000:]}")
    assert lines and lines[-1].startswith("DONE"), lines[-3:]
    print(lines[-1])
    assert len(calls) > 20
