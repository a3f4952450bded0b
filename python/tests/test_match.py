"""Matching from Python: the program's fit of a model's free parameters to
measured pressures, and its overlays, compared with `welltest match`."""

import copy
import json

import numpy as np
import pytest

import welltest

# A well with storage and skin in a small closed circle; the data are this
# model with k = 30 mD, plus noise of 0.0005 MPa.
BASE = {
    "reservoir": {"initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2, "porosity": 0.15,
                  "totalCompressibility": 0.001, "permeability": 30},
    "schedule": {"stepsPerDecade": 8, "firstTime": 0.01},
    "wells": [{"name": "W1", "location": [0, 0], "skin": 2, "storage": 0.02,
               "flowPeriods": [{"duration": 12, "rate": 50}, {"duration": 12, "rate": 0}]}],
    "boundary": {"shape": "circle", "radius": 500},
}
K = {"path": "/reservoir/permeability", "min": 1, "max": 1000}


def model(k, **match):
    m = copy.deepcopy(BASE)
    m["reservoir"]["permeability"] = k
    if match:
        m["match"] = match
    return m


@pytest.fixture(scope="module")
def measured(tmp_path_factory):
    """The data as arrays and as a gauge file, and a start model naming them."""
    folder = tmp_path_factory.mktemp("match")
    truth = welltest.run(model(30))
    times = truth.times
    pressures = truth.pressure("W1") + np.random.default_rng(3).normal(0, 0.0005, len(times))
    gauge = folder / "gauge.csv"
    gauge.write_text("time_h,pressure_MPa\n" + "".join(f"{t!r},{p!r}\n" for t, p in zip(times, pressures)))
    start = folder / "start.json"
    start.write_text(json.dumps(model(15, data="gauge.csv", parameters=[K])))
    return {"times": times, "pressures": pressures, "gauge": str(gauge), "start": str(start), "folder": folder}


def test_match_equals_the_programs(program, measured):
    out = measured["folder"] / "fit"
    program("match", measured["start"], "--durations", "12,12", "--rates", "50,0", "-j", 2, "-o", out)
    data = welltest.read_gauge(measured["gauge"], [50, 0], [12, 12])
    fit = welltest.match(measured["start"], data, jobs=2, worker_program=program.path)

    with open(out / "match.json") as f:
        written = json.load(f)
    for report in (written, fit.report):
        report.pop("wallTimeSeconds")
        report.pop("files", None)
    assert fit.report == written
    assert fit.model.to_dict() == welltest.Model(out / "start-fitted.json").to_dict()
    # k, and the initial pressure, free from the gauge's static point at time 0.
    assert [p["label"] for p in fit.report["parameters"]] == ["k", "pi"]
    np.testing.assert_array_equal(np.diag(fit.correlation), [1.0, 1.0])
    _, history = read_overlay(out / "overlay-history.csv")
    np.testing.assert_array_equal(history[:, 0], fit.overlay.data_time)
    np.testing.assert_array_equal(history[:, 1], fit.overlay.data_pressure)


def read_overlay(path):
    with open(path) as f:
        header, *rows = [line.split(",") for line in f.read().splitlines()]
    return header, np.array([[float(v) if v else np.nan for v in row] for row in rows])


def test_match_in_threads_recovers_the_permeability(measured):
    seen = []
    fit = welltest.match(model(15), (measured["times"], measured["pressures"]), ["/reservoir/permeability:1:1000"],
                         start_from_model=True, progress=seen.append)
    k = fit.parameter("k")
    assert fit.stop == "converged" and fit.report["runsIn"] == "threads"
    assert fit.value("k") == pytest.approx(30, rel=0.01)
    low, high = fit.interval("/reservoir/permeability")
    assert low < 30 < high and k["determined"]
    assert fit.model.to_dict()["reservoir"]["permeability"] == fit.value("k")
    assert fit.misfit["historyRmsMPa"] == pytest.approx(0.0005, abs=0.0002)
    # The fit starts where it was told to, and reports every iteration.
    assert [i["iteration"] for i in seen] == list(range(len(seen))) and seen == list(fit.iterations)
    assert seen[0]["values"][0] == 15 and seen[-1]["values"][0] == pytest.approx(fit.value("k"), rel=1e-6)
    o = fit.overlay
    assert o.data_time.shape == o.data_pressure.shape == (len(measured["times"]),)
    assert o.model_time.shape == o.model_pressure.shape and o.residual.shape == o.residual_time.shape
    assert sorted(o.loglog) == [1, 2] and o.loglog[2].data_dp.dtype == np.float64


