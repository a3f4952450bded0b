"""Measured data as ``welltest data`` reads and analyses them: a gauge file
and its rates on one clock, edits that each give a new test, the Bourdet
derivative of a flow period and the straight lines with their results. The
work is the program's own code; this layer gives it Python's form."""

import json
import os
import re
import warnings as _warnings
from dataclasses import dataclass
from typing import Optional

import numpy as np

from . import _welltest
from ._arrays import real_array
from ._errors import DataError, ModelError
from ._frames import frame, records

DEFAULT_WINDOW = 0.1  # the Bourdet derivative's L when none is given

# The program names its options in its messages; here the arguments that
# stand for them are named instead.
_GAUGE_NAMES = {"rates-file": "rates", "cut": "cuts", "refuse-duplicates": "duplicates='refuse'",
                "bourdet-L": "window"}
_RATE_NAMES = {"rate-delimiter": "delimiter", "rate-date-format": "date_format", "rate-time-column": "time_column",
               "rate-time-unit": "time_unit", "rate-column": "rate_column", "rate-unit": "rate_unit",
               "rate-kind-column": "kind_column"}
_OPTION = re.compile(r"(?<![^\s(\"'])--([A-Za-z][A-Za-z-]*)")  # an option, not a part of a file's name
_AT_LINE = re.compile(r"^(.*):(\d+)$")


def _argument_names(text, names):
    return _OPTION.sub(lambda m: names.get(m.group(1), m.group(1).replace("-", "_")), text)


def _data_error(error, files, names):
    """The program's error as a DataError: options renamed to the
    arguments, the file and line taken from the path."""
    path = _argument_names(error.path, names)
    problem = _argument_names(error.problem, names)
    file = line = None
    found = _AT_LINE.match(path)
    if found and found.group(1) in files:
        file, line = found.group(1), int(found.group(2))
    elif path in files:
        file = path
    return DataError(path, problem, file, line)


def _call(files, names, function, *args):
    try:
        return function(*args)
    except ModelError as error:
        raise _data_error(error, files, names) from None


def _text(value, name):
    """A column, unit or date-time option as the program takes it: text,
    a column also as a number from 1."""
    if value is None:
        return ""
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        return str(int(value))
    if not isinstance(value, str):
        raise DataError(name, f"must be text or a column number (got {value!r})")
    return value


def _number_list(values, name):
    """A sequence of numbers as the program's list text: each number's
    shortest form, which reads back as the same double."""
    array = real_array(values, name, DataError)
    if array.ndim != 1:
        raise DataError(name, f"must be one-dimensional (got shape {array.shape})")
    return ",".join(_shortest(float(v)) for v in array)


def _shortest(v):
    """The shortest text that reads back as v, as the program writes numbers
    ("2", not "2.0")."""
    text = repr(v)
    return text[:-2] if text.endswith(".0") else text


def _ranges(value):
    """One range, or a list of them: "5,40", (5, 40), [(1, 5), (10, 40)],
    ["1,5", "10,40"]."""
    if value is None:
        return []
    if isinstance(value, np.ndarray):
        return list(value) if value.ndim == 2 else [value]
    several = isinstance(value, (list, tuple)) and len(value) > 0 and all(
        isinstance(r, (str, list, tuple, np.ndarray)) for r in value)
    return list(value) if several else [value]


def _range_text(value, name):
    if value is None:
        return None
    if isinstance(value, str):
        return value
    return _number_list(value, name)


@dataclass(frozen=True)
class Edit:
    """One edit of a measured series, as summary.json records it."""

    edit: str          # "time shift", "cut", "decimation"
    detail: str        # "+0.25 h", "10 to 10.5 h", "20 log-spaced bins per decade …"
    points_before: int
    points_after: int


