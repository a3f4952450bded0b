"""Results as tables: a pandas DataFrame where pandas is installed, else the
same columns as a dict of numpy arrays. pandas is never needed to import the
module, only to get a DataFrame."""

import numpy as np


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def have_pandas():
    """Whether :func:`frame` gives DataFrames (pandas imports)."""
    return _pandas() is not None


def frame(columns):
    """``columns`` (name → array or list, all of one length, in order) as a
    DataFrame, or as a dict of numpy arrays without pandas. The names carry
    their units as the program's CSV files do (``time_h``, ``pressure_MPa``)."""
    arrays = {name: np.asarray(values) for name, values in columns.items()}
    pandas = _pandas()
    return arrays if pandas is None else pandas.DataFrame(arrays)


def records(rows, names):
    """A list of row dicts as a table with the columns ``names``."""
    return frame({name: [row.get(name) for row in rows] for name in names})
