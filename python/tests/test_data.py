"""Measured data from Python: the import, edits, derivative and straight
lines of the program's data command, compared with what it writes."""

import json
import pickle

import numpy as np
import pytest

import welltest
from conftest import REPO, read_csv

GAUGE = str(REPO / "examples" / "data" / "build-up.csv")
RATES = str(REPO / "examples" / "data" / "rates.csv")
PROPERTIES = {"thickness": 10, "viscosity": 1, "volume_factor": 1.2, "porosity": 0.15, "compressibility": 0.001,
              "well_radius": 0.1}
PROPERTY_OPTIONS = ["--thickness", 10, "--viscosity", 1, "--volume-factor", 1.2, "--porosity", 0.15,
                    "--compressibility", 0.001, "--well-radius", 0.1]


@pytest.fixture(scope="module")
def build_up():
    return welltest.read_gauge(GAUGE, RATES)


# The worked example of docs/analysing-data.md, and the same with edits made
# one by one as the program makes them in one go (shift, cut, decimation),
# one period, given ranges and a drainage area.
CASES = {
    "every period": ([], lambda t: t, {}),
    "edited": (["--time-shift", 0.002, "--cut", "30,31", "--decimate", 20, "--period", 2, "--semilog-range", "5,40",
                "--sqrt-range", "0.01,0.05", "--area", 1e6, "--bourdet-L", 0.2],
               lambda t: t.shift(0.002).cut(30, 31).decimate(20),
               {"period": 2, "semilog_range": (5, 40), "sqrt_range": [0.01, 0.05], "area": 1e6, "window": 0.2}),
    "two semilog lines": (["--period", 2, "--semilog-range", "1,5", "--semilog-range", "10,40"], lambda t: t,
                          {"period": 2, "semilog_range": [(1, 5), "10,40"]}),
}


@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_data_equal_the_programs(program, tmp_path, build_up, case):
    options, edit, analysis_options = CASES[case]
    out = tmp_path / "out"
    printed = program("data", GAUGE, "--rates-file", RATES, *PROPERTY_OPTIONS, *options, "-o", out).stdout
    test = edit(build_up)
    analysis = test.analyse(**PROPERTIES, **analysis_options)

    with open(out / "data.csv") as f:
        header, *rows = [line.split(",") for line in f.read().splitlines()]
    assert header == ["time_h", "date_time", "pressure_MPa", "count", "line"]
    np.testing.assert_array_equal(np.array([[float(r[0]), float(r[2]), int(r[3]), int(r[4])] for r in rows]),
                                  np.column_stack([test.time, test.pressure, test.count, test.line]))
    np.testing.assert_array_equal(np.array([r[1] for r in rows], dtype="datetime64[us]"), test.date_times)

    for response in analysis.periods:
        _, columns = read_csv(out / f"loglog-p{response.period}.csv")
        np.testing.assert_array_equal(
            np.column_stack([response.dt, response.dp, response.derivative, response.normalised_dp,
                             response.normalised_derivative, response.superposition_time, response.pressure,
                             response.count, response.line]), columns)
        # The method gives the same response alone.
        np.testing.assert_array_equal(test.derivative(response.period, response.window).derivative,
                                      response.derivative)

    with open(out / "results.json") as f:
        assert analysis.results == json.load(f)
    with open(out / "summary.json") as f:
        summary = json.load(f)
    assert summary.pop("derivativeWindow") == analysis.periods[0].window
    summary.pop("files")
    assert test.summary == summary
    assert analysis.text in printed


