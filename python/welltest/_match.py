"""History matching and overlays as ``welltest match`` and ``welltest
overlay`` make them: the free parameters of a model fitted to measured
pressures by the program's own fit, or a model drawn over the data."""

import json
import os
from dataclasses import dataclass

import numpy as np

from . import _welltest
from ._data import MeasuredTest, _argument_names
from ._arrays import real_array
from ._errors import ModelError
from ._frames import frame, records
from ._model import Model, as_model

# The command's options, as their arguments here.
_MATCH_NAMES = {"parameter": "parameters", "bourdet-L": "window", "no-history": "history", "max-runs": "max_runs",
                "max-iterations": "max_iterations", "start-from-model": "start_from_model", "data": "data",
                "loglog": "loglog"}


@dataclass(frozen=True, repr=False)
class OverlayLogLog:
    """One flow period's log-log data of the measurements (with their
    Bourdet derivative) and of the model, as ``overlay-loglog-pN.csv``
    holds them: Δt (h), Δp (MPa), derivative (MPa)."""

    period: int
    label: str
    data_dt: np.ndarray
    data_dp: np.ndarray
    data_derivative: np.ndarray
    model_dt: np.ndarray
    model_dp: np.ndarray
    model_derivative: np.ndarray

    def __repr__(self):
        return f"<welltest.OverlayLogLog {self.label}: {len(self.data_dt)} data, {len(self.model_dt)} model points>"

    def to_frame(self, which="data"):
        """The measured (``which="data"``) or the model's (``"model"``)
        points: dt_h, dp_MPa, derivative_MPa, a pandas DataFrame (a dict of
        arrays without pandas)."""
        if which not in ("data", "model"):
            raise ValueError(f"which must be 'data' or 'model' (got {which!r})")
        prefix = which + "_"
        return frame({"dt_h": getattr(self, prefix + "dt"), "dp_MPa": getattr(self, prefix + "dp"),
                      "derivative_MPa": getattr(self, prefix + "derivative")})


@dataclass(frozen=True, repr=False)
class Overlay:
    """The measured data and a model side by side, as the overlay plots
    show them: the pressure histories (h, MPa), the residual model − data
    where the model reaches, the log-log data of the periods shown
    (``loglog[period]``) and the misfit (``rms``, ``history_rms`` MPa;
    ``loglog_change_rms``, ``loglog_derivative_rms`` relative; NaN for a
    term not matched)."""

    well: str
    source: str
    data_time: np.ndarray
    data_pressure: np.ndarray
    model_time: np.ndarray
    model_pressure: np.ndarray
    residual_time: np.ndarray
    residual: np.ndarray
    loglog: dict
    misfit: dict
    notes: tuple = ()

    def to_frame(self):
        """The history as ``overlay-history.csv`` holds it: on the data's
        times, the data, the model and the residual model − data (MPa; NaN
        where the model does not reach), a pandas DataFrame (a dict of arrays
        without pandas)."""
        residual = np.full(len(self.data_time), np.nan)
        at = np.searchsorted(self.data_time, self.residual_time)
        inside = at < len(self.data_time)
        at, values = at[inside], np.asarray(self.residual)[inside]
        same = self.data_time[at] == np.asarray(self.residual_time)[inside]
        residual[at[same]] = values[same]
        return frame({"time_h": self.data_time, "data_MPa": self.data_pressure,
                      "model_MPa": self.data_pressure + residual, "residual_MPa": residual})

    def __repr__(self):
        return (f"<welltest.Overlay {self.well} against {os.path.basename(self.source)}: "
                f"RMS {self.misfit['rms']:.4g} MPa>")


def _overlay(d, misfit, notes=()):
    loglog = {}
    for p in d.pop("loglog"):
        data, model = p["data"], p["model"]
        loglog[p["period"]] = OverlayLogLog(p["period"], p["label"], *data, *model)
    return Overlay(**d, loglog=loglog, misfit=misfit, notes=tuple(notes))


