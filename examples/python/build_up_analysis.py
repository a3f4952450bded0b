# %% [markdown]
# # A build-up test from a gauge file to k, S and C, from Python
#
# Reads the gauge export `examples/data/build-up.csv` and its rate history
# `examples/data/rates.csv` (synthetic data the program made from an
# analytical solution with k = 50 mD, S = 2, C = 0.05 m³/MPa, plus noise;
# see docs/analysing-data.md), looks at the build-up's Bourdet derivative,
# and fits the straight lines, as `welltest data` does.
#
# Run it from the repository after building:
#
#     PYTHONPATH=build/python python3 examples/python/build_up_analysis.py
#
# or open it as a notebook (each `# %%` starts a cell). The plots need
# matplotlib (`apt-get install python3-matplotlib`); without it the script
# prints the numbers only.

# %%
import sys
from pathlib import Path

import numpy as np

import welltest

DATA = Path(__file__).resolve().parents[1] / "data"

# %% [markdown]
# ## The import
# Seven metadata lines, date-time stamps, pressures in psia and a
# temperature column: the header, the formats and the unit are found, and
# the pressures come in MPa. Time 0 is where the rate file's first rate
# begins.

# %%
test = welltest.read_gauge(DATA / "build-up.csv", DATA / "rates.csv")
print(test)
gauge = test.summary["gauge"]
print(f"header on line {gauge['headerLine']}, times {gauge['timeUnit']}, pressures in {test.pressure_unit} "
      f"(× {test.pressure_conversion:.6g} to MPa), time 0 at {test.time_zero}")
print("flow periods:", ", ".join(f"{d:g} h at {q:g} m³/d" for d, q in zip(test.durations, test.rates)))

# %% [markdown]
# ## Editing
# Twenty log-spaced bins a decade make the series light to plot; each point
# keeps the number of readings it averages. The edit is recorded.

# %%
light = test.decimate(20)
for edit in light.edits:
    print(f"{edit.edit}: {edit.detail} ({edit.points_before} → {edit.points_after} points)")

# %% [markdown]
# ## The derivative
# The build-up (period 2) with the Bourdet derivative: the raw series with
# L = 0.1 and no smoothing at all, to see what the window does.

# %%
buildup = test.derivative(2, window=0.1)
raw = test.derivative(2, window=0)
radial = (buildup.dt > 3) & (buildup.dt < 15)
for name, r in [("L = 0.1", buildup), ("L = 0", raw)]:
    d = r.derivative[radial]
    print(f"{name}: derivative in 3–15 h {np.mean(d):.4f} MPa, scatter {np.std(d) / np.mean(d):.1%}")

# %% [markdown]
# ## Straight lines
# The unit slope and the semilog line are found from the data; the
# formation and fluid properties give C, k, S and p*.

# %%
analysis = test.analyse(thickness=10, viscosity=1, volume_factor=1.2, porosity=0.15, compressibility=0.001,
                        well_radius=0.1)
print(analysis.text)
k = analysis.value("semilog", "permeability", period=2)
skin = analysis.value("semilog", "skin", period=2)
storage = analysis.value("unitSlope", "storage", period=2)
print(f"build-up: k = {k:.1f} mD, S = {skin:.2f}, C = {storage:.4f} m³/MPa (truth 50 mD, 2, 0.05 m³/MPa)")

# %% [markdown]
# ## The plots
# The log-log diagnostic of both periods (decimated, for the eye) and the
# semilog line of the build-up over the superposition time.

# %%
try:
    import matplotlib
except ImportError:
    print("matplotlib is not installed: no plot")
else:
    if "ipykernel" not in sys.modules:
        matplotlib.use("Agg")  # a script writes the pictures to files
    import matplotlib.pyplot as plt

    fig, (loglog, semilog) = plt.subplots(1, 2, figsize=(12, 5))
    for period in (1, 2):
        r = light.derivative(period)
        line, = loglog.loglog(r.dt, r.dp, label=f"Δp, {r.name}")
        loglog.loglog(r.dt, r.derivative, "o", markersize=3, color=line.get_color(), label=f"derivative, {r.name}")
    loglog.set_xlabel("Δt (h)")
    loglog.set_ylabel("Δp, Bourdet derivative (MPa)")
    loglog.grid(True, which="both", alpha=0.3)
    loglog.legend()

    x, y, slope, intercept = analysis.points("semilog", period=2)
    semilog.plot(x, y, ".", markersize=2, label="Δp")
    semilog.plot(x, slope * x + intercept, "-", label=f"semilog line: k = {k:.1f} mD, S = {skin:.2f}")
    semilog.set_xlabel("superposition time")
    semilog.set_ylabel("Δp (MPa)")
    semilog.grid(True, alpha=0.3)
    semilog.legend()
    if "ipykernel" in sys.modules:
        plt.show()
    else:
        fig.savefig("build_up_analysis.png", dpi=120)
        print("wrote build_up_analysis.png")
