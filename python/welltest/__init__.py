"""welltest: numerical well tests from Python.

The module mirrors the program ``welltest``: a :class:`Model` is what a model
file describes (and is validated with the program's messages),
:func:`run` simulates it as ``welltest run`` does and returns the results as
numpy arrays, :func:`mesh` meshes it as ``welltest mesh`` does,
:func:`loglog` computes the log-log data of any pressure history as
``welltest loglog`` does, and :func:`gas_properties` evaluates a gas
composition as ``welltest gas`` does. :func:`read_gauge` reads a gauge file
and its rates as ``welltest data`` does into a :class:`MeasuredTest`, which
is edited, gives each flow period's Bourdet derivative and fits the
straight lines with their results; :func:`match` fits a model's free
parameters to it as ``welltest match`` does, :func:`overlay` draws a model
over it, and :func:`deconvolve` gives the unit-rate response of all its
flow periods as ``welltest deconvolve`` does. The numbers are the
program's, to the last digit. Results give ``to_frame()`` tables (pandas
DataFrames where pandas is installed), and :func:`plot_loglog` and
:func:`plot_overlay` draw them on a matplotlib axis. See docs/python.md.

Runs release the GIL and use shared-memory blocks of their own, so runs in
threads or in a process pool go side by side; Ctrl-C stops a run cleanly
(KeyboardInterrupt, the library's blocks released).
"""

import os as _os
import re
import warnings as _warnings


def _load_extension():
    """Imports the compiled module with OpenBLAS's pool held to one thread.

    OpenBLAS makes its pool when it is loaded, one thread per core, and each
    thread retries for ever when the address space has no room for its
    128 MB buffer: under ``ulimit -v 2000000`` on a 15-core machine the
    import never returned. A run asks the library for the threads it uses
    (one), and the library grows the pool when a run asks for more. A number
    the user set (``OPENBLAS_NUM_THREADS``, ``GOTO_NUM_THREADS``,
    ``OMP_NUM_THREADS``) is left alone, and the environment is given back as
    it was: only the loading reads it.
    """
    names = ("OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS")
    if any(name in _os.environ for name in names):
        from . import _welltest
        return _welltest
    _os.environ["OPENBLAS_NUM_THREADS"] = "1"
    try:
        from . import _welltest
    finally:
        _os.environ.pop("OPENBLAS_NUM_THREADS", None)
    return _welltest


_welltest = _load_extension()
__version__ = _welltest.program_version  # the program's version, as `welltest --version` prints it
from ._arrays import real_array
from ._data import (Analysis, Edit, MeasuredTest, PeriodResponse, RateHistory, bourdet_derivative, read_gauge,
                    read_rates)
from ._deconvolution import Deconvolution, deconvolve
from ._errors import DataError, ModelError
from ._match import Match, Overlay, OverlayLogLog, match, overlay
from ._model import Model, as_model, json_text
from ._plots import fitted_values_text, plot_loglog, plot_overlay
from ._results import GasProperties, LogLog, Mesh, Result, _loglog, _mesh, _result

__all__ = ["Model", "ModelError", "DataError", "Result", "Mesh", "LogLog", "GasProperties",
           "MeasuredTest", "RateHistory", "PeriodResponse", "Analysis", "Edit", "Match", "Overlay", "OverlayLogLog",
           "run", "mesh", "loglog", "gas_properties", "read_gauge", "read_rates", "derivative",
           "bourdet_derivative", "match", "overlay", "Deconvolution", "deconvolve", "plot_loglog", "plot_overlay",
           "fitted_values_text", "__version__"]

_BLOCK_SET = re.compile(r"[A-Za-z0-9_-]{0,64}")


def run(model, progress=None, *, node_pressures=False, block_set=None, engine="numerical"):
    """Simulates a model as ``welltest run`` does and returns a :class:`Result`.

    ``model`` is a :class:`Model`, a dict in the model file's layout or a
    model file's path. ``progress(done, total)``, if given, is called on the
    calling thread with the time steps done and the steps in all as the run
    goes (about every 50 ms while they change), and with ``(total, total)``
    at the end. ``node_pressures=True`` also returns the pressure of every
    mesh node at every time node.

    The library's shared-memory blocks are a set of the run's own unless
    ``block_set`` names one (letters, digits, ``-`` and ``_``; ``""`` for
    the documented names, shared by every run on the machine, which wait for
    each other).

    ``engine="analytic"`` answers the model from the catalogue of analytical
    solutions (docs/analytical-models.md) in milliseconds instead of meshing
    and simulating it: the same times, pressures and log-log data, no mesh
    (``Result.mesh`` is empty, ``node_pressures`` cannot be asked for);
    a model whose geometry the catalogue does not hold raises ModelError
    naming the feature.

    Raises ModelError for a model the program refuses (the mesh included),
    RuntimeError when meshing or the library fails, and KeyboardInterrupt on
    Ctrl-C: the run stops before its next time step and releases its blocks.
    What the program would show as warnings is issued with
    :func:`warnings.warn` and kept in ``Result.warnings``.
    """
    model = as_model(model)
    if block_set is not None and not _BLOCK_SET.fullmatch(block_set):
        raise ModelError("block_set", "must be at most 64 letters, digits, '-' or '_'")
    if engine not in ("numerical", "analytic"):
        raise ModelError("engine", f"must be numerical or analytic (got {engine!r})")
    result = _result(model, _welltest.run(model._native, progress, node_pressures, block_set, engine))
    for text in result.warnings:
        _warnings.warn(text, RuntimeWarning, stacklevel=2)
    return result


def mesh(model):
    """Meshes a model as ``welltest mesh`` does and returns a :class:`Mesh`;
    ``Mesh.check()`` raises the program's error when the library cannot
    take the mesh."""
    return _mesh(_welltest.mesh(as_model(model)._native))


def loglog(times, pressures, durations, rates, period):
    """The log-log data (:class:`LogLog`) of flow period ``period`` (from 1)
    of a pressure history, as ``welltest loglog`` computes them: ``times``
    (h) and ``pressures`` (MPa) side by side, the flow periods' durations
    (h) and rates (m³/d). Raises ModelError naming the argument at fault."""
    times = real_array(times, "times", ModelError)
    pressures = real_array(pressures, "pressures", ModelError)
    return _loglog(_welltest.loglog(times, pressures, durations, rates, period), period)


def gas_properties(composition, temperature, pressure, *, table=False):
    """The properties of a gas (:class:`GasProperties`) as ``welltest gas``
    evaluates them: ``composition`` maps component names (as in a model
    file) to mole percents, ``temperature`` in °C, ``pressure`` in gauge
    MPa. ``table=True`` adds the pseudo-pressure table from 0 to the
    pressure."""
    d = _welltest.gas_properties(json_text(composition, "composition"), temperature, pressure, table)
    return GasProperties(**d)


def derivative(test, period, window=0.1):
    """The :class:`PeriodResponse` of flow period ``period`` (from 1) of a
    :class:`MeasuredTest`: Δt, Δp, the Bourdet derivative with smoothing
    window L = ``window`` (in ln of superposition time; 0: none) and the
    superposition time. The same as ``test.derivative(period, window)``."""
    return test.derivative(period, window)