@dataclass(frozen=True, repr=False)
class PeriodResponse:
    """The response of one flow period, as ``loglog-pN.csv`` holds it:
    elapsed time Δt (h), the pressure change Δp since the period began
    (MPa, positive where the rate change drives the pressure), its smoothed
    Bourdet derivative (MPa; with window L), both divided by the rate
    change |Δq| (MPa per m³/d), the superposition time, the pressure (MPa),
    and each point's count of readings and first line in the file."""

    period: int
    name: str                    # "period 2 (build-up)"
    rate: float                  # m³/d
    rate_change: float           # q − q of the period before, m³/d
    start: float                 # h
    end: float                   # h
    start_pressure: float        # MPa, of the last point at or before the start
    start_line: int
    window: float                # L
    dt: np.ndarray
    dp: np.ndarray
    derivative: np.ndarray
    normalised_dp: np.ndarray
    normalised_derivative: np.ndarray
    superposition_time: np.ndarray
    pressure: np.ndarray
    count: np.ndarray
    line: np.ndarray

    def __len__(self):
        return len(self.dt)

    def __repr__(self):
        return f"<welltest.PeriodResponse {self.name}: {len(self)} points, L = {self.window:g}>"

    def to_frame(self):
        """The response as ``loglog-pN.csv`` holds it: a pandas DataFrame
        (a dict of arrays without pandas)."""
        return frame({"dt_h": self.dt, "dp_MPa": self.dp, "derivative_MPa": self.derivative,
                      "dp_per_rate_MPa_per_m3d": self.normalised_dp,
                      "derivative_per_rate_MPa_per_m3d": self.normalised_derivative,
                      "superposition_time": self.superposition_time, "pressure_MPa": self.pressure,
                      "count": self.count, "line": self.line})


@dataclass(frozen=True, repr=False)
class Analysis:
    """The straight-line analysis of a measured test, as ``welltest data``
    gives it: ``results`` is the dict of its ``results.json`` (every period
    with its lines: range, fit and results), ``periods`` the analysed
    periods' responses, ``text`` the results as the program prints them,
    ``warnings`` the periods that could not be analysed."""

    results: dict
    periods: tuple
    text: str
    warnings: tuple
    # (period, index of the line among the period's lines) → the x of every
    # point on that line's plot: a period may have several semilog lines.
    _x: dict

    def lines(self, period=None, plot=None):
        """The lines of a period (the first analysed when None), as
        results.json holds them; with ``plot``, only that plot's (the
        semilog lines of every ``semilog_range`` given, in their order)."""
        lines = self._period(period)["lines"]
        return lines if plot is None else [l for l in lines if l["plot"] == plot]

    def line(self, plot, period=None, number=1):
        """One line (``plot`` is "unitSlope", "semilog", "horner", "squareRoot",
        "quarterRoot" or "cartesian") of a period, or None when it was not
        drawn; ``number`` counts a plot's lines from 1 (semilog line 2 is
        the second ``semilog_range``'s)."""
        found = self.lines(period, plot)
        return found[number - 1] if 1 <= number <= len(found) else None

    def value(self, plot, key, period=None, number=1):
        """A result such as ``value("semilog", "permeability")``; None when
        the line or the result is not there."""
        line = self.line(plot, period, number)
        if line is None or key not in line["results"]:
            return None
        return line["results"][key]["value"]

    def fault_distance(self, period=None):
        """The distance (m) of a sealing fault from the first two semilog
        lines of a period (the second's slope against the first's and where
        they cross); None when the period has no second line, or its lines
        give none (a second line not steeper than the first, no φ or c_t)."""
        return self.value("semilog", "faultDistance", period, 2)

    def points(self, plot, period=None, number=1):
        """The points of a line's plot and the line: ``(x, y, slope,
        intercept)`` with y = Δp (the unit slope: log10 Δt and log10 Δp),
        so that ``slope * x + intercept`` draws the line; ``number`` as in
        :meth:`line`."""
        response = self.response(period)
        line = self.line(plot, response.period, number)
        if line is None:
            raise KeyError(f"{response.name} has no {plot} line" + (f" {number}" if number != 1 else ""))
        if plot == "unitSlope":
            with np.errstate(divide="ignore", invalid="ignore"):  # a Δp of 0 or below has no place on log axes
                y = np.log10(response.dp)
        else:
            y = response.dp
        index = next(i for i, l in enumerate(self._period(response.period)["lines"]) if l is line)
        return self._x[(response.period, index)], y, line["fit"]["slope"], line["fit"]["intercept"]

    def response(self, period=None):
        """The response of an analysed period (the first when None)."""
        if period is None:
            return self.periods[0]
        for r in self.periods:
            if r.period == period:
                return r
        raise KeyError(f"period {period} was not analysed (analysed: {', '.join(str(r.period) for r in self.periods)})")

    def _period(self, period):
        number = self.response(period).period
        return next(p for p in self.results["periods"] if p["period"] == number)

    def to_frame(self):
        """Every result of every line, one row each: period, plot, key,
        value, unit (a pandas DataFrame; a dict of arrays without pandas)."""
        rows = [{"period": p["period"], "plot": line["plot"], "key": key, "value": r["value"], "unit": r["unit"]}
                for p in self.results["periods"] for line in p["lines"] for key, r in line["results"].items()]
        return records(rows, ["period", "plot", "key", "value", "unit"])

    def __repr__(self):
        return f"<welltest.Analysis of {len(self.periods)} period(s)>\n{self.text}"


