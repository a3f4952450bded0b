"""The notebook's side of the module: its version, results as tables (pandas
DataFrames, or dicts of arrays without pandas), a gauge read from memory,
and the plot helpers on a matplotlib axis."""

import copy
import csv
import io
import pickle

import numpy as np
import pytest

import welltest
from welltest import _frames, _plots
from conftest import REPO

GAUGE = REPO / "examples" / "data" / "build-up.csv"
RATES = str(REPO / "examples" / "data" / "rates.csv")
HEADER_LINE = 8  # the gauge file's header, after its metadata lines

# A well with storage and skin in a closed circle, answered by the analytical
# engine; the data are the model with k = 30 mD, plus noise.
MODEL = {
    "reservoir": {"initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2, "porosity": 0.15,
                  "totalCompressibility": 0.001, "permeability": 30},
    "schedule": {"stepsPerDecade": 8, "firstTime": 0.01},
    "wells": [{"name": "W1", "location": [0, 0], "skin": 2, "storage": 0.02,
               "flowPeriods": [{"duration": 12, "rate": 50}, {"duration": 12, "rate": 0}]}],
    "boundary": {"shape": "circle", "radius": 500},
}


@pytest.fixture(scope="module")
def from_file():
    return welltest.read_gauge(GAUGE, RATES)


@pytest.fixture(scope="module")
def fit():
    truth = welltest.run(MODEL, engine="analytic")
    data = (truth.times, truth.pressure("W1") + np.random.default_rng(8).normal(0, 0.0005, len(truth.times)))
    start = copy.deepcopy(MODEL)
    start["reservoir"]["permeability"] = 15
    return welltest.match(start, data, ["/reservoir/permeability:1:1000", "/wells/0/skin:-3:50"],
                          start_from_model=True, engine="analytic")


@pytest.fixture(params=["pandas", "plain"])
def tables(request, monkeypatch):
    """Each table test once with pandas (where it is installed) and once as
    without it."""
    if request.param == "pandas":
        pytest.importorskip("pandas")
    else:
        monkeypatch.setattr(_frames, "_pandas", lambda: None)
    return request.param


def columns(table):
    """A table's columns as numpy arrays, whichever form it has."""
    return {name: np.asarray(table[name]) for name in (table.columns if hasattr(table, "columns") else table)}


def test_version_is_the_programs(program):
    assert welltest.__version__ in program("--version").stdout
    assert welltest.__version__.count(".") == 2


def test_tables_hold_the_results_columns(tables, from_file, fit):
    frames = {"test": from_file.to_frame(), "response": from_file.derivative(2).to_frame(),
              "analysis": from_file.analyse(2).to_frame(), "fit": fit.to_frame(),
              "overlay": fit.overlay.to_frame(), "run": welltest.run(MODEL, engine="analytic").to_frame()}
    for table in frames.values():
        assert hasattr(table, "columns") == (tables == "pandas")

    test = columns(frames["test"])
    assert list(test) == ["time_h", "date_time", "pressure_MPa", "count", "line"]
    np.testing.assert_array_equal(test["pressure_MPa"], from_file.pressure)
    np.testing.assert_array_equal(test["date_time"].astype("datetime64[us]"), from_file.date_times)
    response = columns(frames["response"])
    np.testing.assert_array_equal(response["derivative_MPa"], from_file.derivative(2).derivative)

    analysis = columns(frames["analysis"])
    star = (analysis["plot"] == "semilog") & (analysis["key"] == "pStar")
    assert list(analysis["value"][star]) == [from_file.analyse(2).value("semilog", "pStar")]
    assert list(analysis["unit"][star]) == ["MPa"] and set(analysis["period"]) == {2}

    fitted = columns(frames["fit"])
    assert list(fitted["label"]) == [p["label"] for p in fit.parameters]
    assert fitted["low95"][0] < 30 < fitted["high95"][0]

    overlay = columns(frames["overlay"])
    reached = np.isfinite(overlay["residual_MPa"])
    assert reached.sum() == len(fit.overlay.residual)
    np.testing.assert_allclose(overlay["model_MPa"][reached] - overlay["data_MPa"][reached], fit.overlay.residual)
    run = columns(frames["run"])
    assert list(run) == ["time_h", "W1_MPa"]


def read_columns(path):
    with open(path) as f:
        rows = list(csv.reader(f))[HEADER_LINE - 1:]
    return rows[0], list(zip(*rows[1:]))


