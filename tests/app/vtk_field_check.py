#!/usr/bin/python3
"""The VTK field of `welltest run --vtk`, read by an independent reader
(meshio): every time node's file has the mesh's nodes and triangles, its
time, and at the wellbore nodes of each well the pressures of wells.csv.

Usage: vtk_field_check.py WELLTEST_PROGRAM WORK_DIR
Exit status 77 (skipped) when meshio is not installed."""

import csv
import json
import os
import shutil
import subprocess
import sys

try:
    import meshio
    import numpy
except ImportError as e:
    print(f"skipped: {e}")
    sys.exit(77)

MODEL = {
    "reservoir": {"initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                  "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001},
    "schedule": {"stepsPerDecade": 5},
    "wells": [
        {"name": "P1", "location": [0, 0], "radius": 0.1, "storage": 0.05,
         "flowPeriods": [{"duration": 5, "rate": 80}, {"duration": 5, "rate": 0}]},
        {"name": "OBS", "location": [80, 0], "radius": 0.1, "flowPeriods": [{"duration": 10, "rate": 0}]},
    ],
    "boundary": {"shape": "circle", "radius": 600, "condition": "constantPressure"},
}


def main(program, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    model = os.path.join(work, "model.json")
    with open(model, "w") as f:
        json.dump(MODEL, f)
    out = os.path.join(work, "run")
    subprocess.run([program, "-q", "run", model, "-o", out, "--vtk"], check=True)

    summary = json.load(open(os.path.join(out, "summary.json")))
    nodes, elements = summary["mesh"]["nodes"], summary["mesh"]["elements"]
    with open(os.path.join(out, "wells.csv")) as f:
        rows = list(csv.reader(f))
    header, rows = rows[0], [[float(v) for v in r] for r in rows[1:]]
    assert header == ["time_h", "P1", "OBS"], header

    files = sorted(n for n in os.listdir(os.path.join(out, "field")) if n.endswith(".vtu"))
    assert len(files) == len(rows), (len(files), len(rows))
    well_nodes = None
    for name, row in zip(files, rows):
        mesh = meshio.read(os.path.join(out, "field", name))
        assert len(mesh.points) == nodes, (name, len(mesh.points), nodes)
        triangles = [c.data for c in mesh.cells if c.type == "triangle"]
        assert len(triangles) == 1 and len(triangles[0]) == elements, name
        assert sum(len(c.data) for c in mesh.cells) == elements, name
        assert triangles[0].min() >= 0 and triangles[0].max() < nodes, name
        assert float(numpy.ravel(mesh.field_data["TimeValue"])[0]) == row[0], name
        pressure = mesh.point_data["pressure"]
        assert pressure.shape == (nodes,), pressure.shape
        if well_nodes is None:
            # The wellbore nodes: on each well's circle.
            well_nodes = []
            for w in MODEL["wells"]:
                r = numpy.hypot(mesh.points[:, 0] - w["location"][0], mesh.points[:, 1] - w["location"][1])
                on = numpy.nonzero(numpy.abs(r - w["radius"]) < 1e-6)[0]
                assert len(on) >= 8, (w["name"], len(on))
                well_nodes.append(on)
            for k, on in enumerate(well_nodes):
                assert len(on) == summary["wells"][k]["productionNodes"], (len(on), summary["wells"][k])
        for k, on in enumerate(well_nodes):
            expected = row[1 + k]
            got = float(numpy.mean(pressure[on]))
            assert abs(got - expected) <= 1e-9 * abs(expected), (name, MODEL["wells"][k]["name"], got, expected)
    print(f"{len(files)} VTK files of {nodes} nodes and {elements} triangles agree with wells.csv")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