def _response(d):
    return PeriodResponse(**d)


class MeasuredTest:
    """A gauge's pressures on the clock of the rate history (time 0 where
    flow period 1 begins), its flow periods and the edits made to it.

    ``time`` (h) and ``pressure`` (MPa) hold the series as ``data.csv``
    does, ``count`` the readings each point stands for, ``line`` its first
    line in the file, ``date_times`` its date-times (numpy datetime64, when
    the file has them). ``durations`` and ``rates`` are the flow periods (h,
    m³/d), ``summary`` the dict of summary.json (how the files were read,
    the time zero, the rates, the edits, notes and warnings). Edits return
    a new test and leave this one as it is.
    """

    def __init__(self, native, files, recipe, shown_as=None):
        self._native = native
        self._files = files
        self._recipe = recipe  # how to make it again: read_gauge's arguments and the edits since
        self._shown_as = shown_as  # (the temporary file, its name) of a gauge given in memory
        d = native.columns()
        self.file = d["file"] if shown_as is None else shown_as[1]
        self.pressure_unit = d["pressure_unit"]          # as the file has it: "psia", "kPa", "MPa" …
        self.pressure_conversion = d["pressure_to_mpa"]  # MPa per unit of the file
        self.time = d["time"]
        self.pressure = d["pressure"]
        self.count = d["count"]
        self.line = d["line"]
        self.date_times = None if d["stamps"] is None else d["stamps"].astype("datetime64[us]")
        self.durations = d["periods"]["durations"]
        self.rates = d["periods"]["rates"]
        self.time_zero = d["time_zero"]   # the date-time of time 0 (ISO 8601), when the data carry date-times
        self.edits = tuple(Edit(**e) for e in d["edits"])
        self.warnings = tuple(_argument_names(w if shown_as is None else w.replace(*shown_as), _GAUGE_NAMES)
                              for w in d["warnings"])
        self.summary = json.loads(d["summary"] if shown_as is None else d["summary"].replace(*shown_as))
        self.notes = tuple(self.summary["notes"]) + tuple(self.summary["importNotes"])
        for array in (self.time, self.pressure, self.count, self.line, self.durations, self.rates):
            array.flags.writeable = False

    def __len__(self):
        return len(self.time)

    def __repr__(self):
        edits = f", {len(self.edits)} edit(s)" if self.edits else ""
        return (f"<welltest.MeasuredTest {os.path.basename(self.file)}: {len(self)} points, "
                f"{len(self.durations)} flow period(s){edits}>")

    def to_frame(self):
        """The series as ``data.csv`` holds it (time_h, date_time where the
        file has date-times, pressure_MPa, count, line): a pandas DataFrame,
        a dict of arrays without pandas."""
        columns = {"time_h": self.time}
        if self.date_times is not None:
            columns["date_time"] = self.date_times
        columns.update({"pressure_MPa": self.pressure, "count": self.count, "line": self.line})
        return frame(columns)

    def __reduce__(self):
        # A test pickles as the file, how it was read and its edits: it is
        # read again where it is unpickled.
        return (_made_again, self._recipe)

    def _edited(self, **edits):
        test = MeasuredTest(_call(self._files, _GAUGE_NAMES, self._native.edited, edits), self._files,
                            (self._recipe[0], self._recipe[1], self._recipe[2] + (edits,)), self._shown_as)
        _warn([w for w in test.warnings if w not in self.warnings], 4)
        return test

    def shift(self, hours):
        """A new test with ``hours`` added to every time."""
        return self._edited(time_shift=float(hours))

    def cut(self, start, end):
        """A new test without the points from ``start`` to ``end`` h (both
        included)."""
        return self._edited(cuts=[_number_list([start, end], "cuts")])

    def decimate(self, per_decade):
        """A new test with each flow period's points (and the static time's)
        averaged in log-spaced bins of elapsed time, ``per_decade`` bins a
        decade; ``count`` adds up the readings a point stands for, and the
        last point before each period start is kept as it is."""
        # 0, "none" to the program's option, would be no edit here.
        if isinstance(per_decade, bool) or not isinstance(per_decade, (int, np.integer)) or per_decade < 1:
            raise DataError("decimate", f"must be 1 to 1000 bins per decade (got {per_decade!r})")
        return self._edited(decimate=int(per_decade))

    def derivative(self, period, window=DEFAULT_WINDOW):
        """The :class:`PeriodResponse` of flow period ``period`` (from 1):
        Δt, Δp, the Bourdet derivative with smoothing window L = ``window``
        (in ln of superposition time; 0: none) and the superposition time."""
        return _response(_call(self._files, _GAUGE_NAMES, self._native.response, int(period), float(window)))

    def _gas_normalised(self, gas, temperature):
        """The pressures as the normalised pseudo-pressure p_n (MPa) of a gas."""
        d = _call(set(self._files) | {os.fspath(gas)}, _GAUGE_NAMES, self._native.gas_normalised, os.fspath(gas),
                  float(temperature))
        return d["pressure"]

    def analyse(self, period=None, *, window=DEFAULT_WINDOW, thickness=None, viscosity=None, volume_factor=None,
                porosity=None, compressibility=None, well_radius=None, area=None, shape_factor=None,
                permeability=None, unit_slope_range=None, semilog_range=None, sqrt_range=None,
                quarter_root_range=None, cartesian_range=None, gas=None, temperature=None,
                pseudo_time=False):
        """Fits the straight lines of one flow period (every period that can
        be analysed when None) and evaluates their formulas, as
        ``welltest data`` does: an :class:`Analysis`.

        The formation and fluid properties (h m, μ mPa·s, B, φ, c_t 1/MPa,
        r_w m, A m², C_A, k mD) give the results that need them. A range is
        the elapsed times ``(A, B)`` in h of a line; without one, the unit
        slope and the semilog line are found from the data and the others
        are not drawn. ``semilog_range`` may be a list of ranges, as
        ``--semilog-range`` given again: each later range is a semilog line
        of its own with its k and S, and the second against the first gives
        the slopes' ratio, their crossing time and a sealing fault's
        distance (``line("semilog", number=2)``, :meth:`Analysis.fault_distance`).

        A gas well: ``gas`` is its composition file (as ``welltest gas``
        reads it) and ``temperature`` the reservoir's in °C; the lines are
        then read on the normalised pseudo-pressure with the gas's μ, B_g
        and c_g at the static pressure (``viscosity`` and ``volume_factor``
        are refused), and ``results["gas"]`` holds the non-Darcy skin and
        the deliverability on pseudo-pressure and pressure squared, as
        ``welltest data --gas`` writes them (docs/analysing-gas-data.md).
        ``pseudo_time=True`` reads the build-ups against the pseudo-time
        Δt_a, as ``--pseudo-time`` does.
        """
        properties = {"thickness": thickness, "viscosity": viscosity, "volume_factor": volume_factor,
                      "porosity": porosity, "compressibility": compressibility, "well_radius": well_radius,
                      "area": area, "shape_factor": shape_factor, "permeability": permeability,
                      "gas": None if gas is None else os.fspath(gas), "temperature": temperature,
                      "pseudo_time": bool(pseudo_time)}
        ranges = {name: _range_text(value, name) for name, value in [
            ("unit_slope_range", unit_slope_range), ("sqrt_range", sqrt_range),
            ("quarter_root_range", quarter_root_range), ("cartesian_range", cartesian_range)]}
        ranges["semilog_range"] = [_range_text(r, "semilog_range") for r in _ranges(semilog_range)]
        d = _call(self._files, _GAUGE_NAMES, self._native.analyse, None if period is None else int(period),
                  float(window), properties, ranges)
        results = json.loads(d["results"])
        responses = tuple(_response(r) for r in d["responses"])
        x = {}
        for period_results, xs in zip(results["periods"], d["line_x"]):
            for index, values in enumerate(xs):
                x[(period_results["period"], index)] = values
        texts = tuple(_argument_names(w, _GAUGE_NAMES) for w in d["warnings"])
        _warn(texts)
        return Analysis(results=results, periods=responses, text=d["text"], warnings=texts, _x=x)


