"""Frames from the extension's column arrays."""

from __future__ import annotations

from typing import Any, Iterable, Optional, Tuple

import numpy as np
import pandas as pd

# (name, values, mask): mask is a bool array (True for Null) for nullable integers (and Yes/No
# values of which some are missing), else None.
NativeColumn = Tuple[str, np.ndarray, Optional[np.ndarray]]


def column_values(values: np.ndarray, mask: Optional[np.ndarray]) -> Any:
    """A column's values: pandas' nullable integers or booleans where a mask comes with them."""
    if mask is None:
        return values
    if values.dtype == np.bool_:
        return pd.arrays.BooleanArray(values, mask, copy=False)
    return pd.arrays.IntegerArray(values, mask, copy=False)


def frame(columns: Iterable[NativeColumn]) -> pd.DataFrame:
    """A frame of the columns in order, their arrays taken as they are."""
    data = {name: column_values(values, mask) for name, values, mask in columns}
    # No columns= argument: with it pandas 1.5 passes the columns through object arrays.
    return pd.DataFrame(data, copy=False)