@dataclass(frozen=True, repr=False)
class Match:
    """A fitted model, as ``welltest match`` writes it.

    ``model`` is the fitted :class:`Model` (the ``-fitted.json`` file),
    ``report`` the dict of ``match.json``: every parameter with its value,
    95 % interval (None for an end the data do not bound), standard error,
    whether the data determine it; the correlations, the misfit at the
    start and at the end, the counts and why the fit stopped. ``parameters``
    and ``correlation`` (an array, parameters in the same order) are taken
    from it; ``overlay`` holds the data and the fitted model side by side,
    ``iterations`` what the fit reported at each iteration, ``table`` the
    parameters as the program prints them.
    """

    model: Model
    report: dict
    parameters: tuple
    correlation: np.ndarray
    overlay: Overlay
    iterations: tuple
    table: str
    warnings: tuple
    value_lines: tuple = ()  # the fitted values as the program's overlay plots show them

    @property
    def stop(self):
        """How the fit ended: "converged", or one of "no fit", "at bound",
        "iteration limit", "run limit", "no accepted step", "stalled",
        "failed" (report["stopReason"] says why; only "converged" is a fit
        to report)."""
        return self.report["stop"]

    @property
    def misfit(self):
        return self.report["misfit"]

    def parameter(self, name):
        """A fitted parameter by its label ("k") or path ("/reservoir/permeability")."""
        for p in self.parameters:
            if name in (p["label"], p["path"]):
                return p
        raise KeyError(f"no free parameter {name!r} (parameters: {', '.join(p['label'] for p in self.parameters)})")

    def value(self, name):
        return self.parameter(name)["value"]

    def interval(self, name):
        """The 95 % interval (low, high) of a parameter; ±inf where the data do not bound it."""
        low, high = self.parameter(name)["ci95"]
        return (-np.inf if low is None else low, np.inf if high is None else high)

    def to_frame(self):
        """The fitted parameters, one row each: label, path, unit, value,
        low and high of the 95 % interval (NaN where the data do not bound
        it), standard error, determined, at bound (a pandas DataFrame; a dict
        of arrays without pandas)."""
        rows = [{"label": p["label"], "path": p["path"], "unit": p["unit"], "value": p["value"],
                 "low95": np.nan if p["ci95"][0] is None else p["ci95"][0],
                 "high95": np.nan if p["ci95"][1] is None else p["ci95"][1],
                 "standard_error": np.nan if p["standardError"] is None else p["standardError"],
                 "determined": p["determined"], "at_bound": p["atBound"]} for p in self.parameters]
        return records(rows, ["label", "path", "unit", "value", "low95", "high95", "standard_error", "determined",
                              "at_bound"])

    def __repr__(self):
        return f"<welltest.Match {self.stop}, RMS {self.misfit['rmsMPa']:.4g} MPa>\n{self.table}"


def _data(data):
    """The measured data as the binding takes them."""
    if isinstance(data, MeasuredTest):
        return {"source": data.file, "time": data.time, "pressure": data.pressure, "line": data.line,
                "durations": data.durations, "rates": data.rates,
                "notes": list(data.summary["notes"]) + list(data.summary["warnings"])}
    try:
        times, pressures = data
    except (TypeError, ValueError):
        raise ModelError("data", "must be a MeasuredTest (welltest.read_gauge) or (times, pressures)") from None
    times = real_array(times, "times", ModelError)
    pressures = real_array(pressures, "pressures", ModelError)
    for name, array in (("times", times), ("pressures", pressures)):
        if array.ndim != 1:
            raise ModelError(name, f"must be one-dimensional (got shape {array.shape})")
    return {"source": "data", "time": times, "pressure": pressures, "line": None, "durations": None,
            "rates": None, "notes": []}


def _problem(model, settings, parameters):
    """The model's text, the match block (``settings`` or the model's own)
    and the parameters given as the command's texts."""
    path = os.fspath(model) if isinstance(model, (str, os.PathLike)) else ""
    model = as_model(model)
    document = json.loads(model._text)
    block = dict(document.get("match", {}) if settings is None else settings)
    texts = None
    if parameters is not None:
        parameters = list(parameters)
        if all(isinstance(p, str) for p in parameters):
            texts = parameters
        elif all(isinstance(p, dict) for p in parameters):
            block["parameters"] = parameters
        else:
            raise ModelError("parameters", "must be all texts (\"/reservoir/permeability:1:1000\") or all dicts")
    return path, model._text, json.dumps(block), texts