def test_arrays_records_and_lines(build_up):
    t = build_up
    n = len(t)
    assert n == 1921 and t.file == GAUGE
    for array, dtype in [(t.time, np.float64), (t.pressure, np.float64), (t.count, np.int64), (t.line, np.int64),
                         (t.date_times, np.dtype("datetime64[us]")), (t.durations, np.float64), (t.rates, np.float64)]:
        assert array.dtype == dtype
    assert t.time.shape == t.pressure.shape == t.count.shape == t.line.shape == t.date_times.shape == (n,)
    assert t.date_times[0] == np.datetime64("2024-03-12T06:00:00") and t.time_zero == "2024-03-12T08:00:00"
    np.testing.assert_array_equal(np.column_stack([t.durations, t.rates]), [[24, 80], [48, 0]])
    assert t.summary["gauge"]["pressureUnit"] == t.pressure_unit == "psia"
    assert t.summary["gauge"]["metadataLines"] == 7
    # The first reading, 4351.165 psia, converted.
    assert t.pressure_conversion == pytest.approx(0.006894757293168, rel=1e-12)
    assert t.pressure[0] == pytest.approx(4351.165 * t.pressure_conversion, rel=1e-15)
    with pytest.raises(ValueError):
        t.pressure[0] = 0  # a test is edited only through its methods

    r = t.derivative(2)
    for name in ("dt", "dp", "derivative", "normalised_dp", "normalised_derivative", "superposition_time", "pressure"):
        assert getattr(r, name).dtype == np.float64 and getattr(r, name).shape == (len(r),), name
    assert r.count.dtype == r.line.dtype == np.int64 and (r.name, r.rate_change) == ("period 2 (build-up)", -80)

    a = t.analyse(**PROPERTIES)
    assert a.value("semilog", "permeability", period=2) == pytest.approx(50, rel=0.02)
    assert a.value("unitSlope", "storage") == pytest.approx(0.05, rel=0.05)  # period 1
    assert a.value("cartesian", "poreVolume") is None and a.line("squareRoot") is None
    x, y, slope, intercept = a.points("semilog", 2)
    fit = a.line("semilog", 2)["fit"]
    assert x.shape == y.shape == (len(a.response(2)),)
    # The reported fit is the least-squares line through the points of its range.
    first = int(np.searchsorted(r.dt, a.line("semilog", 2)["range"]["from_h"]))
    chosen = slice(first, first + fit["points"])
    np.testing.assert_allclose(np.polyfit(x[chosen], y[chosen], 1), [slope, intercept], rtol=1e-9)


def test_edits_make_new_tests_and_are_recorded(build_up):
    cut = build_up.cut(30, 31)
    decimated = cut.decimate(10)
    assert build_up.edits == () and len(build_up) == 1921
    assert [(e.edit, e.detail, e.points_before, e.points_after) for e in decimated.edits] == [
        ("cut", "30 to 31 h", 1921, 1908),
        ("decimation", "10 log-spaced bins per decade of elapsed time", 1908, len(decimated))]
    assert decimated.summary["edits"][0] == {"edit": "cut", "detail": "30 to 31 h", "pointsBefore": 1921,
                                             "pointsAfter": 1908}
    # Every reading is still there, averaged into fewer points.
    assert len(decimated) < 200 and decimated.count.sum() == len(cut)
    assert not np.any((cut.time >= 30) & (cut.time <= 31))
    np.testing.assert_array_equal(build_up.shift(0.5).time, build_up.time + 0.5)
    with pytest.warns(RuntimeWarning, match="cuts 100,101 removed no point"):
        assert build_up.cut(100, 101).warnings == ("cuts 100,101 removed no point",)
    # A test pickles as its file and edits, read again where it is unpickled.
    again = pickle.loads(pickle.dumps(decimated))
    assert again.edits == decimated.edits and again.summary == decimated.summary
    np.testing.assert_array_equal(again.pressure, decimated.pressure)


def test_rates_as_arrays_or_a_read_rate_history(build_up):
    history = welltest.read_rates(RATES)
    np.testing.assert_array_equal(history.start, [0, 2, 26])
    np.testing.assert_array_equal(history.rate, [0, 80, 0])
    assert (history.end, history.zero, history.origin, history.rate_unit) == (74, 2, "2024-03-12T06:00:00", "m3/d")
    np.testing.assert_array_equal(history.durations, build_up.durations)
    from_history = welltest.read_gauge(GAUGE, history)
    from_arrays = welltest.read_gauge(GAUGE, np.array([80.0, 0.0]), (24, 48), time_zero="12/03/2024 08:00:00")
    for other in (from_history, from_arrays):
        np.testing.assert_array_equal(other.time, build_up.time)
        np.testing.assert_array_equal(other.derivative(2).derivative, build_up.derivative(2).derivative)
    assert from_arrays.summary["rates"]["source"] == "--durations/--rates"


