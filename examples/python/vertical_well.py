# %% [markdown]
# # A vertical well: drawdown and build-up, from Python
#
# Builds the model of `examples/vertical-well.json` in code, simulates it
# with the module `welltest`, and looks at its log-log diagnostic.
#
# Run it from the repository after building:
#
#     PYTHONPATH=build/python python3 examples/python/vertical_well.py
#
# or open it as a notebook (each `# %%` starts a cell). The plot needs
# matplotlib (`apt-get install python3-matplotlib`); without it the script
# prints the numbers only.

# %%
import sys

import numpy as np

import welltest

# %% [markdown]
# ## The model
# The same fields as a model file (docs/model-file.md), as a dict: a well
# with storage 0.05 m³/MPa and skin 3 producing 50 m³/d for 24 h, then shut
# in for 48 h, in a closed circle of 1000 m.

# %%
model = welltest.Model({
    "description": "Vertical well with wellbore storage and skin, from Python",
    "reservoir": {"initialPressure": 30.0, "permeability": 20.0, "thickness": 10.0, "viscosity": 1.0,
                  "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001},
    "wells": [{"name": "W1", "type": "vertical", "location": [0, 0], "radius": 0.1, "skin": 3,
               "storage": 0.05, "flowPeriods": [{"duration": 24, "rate": 50}, {"duration": 48, "rate": 0}]}],
    "boundary": {"shape": "circle", "centre": [0, 0], "radius": 1000, "condition": "noFlow"},
})
print(model)

# %% [markdown]
# ## The run
# The progress callback is called on this thread with the steps done and
# the steps in all; Ctrl-C stops the run cleanly.

# %%
def progress(done, total):
    print(f"\rstep {done}/{total}", end="", file=sys.stderr, flush=True)


result = welltest.run(model, progress=progress)
print(file=sys.stderr)
print(result)
w1 = result.pressure("W1")
print(f"W1: {w1[-1]:.4f} MPa at {result.times[-1]:g} h (lowest {w1.min():.4f} MPa)")

# %% [markdown]
# ## Radial flow
# On the flat part of the drawdown's derivative, its level m' gives the
# permeability: k = 1.866 q μ B / (2 h m').

# %%
drawdown = result.loglog["W1"][1]
flat = (drawdown.dt > 3) & (drawdown.dt < 20)
level = np.nanmedian(drawdown.derivative[flat])
print(f"derivative plateau {level:.4f} MPa: k = {1.866 * 50 * 1.0 * 1.2 / (2 * 10 * level):.1f} mD (model: 20 mD)")

# %% [markdown]
# ## The log-log plot
# Δp (lines) and its derivative (circles) against Δt for both periods.

# %%
try:
    import matplotlib
except ImportError:
    print("matplotlib is not installed: no plot")
else:
    if "ipykernel" not in sys.modules:
        matplotlib.use("Agg")  # a script writes the picture to a file
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(7, 5))
    for period, data in result.loglog["W1"].items():
        line, = ax.loglog(data.dt, data.dp, label=f"Δp, period {period}")
        ax.loglog(data.dt, data.derivative, "o", markersize=3, color=line.get_color(),
                  label=f"derivative, period {period}")
    ax.set_xlabel("Δt (h)")
    ax.set_ylabel("Δp, derivative (MPa)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    if "ipykernel" in sys.modules:
        plt.show()
    else:
        fig.savefig("vertical_well_loglog.png", dpi=120)
        print("wrote vertical_well_loglog.png")
