"""Log-log data of any history and gas properties, as the program's loglog
and gas commands give them."""

import json

import numpy as np
import pytest

import welltest
from conftest import read_csv

# A drawdown and build-up history: 2 h at 80 m³/d, then 2 h shut in.
TIMES = np.concatenate([[0.0], np.geomspace(1e-3, 2, 25), 2 + np.geomspace(1e-3, 2, 25)])
PRESSURES = np.where(TIMES <= 2, 30 - 0.2 * np.log1p(TIMES * 50),
                     30 - 0.2 * np.log1p(2 * 50) + 0.19 * np.log1p(np.maximum(TIMES - 2, 0) * 50))


def test_loglog_equals_the_programs(program, tmp_path):
    history = tmp_path / "history.csv"
    history.write_text("time_h,p\n" + "".join(f"{t!r},{p!r}\n" for t, p in zip(TIMES, PRESSURES)))
    program("-q", "loglog", history, "--durations", "2,2", "--rates", "80,0", "-o", tmp_path / "out")
    for period in (1, 2):
        data = welltest.loglog(TIMES, PRESSURES, [2, 2], [80, 0], period)
        _, columns = read_csv(tmp_path / "out" / f"loglog-p{period}.csv")
        np.testing.assert_array_equal(
            np.column_stack([data.dt, data.dp, data.derivative, data.pressure, data.superposition_time]), columns)
        assert data.period == period and len(data) == 25
    # Plain lists do as well as arrays.
    listed = welltest.loglog(list(TIMES), list(PRESSURES), (2, 2), (80, 0), 2)
    np.testing.assert_array_equal(listed.derivative, data.derivative)


def swap(position, value):
    args = [TIMES, PRESSURES, [2, 2], [80, 0], 2]
    args[position] = value
    return args


@pytest.mark.parametrize("args,path,problem", [
    (swap(1, PRESSURES[:-1]), "pressures", "needs one pressure per time (51 times, 50 pressures)"),
    (swap(0, TIMES[::-1]), "times[1]", "times must increase"),
    (swap(1, np.where(TIMES == 1e-3, np.nan, PRESSURES)), "pressures[1]", "must be a finite number (got nan)"),
    (swap(0, TIMES.reshape(3, 17)), "times", "must be one-dimensional (got shape (3, 17))"),
    (swap(3, [80]), "rates", "needs one rate per duration (2 durations, 1 rates)"),
    (swap(3, [80, 80]), "rates", "period 2 has the rate of the period before; merge them"),
    (swap(2, [2, 0]), "durations", "every duration must be positive and finite (entry 2 is 0)"),
    (swap(2, [2, np.inf]), "durations", "every duration must be positive and finite (entry 2 is inf)"),
    (swap(3, [np.nan, 0]), "rates", "every rate must be a finite number (entry 1 is nan)"),
    (swap(4, 3), "period", "must be between 1 and 2"),
    ([TIMES[1:], PRESSURES[1:], [2, 2], [80, 0], 1], "times", "has no point at or before the start of period 1 (0 h)"),
    ([TIMES[:20], PRESSURES[:20], [2, 2], [80, 0], 2], "times", "has fewer than two points in period 2"),
    (swap(1, PRESSURES + 0.5j), "pressures", "holds complex numbers: give real values (the real part or the "
                                             "magnitude, as meant)"),
    (swap(0, ["a"] * len(TIMES)), "times", "must hold numbers (got <U1 values)"),
], ids=["lengths", "order", "nan", "shape", "rate count", "equal rates", "duration", "endless period", "nan rate",
        "period", "no start", "empty period", "complex", "text"])
def test_loglog_refuses_bad_arguments_by_name(args, path, problem):
    with pytest.raises(welltest.ModelError) as error:
        welltest.loglog(*args)
    assert (error.value.path, error.value.problem) == (path, problem)


SOUR_GAS = {"methane": 85, "ethane": 5, "propane": 2, "H2S": 5, "CO2": 3}


def test_gas_properties_equal_the_programs(program, tmp_path):
    (tmp_path / "gas.json").write_text(json.dumps(SOUR_GAS))
    printed = program("gas", tmp_path / "gas.json", "--temperature", 90, "--pressure", 30, "--table",
                      "--table-file", tmp_path / "table.csv").stdout
    gas = welltest.gas_properties(SOUR_GAS, 90, 30, table=True)
    for label, value in [("Z factor", gas.z_factor), ("compressibility", gas.compressibility),
                         ("viscosity", gas.viscosity), ("volume factor", gas.volume_factor),
                         ("pseudo-pressure", gas.pseudo_pressure)]:
        line = next(line for line in printed.splitlines() if line.strip().startswith(label))
        assert line.split()[len(label.split())] == f"{value:.6g}", label
    _, table = read_csv(tmp_path / "table.csv")
    assert gas.table_pressure.shape == gas.table_pseudo_pressure.shape == (1001,)
    np.testing.assert_allclose(np.column_stack([gas.table_pressure, gas.table_pseudo_pressure]), table, rtol=1e-9)
    assert gas.table_pseudo_pressure[-1] == pytest.approx(gas.pseudo_pressure, rel=1e-12)
    assert welltest.gas_properties(SOUR_GAS, 90, 30).table_pressure is None


@pytest.mark.parametrize("composition,temperature,pressure,path", [
    ({"methane": 90, "unobtainium": 10}, 90, 30, "composition.unobtainium"),
    ({"methane": 90}, 90, 30, "composition"),
    (SOUR_GAS, -300, 30, "temperature"),
    (SOUR_GAS, 90, 80, "pressure"),
])
def test_gas_properties_refuse_bad_input_by_name(composition, temperature, pressure, path):
    with pytest.raises(welltest.ModelError) as error:
        welltest.gas_properties(composition, temperature, pressure)
    assert error.value.path == path