def test_bourdet_derivative_of_any_series(build_up):
    r = build_up.derivative(1, window=0.3)
    np.testing.assert_array_equal(welltest.bourdet_derivative(r.superposition_time, r.dp, 0.3), r.derivative)
    x = np.linspace(0, 5, 40)
    for window in (0, 0.1, 1):
        np.testing.assert_allclose(welltest.bourdet_derivative(x, 3 * x + 2, window), 3, rtol=1e-12)


GOOD = "time_h,pressure_MPa\n0,30\n1,29.5\n2,29.2\n3,29.1\n"


@pytest.mark.parametrize("text,options,line,problem", [
    ("time_h,pressure_MPa\n0,30\nabc,29.5\n2,29.2\n", {}, 3, '"abc,29.5" is no row of data'),
    ("time_h;pressure_MPa\n0;30\n1;29,5\n2;29,2\n", {}, 3, "the pressure \"29,5\" has a decimal comma: give decimal_comma"),
    ("time_h,pressure_MPa\n0,30\n2,29.5\n1,29.2\n", {}, 4, "comes before that of line 3"),
    ("time_h,pressure_MPa\n0,30\n1,29.5\n1,29.4\n2,29.2\n", {"duplicates": "refuse"}, 4, "repeats the time of line 3"),
    ("time_h,pressure_MPa\n0,30\n1,\n2,29.2\n", {}, 3, "no pressure in column 2"),
    ("time_h,pressure (psi)\n0,4350\n1,4300\n", {}, 1, "absolute or gauge"),
    ("time_h,pressure_MPa\n0,4350\n1,4300\n", {}, 2, "psi"),
], ids=["no row", "decimal comma", "order", "duplicates", "empty", "bare psi", "unit"])
def test_bad_gauge_files_raise_with_file_and_line(tmp_path, text, options, line, problem):
    path = tmp_path / "gauge.csv"
    path.write_text(text)
    with pytest.raises(welltest.DataError) as error:
        welltest.read_gauge(path, [80, 0], [1, 2], **options)
    assert (error.value.file, error.value.line) == (str(path), line)
    assert problem in error.value.problem and str(error.value).startswith(f"{path}:{line}: ")
    assert "--" not in str(error.value)
    assert isinstance(error.value, welltest.ModelError)
    again = pickle.loads(pickle.dumps(error.value))
    assert (again.file, again.line, str(again)) == (error.value.file, error.value.line, str(error.value))


@pytest.mark.parametrize("call,path,problem", [
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2], pressure_unit="psi"), "pressure_unit", "give psia or psig"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1]), "rates", "needs one rate per duration"),
    (lambda g: welltest.read_gauge(g, [80, 80], [1, 2]), "rates", "period 2 has the rate of the period before"),
    (lambda g: welltest.read_gauge(g), "durations", "the rates are needed: give durations and rates, or rates"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2], time_zero="2024-03-12T08:00:00"), "time_zero",
     "give hours"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).cut(0, 3), "cuts", "leaves fewer than two points"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).decimate(0), "decimate", "must be 1 to 1000"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).shift(np.nan), "time_shift", "finite number of hours"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).derivative(3), "period", "between 1 and 2"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).derivative(1, window=-1), "window", "between 0"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).analyse(porosity=1.5), "porosity", "at most 1"),
    (lambda g: welltest.read_gauge(g, [80, 0], [1, 2]).analyse(semilog_range=(2, 1)), "semilog_range",
     "the first time must be before the second"),
], ids=["bare psi", "rate count", "equal rates", "no rates", "stamp zero", "cut", "decimate", "shift", "period",
        "window", "porosity", "range"])
def test_bad_arguments_raise_by_name(tmp_path, call, path, problem):
    gauge = tmp_path / "gauge.csv"
    gauge.write_text(GOOD)
    with pytest.raises(welltest.DataError) as error:
        call(gauge)
    assert error.value.path == path and problem in error.value.problem
    assert (error.value.file, error.value.line) == (None, None)