def _options(**options):
    return {k: (list(v) if k == "loglog" and v is not None else v) for k, v in options.items()}


def _translated(function, *args):
    try:
        return function(*args)
    except ModelError as error:
        raise ModelError(_argument_names(error.path, _MATCH_NAMES), _argument_names(error.problem, _MATCH_NAMES)) from None


def match(model, data, parameters=None, *, settings=None, well=None, loglog=None, history=None, window=None,
          start_from_model=False, max_runs=None, max_iterations=None, jobs=None, worker_program=None, progress=None,
          engine="numerical"):
    """Fits the free parameters of ``model`` to the measured ``data`` as
    ``welltest match`` does and returns a :class:`Match`.

    ``data`` is a :class:`MeasuredTest` (its flow periods replace the
    matched well's) or ``(times, pressures)`` in h from the model's time 0
    and MPa (the model's flow periods stand). ``settings`` is a dict in the
    layout of a model file's ``match`` block (docs/matching.md; default:
    the model's own block, whose ``data`` is not read here). The arguments
    stand for the command's options and replace the block's fields:
    ``parameters`` (texts ``"/reservoir/permeability:1:1000:log"`` or
    dicts as in the block), ``well``, ``loglog`` (periods whose log-log Δp
    and derivative are matched), ``history`` (match the pressure history
    too, or not), ``window`` (the data's Bourdet L), ``start_from_model``
    (k, S and C start from the model, not the data's straight lines),
    ``max_runs``, ``max_iterations``, ``jobs`` (runs side by side; 0: one
    per core), ``engine`` (``"analytic"``: the forward runs from the
    catalogue of analytical solutions, no mesh, docs/analytical-models.md).

    The forward runs go side by side in threads of this process, or, with
    ``worker_program`` the path of the ``welltest`` program, in worker
    processes of it, as the program runs them. ``progress(iteration)``
    is called on the calling thread after every iteration with a dict
    (``iteration``, ``improved``, ``rms`` MPa, ``values``, ``forward_runs``,
    ``seconds``). Ctrl-C stops the match (KeyboardInterrupt).

    Raises ModelError for settings the program refuses, before any run.
    """
    path, text, block, texts = _problem(model, settings, parameters)
    options = _options(well=well, parameters=texts, loglog=loglog, history=history, window=window,
                       start_from_model=bool(start_from_model), max_runs=max_runs, max_iterations=max_iterations,
                       jobs=jobs, engine=engine)
    program = "" if worker_program is None else os.fspath(worker_program)
    if program and not os.access(program, os.X_OK):
        raise ModelError("worker_program", f"is not an executable program: {program}")
    d = _translated(_welltest.match, text, block, options, _data(data), path, program, progress)
    report = json.loads(d["report"])
    matrix = np.array([[np.nan if v is None else v for v in row] for row in report["correlation"]["matrix"]],
                      dtype=float).reshape(len(report["parameters"]), len(report["parameters"]))
    return Match(model=Model.from_json(d["fitted_model"]), report=report, parameters=tuple(report["parameters"]),
                 correlation=matrix, overlay=_overlay(d["overlay"], d["misfit"]), iterations=tuple(d["iterations"]),
                 table=d["table"], warnings=tuple(report["warnings"]), value_lines=tuple(d["value_lines"]))


def overlay(model, data, *, settings=None, well=None, loglog=None, history=None, window=None, engine="numerical"):
    """The model's pressures over the measured ``data`` without a fit, as
    ``welltest overlay`` draws them: an :class:`Overlay` with the misfit of
    the model as it is. The arguments are those of :func:`match`."""
    path, text, block, _ = _problem(model, settings, None)
    options = _options(well=well, parameters=None, loglog=loglog, history=history, window=window,
                       start_from_model=False, max_runs=None, max_iterations=None, jobs=None, engine=engine)
    d = _translated(_welltest.overlay, text, block, options, _data(data))
    return _overlay(d["overlay"], d["misfit"], d["notes"])
