"""Frames from the extension's column arrays."""

from __future__ import annotations

from typing import Any, Iterable, Optional, Tuple

import numpy as np
import pandas as pd

# (name, values, mask): mask is a bool array (True for Null) for nullable integers, else None.
NativeColumn = Tuple[str, np.ndarray, Optional[np.ndarray]]


def column_values(values: np.ndarray, mask: Optional[np.ndarray]) -> Any:
    """A column's values: pandas' nullable integers where a mask comes with them."""
    if mask is None:
        return values
    return pd.arrays.IntegerArray(values, mask, copy=False)


def frame(columns: Iterable[NativeColumn]) -> pd.DataFrame:
    """A frame of the columns in order, their arrays taken as they are."""
    names = []
    data = {}
    for name, values, mask in columns:
        names.append(name)
        data[name] = column_values(values, mask)
    return pd.DataFrame(data, columns=names, copy=False)
