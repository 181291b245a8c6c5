"""list_tables and read_mdb on databases written by testkit's writer: every column type with Null
in each, Jet 3 and Jet 4, passwords, column choice and the errors."""

import datetime
import math
from decimal import Decimal

import numpy as np
import pandas as pd
import pytest

import atsreport

OLE_EPOCH = datetime.datetime(1899, 12, 30)


def ole(when):
    """The stored day number of a datetime after 1899-12-30."""
    return (when - OLE_EPOCH) / datetime.timedelta(days=1)


# (column type, stored values, dtype read, values read): the last stored value is Null.
TYPES = [
    ("YesNo", [True, False, None], "bool", [True, False, False]),  # Yes/No cannot be Null
    ("Byte", [0, 255, None], "UInt8", [0, 255, pd.NA]),
    ("Integer", [-32768, 32767, None], "Int16", [-32768, 32767, pd.NA]),
    ("Long", [-(2**31), 2**31 - 1, None], "Int32", [-(2**31), 2**31 - 1, pd.NA]),
    (
        "Currency",
        [2**63 - 1, -1, None],
        "object",
        [Decimal("922337203685477.5807"), Decimal("-0.0001"), None],
    ),
    ("Single", [1.5, 0.1, None], "float32", [1.5, np.float32(0.1), math.nan]),
    ("Double", [0.1, -1e300, None], "float64", [0.1, -1e300, math.nan]),
    (
        "DateTime",
        [{"date": ole(datetime.datetime(2024, 3, 1, 12))}, {"date": -1.25}, None],
        "datetime64[ns]",
        [pd.Timestamp("2024-03-01 12:00:00"), pd.Timestamp("1899-12-29 06:00:00"), pd.NaT],
    ),
    ("Text", ["Grüße", "", None], "object", ["Grüße", "", None]),
    ("Memo", ["Memo " * 2000, "", None], "object", ["Memo " * 2000, "", None]),
    ("Binary", [{"hex": "00ff10"}, {"hex": ""}, None], "object", [b"\x00\xff\x10", b"", None]),
    ("Ole", [{"hex": "4f" * 5000}, {"hex": ""}, None], "object", [b"O" * 5000, b"", None]),
    (
        "Guid",
        ["{01234567-89AB-CDEF-0123-456789ABCDEF}", "{00000000-0000-0000-0000-000000000001}", None],
        "object",
        ["{01234567-89AB-CDEF-0123-456789ABCDEF}", "{00000000-0000-0000-0000-000000000001}", None],
    ),
]
# Jet 4's Decimal, 28 digits with 4 places.
NUMERIC = (
    "Numeric",
    ["-123456789012345678901234.5678", "0.5", None],
    "object",
    [Decimal("-123456789012345678901234.5678"), Decimal("0.5000"), None],
)


def types_of(version):
    return TYPES + [NUMERIC] if version == 4 else TYPES


def all_types_spec(version, rows=True, password=""):
    types = types_of(version)
    columns = [
        {"name": name, "type": name, "length": 10, "precision": 28, "scale": 4}
        for name, *_ in types
    ]
    data = [[stored[r] for _, stored, _, _ in types] for r in range(3)] if rows else []
    return {
        "version": version,
        "password": password,
        "tables": [
            {"name": "AllTypes", "columns": columns, "rows": data},
            {"name": "Second", "columns": [{"name": "Id", "type": "Long"}], "rows": [[1]]},
        ],
    }


def same(got, expected):
    """Equal, with Null forms compared by identity and NaN equal to NaN."""
    if expected is None or expected is pd.NA or expected is pd.NaT:
        return got is expected
    if isinstance(expected, float) and math.isnan(expected):
        return isinstance(got, (float, np.floating)) and math.isnan(got)
    if isinstance(expected, (Decimal, str, bytes, datetime.datetime)):
        return type(got) is type(expected) and got == expected
    return got == expected


@pytest.mark.parametrize("version", [3, 4])
def test_every_type_with_null(write_mdb, version):
    frame = atsreport.read_mdb(write_mdb(all_types_spec(version)), "AllTypes")
    assert list(frame.columns) == [name for name, *_ in types_of(version)]
    assert len(frame) == 3
    for name, _, dtype, expected in types_of(version):
        column = frame[name]
        assert str(column.dtype) == dtype, name
        for row, value in enumerate(expected):
            assert same(column.iloc[row], value), (name, row, column.iloc[row], value)


@pytest.mark.parametrize("version", [3, 4])
def test_empty_table_keeps_typed_columns(write_mdb, version):
    frame = atsreport.read_mdb(write_mdb(all_types_spec(version, rows=False)), "AllTypes")
    assert len(frame) == 0
    assert [str(t) for t in frame.dtypes] == [dtype for _, _, dtype, _ in types_of(version)]