def _warn(texts, level=3):
    """What the program shows as warnings, issued from the caller's line."""
    for text in texts:
        _warnings.warn(text, RuntimeWarning, stacklevel=level)


def _made_again(path, arguments, edits):
    with _warnings.catch_warnings():  # they were issued when the test was made
        _warnings.simplefilter("ignore")
        test = read_gauge(path, **arguments)
        for step in edits:
            test = test._edited(**step)
    return test


@dataclass(frozen=True, repr=False)
class RateHistory:
    """A rate file as the program reads it: on each row the time a rate
    begins (h on the file's clock; date-times: hours from the first row's)
    and the rate (m³/d, converted from the file's unit); ``end`` the end of
    the last rate when the file gives it. ``durations`` and ``rates`` are
    the flow periods from the first rate other than 0 on, beginning at
    ``zero`` h on the file's clock (None when the end is not known)."""

    file: str
    start: np.ndarray
    rate: np.ndarray
    line: np.ndarray
    end: Optional[float]
    origin: Optional[str]          # the date-time of hour 0 (ISO 8601), for date-time files
    rate_unit: str                 # as the file has it
    rate_unit_from: str            # "option", "header", "assumed"
    gas: bool                      # a gas volume at standard conditions
    durations_given: bool          # the file gives durations rather than start times
    time_unit: str
    durations: Optional[np.ndarray]
    rates: Optional[np.ndarray]
    zero: Optional[float]
    notes: tuple
    options: dict                  # how the file was read, for read_gauge

    def __repr__(self):
        periods = f"{len(self.durations)} flow period(s)" if self.durations is not None else "no end"
        return f"<welltest.RateHistory {os.path.basename(self.file)}: {len(self.start)} rows, {periods}>"


