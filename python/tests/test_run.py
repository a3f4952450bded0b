"""Runs from Python give the program's numbers, as arrays."""

import json
import pickle

import numpy as np
import pytest

import welltest
from conftest import own_blocks, read_csv


def test_run_equals_the_programs_outputs(two_well_model, program, tmp_path):
    (tmp_path / "model.json").write_text(json.dumps(two_well_model))
    out = tmp_path / "out"
    running = program.start("-q", "run", tmp_path / "model.json", "-o", out, "--private-blocks")
    result = welltest.run(two_well_model)
    assert running.wait() == 0

    header, wells = read_csv(out / "wells.csv")
    assert header == ["time_h", "P1", "OBS"]
    # Every digit: the CSV holds the shortest text that reads back as the
    # same double.
    np.testing.assert_array_equal(result.times, wells[:, 0])
    np.testing.assert_array_equal(result.pressures, wells[:, 1:])

    files = sorted(p.name for p in out.glob("loglog-*-p*.csv"))
    assert files == sorted(f"loglog-{w}-p{p}.csv" for w in result.loglog for p in result.loglog[w])
    assert len(files) == 4  # the observation well answers the producer's two periods
    for well, periods in result.loglog.items():
        for p, data in periods.items():
            _, columns = read_csv(out / f"loglog-{well}-p{p}.csv")
            ours = np.column_stack([data.dt, data.dp, data.derivative, data.pressure, data.superposition_time])
            np.testing.assert_array_equal(ours, columns)
    assert result.loglog["OBS"][2].against == "P1"

    summary = json.loads((out / "summary.json").read_text())
    # The program may have read its mesh from the mesh cache (the same mesh); the module meshes.
    summary["mesh"].pop("fromCache", None)
    ours = dict(result.summary, mesh={k: v for k, v in result.summary["mesh"].items() if k != "fromCache"})
    for key in ("model", "mesh", "schedule", "wells", "libraryMessages"):
        assert ours[key] == summary[key], key


def test_result_arrays_progress_and_pickling(small_model):
    calls = []
    result = welltest.run(small_model, progress=lambda done, total: calls.append((done, total)),
                          node_pressures=True)
    n = len(result.times)
    nodes, triangles = result.mesh.nodes, result.mesh.triangles
    expected = {"times": (n,), "pressures": (n, 1), "node_pressures": (n, len(nodes))}
    for name, shape in expected.items():
        array = getattr(result, name)
        assert (array.shape, array.dtype) == (shape, np.float64), name
    assert nodes.shape[1] == 2 and nodes.dtype == np.float64
    assert triangles.shape[1] == 3 and triangles.dtype == np.int64
    assert triangles.min() == 0 and triangles.max() == len(nodes) - 1
    assert result.mesh.subdomains.shape == (len(triangles),)
    assert result.mesh.statistics["nodes"] == len(nodes)
    meshed = welltest.mesh(small_model)  # meshing alone gives the run's mesh
    np.testing.assert_array_equal(meshed.nodes, nodes)
    np.testing.assert_array_equal(meshed.triangles, triangles)
    assert n == result.summary["schedule"]["timeNodes"]
    for p, data in result.loglog["P1"].items():
        for column in ("dt", "dp", "derivative", "pressure", "superposition_time"):
            assert getattr(data, column).shape == (len(data),) and getattr(data, column).dtype == np.float64
        assert np.isfinite(data.derivative).all()  # to the last record
    # Node pressures follow the node table: the well's pressure is the mean
    # over the nodes on its wellbore circle (radius 0.1 m) at every time.
    on_wellbore = np.abs(np.hypot(*nodes.T) - 0.1) < 1e-9
    assert on_wellbore.sum() == result.summary["wells"][0]["productionNodes"]
    np.testing.assert_allclose(result.node_pressures[:, on_wellbore].mean(axis=1), result.pressure("P1"),
                               rtol=0, atol=1e-12)

    # Progress: steps done rise to the total, which is the time steps the
    # library computes (the start-up steps before the first reported time too).
    steps = result.summary["schedule"]["computedTimeNodes"] - 1
    assert calls and calls[-1] == (steps, steps)
    assert all(total == steps for _, total in calls)
    assert [d for d, _ in calls] == sorted(d for d, _ in calls)

    again = pickle.loads(pickle.dumps(result))
    np.testing.assert_array_equal(again.pressures, result.pressures)
    assert again.model.to_dict() == result.model.to_dict()


def test_mesh_equals_the_programs(small_model, program, tmp_path):
    (tmp_path / "model.json").write_text(json.dumps(small_model))
    program("-q", "mesh", tmp_path / "model.json", "-o", tmp_path / "out")
    statistics = json.loads((tmp_path / "out" / "mesh.json").read_text())["mesh"]
    statistics.pop("seconds")
    mesh = welltest.mesh(small_model)
    assert mesh.statistics == statistics
    mesh.check()
    assert mesh.problem is None


def test_failing_progress_callback_stops_the_run(small_model):
    calls = []

    def progress(done, total):
        calls.append(done)
        if done >= 3:
            raise ValueError("enough")

    with pytest.raises(ValueError, match="enough"):
        welltest.run(small_model, progress=progress)
    assert calls[-1] < 40  # stopped well before the end
    assert own_blocks() == []


def test_analytic_engine_equals_the_programs_and_refuses_what_it_cannot_hold(two_well_model, program, tmp_path):
    # The program's `run --engine analytic`, to the last digit; a constant-
    # pressure circle, so the Talbot inversion, and an observation well.
    (tmp_path / "model.json").write_text(json.dumps(two_well_model))
    out = tmp_path / "out"
    program("-q", "run", tmp_path / "model.json", "-o", out, "--engine", "analytic", "--no-plots")
    result = welltest.run(two_well_model, engine="analytic")
    header, wells = read_csv(out / "wells.csv")
    np.testing.assert_array_equal(result.times, wells[:, 0])
    np.testing.assert_array_equal(result.pressures, wells[:, 1:])
    assert result.summary["engine"]["inversion"] == "Talbot"
    assert "mesh" not in result.summary

    with pytest.raises(welltest.ModelError, match="zones"):
        welltest.run(dict(two_well_model, zones=[{"name": "z", "polygon": [[20, 20], [60, 20], [60, 60]],
                                                  "permeabilityMultiplier": 2}]), engine="analytic")
    with pytest.raises(welltest.ModelError, match="engine"):
        welltest.run(two_well_model, engine="other")
