"""A station's catalogues, programs and logs as frames."""

from __future__ import annotations

import datetime
import errno
import os
import re
from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

import numpy as np
import pandas as pd

from . import _native
from ._errors import check_no_nul
from ._frames import frame

PathLike = Union[str, "os.PathLike[str]"]
DateLike = Union[str, datetime.date, pd.Timestamp]
# A report's result column and its passing value: ("Result", "PASS") or "Result=PASS".
ResultSpec = Union[str, Tuple[str, Union[str, int, bool]]]
# Numeric header columns to describe: names, or names with limits (lo, hi) or None.
VarsSpec = Union[Sequence[str], Mapping[str, Optional[Tuple[float, float]]]]
# A test program: its name as programs() shows it, or the bytes its files have on disk.
ProgramName = Union[str, bytes]


def snake_case(name: str) -> str:
    """The tool's JSON key as a Python name: callName -> call_name, multiUUT -> multi_uut."""
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).lower()


def _records(rows: Sequence[Dict[str, Any]], columns: Sequence[str]) -> pd.DataFrame:
    """A frame of the tool's JSON records, keys in snake_case; typed columns when empty too."""
    data = {snake_case(c): [row.get(c) for row in rows] for c in columns}
    return pd.DataFrame(data)


def _ymd(value: Optional[DateLike]) -> str:
    """A log date bound as the library compares date parts: YYYYMMDD ("" for none)."""
    if value is None:
        return ""
    if isinstance(value, str):
        text = value.replace("-", "")
        if not re.fullmatch(r"\d{8}", text):
            raise ValueError(f"a date is YYYYMMDD or YYYY-MM-DD, not {value!r}")
        try:
            datetime.datetime.strptime(text, "%Y%m%d")
        except ValueError:
            raise ValueError(f"{value!r} is no date") from None
        return text
    if isinstance(value, (datetime.date, pd.Timestamp)):
        return value.strftime("%Y%m%d")
    raise TypeError(f"a date is a str, datetime.date or pandas.Timestamp, not {type(value)}")


def _jobs(jobs: Optional[int]) -> int:
    """How many log databases are read at once: 0 asks for one per core."""
    if jobs is None:
        return 0
    if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
        raise ValueError(f"jobs is a number of threads of at least 1, not {jobs!r}")
    return jobs


def _result(result: Optional[ResultSpec]) -> Tuple[Optional[str], str]:
    """The result column and its passing text as the library formats header values."""
    if result is None:
        return None, ""
    if isinstance(result, str):
        column, sep, value = result.partition("=")
        if not sep or not column:
            raise ValueError(f"result is (column, value) or 'COLUMN=VALUE', not {result!r}")
        return column, value
    if not isinstance(result, tuple) or len(result) != 2:
        raise TypeError(f"result is (column, value) or 'COLUMN=VALUE', not {result!r}")
    column, value = result
    if not isinstance(column, str) or not column:
        raise ValueError(f"the result column is a name, not {column!r}")
    # The library gives a Yes/No value as "1" or "0": str(True) would never match.
    if isinstance(value, bool):
        return column, "1" if value else "0"
    if isinstance(value, (str, int)):
        return column, str(value)
    raise TypeError(f"the passing value is a str, int or bool, not {type(value).__name__}")


def _limit(value: Any, name: str) -> float:
    number = float(value)
    if not np.isfinite(number):
        raise ValueError(f"the limits of {name!r} are finite numbers, not {value!r}")
    return number


def _vars(spec: Optional[VarsSpec]) -> List[Tuple[str, Optional[float], Optional[float]]]:
    """(name, lo, hi) of each variable, limits None when not given."""
    if spec is None:
        return []
    if isinstance(spec, str):
        raise TypeError("vars must be a sequence of names or a dict, not one name")
    items = spec.items() if isinstance(spec, Mapping) else ((name, None) for name in spec)
    out: List[Tuple[str, Optional[float], Optional[float]]] = []
    for name, limits in items:
        if not isinstance(name, str) or not name:
            raise ValueError(f"a variable is a column name, not {name!r}")
        if limits is None:
            out.append((name, None, None))
            continue
        if isinstance(limits, str) or len(limits) != 2:
            raise ValueError(f"the limits of {name!r} are (lo, hi), not {limits!r}")
        lo, hi = _limit(limits[0], name), _limit(limits[1], name)
        if lo > hi:
            raise ValueError(f"the limits of {name!r} have lo above hi: {limits!r}")
        out.append((name, lo, hi))
    return out