def test_dates_to_the_second_and_beyond_datetime64(write_mdb):
    noon = ole(datetime.datetime(2024, 3, 1, 12))
    second = 1 / 86400
    path = write_mdb(
        {
            "tables": [
                {
                    "name": "Dates",
                    "columns": [
                        {"name": "Rounded", "type": "DateTime"},
                        {"name": "Wide", "type": "DateTime"},
                    ],
                    "rows": [
                        [{"date": noon + 0.4 * second}, {"date": noon}],
                        [{"date": noon + 0.6 * second}, {"date": ole(datetime.datetime(9999, 1, 1))}],
                        [{"date": noon - 0.6 * second}, None],
                        # beyond the year 9999: the date type refuses it, the number is kept
                        [None, {"date": 3e6}],
                        [{"date": ole(datetime.datetime(1700, 1, 1))}, {"date": -657434.0}],
                    ],
                }
            ]
        }
    )
    frame = atsreport.read_mdb(path, "Dates")
    assert str(frame["Rounded"].dtype) == "datetime64[ns]"
    assert list(frame["Rounded"]) == [
        pd.Timestamp("2024-03-01 12:00:00"),
        pd.Timestamp("2024-03-01 12:00:01"),
        pd.Timestamp("2024-03-01 11:59:59"),
        pd.NaT,
        pd.Timestamp("1700-01-01"),
    ]
    wide = frame["Wide"]
    assert wide.dtype == object
    expected = [
        datetime.datetime(2024, 3, 1, 12),
        datetime.datetime(9999, 1, 1),
        None,
        3e6,
        datetime.datetime(100, 1, 1),
    ]
    for got, want in zip(wide, expected):
        assert same(got, want), (got, want)


@pytest.mark.parametrize("version", [3, 4])
def test_list_tables_and_password(write_mdb, version):
    path = write_mdb(all_types_spec(version, password="s3cret"))
    assert atsreport.list_tables(path, password="s3cret") == ["AllTypes", "Second"]
    assert atsreport.read_mdb(path, "second", password="s3cret")["Id"].tolist() == [1]
    for wrong in [None, "", "S3CRET"]:
        with pytest.raises(atsreport.PasswordError):
            atsreport.list_tables(path, password=wrong)
        with pytest.raises(atsreport.PasswordError):
            atsreport.read_mdb(path, "Second", password=wrong)


def test_equal_short_texts_share_one_str(write_mdb):
    # Past the memo's 4,096 distinct texts cells are made one by one; a long text never shares.
    # Every cell must still read as stored, whichever way it was made.
    long_text = "x" * 65
    texts = [f"t{n}" for n in range(5000)]
    stored = ["PASS", "PASS", None, "FAIL", "PASS", long_text, long_text] + texts + ["PASS", "t4999"]
    spec = {
        "version": 4,
        "tables": [
            {
                "name": "T",
                "columns": [{"name": "Note", "type": "Memo"}],
                "rows": [[t] for t in stored],
            }
        ],
    }
    cells = atsreport.read_mdb(write_mdb(spec), "T")["Note"].tolist()
    assert cells == stored
    assert cells[0] is cells[1] is cells[4] is cells[-2]  # also apart from each other
    assert cells[5] is not cells[6]
    assert cells[-1] is not cells[-3]  # t4999 came after the memo was full


def test_columns_chosen_in_order_ignoring_case(write_mdb):
    path = write_mdb(all_types_spec(4))
    frame = atsreport.read_mdb(path, "alltypes", columns=["TEXT", "long"])
    assert list(frame.columns) == ["Text", "Long"]
    assert str(frame["Long"].dtype) == "Int32"
    assert frame["Text"].tolist() == ["Grüße", "", None]
    assert atsreport.read_mdb(path, "AllTypes", columns=[]).shape == (0, 0)


def test_errors(write_mdb, tmp_path):
    path = write_mdb(all_types_spec(4))
    not_a_database = tmp_path / "notes.mdb"
    not_a_database.write_bytes(b"Standard Jet DB but not really" * 100)
    cut = tmp_path / "cut.mdb"
    cut.write_bytes(path.read_bytes()[:5000])
    cases = [
        (lambda: atsreport.list_tables(tmp_path / "missing.mdb"), FileNotFoundError),
        (lambda: atsreport.read_mdb(tmp_path / "missing.mdb", "T"), FileNotFoundError),
        (lambda: atsreport.list_tables(tmp_path), atsreport.DamagedFileError),  # a folder
        (lambda: atsreport.list_tables(not_a_database), atsreport.DamagedFileError),
        (lambda: atsreport.read_mdb(cut, "AllTypes"), atsreport.DamagedFileError),
        (lambda: atsreport.read_mdb(path, "NoSuchTable"), KeyError),
        (lambda: atsreport.read_mdb(path, "AllTypes", columns=["Long", "Nope"]), KeyError),
        (lambda: atsreport.read_mdb(path, "AllTypes", columns=["Long", "LONG"]), ValueError),
        (lambda: atsreport.read_mdb(path, "AllTypes", columns="Long"), TypeError),
        (lambda: atsreport.list_tables(path, password="a;b"), ValueError),
    ]
    for call, expected in cases:
        with pytest.raises(expected) as caught:
            call()
        assert str(caught.value), expected
    with pytest.raises(FileNotFoundError) as caught:
        atsreport.read_mdb(tmp_path / "missing.mdb", "T")
    assert caught.value.errno == 2
    assert issubclass(atsreport.PasswordError, atsreport.Error)
    assert issubclass(atsreport.DamagedFileError, atsreport.Error)


def test_path_forms(write_mdb):
    path = write_mdb(all_types_spec(4))
    for form in [path, str(path), bytes(str(path), "utf-8")]:
        assert atsreport.list_tables(form) == ["AllTypes", "Second"]