def test_a_gauge_in_memory_reads_as_its_file(from_file):
    header, cells = read_columns(GAUGE)
    stamps = np.array([np.datetime64(f"{d[6:10]}-{d[3:5]}-{d[0:2]}T{d[11:]}") for d in cells[0]])
    mapping = {header[0]: stamps, header[1]: np.array(cells[1], dtype=float)}
    sources = {"mapping": mapping}
    if _frames.have_pandas():
        import pandas
        sources["DataFrame"] = pandas.DataFrame(mapping)
        sources["zone-aware DataFrame"] = pandas.DataFrame(
            {header[0]: pandas.to_datetime(stamps).tz_localize("+02:00"), header[1]: mapping[header[1]]})
    with open(GAUGE) as f:
        sources["stream"] = io.StringIO(f.read())

    for name, source in sources.items():
        if name == "zone-aware DataFrame":
            # The gauge's clock is 2 h ahead of UTC, the rate file's has no zone: refused as mixed.
            with pytest.raises(welltest.DataError):
                welltest.read_gauge(source, RATES)
            continue
        test = welltest.read_gauge(source, RATES)
        assert test.file == name.split()[-1]
        np.testing.assert_array_equal(test.time, from_file.time)
        np.testing.assert_array_equal(test.pressure, from_file.pressure)
        lines = from_file.line - (HEADER_LINE - 1 if name != "stream" else 0)
        np.testing.assert_array_equal(test.line, lines)
        assert test.analyse(2).value("semilog", "slope") == from_file.analyse(2).value("semilog", "slope")
        again = pickle.loads(pickle.dumps(test.cut(30, 31)))
        np.testing.assert_array_equal(again.pressure, test.cut(30, 31).pressure)
        assert again.file == test.file


def test_a_gauge_in_memory_is_refused_by_name_and_line():
    with pytest.warns(RuntimeWarning, match=r"of mapping hold a word .*line 3"):
        welltest.read_gauge({"Time (h)": [0.0, 1.0, 2.0], "Pressure (MPa)": ["30", "x", "29"]}, durations=[2], rates=[50])
    with pytest.raises(welltest.DataError) as error:
        welltest.read_gauge({"Time (h)": [0, 1, 2], "Pressure (kgf)": [30, 29, 28]}, durations=[2], rates=[50])
    assert (error.value.file, error.value.line) == ("mapping", 1) and "welltest-gauge-" not in str(error.value)
    with pytest.raises(welltest.DataError, match="one length"):
        welltest.read_gauge({"Time (h)": [0, 1], "Pressure (MPa)": [30]}, durations=[2], rates=[50])
    with pytest.raises(welltest.DataError, match="DataFrame"):
        welltest.read_gauge(42)


def test_plots_draw_the_data_the_model_and_the_fitted_values(from_file, fit):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, 3)
    response = from_file.derivative(2)
    ax = welltest.plot_loglog(axes[0], response)
    assert ax.get_xscale() == "log" and len(ax.lines) == 2
    x, y = ax.lines[0].get_data()
    keep = response.dp > 0
    np.testing.assert_array_equal(y, response.dp[keep])

    ax = welltest.plot_loglog(axes[1], fit)
    assert len(ax.lines) == 4 * len(fit.overlay.loglog)
    title = ax.get_legend().get_title().get_text()
    assert title.splitlines()[-1] == f"RMS {fit.misfit['rmsMPa']:.3g} MPa (converged)"
    for p, line in zip(fit.parameters, title.splitlines()):
        value, interval = line.split(", 95 % ")
        assert value.startswith(p["label"] + " = ")
        assert float(value.split()[2]) == pytest.approx(p["value"], rel=1e-4)
        low, high = map(float, interval.strip("[]").split(", "))
        assert (low, high) == pytest.approx(p["ci95"], rel=1e-4)

    ax = welltest.plot_overlay(axes[2], fit)
    np.testing.assert_array_equal(ax.lines[1].get_ydata(), fit.overlay.model_pressure)
    assert ax.get_legend().get_title().get_text() == welltest.fitted_values_text(fit)
    plt.close(figure)
    with pytest.raises(TypeError, match="Overlay or a Match"):
        welltest.plot_overlay(None, response)


def test_plots_without_matplotlib_ask_for_it(monkeypatch):
    import builtins
    real = builtins.__import__

    def without(name, *args, **kwargs):
        if name.startswith("matplotlib"):
            raise ImportError(name)
        return real(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", without)
    with pytest.raises(ImportError, match="python3-matplotlib"):
        _plots._axis(None)