def _check_root(native: "_native.Station") -> None:
    """FileNotFoundError unless the root holds Data, Program or Log (letter case ignored), as the
    tool refuses a root that can only give empty answers, in the tool's words."""
    problem = native.root_problem()
    if problem is not None:
        raise FileNotFoundError(errno.ENOENT, os.fsdecode(problem))


def _log_dates(parts: Sequence[str]) -> pd.Series:
    return pd.to_datetime(pd.Series(parts, dtype=object), format="%Y%m%d", errors="coerce")


@dataclass
class Program:
    """What selecting a test program builds: from its program file or (from_log) its logs."""

    name: str
    from_log: bool
    model_name: str
    load_count: int
    load_names: List[str]
    lamp_count: int
    multi_uut: bool
    released: bool
    sequences: pd.DataFrame = field(repr=False)  # seq_no, seq_type, order, name
    test_dates: Dict[str, List[str]] = field(repr=False)  # date part -> serial numbers


TEST_ITEM_KEYS = ["name", "sourceFile", "systemDefined", "class"]
VARIABLE_KEYS = ["callName", "showName", "id", "dataType", "dataTypeName", "category", "arraySize"]
TYPE_KEYS = ["index", "name", "array", "loadArray", "trueArray", "lampArray", "vector"]
VECTOR_ITEM_KEYS = ["id", "dataType", "dataTypeName", "callName", "showName", "arraySize"]
SEQUENCE_KEYS = ["seqNo", "seqType", "order", "name"]


