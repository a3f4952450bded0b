"""Runs in threads go side by side and give what they give alone."""

import json
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import welltest


def stepping_together(model, both_under_way, met, results, key):
    """Runs the model; at its first time step under way it waits for the
    other run to be under way too, so that the two are seen stepping at once
    whatever the machine's load (runs kept one after the other would never
    meet, and the wait would end in its timeout)."""
    def progress(done, total):
        if 0 < done < total and key not in met:
            try:
                both_under_way.wait(timeout=300)
                met[key] = True
            except threading.BrokenBarrierError:
                met[key] = False
    results[key] = welltest.run(model, progress=progress)


def test_two_runs_in_threads_overlap_and_equal_their_lone_runs(small_model):
    small_model["schedule"]["stepsPerDecade"] = 100
    other = welltest.Model({**small_model, "wells": [{**small_model["wells"][0], "skin": 6, "storage": 0.02}]})
    models = {"a": welltest.Model(small_model), "b": other}
    alone = {key: welltest.run(model) for key, model in models.items()}

    both_under_way, met, results = threading.Barrier(len(models)), {}, {}
    threads = [threading.Thread(target=stepping_together, args=(model, both_under_way, met, results, key))
               for key, model in models.items()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    for key in models:
        np.testing.assert_array_equal(results[key].times, alone[key].times)
        np.testing.assert_array_equal(results[key].pressures, alone[key].pressures)
        for p, data in alone[key].loglog["P1"].items():
            np.testing.assert_array_equal(results[key].loglog["P1"][p].derivative, data.derivative)
    assert not np.array_equal(results["a"].pressures, results["b"].pressures)
    assert results["a"].block_set != results["b"].block_set
    # Both were stepping at once.
    assert met == {key: True for key in models}


# Under an address-space limit, as on shared and cluster machines: OpenBLAS
# made a pool of one thread per core at load time, each thread retrying for
# ever for its 128 MB buffer, so that `import welltest` (and the program)
# never ended on a 15-core machine under 2 GB. The pool now starts at one
# thread whatever the core count, which the thread count shows on any
# machine; a number the user sets is taken.
ADDRESS_SPACE_LIMIT = 2_000_000 * 1024  # ulimit -v 2000000

IMPORT_AND_RUN = """
import json, os, sys
import welltest
threads = len(os.listdir("/proc/self/task"))
leaked = "OPENBLAS_NUM_THREADS" in os.environ and not sys.argv[2]
result = welltest.run(json.loads(sys.argv[1]))
print(json.dumps({"threads": threads, "leaked": leaked, "steps": len(result.times)}))
"""


def limited(limit):
    import resource
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


sanitized = pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                               reason="the sanitizers' shadow memory does not fit an address-space limit")


@sanitized
@pytest.mark.parametrize("user_threads, expected", [(None, 1), ("2", 2)])
def test_the_module_imports_and_runs_under_an_address_space_limit(small_model, user_threads, expected):
    environment = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS",
                                                                        "OMP_NUM_THREADS")}
    if user_threads:
        environment["OPENBLAS_NUM_THREADS"] = user_threads
    done = subprocess.run([sys.executable, "-c", IMPORT_AND_RUN, json.dumps(small_model), user_threads or ""],
                          env=environment, preexec_fn=limited(ADDRESS_SPACE_LIMIT), capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.splitlines()[-1])
    # The interpreter's own thread and, asked for, OpenBLAS's one more
    # (OpenBLAS makes no more threads than the CPUs the process may use).
    assert report["threads"] == min(expected, len(os.sched_getaffinity(0)))
    assert not report["leaked"]
    assert report["steps"] > 10


@sanitized
def test_the_program_starts_and_runs_under_an_address_space_limit(program, small_model, tmp_path):
    model = tmp_path / "small.json"
    model.write_text(json.dumps(small_model))
    environment = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS",
                                                                        "OMP_NUM_THREADS")}
    environment["WELLTEST_MESH_CACHE"] = "off"
    for args in (["--version"], ["-q", "run", str(model), "-o", str(tmp_path / "out"), "--no-plots"]):
        done = subprocess.run([program.path, *args], env=environment, preexec_fn=limited(ADDRESS_SPACE_LIMIT),
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
    assert (tmp_path / "out" / "wells.csv").stat().st_size > 0
