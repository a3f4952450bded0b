"""Shared fixtures: small models that mesh and run in about a second, the
built program to compare with, and the shared-memory blocks a run leaves."""

import copy
import csv
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

REPO = Path(__file__).resolve().parents[2]

# One vertical well with storage and skin, drawdown then build-up, in a small
# closed circle: about 3400 mesh nodes.
SMALL_MODEL = {
    "reservoir": {"initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                  "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001},
    "schedule": {"stepsPerDecade": 8},
    "wells": [{"name": "P1", "location": [0, 0], "skin": 2, "storage": 0.05,
               "flowPeriods": [{"duration": 2, "rate": 80}, {"duration": 2, "rate": 0}]}],
    "boundary": {"shape": "circle", "radius": 200, "condition": "noFlow"},
}


@pytest.fixture
def small_model():
    return copy.deepcopy(SMALL_MODEL)


@pytest.fixture
def two_well_model():
    """The small model with an observation well, analysed against the
    producer's flow periods, and a constant-pressure edge."""
    model = copy.deepcopy(SMALL_MODEL)
    model["wells"].append({"name": "OBS", "location": [50, 0], "flowPeriods": [{"duration": 4, "rate": 0}]})
    model["boundary"]["condition"] = "constantPressure"
    return model


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("WELLTEST_PROGRAM", str(REPO / "build" / "welltest"))
    if not os.access(path, os.X_OK):
        pytest.fail(f"the program is not built at {path} (set WELLTEST_PROGRAM)")

    def call(*args, check=True):
        return subprocess.run([path, *map(str, args)], capture_output=True, text=True, check=check)

    call.start = lambda *args: subprocess.Popen([path, *map(str, args)])  # runs beside the test
    call.path = path
    return call


def own_blocks():
    """The shared-memory objects of this process's runs (their block sets
    are py-<process id>-<n>)."""
    stem = f".py-{os.getpid()}-"
    return sorted(p.name for p in Path("/dev/shm").iterdir() if stem in p.name)


def read_csv(path):
    """Header and columns of a CSV the program wrote; empty cells are NaN."""
    with open(path) as f:
        rows = list(csv.reader(f))
    values = np.array([[float(v) if v else np.nan for v in row] for row in rows[1:]])
    return rows[0], values