def read_rates(path, *, end=None, time_column=None, rate_column=None, time_unit=None, rate_unit=None,
               delimiter="detect", decimal_comma=False, date_format="detect", kind_column=None):
    """Reads a rate history as ``--rates-file`` does (see
    docs/analysing-data.md): a :class:`RateHistory`. ``end`` (h on the
    file's clock) ends the last rate when the file has no end row.
    ``kind_column`` names the column marking the periods of a gas test
    (``--rate-kind-column``; default: one named Kind, Type or Test).
    Raises DataError naming the file and line."""
    path = os.fspath(path)
    options = {"time_column": _text(time_column, "time_column"), "rate_column": _text(rate_column, "rate_column"),
               "time_unit": _text(time_unit, "time_unit"), "rate_unit": _text(rate_unit, "rate_unit"),
               "delimiter": delimiter, "decimal_comma": bool(decimal_comma), "date_format": date_format,
               "kind_column": _text(kind_column, "kind_column")}
    names = {**_RATE_NAMES, "time-unit": "time_unit"}
    d = _call({path}, names, _welltest.read_rates, path, options, None if end is None else float(end))
    schedule = d.pop("schedule")
    return RateHistory(**d, durations=schedule and schedule["durations"], rates=schedule and schedule["rates"],
                       zero=schedule and schedule["zero"], notes=tuple(schedule["notes"]) if schedule else (),
                       options=options)


