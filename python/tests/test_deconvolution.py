"""Deconvolution from Python: the example multi-rate test deconvolved from
numpy arrays, the same numbers as the program writes, and its refusals."""

import json

import numpy as np
import pytest

import welltest
from welltest import _frames
from conftest import REPO, read_csv

GAUGE = str(REPO / "examples" / "data" / "multi-rate.csv")
RATES = str(REPO / "examples" / "data" / "multi-rate-rates.csv")
RADIAL = 1.866 * 1.2 / (2 * 50 * 10)  # the radial-flow derivative per m³/d of the example


# 20 points a decade of each period (about 450): quick under the sanitizers.
@pytest.fixture(scope="module")
def test():
    return welltest.read_gauge(GAUGE, RATES, decimate=20)


def test_arrays_give_the_programs_response(test, program, tmp_path):
    d = welltest.deconvolve(test.time, test.pressure, durations=test.durations, rates=test.rates)
    assert isinstance(d.unit_derivative, np.ndarray) and not d.unit_derivative.flags.writeable
    assert d.initial_pressure_fitted and abs(d.initial_pressure - 30.0) < 0.01
    at10 = np.interp(np.log(10.0), np.log(d.time), d.unit_derivative)
    assert abs(at10 / RADIAL - 1) < 0.02
    assert d.unit_derivative[-1] > 2 * RADIAL  # the closed circle, beyond the longest build-up
    assert d.rms < 0.0005 and not d.warnings
    # A MeasuredTest gives the same; so does the program, to the last digit.
    same = welltest.deconvolve(test)
    assert np.array_equal(same.unit_derivative, d.unit_derivative)
    program("deconvolve", GAUGE, "--rates-file", RATES, "--decimate", 20, "-o", tmp_path / "out")
    header, written = read_csv(tmp_path / "out" / "deconvolved.csv")
    assert np.array_equal(written[:, header.index("unit_derivative_MPa_per_m3d")], d.unit_derivative)
    results = json.loads((tmp_path / "out" / "results.json").read_text())
    assert results["regularisation"]["lambda"] == d.regularisation == d.results["regularisation"]["lambda"]

    # Its tables are the program's CSV files, column by column (with pandas
    # where it is installed, and as without it).
    forms = ["plain"] + (["pandas"] if _frames.have_pandas() else [])
    for form in forms:
        with pytest.MonkeyPatch.context() as patch:
            if form == "plain":
                patch.setattr(_frames, "_pandas", lambda: None)
            for which, file in (("response", "deconvolved.csv"), ("pressure", "pressure-match.csv")):
                table = d.to_frame(which)
                assert hasattr(table, "columns") == (form == "pandas")
                header, written = read_csv(tmp_path / "out" / file)
                assert list(table.columns if form == "pandas" else table) == header
                for i, name in enumerate(header):
                    np.testing.assert_allclose(np.asarray(table[name], dtype=float), written[:, i], rtol=1e-15,
                                               atol=1e-15, err_msg=f"{which} {name}")
    with pytest.raises(ValueError, match="response"):
        d.to_frame("rates")


def test_refusals_name_the_argument(test):
    with pytest.raises(welltest.DataError, match="periods: period 9 does not exist"):
        welltest.deconvolve(test, periods=[1, 9])
    with pytest.raises(welltest.DataError, match="two flow periods or more"):
        welltest.deconvolve(test.time, test.pressure, durations=[140], rates=[100])
    with pytest.raises(welltest.DataError, match="the rates end at 48 h"):
        welltest.deconvolve(test.time, test.pressure, durations=[24, 24], rates=[100, 0])
    with pytest.raises(welltest.DataError, match="regularisation"):
        welltest.deconvolve(test, regularisation="none")
    with pytest.raises(welltest.DataError, match="reference_period"):
        welltest.deconvolve(test, reference_period=2)


# A gas well's test deconvolved in pseudo-pressure, as `welltest deconvolve
# --gas` does it: the same response to the last digit; the gas needs its
# temperature and a MeasuredTest.
def test_gas_test_in_pseudo_pressure_gives_the_programs_response(program, tmp_path):
    gauge, rates = str(REPO / "examples" / "data" / "gas-test.csv"), str(REPO / "examples" / "data" / "gas-rates.csv")
    composition = str(REPO / "examples" / "gas-well.json")
    test = welltest.read_gauge(gauge, rates, decimate=20)
    with pytest.warns(RuntimeWarning, match="misses the data"):  # the example's non-Darcy skin is no one response, and the warning says so
        d = welltest.deconvolve(test, gas=composition, temperature=90)
    program("deconvolve", gauge, "--rates-file", rates, "--decimate", 20, "--gas", composition, "--temperature", 90,
            "-o", tmp_path / "out")
    header, written = read_csv(tmp_path / "out" / "deconvolved.csv")
    assert np.array_equal(written[:, header.index("unit_derivative_MPa_per_m3d")], d.unit_derivative)
    with pytest.raises(welltest.DataError, match="temperature: a gas deconvolution needs both"):
        welltest.deconvolve(test, gas=composition)
    with pytest.raises(welltest.DataError, match="gas: takes a MeasuredTest"):
        welltest.deconvolve(test.time, test.pressure, durations=test.durations, rates=test.rates, gas=composition,
                            temperature=90)
