"""What runs, meshings and evaluations give back: numpy arrays in plain
records."""

import json
from dataclasses import dataclass, field
from typing import Optional

import numpy as np

from ._errors import ModelError
from ._frames import frame


@dataclass(frozen=True, repr=False)
class LogLog:
    """The log-log data of one flow period, as ``loglog-WELL-pN.csv`` holds
    them: elapsed time Δt since the period began (h), pressure change Δp
    (MPa), its derivative with respect to the logarithm of the superposition
    time (MPa; NaN for the last point, which has none), the pressure (MPa)
    and the superposition time. One entry per history point of the period.
    """

    period: int
    dt: np.ndarray
    dp: np.ndarray
    derivative: np.ndarray
    pressure: np.ndarray
    superposition_time: np.ndarray
    well: Optional[str] = None     # in a run: the well
    against: Optional[str] = None  # in a run: the well whose flow periods these are

    def __len__(self):
        return len(self.dt)

    def __repr__(self):
        who = f" {self.well}" if self.well else ""
        if self.against and self.against != self.well:
            who += f" (response to {self.against})"
        return f"<welltest.LogLog{who} period {self.period}: {len(self)} points>"

    def to_frame(self):
        """The columns of ``loglog-WELL-pN.csv``: a pandas DataFrame (a dict
        of arrays without pandas)."""
        return frame({"dt_h": self.dt, "dp_MPa": self.dp, "derivative_MPa": self.derivative,
                      "pressure_MPa": self.pressure, "superposition_time": self.superposition_time})


def _loglog(columns, period, well=None, against=None):
    return LogLog(period=period, well=well, against=against, **columns)


@dataclass(frozen=True, repr=False)
class Mesh:
    """A meshed model: node coordinates (N × 2, m), triangles (M × 3, node
    indices from 0, as matplotlib's triplot takes them), the sub-domain of
    each triangle, the statistics of ``mesh.json``, and the meshing time.
    """

    nodes: np.ndarray
    triangles: np.ndarray
    subdomains: np.ndarray
    statistics: dict
    seconds: float
    problem: Optional[ModelError] = None  # why the library cannot take the mesh, if it cannot

    def check(self):
        """Raises ModelError when the library cannot take the mesh (over its
        capacities, or features its tagging would miss)."""
        if self.problem is not None:
            raise self.problem

    def __repr__(self):
        return f"<welltest.Mesh {len(self.nodes)} nodes, {len(self.triangles)} triangles>"


def _mesh(d):
    problem = ModelError(*d["problem"]) if d["problem"] is not None else None
    return Mesh(nodes=d["nodes"], triangles=d["triangles"], subdomains=d["subdomains"],
                statistics=json.loads(d["statistics"]), seconds=d["seconds"], problem=problem)


@dataclass(frozen=True, repr=False)
class Result:
    """A simulated model: what ``welltest run`` writes, as arrays.

    ``times`` (n, h) and ``pressures`` (n × wells, MPa) are ``wells.csv``;
    ``loglog[well][period]`` the log-log data of each well and flow period
    (from 1); ``node_pressures`` (n × nodes, MPa) the pressure of every mesh
    node at every time node when asked for; ``summary`` the contents of
    ``summary.json``.
    """

    model: object
    well_names: tuple
    times: np.ndarray
    pressures: np.ndarray
    loglog: dict
    mesh: Mesh
    node_pressures: Optional[np.ndarray]
    warnings: tuple        # what the program would show as warnings
    library_lines: tuple   # every line the library wrote (UTF-8)
    report: dict           # the library's account of the run
    gas_properties: Optional[dict]  # a gas run: viscosity, volume factor, compressibility used
    summary: dict = field(default_factory=dict)
    block_set: str = ""    # the shared-memory block set the run used

    def pressure(self, well):
        """The pressure history (MPa) of one well, by name."""
        try:
            return self.pressures[:, self.well_names.index(well)]
        except ValueError:
            raise KeyError(f"no well called {well!r} (wells: {', '.join(self.well_names)})") from None

    def to_frame(self):
        """``wells.csv``: time_h and each well's pressure (``W1_MPa``), a
        pandas DataFrame (a dict of arrays without pandas)."""
        columns = {"time_h": self.times}
        for i, name in enumerate(self.well_names):
            columns[f"{name}_MPa"] = self.pressures[:, i]
        return frame(columns)

    def __repr__(self):
        return (f"<welltest.Result {len(self.times)} time nodes to {self.times[-1]:g} h, "
                f"wells {', '.join(self.well_names)}, {len(self.mesh.nodes)} mesh nodes>")


def _result(model, d):
    names = model.well_names
    loglog = {}
    for name, (against, periods) in zip(names, d["loglog"]):
        loglog[name] = {p: _loglog(c, p, name, against) for p, c in periods.items()}
    return Result(model=model, well_names=names, times=d["times"], pressures=d["pressures"], loglog=loglog,
                  mesh=_mesh(d["mesh"]), node_pressures=d.get("node_pressures"),
                  warnings=tuple(d["notes"]), library_lines=tuple(d["library_lines"]), report=d["report"],
                  gas_properties=d["gas_properties"], summary=json.loads(d["summary"]), block_set=d["block_set"])


@dataclass(frozen=True)
class GasProperties:
    """A gas composition's properties at one temperature and gauge pressure,
    as ``welltest gas`` prints them; with ``table=True`` also the
    pseudo-pressure table from 0 to that pressure (1001 entries)."""

    z_factor: float
    compressibility: float        # 1/MPa
    viscosity: float              # mPa·s
    volume_factor: float          # reservoir m³ per standard m³ (0.101325 MPa, 20 °C)
    pseudo_pressure: float        # MPa²/(mPa·s)
    molar_mass: float             # g/mol
    gas_gravity: float            # air = 1
    pseudo_critical_temperature: float  # K
    pseudo_critical_pressure: float     # MPa
    pseudo_reduced_temperature: float
    table_pressure: Optional[np.ndarray] = None         # MPa, gauge
    table_pseudo_pressure: Optional[np.ndarray] = None  # MPa²/(mPa·s)
