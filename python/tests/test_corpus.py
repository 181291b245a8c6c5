"""read_mdb against `atsreport --json db` on the Access-made files of the corpus: every table,
the same values and, by the tool's column type, the same types."""

import datetime
import math
from decimal import Decimal

import numpy as np
import pandas as pd
import pytest

import atsreport
from conftest import run_tool

PASSWORDS = {"jet4_V2000_with-password.mdb": "password"}

# The tool's column type name -> (dtype read, Python type of a non-Null value).
TYPES = {
    "Yes/No": ("bool", np.bool_),
    "Byte": ("UInt8", np.integer),
    "Integer": ("Int16", np.integer),
    "Long": ("Int32", np.integer),
    "Currency": ("object", Decimal),
    "Single": ("float32", np.float32),
    "Double": ("float64", np.float64),
    "Date/Time": ("datetime64[ns]", pd.Timestamp),
    "Text": ("object", str),
    "Memo": ("object", str),
    "Replication ID": ("object", str),
    "Decimal": ("object", Decimal),
    "Binary": ("object", bytes),
    "OLE Object": ("object", bytes),
}


def is_null(value):
    return value is None or value is pd.NA or value is pd.NaT or (
        isinstance(value, (float, np.floating)) and math.isnan(value)
    )


def agrees(type_name, got, shown):
    """Whether the frame's value is the one the tool printed."""
    if shown is None:
        return is_null(got)
    if type_name == "Single":
        return got == np.float32(shown)
    if type_name == "Currency":
        return float(got) == shown
    if type_name == "Date/Time":
        if isinstance(shown, float):  # a date the date type refuses: its stored number
            return got == shown
        return got.strftime("%Y-%m-%d %H:%M:%S") == shown
    if type_name == "Decimal":
        return got == Decimal(shown)
    if type_name in ("Binary", "OLE Object"):
        return got.hex().upper() == shown.upper()
    return got == shown


def corpus_tables(corpus_dir):
    for path in sorted(corpus_dir.glob("*.mdb")):
        password = PASSWORDS.get(path.name)
        for table in atsreport.list_tables(path, password=password):
            yield path, password, table


def test_read_mdb_agrees_with_the_tool(corpus_dir, tool):
    checked = 0
    for path, password, table in corpus_tables(corpus_dir):
        extra = ["--password", password] if password else []
        shown = run_tool(tool, "db", str(path), table, *extra)
        frame = atsreport.read_mdb(path, table, password=password)
        where = f"{path.name} [{table}]"
        assert list(frame.columns) == [c["name"] for c in shown["columns"]], where
        assert len(frame) == len(shown["rows"]), where
        for k, column in enumerate(shown["columns"]):
            dtype, python_type = TYPES[column["type"]]
            values = frame.iloc[:, k]
            assert str(values.dtype) == dtype, (where, column)
            for r, row in enumerate(shown["rows"]):
                got = values.iloc[r]
                assert agrees(column["type"], got, row[k]), (where, column, r, got, row[k])
                if row[k] is not None:
                    assert isinstance(got, python_type), (where, column, type(got))
                    checked += 1
    assert checked > 100  # the corpus's tables hold values, so this compared real ones
