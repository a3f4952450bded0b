"""Columns of numbers handed to the program's code."""

import numpy as np


def real_array(values, name, error):
    """``values`` as a float array; complex values are refused with
    ``error(name, ...)``, not cast to their real parts (numpy's float cast
    drops the imaginary part with no more than a warning)."""
    array = np.asarray(values)
    if np.iscomplexobj(array):
        raise error(name, "holds complex numbers: give real values (the real part or the magnitude, as meant)")
    try:
        return np.asarray(array, dtype=float)
    except (TypeError, ValueError):
        raise error(name, f"must hold numbers (got {array.dtype} values)") from None
