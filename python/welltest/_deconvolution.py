"""Deconvolution as ``welltest deconvolve`` computes it: the unit-rate
drawdown response over the whole test from the pressures of several flow
periods. The work is the program's own code; this layer gives it Python's
form."""

import json

import numpy as np

from . import _welltest
from ._data import MeasuredTest, _call, _number_list, _warn
from ._arrays import real_array
from ._errors import DataError
from ._frames import frame

# The program's options, as the arguments that stand for them here.
_NAMES = {"periods": "periods", "regularisation": "regularisation", "reference-period": "reference_period",
          "rate-errors": "rate_errors", "free-initial-pressure": "initial_pressure=None",
          "initial-pressure": "initial_pressure", "nodes-per-cycle": "nodes_per_cycle"}


class Deconvolution:
    """The result of :func:`deconvolve`.

    ``time`` (h), ``unit_change`` and ``unit_derivative`` (MPa per m³/d):
    the deconvolved response Δp_u and dΔp_u/d ln t; ``node_time`` and
    ``node_log_derivative`` its nodes and ln(dΔp_u/d ln t) there.
    ``initial_pressure`` (MPa) and ``initial_pressure_fitted``;
    ``measured_rates``, ``rates`` (m³/d, corrected where
    ``rate_corrected``) and ``reference_period`` (the rate held, 0 when none
    was corrected). ``regularisation`` (λ) with ``regularisation_choice``;
    ``noise`` (MPa, from the data's second differences, or given),
    ``residual_noise`` (that of the least-regularised fit, which the weight
    is chosen against) and ``rms`` (the misfit). ``fitted_time``,
    ``measured_pressure``, ``reconstructed_pressure``, ``fitted_period``:
    the pressure match. ``results``: results.json of the command, as a
    dict; ``text``: its printed report; ``notes`` and ``warnings``.
    """

    def __init__(self, d):
        for key, value in d.items():
            if key == "results":
                value = json.loads(value)
            elif isinstance(value, list) and key not in ("notes", "warnings"):
                value = np.asarray(value)
            elif key in ("notes", "warnings"):
                value = tuple(value)
            setattr(self, key, value)
        for value in vars(self).values():
            if isinstance(value, np.ndarray):
                value.setflags(write=False)

    def to_frame(self, which="response"):
        """The deconvolved response (``which="response"``) as
        ``deconvolved.csv`` holds it: time_h, unit_change_MPa_per_m3d,
        unit_derivative_MPa_per_m3d; or the pressure match (``"pressure"``)
        as ``pressure-match.csv``: time_h, period, measured_MPa,
        reconstructed_MPa, residual_MPa (reconstructed − measured). A pandas
        DataFrame (a dict of arrays without pandas)."""
        if which == "response":
            return frame({"time_h": self.time, "unit_change_MPa_per_m3d": self.unit_change,
                          "unit_derivative_MPa_per_m3d": self.unit_derivative})
        if which == "pressure":
            return frame({"time_h": self.fitted_time, "period": self.fitted_period,
                          "measured_MPa": self.measured_pressure, "reconstructed_MPa": self.reconstructed_pressure,
                          "residual_MPa": self.reconstructed_pressure - self.measured_pressure})
        raise ValueError(f"which must be 'response' or 'pressure' (got {which!r})")

    def __repr__(self):
        return (f"Deconvolution(periods {list(self.periods)}, {len(self.node_time)} nodes to {self.time[-1]:.4g} h, "
                f"λ {self.regularisation:.3g}, rms {self.rms:.3g} MPa, p_i {self.initial_pressure:.6g} MPa)")


def deconvolve(data, pressure=None, *, durations=None, rates=None, periods=None, initial_pressure=None,
               regularisation="auto", rate_errors=False, reference_period=None, nodes_per_cycle=8, noise=None,
               gas=None, temperature=None):
    """Deconvolves a multi-rate test as ``welltest deconvolve`` does and
    returns a :class:`Deconvolution`.

    ``data`` is a :class:`MeasuredTest` (its times, pressures and flow
    periods), or the times (h from the start of period 1) with
    ``pressure`` (MPa) beside them and the flow periods as ``durations``
    (h) and ``rates`` (m³/d). ``periods``: the flow periods fitted (from 1;
    default every one with two pressures or more). ``initial_pressure``
    (MPa) holds p_i; None fits it. ``regularisation``: "auto" (the
    discrepancy principle) or the weight λ. ``rate_errors`` corrects the
    flowing rates but the reference period's (``reference_period``, default
    the longest flowing one). ``noise`` (MPa) replaces the noise estimated
    from the data as the discrepancy principle's target.

    Raises DataError for inputs it cannot deconvolve: fewer than two flow
    periods, a chosen period without pressures, rates that end before the
    gauge. A gas well's :class:`MeasuredTest` with ``gas`` (its composition
    file) and ``temperature`` (°C) is deconvolved in the normalised
    pseudo-pressure p_n, as ``welltest deconvolve --gas`` does
    (docs/analysing-gas-data.md). Warnings (a misfit far above the noise: inconsistent rates,
    initial pressure or periods) are issued with :func:`warnings.warn`.
    """
    if (gas is None) != (temperature is None):
        raise DataError("temperature" if gas is not None else "gas",
                        "a gas deconvolution needs both gas= (the composition file) and temperature= (°C)")
    if gas is not None and not isinstance(data, MeasuredTest):
        raise DataError("gas", "takes a MeasuredTest (read_gauge), whose readings say whether they are absolute or gauge")
    if isinstance(data, MeasuredTest):
        if pressure is not None or durations is not None or rates is not None:
            raise DataError("data", "a MeasuredTest carries its pressures and rates: give no pressure, durations or rates")
        time, pressure, durations, rates = data.time, data.pressure, data.durations, data.rates
        if gas is not None:
            pressure = data._gas_normalised(gas, temperature)
    else:
        if pressure is None or durations is None or rates is None:
            raise DataError("data", "give a MeasuredTest, or the times with pressure, durations and rates")
        time = data
    if isinstance(regularisation, str):
        if regularisation != "auto":
            raise DataError("regularisation", f"must be 'auto' or a number above 0 (got {regularisation!r})")
        weight = None
    else:
        weight = float(regularisation)
        if not weight > 0 or not np.isfinite(weight):
            raise DataError("regularisation", f"must be 'auto' or a number above 0 (got {regularisation!r})")
    if reference_period is not None and not rate_errors:
        raise DataError("reference_period", "applies with rate_errors=True only")
    chosen = [] if periods is None else [int(p) for p in np.atleast_1d(periods)]
    native = _call(set(), _NAMES, _welltest.deconvolve, real_array(time, "time", DataError),
                   real_array(pressure, "pressure", DataError), _number_list(durations, "durations"),
                   _number_list(rates, "rates"), chosen, None if initial_pressure is None else float(initial_pressure),
                   weight, bool(rate_errors), 0 if reference_period is None else int(reference_period),
                   float(nodes_per_cycle), None if noise is None else float(noise))
    result = Deconvolution(native)
    _warn(result.warnings)
    return result