@dataclass(frozen=True)
class _GaugeText:
    """A gauge given in memory, as the CSV text it is read from (and read
    again from where a test made of it is unpickled)."""

    name: str   # what messages call it: "DataFrame", "mapping", "stream"
    text: str


def _iso(values):
    """Date-times as ISO 8601 text; pandas' zone-aware ones keep their offset."""
    if hasattr(values, "dt") and getattr(values.dt, "tz", None) is not None:
        return [v.isoformat() for v in values]
    return list(np.datetime_as_string(np.asarray(values, dtype="datetime64[us]"), unit="us"))


def _cell(value):
    if isinstance(value, (float, np.floating)):
        return _shortest(float(value))
    return str(value)


def _gauge_text(source):
    """A DataFrame, a mapping of column name → values or a file-like
    object as (display name, CSV text); None for a path."""
    if isinstance(source, _GaugeText):
        return source
    if isinstance(source, (str, os.PathLike)):
        return None
    if hasattr(source, "read"):
        text = source.read()
        if isinstance(text, bytes):
            text = text.decode("utf-8")
        return _GaugeText("stream", text)
    if hasattr(source, "columns") and hasattr(source, "__getitem__"):  # a DataFrame
        name, columns = "DataFrame", {str(c): source[c] for c in source.columns}
    elif isinstance(source, dict):
        name, columns = "mapping", {str(c): v for c, v in source.items()}
    else:
        raise DataError("path", "must be a file's path, a pandas DataFrame, a mapping of column names to values "
                                f"or a file-like object (got {type(source).__name__})")
    cells = []
    for title, values in columns.items():
        if "," in title or '"' in title:
            raise DataError(title, "a column name for the gauge must not hold a comma or a quote")
        if str(getattr(values, "dtype", np.asarray(values).dtype)).startswith("datetime64"):  # zone-aware too
            cells.append(_iso(values))
        else:
            cells.append([_cell(v) for v in np.asarray(values).tolist()])
    if len({len(c) for c in cells}) > 1:
        raise DataError(name, "its columns must be of one length (got " +
                        ", ".join(f"{t}: {len(c)}" for t, c in zip(columns, cells)) + ")")
    rows = [",".join(columns)] + [",".join(row) for row in zip(*cells)]
    return _GaugeText(name, "\n".join(rows) + "\n")


