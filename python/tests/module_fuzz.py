"""Seeded random-argument fuzzing of the module's entry points, run by
test_module_fuzz.py in a process of its own (so that a crash of the
interpreter is seen, and what was called last is known).

Every call takes valid arguments with one or two of them replaced by a
hostile value: wrong types, empty, NaN and infinite arrays, huge sizes and
numbers, device files, callbacks that raise. A Python exception of any kind
is an answer; a crash, a hang or unbounded growth is a fault. Each call is
printed, flushed, before it is made.

    module_fuzz.py SEED SECONDS WORKDIR
"""

import copy
import json
import math
import os
import random
import sys
import time

import numpy as np

import welltest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAUGE = os.path.join(REPO, "examples", "data", "build-up.csv")
RATES = os.path.join(REPO, "examples", "data", "rates.csv")
NAN, INF = float("nan"), float("inf")

# A model that meshes in a fraction of a second and runs in about one.
SMALL_MODEL = {
    "reservoir": {"initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                  "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001},
    "schedule": {"stepsPerDecade": 4},
    "wells": [{"name": "P1", "location": [0, 0], "skin": 2, "storage": 0.05,
               "flowPeriods": [{"duration": 2, "rate": 80}, {"duration": 2, "rate": 0}]}],
    "boundary": {"shape": "circle", "radius": 200, "condition": "noFlow"},
}


def hostile_values(workdir):
    """Values no entry point should take, or not all of them."""
    empty_file = os.path.join(workdir, "empty.csv")
    open(empty_file, "w").close()
    return [
        None, True, 0, -1, 2 ** 31, 2 ** 63, -2 ** 63, 10 ** 100, 0.0, -0.0, 1e-300, 1e300, NAN, INF, -INF,
        "", "x", "\x00", "é" * 1000, b"\xff\xfe", "/dev/zero", "/dev/null", "/", workdir, empty_file, "{", "[]",
        "null", '{"wells": 5}',
        [], [NAN], [INF, -INF], [None], [[1.0, 2.0]], ["1", "2"], list(range(5)), [1e300] * 3, (), {},
        {"a": 1}, {"wells": None}, {1: 2},
        np.array([]), np.full(4, NAN), np.zeros((2, 2)), np.zeros((0, 3)), np.arange(3, dtype=np.int8),
        np.array(["a", "b"]), np.array([1 + 2j]), np.zeros(200_000), np.array([np.datetime64("2020-01-01")]),
        range(10 ** 18), object(), lambda *a, **k: 1 / 0, print, float, np.float64(NAN), np.int64(-1),
        iter([1, 2, 3]), ([], []), ((), ()), ([NAN], [NAN]), ([1.0, 2.0], [30.0, 29.0]),
        ([1.0, 2.0, 3.0], [30.0, 30.0, 30.0]), ([3.0, 2.0, 1.0], [30.0, 29.0, 28.0]),
    ]


def mutated_model(rng, hostile):
    """SMALL_MODEL with a field (or a field's parent) replaced."""
    model = copy.deepcopy(SMALL_MODEL)
    paths = [("reservoir", k) for k in model["reservoir"]] + [("schedule", "stepsPerDecade")] + \
            [("wells", 0, k) for k in model["wells"][0]] + [("boundary", k) for k in model["boundary"]] + \
            [("wells",), ("boundary",), ("wells", 0, "flowPeriods", 0, "duration"), ("schedule",), ("zones",),
             ("barriers",), ("mesh",), ("fluid",)]
    path = rng.choice(paths)
    node = model
    for key in path[:-1]:
        node = node[key]
    node[path[-1]] = rng.choice(hostile)
    return model


def calls(rng, hostile, test):
    """(name, function, args, kwargs) of valid calls; some arguments are
    replaced afterwards."""
    model = welltest.Model(SMALL_MODEL)
    t = np.linspace(0.01, 4, 40)
    p = 30 - np.log1p(t)
    data = (t, p)
    yield "Model", welltest.Model, [mutated_model(rng, hostile) if rng.random() < 0.7 else SMALL_MODEL], {}
    yield "Model.from_json", welltest.Model.from_json, [json.dumps(SMALL_MODEL)], {}
    yield "mesh", welltest.mesh, [mutated_model(rng, hostile)], {}
    yield "run", welltest.run, [mutated_model(rng, hostile), None], {"node_pressures": False, "block_set": None}
    yield "loglog", welltest.loglog, [t, p, [2, 2], [80, 0], 2], {}
    yield "bourdet_derivative", welltest.bourdet_derivative, [np.log(t), p, 0.1], {}
    yield "gas_properties", welltest.gas_properties, [{"methane": 90, "ethane": 10}, 80, 20], {"table": False}
    yield "read_gauge", welltest.read_gauge, [GAUGE, RATES], {}
    yield "read_rates", welltest.read_rates, [RATES], {}
    yield "match", welltest.match, [model, data, ["/reservoir/permeability:1:1000"]], \
        {"max_runs": 1, "max_iterations": 1, "jobs": 1}
    yield "overlay", welltest.overlay, [model, data], {"loglog": [2]}
    yield "test.shift", test.shift, [0.001], {}
    yield "test.cut", test.cut, [30, 31], {}
    yield "test.decimate", test.decimate, [20], {}
    yield "test.derivative", test.derivative, [2, 0.1], {}
    yield "test.analyse", test.analyse, [2], {"thickness": 10, "viscosity": 1, "area": 1e6}


def describe(value):
    text = repr(value)
    return text if len(text) <= 80 else text[:77] + "..."


def main():
    seed, seconds, workdir = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    hostile = hostile_values(workdir)
    test = welltest.read_gauge(GAUGE, RATES)
    end = time.monotonic() + seconds
    made, answered = 0, {}
    # Measured rounds; the matches are refused before any run (max_runs=1),
    # the runs are of the small model where a mutation leaves it valid.
    while time.monotonic() < end:
        for name, function, args, kwargs in list(calls(rng, hostile, test)):
            args = list(args)
            for _ in range(rng.choice((0, 1, 1, 2))):
                keys = list(range(len(args))) + list(kwargs)
                if not keys:
                    break
                key = rng.choice(keys)
                value = rng.choice(hostile)
                if isinstance(key, int):
                    args[key] = value
                else:
                    kwargs[key] = value
            shown = ", ".join([describe(a) for a in args] + [f"{k}={describe(v)}" for k, v in kwargs.items()])
            print(f"CALL {name}({shown})", flush=True)
            try:
                function(*args, **kwargs)
                outcome = "returned"
            except SystemError as e:  # the C interface misused: a fault, not an answer
                print(f"FAULT SystemError {e}", flush=True)
                sys.exit(3)
            except (Exception, KeyboardInterrupt) as e:
                outcome = type(e).__name__
            answered[outcome] = answered.get(outcome, 0) + 1
            made += 1
            if time.monotonic() >= end:
                break
    print("DONE " + json.dumps({"calls": made, "answers": answered}), flush=True)


if __name__ == "__main__":
    main()