class Station:
    """One station's data root, read through the library.

    ``root`` is the folder holding ``Data``, ``Program`` and ``Log``; names below it are found
    ignoring letter case; a folder that holds none of them is a FileNotFoundError, as the tool
    refuses it. ``station`` is the station number, ``codepage`` the iconv name of the
    code page the stations wrote 8-bit text of program files in (e.g. "CP936"). A test program
    is named as ``programs()`` shows it (so in that code page) or by the bytes its files have
    (``bytes``); a shown name that fits several programs is a LookupError. Message boxes the
    library shows become ``atsreport.LibraryWarning`` warnings, or the text of the exception
    when a call fails.
    """

    def __init__(self, root: PathLike, *, station: int = 6100, codepage: Optional[str] = None):
        self.root = os.fspath(root)
        check_no_nul(self.root, codepage)
        self.station = int(station)
        self.codepage = codepage
        self._native = _native.Station(os.fsencode(self.root), self.station, codepage)
        _check_root(self._native)

    def __repr__(self) -> str:
        return f"atsreport.Station({self.root!r}, station={self.station})"

    # ---- catalogues ----

    def test_items(self) -> pd.DataFrame:
        """The test items of the catalogues: name, source_file, system_defined, class."""
        return _records(self._native.test_items(), TEST_ITEM_KEYS)

    def variables(self, item: str) -> pd.DataFrame:
        """The variables of a test item (KeyError when the catalogues have no such item)."""
        check_no_nul(item)
        return _records(self._native.variables(item), VARIABLE_KEYS)

    def types(self) -> pd.DataFrame:
        """The data types with their classification, the station's vector types included."""
        return _records(self._native.types(), TYPE_KEYS)

    def vector_items(self, type: Union[int, str]) -> pd.DataFrame:
        """The items of a vector type, by its index (20..29) or table name (KeyError if none)."""
        check_no_nul(str(type))
        return _records(self._native.vector_items(str(type)), VECTOR_ITEM_KEYS)

    # ---- programs ----

    def programs(self) -> pd.DataFrame:
        """Every test program the station knows, as ``atsreport programs`` lists them."""
        rows = self._native.programs()
        out = pd.DataFrame(
            {
                "name": pd.Series([r["name"] for r in rows], dtype=object),
                "program_file": pd.Series([r["programFile"] for r in rows], dtype=bool),
                "released": pd.array([r["released"] for r in rows], dtype="boolean"),
                "log_days": pd.array([r["logDays"] for r in rows], dtype="Int32"),
                "first_log_date": _log_dates([r["firstLogDate"] for r in rows]),
                "last_log_date": _log_dates([r["lastLogDate"] for r in rows]),
                "model_name": pd.Series([r["modelName"] for r in rows], dtype=object),
            }
        )
        return out

    def program(self, name: ProgramName, *, from_log: bool = False) -> Program:
        """What selecting the program builds (LookupError when it cannot be selected)."""
        check_no_nul(name)
        c = self._native.program(name, bool(from_log))
        return Program(
            name=c["name"],
            from_log=c["fromLog"],
            model_name=c["modelName"],
            load_count=c["loadCount"],
            load_names=list(c["loadNames"]),
            lamp_count=c["lampCount"],
            multi_uut=c["multiUUT"],
            released=c["released"],
            sequences=_records(c["testSeqInfos"], SEQUENCE_KEYS),
            test_dates={d["date"]: list(d["serialNumbers"]) for d in c["testDates"]},
        )

    # ---- logs ----

    def units(self, tp: ProgramName, date: DateLike) -> List[str]:
        """The serial numbers the program logged on a date (LookupError: no log that day)."""
        check_no_nul(tp)
        return self._native.units(tp, _ymd(date))

    def unit(self, tp: ProgramName, serial: str, *, last: bool = False) -> Dict[str, Any]:
        """A unit's first (last) test: {"date", "times", "header": {column: value}}.

        The date and times come from the retest records, the header from that day's log
        database, each value typed as read_mdb types it (None for Null).
        """
        check_no_nul(tp, serial)
        date, times, columns = self._native.unit(tp, serial, bool(last))
        row = frame(columns)
        header = {name: _scalar(row[name].iloc[0]) for name in row.columns}
        return {"date": date, "times": times, "header": header}

    def vector(self, tp: ProgramName, type: Union[int, str], index: int) -> Dict[str, Any]:
        """One vector stored in the program's file, as ``atsreport vector`` prints it."""
        check_no_nul(tp, str(type))
        out = self._native.vector(tp, str(type), int(index))
        return {snake_case(k): v for k, v in out.items()}

    def headers(
        self,
        tp: ProgramName,
        *,
        since: Optional[DateLike] = None,
        until: Optional[DateLike] = None,
        jobs: Optional[int] = None,
    ) -> pd.DataFrame:
        """Every [HeadInfoSet] row of the program's log databases in the period (inclusive).

        One row per test, ``log_date`` first (the log database's date), then the columns in the
        order first met, typed as read_mdb types them; a column some days lack is missing
        (Null) in those days' rows. Log databases whose date part is no date (a station's copy)
        are left out with a warning; one that cannot be read is named in a warning and listed
        in ``frame.attrs["unreadable"]`` as {"date", "file", "error"} (the file as found on
        disk), so that a short answer can be told from a complete one.

        ``jobs`` log databases are read at once (default: one per core); the frame is the same.
        Other threads' calls that read log databases run beside this one, the interpreter's
        lock released.
        """
        check_no_nul(tp)
        log_dates, columns, unreadable = self._native.headers(
            tp, _ymd(since), _ymd(until), _jobs(jobs))
        out = frame(columns)
        out.insert(0, "log_date", log_dates)
        out.attrs["unreadable"] = unreadable
        return out

    def report(
        self,
        tp: ProgramName,
        *,
        since: Optional[DateLike] = None,
        until: Optional[DateLike] = None,
        result: Optional[ResultSpec] = None,
        vars: Optional[VarsSpec] = None,
        jobs: Optional[int] = None,
    ) -> Dict[str, Any]:
        """What the program did over the period, as ``atsreport report --json`` gives it.

        The same keys and values as the tool's JSON: ``testProgram``, ``since``, ``until``,
        ``logDays``, ``units``, ``tests``, ``firstTested``, ``carriedIn``, ``retestedUnits``,
        ``firstPass``, ``secondPass``, ``finalPass``, ``carriedInPassed``, ``firstPassYield``,
        ``secondPassYield``, ``finalYield`` and the lists of dicts ``days``, ``vars``,
        ``retested`` and ``unreadable`` (``pd.DataFrame(r["days"])`` makes a frame of one).
        Dates are "YYYYMMDD" texts as the tool prints them (``since`` and ``until`` None
        without a bound).

        Yield is counted by attempt: [RetestTimes] is a test's running number for its serial
        number. The cohort (``firstTested``) are the units whose attempt 1 (their earliest row
        of [RetestTimes] 1) lies in the period; the other units were ``carriedIn``. First-pass,
        second-pass and final yield are cohort units whose attempt 1, attempt 1 or 2, or last
        test in the period passed, over ``firstTested``. A day's ``firstTested`` and
        ``firstPass`` do not depend on the period; its ``secondPass``, ``finalPass`` and
        ``retestedUnits`` see retests up to ``until`` only.

        ``result`` names the header column that says whether a test passed and its passing
        value, as ("Result", "PASS") or "Result=PASS"; values compare as the library formats
        them (a Yes/No column passes with True or "1"). ``vars`` names numeric header columns
        to describe: a list of names, or a dict name -> (lo, hi) limits or None.

        Log databases whose date part is no date are left out and one that cannot be read is
        listed in ``unreadable``; both are also named in an ``atsreport.LibraryWarning``.
        Raises LookupError when the station knows no such program (no program file, log
        folder or user database row; a program without logs in the period gives zeros),
        KeyError when no log database of the period has a column named by ``result`` or
        ``vars``, ValueError for a malformed date, result or limits.
        """
        check_no_nul(tp)
        column, pass_text = _result(result)
        check_no_nul(column, pass_text, [name for name, _, _ in _vars(vars)])
        return self._native.report(
            tp, _ymd(since), _ymd(until), column, pass_text, _vars(vars), _jobs(jobs))

    def unit_results(
        self,
        tp: ProgramName,
        *,
        since: Optional[DateLike] = None,
        until: Optional[DateLike] = None,
        first_tested: Optional[Union[DateLike, Tuple[DateLike, DateLike]]] = None,
        result: Optional[ResultSpec] = None,
        failed_first: bool = False,
        jobs: Optional[int] = None,
    ) -> pd.DataFrame:
        """One row per unit tested in the period, as ``atsreport units --json`` lists them.

        Columns: ``serialNo``, ``firstDate``, ``firstTestTime``, ``tests``, ``firstAttempt``,
        ``firstResult``, ``firstPassed``, ``lastDate``, ``lastTestTime``, ``lastResult``,
        ``lastPassed``, ``cohort``: dates and test times as datetime64 (NaT for a missing
        [TestTime]), ``firstAttempt`` a nullable integer, the ``...Passed`` columns nullable
        booleans (NA without ``result``). A unit's first test is its attempt 1 when that lies
        in the period (``cohort`` True), else its earliest row; its last test the highest.

        ``first_tested`` (a date or a (first, last) pair) lists the cohort whose attempt 1
        lies in those dates instead, with their later tests up to ``until`` (default: the last
        log day), so the fixes of the next days count; it cannot go with ``since``.
        ``failed_first`` keeps cohort units whose attempt 1 failed and needs ``result``.
        """
        check_no_nul(tp)
        column, pass_text = _result(result)
        check_no_nul(column, pass_text)
        if failed_first and column is None:
            raise ValueError("failed_first needs result to tell a failure")
        first_until = ""
        begin = _ymd(since)
        if first_tested is not None:
            if since is not None:
                raise ValueError("first_tested gives the period's start: it cannot go with since")
            if isinstance(first_tested, tuple):
                if len(first_tested) != 2:
                    raise ValueError("first_tested is a date or a (first, last) pair")
                begin, first_until = _ymd(first_tested[0]), _ymd(first_tested[1])
            else:
                begin = first_until = _ymd(first_tested)
            if first_until < begin:
                raise ValueError(f"first_tested ends before it begins: {first_tested!r}")
        end = _ymd(until)
        if begin and end and end < begin:
            raise ValueError(f"until {until!r} is before the period's start")
        rows = self._native.unit_results(
            tp, begin, end, first_until, column, pass_text, bool(failed_first), _jobs(jobs))
        return _unit_frame(rows)

    def retests(self, tp: ProgramName) -> pd.DataFrame:
        """[UUTRetest] of the program's TestInfo.mdb, typed as read_mdb types it."""
        check_no_nul(tp)
        return frame(self._native.retests(tp))