def read_gauge(source, rates=None, durations=None, *, time_zero=None, delimiter="detect", decimal_comma=False,
               header_line=None, time_column=None, pressure_column=None, time_unit=None, date_format="detect",
               pressure_unit=None, duplicates="average", time_shift=0.0, cuts=(), decimate=0):
    """Reads a gauge and its rates as ``welltest data`` does and
    returns a :class:`MeasuredTest`.

    ``rates`` is a rate file's path, a :class:`RateHistory` (read with its
    own options), or the flow periods' rates (m³/d) with their
    ``durations`` (h). ``time_zero`` is the date-time or the hour of the
    gauge's clock where period 1 begins (default: from the rate file, else
    the gauge's start).

    The gauge options are the program's: ``delimiter`` (comma, semicolon,
    tab, space, detect), ``decimal_comma``, ``header_line`` (from 1; 0: no
    header; default: found after the metadata lines), ``time_column`` and
    ``pressure_column`` (a name or a number from 1), ``time_unit`` (h, min,
    s, d), ``date_format`` (iso, dmy, mdy, serial for spreadsheet day
    numbers, detect, or a pattern such as ``"%d.%m.%Y %H:%M:%S"``),
    ``pressure_unit`` (MPa,
    kPa, bar, psia, psig …; default: from the header), ``duplicates``
    ("average" or "refuse"). The edits ``time_shift`` (h), ``cuts`` (pairs
    of times, h) and ``decimate`` (bins per decade) are applied in that
    order, as the program applies them; the methods ``shift``, ``cut`` and
    ``decimate`` edit further.

    Raises DataError (a ModelError) with the program's message, naming the
    file and line (``error.file``, ``error.line``) or the argument at fault.

    ``source`` may also be the gauge in memory: a pandas DataFrame or a
    mapping of column names to values (the names as a file's header has
    them, units included: ``"Pressure (psia)"``; numbers, text or
    datetime64, pandas' zone-aware date-times with their offset), or a
    file-like object giving a file's text. It is read as the same CSV file
    would be; messages name it ("DataFrame", "mapping", "stream") and its
    lines as the file's (the header is line 1).
    """
    options = {name: value for name, value in locals().items() if name not in ("source", "rates", "durations")}
    in_memory = _gauge_text(source)
    if in_memory is None:
        return _read_gauge_file(source, rates, durations, **options)
    import tempfile
    with tempfile.TemporaryDirectory(prefix="welltest-gauge-") as folder:
        path = os.path.join(folder, "gauge.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(in_memory.text)
        try:
            test = _read_gauge_file(path, rates, durations, _shown_as=in_memory, **options, _warn_level=4)
        except DataError as error:
            raise DataError(error.path.replace(path, in_memory.name), str(error.problem).replace(path, in_memory.name),
                            in_memory.name if error.file == path else error.file, error.line) from None
    return test


def _read_gauge_file(path, rates=None, durations=None, *, time_zero=None, delimiter="detect", decimal_comma=False,
               header_line=None, time_column=None, pressure_column=None, time_unit=None, date_format="detect",
               pressure_unit=None, duplicates="average", time_shift=0.0, cuts=(), decimate=0, _shown_as=None, _warn_level=3):
    """The reading of read_gauge, from a file."""
    path = os.fspath(path)
    arguments = {name: value for name, value in locals().items() if name not in ("path", "_shown_as", "_warn_level")}
    if duplicates not in ("average", "refuse"):
        raise DataError("duplicates", f"must be 'average' or 'refuse' (got {duplicates!r})")
    gauge = {"delimiter": delimiter, "decimal_comma": bool(decimal_comma),
             "header_line": None if header_line is None else int(header_line),
             "time_column": _text(time_column, "time_column"), "pressure_column": _text(pressure_column, "pressure_column"),
             "time_unit": _text(time_unit, "time_unit"), "date_format": date_format,
             "pressure_unit": _text(pressure_unit, "pressure_unit"), "refuse_duplicates": duplicates == "refuse"}
    files = {path}
    rates_file, rate_options, duration_text, rate_text = None, {}, "", ""
    if isinstance(rates, RateHistory):
        rates_file, rate_options = rates.file, rates.options
    elif isinstance(rates, (str, os.PathLike)):
        rates_file = os.fspath(rates)
    elif rates is not None:
        rate_text = _number_list(rates, "rates")
    if durations is not None:
        duration_text = _number_list(durations, "durations")
    if rates_file is not None:
        files.add(rates_file)
        if durations is not None:
            raise DataError("rates", "give the rates either as a file or as durations and rates, not both")
    if isinstance(time_zero, (int, float, np.number)) and not isinstance(time_zero, bool):
        time_zero = _shortest(float(time_zero))
    edits = {"time_shift": float(time_shift), "cuts": [_range_text(c, "cuts") for c in cuts],
             "decimate": int(decimate)}
    native = _call(files, {**_GAUGE_NAMES, **_RATE_NAMES}, _welltest.load_measured_test, path, gauge, rates_file,
                   rate_options, duration_text, rate_text, _text(time_zero, "time_zero"), edits)
    source = path if _shown_as is None else _shown_as
    test = MeasuredTest(native, files, (source, arguments, ()), shown_as=_shown_as and (path, _shown_as.name))
    _warn(test.warnings, _warn_level)
    return test


def bourdet_derivative(x, y, window=DEFAULT_WINDOW):
    """The Bourdet derivative dy/dx of any series with smoothing window L =
    ``window`` in units of x (x rising strictly; 0: the plain three-point
    difference), as the program takes it of measured data."""
    x, y = real_array(x, "x", ModelError), real_array(y, "y", ModelError)
    return _call(set(), {}, _welltest.bourdet_derivative, x, y, float(window))