def test_a_column_that_cannot_be_a_pressure_is_warned_of(tmp_path):
    gauge = tmp_path / "gauge.csv"
    gauge.write_text("time_h,reading\n" + "".join(f"{i / 10},{80 + 0.01 * (i % 3)}\n" for i in range(50)))
    with pytest.warns(RuntimeWarning, match="is it a temperature"):
        test = welltest.read_gauge(gauge, [80, 0], [2, 3])
    assert test.warnings == tuple(test.summary["warnings"]) and len(test.warnings) == 1


def test_bad_rate_file_names_its_line(tmp_path):
    rates = tmp_path / "rates.csv"
    rates.write_text("time_h,rate_m3d\n0,80\n1,eighty\n3,\n")
    with pytest.raises(welltest.DataError) as error:
        welltest.read_rates(rates)
    assert (error.value.file, error.value.line) == (str(rates), 3)
    with pytest.raises(welltest.DataError) as error:
        welltest.read_rates(rates, rate_unit="gallons")
    assert error.value.path == "rate_unit"


# p̄ lies between the pressure at the shut-in and p*: a drainage area far
# smaller than the test saw gave −98 MPa; now no p̄, and a note says why.
@pytest.mark.parametrize("area,given", [(1e6, True), (1e-300, False)])
def test_average_pressure_only_where_it_can_be(build_up, area, given):
    analysis = build_up.analyse(2, area=area, **PROPERTIES)
    average = analysis.value("semilog", "averagePressure", 2)
    line = analysis.line("semilog", 2)
    if given:
        assert average is not None and average <= analysis.value("semilog", "pStar", 2)
    else:
        assert average is None
        assert any(n.startswith("p̄ not given") for n in line["notes"]), line["notes"]


# A gas well (docs/analysing-gas-data.md): the module's gas analysis is the
# program's, and its refusals name the argument.
def test_gas_analysis_equals_the_programs(program, tmp_path):
    gauge, rates = str(REPO / "examples" / "data" / "gas-test.csv"), str(REPO / "examples" / "data" / "gas-rates.csv")
    composition = str(REPO / "examples" / "gas-well.json")
    out = tmp_path / "gas"
    program("data", gauge, "--rates-file", rates, "--gas", composition, "--temperature", 90, "--thickness", 15,
            "--porosity", 0.1, "--well-radius", 0.1, "--area", 3.14159e6, "--decimate", 20, "-o", out)
    with open(out / "results.json") as f:
        written = json.load(f)
    test = welltest.read_gauge(gauge, rates).decimate(20)
    analysis = test.analyse(gas=composition, temperature=90, thickness=15, porosity=0.1, well_radius=0.1, area=3.14159e6)
    assert analysis.results["gas"] == written["gas"]
    assert analysis.results["periods"] == written["periods"]
    assert "non-Darcy skin from 5 periods" in analysis.text
    d = analysis.results["gas"]["pseudoPressure"]["nonDarcySkin"]["nonDarcyCoefficient"]
    assert d == pytest.approx(1e-5, rel=0.1)
    with pytest.raises(welltest.DataError, match="temperature: a gas analysis"):
        test.analyse(gas=composition, thickness=15)
    with pytest.raises(welltest.DataError, match="viscosity: comes from the gas correlations"):
        test.analyse(gas=composition, temperature=90, viscosity=0.02)


# The build-up in pseudo-time and a rate file's column of period kinds, as
# the program reads them.
def test_gas_pseudo_time_and_period_kinds_equal_the_programs(program, tmp_path):
    gauge, rates = str(REPO / "examples" / "data" / "gas-test.csv"), str(REPO / "examples" / "data" / "gas-rates.csv")
    composition = str(REPO / "examples" / "gas-well.json")
    marked = tmp_path / "marked.csv"
    with open(rates) as f:
        rows = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    body = [r + ("," + ("flow-after-flow" if float(r.split(",")[1]) > 0 else "shut-in") if r.split(",")[1] else ",")
            for r in rows[1:]]
    marked.write_text("Time (h),Rate (Sm3/d),Stage\n" + "\n".join(body) + "\n")
    out = tmp_path / "gas"
    program("data", gauge, "--rates-file", marked, "--rate-kind-column", "Stage", "--gas", composition,
            "--temperature", 90, "--pseudo-time", "--decimate", 20, "-o", out)
    with open(out / "results.json") as f:
        written = json.load(f)
    test = welltest.read_gauge(gauge, welltest.read_rates(marked, kind_column="Stage")).decimate(20)
    analysis = test.analyse(gas=composition, temperature=90, pseudo_time=True)
    assert analysis.results["gas"] == written["gas"]
    assert written["gas"]["pseudoPressure"]["deliverability"]["test"].startswith("flow-after-flow (marked")
    assert any("pseudo-time" in n for n in written["gas"]["notes"])
    with pytest.raises(welltest.DataError, match="pseudo_time: is the pseudo-time of a gas"):
        test.analyse(pseudo_time=True, thickness=15)


