"""Plots on a matplotlib axis: the log-log plot of Δp and its derivative, and
the overlay of a model's pressure history on the measured one. matplotlib is
imported only when a helper is called without an axis; the module itself
never needs it."""

import numpy as np

from ._data import PeriodResponse
from ._match import Match, Overlay, OverlayLogLog
from ._results import LogLog, Result


def _axis(ax):
    if ax is not None:
        return ax
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("plotting needs matplotlib (Debian: python3-matplotlib), "
                          "or pass an axis of your own as ax") from None
    return plt.figure().add_subplot()


def _positive(x, y):
    """The points a log axis can show."""
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    keep = np.isfinite(x) & np.isfinite(y) & (x > 0) & (y > 0)
    return x[keep], y[keep]


def fitted_values_text(match):
    """The fitted parameters with their 95 % intervals, then the RMS and
    how the fit stopped, one per line, as the overlay plots of ``welltest
    match`` show them (``k = 49.999 mD, 95 % [49.995, 50.004]``)."""
    return "\n".join(match.value_lines)


def plot_loglog(ax=None, source=None, period=None, *, label=None):
    """Draws the log-log plot of Δp and its derivative (MPa against Δt h) on
    ``ax`` (a new figure's axis when None; needs matplotlib) and returns the
    axis.

    ``source`` is a :class:`PeriodResponse` (measured data), a
    :class:`LogLog` (a run's period), a :class:`Result` (``period`` of its
    first well; default 1), an :class:`OverlayLogLog` or an
    :class:`Overlay` (the data as points, the model as lines; ``period``
    one of its periods, default all) or a :class:`Match` (its overlay, the
    fitted values and their intervals in the legend's title). Points where
    Δp or the derivative is not above 0 are left off, as a log axis cannot
    show them.
    """
    ax = _axis(ax)
    ax.set_xscale("log")
    ax.set_yscale("log")
    title = None
    if isinstance(source, Match):
        title = fitted_values_text(source)
        source = source.overlay
    if isinstance(source, Result):
        source = source.loglog[source.well_names[0]][1 if period is None else period]
    if isinstance(source, (PeriodResponse, LogLog)):
        name = label or getattr(source, "name", None) or f"period {source.period}"
        line = ax.plot(*_positive(source.dt, source.dp), "o", ms=3, label=f"Δp {name}")[0]
        ax.plot(*_positive(source.dt, source.derivative), "^", ms=3, color=line.get_color(), mfc="none",
                label=f"derivative {name}")
    elif isinstance(source, (Overlay, OverlayLogLog)):
        pairs = [source] if isinstance(source, OverlayLogLog) else (
            list(source.loglog.values()) if period is None else [source.loglog[period]])
        for pair in pairs:
            name = label or pair.label
            line = ax.plot(*_positive(pair.data_dt, pair.data_dp), "o", ms=3, alpha=0.6, label=f"Δp {name}")[0]
            colour = line.get_color()
            ax.plot(*_positive(pair.data_dt, pair.data_derivative), "^", ms=3, alpha=0.6, color=colour, mfc="none",
                    label=f"derivative {name}")
            ax.plot(*_positive(pair.model_dt, pair.model_dp), "-", color=colour, lw=1.2, label=f"model {name}")
            ax.plot(*_positive(pair.model_dt, pair.model_derivative), "--", color=colour, lw=1.2)
    else:
        raise TypeError("source must be a PeriodResponse, LogLog, Result, Overlay, OverlayLogLog or Match "
                        f"(got {type(source).__name__})")
    ax.set_xlabel("Δt (h)")
    ax.set_ylabel("Δp, derivative (MPa)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(title=title, fontsize="small", title_fontsize="small")
    return ax


def plot_overlay(ax=None, source=None):
    """Draws the measured pressure history (points) and the model's (line),
    MPa against h, of an :class:`Overlay` or a :class:`Match` (with the
    fitted values and their intervals in the legend's title) on ``ax`` (a
    new figure's axis when None; needs matplotlib) and returns the axis."""
    ax = _axis(ax)
    title = None
    if isinstance(source, Match):
        title = fitted_values_text(source)
        source = source.overlay
    if not isinstance(source, Overlay):
        raise TypeError(f"source must be an Overlay or a Match (got {type(source).__name__})")
    if title is None:
        title = f"RMS {source.misfit['rms']:.3g} MPa"
    ax.plot(source.data_time, source.data_pressure, "o", ms=2, alpha=0.5, label=f"data ({source.well})")
    ax.plot(source.model_time, source.model_pressure, "-", lw=1.2, label="model")
    ax.set_xlabel("time (h)")
    ax.set_ylabel("pressure (MPa)")
    ax.grid(True, alpha=0.3)
    ax.legend(title=title, fontsize="small", title_fontsize="small")
    return ax
