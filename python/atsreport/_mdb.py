"""Tables of Access databases."""

from __future__ import annotations

import os
from typing import Optional, Sequence, Union

import pandas as pd

from . import _native
from ._errors import check_no_nul
from ._frames import frame

PathLike = Union[str, "os.PathLike[str]"]


def list_tables(path: PathLike, *, password: Optional[str] = None) -> list[str]:
    """The user tables of the database, in the order its catalogue holds them.

    ``password`` is the database password; a password given (even "") is checked against the
    file's. Raises FileNotFoundError, atsreport.PasswordError or atsreport.DamagedFileError.
    """
    file = os.fsencode(path)
    check_no_nul(file, password)
    return _native.list_tables(file, password)


def read_mdb(
    path: PathLike,
    table: str,
    *,
    password: Optional[str] = None,
    columns: Optional[Sequence[str]] = None,
) -> pd.DataFrame:
    """Every row of a table, typed, in the order the rows are stored.

    Names of the table and of ``columns`` ignore letter case; ``columns`` picks and orders
    the columns read. Yes/No is ``bool``; Byte, Integer and Long are pandas' nullable
    ``UInt8``, ``Int16`` and ``Int32``; Single ``float32`` and Double ``float64`` (NaN for
    Null); Currency and Decimal exact ``decimal.Decimal``; Date/Time ``datetime64[ns]`` (NaT
    for Null), or ``datetime.datetime`` objects for a column with a date outside 1677..2262
    (the stored number for a date outside the years 100..9999); Text, Memo and GUID ``str``;
    binary and OLE ``bytes``. Null is None wherever the values are objects. Dates are to the
    second, as the ``atsreport db`` tool reads them.

    Raises FileNotFoundError, atsreport.PasswordError, atsreport.DamagedFileError, KeyError
    (unknown table or column) or ValueError (a column named twice).
    """
    if isinstance(columns, str):
        raise TypeError("columns must be a sequence of names, not one name")
    names = None if columns is None else [str(c) for c in columns]
    file = os.fsencode(path)
    check_no_nul(file, table, password, names)
    return frame(_native.read_mdb(file, table, password, names))