def _e1(x):
    """The exponential integral E1: its series to x = 1, beyond it the
    rational form of Abramowitz and Stegun 5.1.56 (error below 5e-5 of
    x e^x E1)."""
    x = np.asarray(x, dtype=float)
    small = np.minimum(x, 1.0)
    series = -np.euler_gamma - np.log(small)
    term = np.ones_like(small)
    for k in range(1, 30):
        term = term * -small / k
        series -= term / k
    large = np.maximum(x, 1.0)
    rational = (large**2 + 2.334733 * large + 0.250621) / (large**2 + 3.330657 * large + 1.681534)
    return np.where(x <= 1.0, series, rational * np.exp(-large) / large)


# A well 50 m from a sealing fault, drawn down at 80 m³/d: the line source
# and its image, E1(r_w²/4ηt) + E1(L²/ηt). Two semilog ranges, before the
# fault is felt and after the image has joined: each line with its points,
# the second's slope double the first's and the fault's distance from where
# they cross, as the program reports them.
def test_several_semilog_lines_give_each_line_and_the_fault(program, tmp_path):
    k, h, mu, b, phi, ct, rw, q, distance = 50.0, 10.0, 1.0, 1.2, 0.15, 0.001, 0.1, 80.0, 50.0
    eta = k / (281.45833 * mu * phi * ct)
    m = 1.8664785 * q * mu * b / (2 * h * k)  # the slope per ln cycle of one well
    t = np.geomspace(0.001, 100, 300)
    p = 30 - m * (_e1(rw**2 / (4 * eta * t)) + _e1(distance**2 / (eta * t)))
    gauge = tmp_path / "fault.csv"
    gauge.write_text("time_h,pressure_MPa\n0,30\n" + "".join(f"{a!r},{c!r}\n" for a, c in zip(t, p)))
    test = welltest.read_gauge(gauge, [q], [100])
    a = test.analyse(**PROPERTIES, semilog_range=[(0.01, 0.3), (40, 100)])

    first, second = a.lines(1, "semilog")
    assert a.line("semilog", 1, 2) == second and a.line("semilog", 1, 3) is None
    assert first["results"]["permeability"]["value"] == pytest.approx(k, rel=0.01)
    assert second["results"]["slopeRatio"]["value"] == pytest.approx(2, rel=0.03)
    assert a.fault_distance() == pytest.approx(distance, rel=0.1)  # the crossing of two lines, as the program tests it
    # Each line's own points: the fit of each is the least-squares line of its range.
    for number, line in [(1, first), (2, second)]:
        x, y, slope, intercept = a.points("semilog", 1, number)
        chosen = (a.response(1).dt >= line["range"]["from_h"]) & (a.response(1).dt <= line["range"]["to_h"])
        np.testing.assert_allclose(np.polyfit(x[chosen], y[chosen], 1), [slope, intercept], rtol=1e-9)
    # One range alone has no second line and no fault.
    assert welltest.read_gauge(gauge, [q], [100]).analyse(**PROPERTIES, semilog_range="0.01,0.3").fault_distance() is None

    out = tmp_path / "out"
    program("data", gauge, "--durations", 100, "--rates", q, *PROPERTY_OPTIONS, "--semilog-range", "0.01,0.3",
            "--semilog-range", "40,100", "-o", out)
    with open(out / "results.json") as f:
        assert a.results == json.load(f)