def test_overlay_gives_the_misfit_of_a_model_as_it_is(measured):
    data = (measured["times"], measured["pressures"])
    truth = welltest.overlay(model(30), data)
    wrong = welltest.overlay(model(15), data, loglog=[2], history=True)
    assert truth.misfit["history_rms"] == pytest.approx(0.0005, abs=0.0002)
    assert wrong.misfit["history_rms"] > 10 * truth.misfit["history_rms"]
    assert np.isnan(truth.misfit["loglog_change_rms"]) and np.isfinite(wrong.misfit["loglog_change_rms"])


@pytest.mark.parametrize("arguments,path,problem", [
    ({"parameters": ["/reservoir/porosity:0.5:0.1"]}, "/reservoir/porosity", "its bounds are empty"),
    ({"parameters": [{"path": "/reservoir/nothing"}]}, "/reservoir/nothing", "the model file has no such field"),
    ({"parameters": [K], "history": False}, "history", "leaves nothing to match"),
    ({"parameters": [K], "window": 3}, "window", "between 0"),
    ({"parameters": [K], "well": "W9"}, "match.well", "no well is called \"W9\""),
], ids=["bounds", "pointer", "nothing", "window", "well"])
def test_bad_settings_are_refused_before_any_run(measured, arguments, path, problem):
    with pytest.raises(welltest.ModelError) as error:
        welltest.match(model(15), (measured["times"], measured["pressures"]), **arguments)
    assert error.value.path.startswith(path) and problem in str(error.value)


# Data no fit can be made to, refused before any run (empty data used to
# crash the interpreter in the straight lines of the starting point).
@pytest.mark.parametrize("data,problem", [
    (([], []), "holds 0 point(s)"),
    (([1.0, 2.0], [30.0, 29.0]), "holds 2 point(s)"),
    (([1.0, 2.0, 3.0], [29.0, 29.0, 29.0]), "at every point: flat data"),
], ids=["empty", "two rows", "flat"])
def test_data_a_fit_cannot_use_are_refused(data, problem):
    with pytest.raises(welltest.ModelError) as error:
        welltest.match(model(15), data, [K])
    assert error.value.path == "data" and problem in str(error.value)


def test_an_error_of_the_progress_callback_stops_the_match(measured):
    def stop(iteration):
        raise RuntimeError(f"stopped at iteration {iteration['iteration']}")

    with pytest.raises(RuntimeError, match="stopped at iteration 0"):
        welltest.match(model(15), (measured["times"], measured["pressures"]), [K], start_from_model=True,
                       progress=stop)


def test_analytic_engine_recovers_k_s_c_without_a_mesh_and_refuses_what_it_cannot_hold():
    truth = welltest.run(model(30), engine="analytic")
    times = truth.times
    data = (times, truth.pressure("W1") + np.random.default_rng(5).normal(0, 0.0005, len(times)))
    start = model(15)
    start["wells"][0]["skin"], start["wells"][0]["storage"] = 6, 0.06
    fit = welltest.match(start, data, ["/reservoir/permeability:1:1000", "/wells/0/skin:-3:50",
                                       "/wells/0/storage:0.001:1"], start_from_model=True, engine="analytic")
    assert fit.report["meshings"] == 0 and fit.stop == "converged"
    for path, value in (("/reservoir/permeability", 30), ("/wells/0/skin", 2), ("/wells/0/storage", 0.02)):
        low, high = fit.interval(path)
        assert low < value < high, (path, low, high)
    assert welltest.overlay(model(30), data, engine="analytic").misfit["history_rms"] == pytest.approx(0.0005,
                                                                                                     abs=0.0002)
    zoned = model(15)
    zoned["zones"] = [{"name": "Z", "polygon": [[100, -50], [200, -50], [200, 50], [100, 50]],
                       "permeabilityMultiplier": 2}]
    with pytest.raises(welltest.ModelError) as error:
        welltest.match(zoned, data, [K], engine="analytic")
    assert error.value.path.startswith("zones") and "no analytical form" in str(error.value)
    with pytest.raises(welltest.ModelError) as error:
        welltest.overlay(model(30), data, engine="other")
    assert error.value.path == "engine"