# The library's own list of a unit's keys, so the frame's columns follow the tool's JSON.
_UNIT_COLUMNS = tuple(_native.unit_result_fields)


def _unit_frame(rows: List[Dict[str, Any]]) -> pd.DataFrame:
    """The units list as typed columns: datetime64 dates, nullable integers and booleans."""
    def column(name: str) -> List[Any]:
        return [row[name] for row in rows]

    data = {
        "serialNo": pd.array(column("serialNo"), dtype="string"),
        "firstDate": pd.to_datetime(column("firstDate"), format="%Y%m%d"),
        "firstTestTime": pd.to_datetime(column("firstTestTime")),
        "tests": np.array(column("tests"), dtype=np.int64),
        "firstAttempt": pd.array(column("firstAttempt"), dtype="Int64"),
        "firstResult": pd.array(column("firstResult"), dtype="string"),
        "firstPassed": pd.array(column("firstPassed"), dtype="boolean"),
        "lastDate": pd.to_datetime(column("lastDate"), format="%Y%m%d"),
        "lastTestTime": pd.to_datetime(column("lastTestTime")),
        "lastResult": pd.array(column("lastResult"), dtype="string"),
        "lastPassed": pd.array(column("lastPassed"), dtype="boolean"),
        "cohort": np.array(column("cohort"), dtype=bool),
    }
    return pd.DataFrame(data, columns=list(_UNIT_COLUMNS))


def _scalar(value: Any) -> Any:
    """One value of a one-row frame, with every Null as None."""
    if value is None or value is pd.NA or value is pd.NaT:
        return None
    if isinstance(value, (float, np.floating)) and np.isnan(value):
        return None
    return value
