"""Station on the demo station: each answer against the tool's JSON of the same question (and the
header rows against read_mdb of each log database), the errors, and what the library shows."""

import datetime
import json
import os
import shutil
import subprocess
import warnings
from concurrent.futures import ThreadPoolExecutor

import pandas as pd
import pytest

import atsreport
from atsreport._station import snake_case
from conftest import run_tool


@pytest.fixture(scope="module")
def station(demo_root):
    return atsreport.Station(demo_root)


def tool_json(tool, demo_root, *args):
    return run_tool(tool, "--root", str(demo_root), *args)


def as_records(frame):
    """The frame's rows as dicts of plain Python values."""
    return [{k: (v.item() if hasattr(v, "item") else v) for k, v in row.items()}
            for row in frame.to_dict("records")]


def snake_records(records):
    return [{snake_case(k): v for k, v in r.items()} for r in records]


def test_catalogues_as_the_tool_lists_them(station, tool, demo_root):
    items = station.test_items()
    assert list(items.columns) == ["name", "source_file", "system_defined", "class"]
    assert as_records(items) == snake_records(tool_json(tool, demo_root, "catalogue")["testItems"])

    variables = station.variables("Voltage")
    assert list(variables.columns) == [
        "call_name", "show_name", "id", "data_type", "data_type_name", "category", "array_size"]
    expected = tool_json(tool, demo_root, "catalogue", "Voltage")["vars"]
    assert as_records(variables) == snake_records(expected)

    types = station.types()
    assert as_records(types) == snake_records(tool_json(tool, demo_root, "types")["types"])
    vector_types = types[types.vector]
    assert len(vector_types) == 2  # the demo's two vector types
    for index, name in zip(vector_types["index"], vector_types["name"]):
        expected = tool_json(tool, demo_root, "vectors", str(index))["items"]
        assert as_records(station.vector_items(index)) == snake_records(expected)
        assert as_records(station.vector_items(name)) == snake_records(expected)


def test_programs(station):
    programs = station.programs().set_index("name")
    assert list(programs.index) == ["CHG-10", "LP-8", "PSU-200"]
    psu = programs.loc["PSU-200"]
    assert psu.program_file and psu.released and psu.log_days == 30
    assert psu.first_log_date == pd.Timestamp("2024-03-01")
    assert psu.last_log_date == pd.Timestamp("2024-03-30")
    assert psu.model_name == "PSU-200"
    charger = programs.loc["CHG-10"]
    assert not charger.released and charger.log_days == 0
    assert pd.isna(charger.first_log_date)


@pytest.mark.parametrize("from_log", [False, True])
def test_program_as_the_tool_selects_it(station, tool, demo_root, from_log):
    program = station.program("PSU-200", from_log=from_log)
    shown = tool_json(tool, demo_root, "program", "PSU-200", *(["--log"] if from_log else []))
    assert (program.name, program.from_log, program.model_name) == (
        shown["name"], shown["fromLog"], shown["modelName"])
    assert (program.load_count, program.load_names, program.lamp_count) == (
        shown["loadCount"], shown["loadNames"], shown["lampCount"])
    assert (program.multi_uut, program.released) == (shown["multiUUT"], shown["released"])
    assert list(program.sequences.columns) == ["seq_no", "seq_type", "order", "name"]
    assert as_records(program.sequences) == snake_records(shown["testSeqInfos"])
    assert program.test_dates == {d["date"]: d["serialNumbers"] for d in shown["testDates"]}
    assert len(program.test_dates) == (30 if from_log else 0)


def test_units_unit_and_vector_as_the_tool_gives_them(station, tool, demo_root):
    logs = tool_json(tool, demo_root, "logs", "PSU-200", "--date", "20240305")
    serials = logs["testDates"][0]["serialNumbers"]
    assert station.units("PSU-200", "20240305") == serials
    assert station.units("PSU-200", datetime.date(2024, 3, 5)) == serials

    for last in (False, True):
        unit = station.unit("PSU-200", serials[0], last=last)
        shown = tool_json(tool, demo_root, "unit", "PSU-200", serials[0],
                          *(["--last"] if last else []))
        assert (unit["date"], unit["times"]) == (shown["date"], shown["times"])
        header = unit["header"]
        assert header["SerialNo"] == serials[0]
        assert isinstance(header["TestTime"], pd.Timestamp)
        assert header["TestTime"].strftime("%Y-%m-%d %H:%M:%S") == shown["header"]["TestTime"]
        assert header["Vout"] == float(shown["header"]["Vout"])
        assert header["Result"] == shown["header"]["Result"]
        assert header["RetestTimes"] == int(shown["header"]["RetestTimes"])

    types = station.types()
    vector_type = int(types[types.vector]["index"].iloc[0])
    shown = tool_json(tool, demo_root, "vector", "PSU-200", str(vector_type), "0")
    assert station.vector("PSU-200", vector_type, 0) == {snake_case(k): v for k, v in shown.items()}


def test_headers_are_the_log_databases_rows(station, demo_root):
    frame = station.headers("PSU-200")
    days = sorted((demo_root / "Log" / "PSU-200").glob("PSU-200@*.mdb"))
    assert len(days) == 30
    parts = []
    for path in days:
        day = atsreport.read_mdb(path, "HeadInfoSet")
        day.insert(0, "log_date", pd.Timestamp(path.stem.split("@")[1]))
        parts.append(day)
    expected = pd.concat(parts, ignore_index=True)
    pd.testing.assert_frame_equal(frame, expected)
    assert str(frame["log_date"].dtype) == "datetime64[ns]"

    week = station.headers("PSU-200", since="2024-03-04", until=datetime.date(2024, 3, 10))
    assert sorted(week["log_date"].dt.day.unique()) == list(range(4, 11))
    pd.testing.assert_frame_equal(
        week, expected[expected.log_date.between("2024-03-04", "2024-03-10")].reset_index(drop=True))
    empty = station.headers("PSU-200", since="20250101")
    assert len(empty) == 0 and list(empty.columns) == ["log_date"]


def test_retests_are_the_table(station, demo_root):
    expected = atsreport.read_mdb(demo_root / "Log" / "PSU-200" / "TestInfo.mdb", "UUTRetest")
    pd.testing.assert_frame_equal(station.retests("PSU-200"), expected)


PERIOD_ARGS = ["--since", "20240304", "--until", "20240310"]


@pytest.mark.parametrize("kwargs, tool_args", [
    ({}, []),
    (dict(since="2024-03-04", until=datetime.date(2024, 3, 10), result=("Result", "PASS"),
          vars={"Vout": (11.9, 12.1), "Iout": None}),
     [*PERIOD_ARGS, "--result", "Result=PASS", "--var", "Vout=11.9:12.1", "--var", "Iout"]),
    (dict(since="20240304", until="20240310", result="Result=PASS", vars=["Iout", "Vout"]),
     [*PERIOD_ARGS, "--result", "Result=PASS", "--var", "Iout", "--var", "Vout"]),
    # A passing text no row has: yields of 0, not null.
    (dict(result=("Result", "pass")), ["--result", "Result=pass"]),
    (dict(since="20250101"), ["--since", "20250101"]),
])
def test_report_is_the_tools_json(station, tool, demo_root, kwargs, tool_args):
    if kwargs.get("result") == ("Result", "pass"):
        with pytest.warns(atsreport.LibraryWarning, match='no test has Result = "pass"'):
            got = station.report("PSU-200", **kwargs)
    else:
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # the demo's program shows nothing
            got = station.report("PSU-200", **kwargs)
    assert got == tool_json(tool, demo_root, "report", "PSU-200", *tool_args)


def test_report_figures_are_not_empty(station):
    got = station.report("PSU-200", since="20240304", until="20240310", result="Result=PASS",
                         vars={"Vout": (11.9, 12.1)})
    assert [d["date"] for d in got["days"]] == [f"202403{d:02}" for d in range(4, 11)]
    assert (got["since"], got["until"], got["logDays"]) == ("20240304", "20240310", 7)
    assert got["firstTested"] == sum(d["firstTested"] for d in got["days"]) > 0
    assert got["units"] == got["firstTested"] + got["carriedIn"]
    assert got["carriedIn"] > 0  # retests of units first tested before the 4th
    assert 0 < got["firstPass"] < got["secondPass"] <= got["firstTested"]
    assert got["finalPass"] <= got["firstTested"]
    assert got["firstPassYield"] == got["firstPass"] / got["firstTested"]
    cohort = [u for u in got["retested"] if u["cohort"]]
    assert cohort and got["retestedUnits"] == len(cohort)
    vout = got["vars"][0]
    assert vout["name"] == "Vout" and vout["n"] == got["tests"]
    assert (vout["lo"], vout["hi"]) == (11.9, 12.1) and vout["cpk"] is not None
    assert sum(b["count"] for b in vout["histogram"]) == vout["n"]
    assert got["unreadable"] == []


@pytest.mark.parametrize("kwargs, tool_args", [
    (dict(), []),
    (dict(since="2024-03-24", until="2024-03-24", result="Result=PASS"),
     ["--since", "20240324", "--until", "20240324", "--result", "Result=PASS"]),
    (dict(first_tested="2024-03-07", result=("Result", "PASS"), failed_first=True),
     ["--first-tested", "20240307", "--result", "Result=PASS", "--failed-first"]),
    (dict(first_tested=("20240307", "20240308"), until="20240310"),
     ["--first-tested", "20240307:20240308", "--until", "20240310"]),
])
def test_unit_results_are_the_tools_units(station, tool, demo_root, kwargs, tool_args):
    got = station.unit_results("PSU-200", **kwargs)
    want = tool_json(tool, demo_root, "units", "PSU-200", *tool_args)["units"]
    assert len(got) == len(want) > 0
    assert list(got.columns) == list(want[0].keys())
    assert str(got.firstDate.dtype) == "datetime64[ns]"
    assert str(got.lastPassed.dtype) == "boolean" and str(got.firstAttempt.dtype) == "Int64"
    for row, unit in zip(got.itertuples(index=False), want):
        assert row.serialNo == unit["serialNo"]
        assert row.firstDate.strftime("%Y%m%d") == unit["firstDate"]
        assert row.lastTestTime.isoformat() == unit["lastTestTime"]
        assert row.tests == unit["tests"] and bool(row.cohort) == unit["cohort"]
        for name in ("firstPassed", "lastPassed", "firstResult", "lastResult"):
            value = getattr(row, name)
            assert (None if value is pd.NA else value) == unit[name]
    if kwargs.get("failed_first"):
        assert not got.firstPassed.any() and got.cohort.all()


def test_unit_results_refuses_what_the_tool_refuses(station):
    with pytest.raises(ValueError, match="result"):
        station.unit_results("PSU-200", failed_first=True)
    with pytest.raises(ValueError, match="since"):
        station.unit_results("PSU-200", since="20240301", first_tested="20240307")
    with pytest.raises(ValueError):
        station.unit_results("PSU-200", first_tested=("20240308", "20240307"))
    with pytest.raises(LookupError):
        station.unit_results("PSU200")


def test_report_of_damaged_and_copied_days(demo_root, tool, tmp_path):
    # A station copy of a day is left out; a day that cannot be read is listed, not fatal.
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    logs = root / "Log" / "PSU-200"
    shutil.copy(logs / "PSU-200@20240305.mdb", logs / "PSU-200@20240305 - Copy.mdb")
    (logs / "PSU-200@20240306.mdb").write_bytes(b"not a database" * 300)
    args = ["--result", "Result=PASS", "--var", "Vout"]
    with pytest.warns(atsreport.LibraryWarning) as shown:
        got = atsreport.Station(root).report("PSU-200", result="Result=PASS", vars=["Vout"])
    texts = [str(w.message) for w in shown]
    assert any("Copy.mdb" in t and "left out" in t for t in texts)
    assert any("PSU-200@20240306.mdb" in t for t in texts)
    assert [u["file"] for u in got["unreadable"]] == [str(logs / "PSU-200@20240306.mdb")]
    assert str(logs / "PSU-200@20240306.mdb") in got["unreadable"][0]["error"]
    assert not any("\\" in t for t in texts + [got["unreadable"][0]["error"]])
    assert "20240306" not in [d["date"] for d in got["days"]] and got["logDays"] == 29

    done = subprocess.run([tool, "--json", "--root", str(root), "report", "PSU-200", *args],
                          capture_output=True)
    assert done.returncode == 1
    assert got == json.loads(done.stdout)


@pytest.mark.parametrize("codepage, name, copy", [
    (None, "Pr\ufffdf", "20240305 Kopie\ufffd"),
    ("CP1252", "Pr\u00fcf", "20240305 Kopie\u00e9"),
])
def test_names_a_station_wrote_in_its_code_page(demo_root, tool, tmp_path, codepage, name, copy):
    # A program folder and a copied day named in CP1252: shown converted from the code page when
    # one is given, else with U+FFFD, as the tool shows them.
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    (root / "Log" / os.fsdecode(b"Pr\xfcf")).mkdir()
    logs = root / "Log" / "PSU-200"
    shutil.copy(logs / "PSU-200@20240305.mdb", logs / os.fsdecode(b"PSU-200@20240305 Kopie\xe9.mdb"))
    station = atsreport.Station(root, codepage=codepage)
    codepage_args = ["--codepage", codepage] if codepage else []

    names = list(station.programs()["name"])
    assert name in names
    assert names == [p["name"] for p in run_tool(tool, "--root", str(root), *codepage_args,
                                                 "programs")["programs"]]
    dates = station.program("PSU-200", from_log=True).test_dates
    assert copy in dates and "20240305" in dates
    # logs leaves the copy out, where the selection takes it.
    shown = run_tool(tool, "--root", str(root), *codepage_args, "logs", "PSU-200")["testDates"]
    assert [d for d in dates if d != copy] == [d["date"] for d in shown]


def test_report_errors(station, tool, demo_root):
    # A column no log database has: KeyError with the tool's own line.
    for kwargs, tool_args in [
        (dict(result="Passed=1"), ["--result", "Passed=1"]),
        (dict(vars=["Vout", "Temp"]), ["--var", "Vout", "--var", "Temp"]),
    ]:
        with pytest.raises(KeyError) as caught:
            station.report("PSU-200", **kwargs)
        done = subprocess.run([tool, "--root", str(demo_root), "report", "PSU-200", *tool_args],
                              capture_output=True, text=True)
        assert done.returncode == 1
        assert caught.value.args[0] in done.stderr

    cases = [
        (dict(result="Result"), ValueError),
        (dict(result="=PASS"), ValueError),
        (dict(result=("Result",)), TypeError),
        (dict(result=("Result", 1.0)), TypeError),
        (dict(vars="Vout"), TypeError),
        (dict(vars={"Vout": (12.1, 11.9)}), ValueError),
        (dict(vars={"Vout": (float("nan"), 12.1)}), ValueError),
        (dict(vars={"Vout": (11.9,)}), ValueError),
        (dict(since="20240231"), ValueError),
        (dict(until="2024-3-10"), ValueError),
    ]
    for kwargs, expected in cases:
        with pytest.raises(expected):
            station.report("PSU-200", **kwargs)


def test_report_of_a_program_the_station_does_not_know(station, tool, demo_root):
    with pytest.raises(LookupError) as caught:
        station.report("NOPE")
    done = subprocess.run([tool, "--root", str(demo_root), "report", "NOPE"],
                          capture_output=True, text=True)
    assert done.returncode == 1
    assert caught.value.args[0] in done.stderr and "NOPE" in caught.value.args[0]
    # Known programs without a log database in the period give zeros, as the tool's exit 0.
    for tp, kwargs in [("CHG-10", {}), ("psu-200", dict(since="20250101"))]:
        got = station.report(tp, **kwargs)
        assert (got["logDays"], got["units"], got["tests"]) == (0, 0, 0)


def test_report_passes_a_yes_no_column_with_true(write_mdb, tmp_path):
    root = tmp_path / "root"
    logs = root / "Log" / "T"
    logs.mkdir(parents=True)
    spec = {"tables": [{"name": "HeadInfoSet", "columns": [
        {"name": "SerialNo", "type": "Text"}, {"name": "RetestTimes", "type": "Integer"},
        {"name": "Passed", "type": "YesNo"}],
        "rows": [["A", 1, False], ["A", 2, True], ["B", 1, True]]}]}
    write_mdb(spec, name="unused.mdb").rename(logs / "T@20240301.mdb")
    station = atsreport.Station(root)
    for result in [("Passed", True), ("Passed", 1), "Passed=1"]:
        got = station.report("T", result=result)
        assert (got["units"], got["firstPass"], got["finalPass"]) == (2, 1, 2)
    assert station.report("T", result=("Passed", False))["firstPass"] == 1


def test_errors(station, tmp_path):
    (tmp_path / "Log").mkdir()  # a station with nothing in it
    cases = [
        (lambda: station.variables("No such item"), KeyError),
        (lambda: station.vector_items("NoSuchType"), KeyError),
        (lambda: station.program("NO-SUCH-TP"), LookupError),
        (lambda: station.program("CHG-10", from_log=True), LookupError),
        (lambda: station.units("PSU-200", "20250101"), LookupError),
        (lambda: station.units("PSU-200", "2024-3-5"), ValueError),
        (lambda: station.unit("PSU-200", "NO-SUCH-UNIT"), LookupError),
        (lambda: station.vector("PSU-200", 20, 99), KeyError),
        (lambda: atsreport.Station(tmp_path, codepage="NO-SUCH-PAGE"), ValueError),
        (lambda: station.retests("CHG-10"), FileNotFoundError),  # no TestInfo.mdb
        (lambda: station.unit("CHG-10", "X"), FileNotFoundError),
        # A program the station does not have, rather than one without data.
        (lambda: station.headers("PSU200"), LookupError),
        (lambda: station.unit("PSU200", "PSU2400159"), LookupError),
        # No user database to say the program is unknown: the missing file is the answer.
        (lambda: atsreport.Station(tmp_path).retests("PSU-200"), FileNotFoundError),
    ]
    for call, expected in cases:
        with pytest.raises(expected) as caught:
            call()
        assert str(caught.value)


def test_message_boxes_become_warnings_not_output(demo_root, tmp_path, capfd):
    # A station whose catalogue files are missing: the library shows a box for each.
    (tmp_path / "Data" / "Db").mkdir(parents=True)
    bare = atsreport.Station(tmp_path)
    with pytest.warns(atsreport.LibraryWarning) as shown:
        items = bare.test_items()
    assert len(items) == 0 and list(items.columns)[0] == "name"
    assert any("Vector" in str(w.message) or "Ti" in str(w.message) for w in shown)
    # A program that cannot be selected carries what the library showed in its exception.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        atsreport.Station(demo_root).test_items()  # a sound station shows nothing
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def test_paths_in_messages_are_shown_as_found_on_disk(demo_root, tmp_path):
    # The library composes paths with backslashes; warnings and exceptions show them as the
    # files are found, as the tool does.
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    (root / "Log" / "PSU-200" / "TestInfo.mdb").write_bytes(b"")
    (root / "Data" / "Db" / "SysTi_2.mdb").write_bytes(b"not a database" * 300)
    station = atsreport.Station(root)
    with pytest.raises(atsreport.DamagedFileError) as caught:
        station.unit("PSU-200", "PSU2400159")
    assert str(root / "Log" / "PSU-200" / "TestInfo.mdb") in str(caught.value)
    assert "\\" not in str(caught.value)
    with pytest.warns(atsreport.LibraryWarning) as shown:
        station.test_items()
    texts = [str(w.message) for w in shown]
    assert any(str(root / "Data" / "Db" / "SysTi_2.mdb") in t for t in texts), texts
    assert not any("\\" in t for t in texts), texts


def test_unit_whose_day_is_missing(demo_root, tmp_path):
    # The retest records name a day whose log database is gone: a missing file, not damage.
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    first = atsreport.Station(root).unit("PSU-200", "PSU2400159")["date"]
    (root / "Log" / "PSU-200" / f"PSU-200@{first}.mdb").unlink()
    with pytest.raises(FileNotFoundError) as caught:
        atsreport.Station(root).unit("PSU-200", "PSU2400159")
    assert f"PSU-200@{first}.mdb" in str(caught.value)


def test_program_file_that_ends_early_warns(demo_root, tmp_path):
    # There is no exit status: the answer comes with a warning that it lacks the rest.
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    whole = atsreport.Station(root).program("PSU-200")
    prg = root / "Program" / "PSU-200.prg"
    prg.write_bytes(prg.read_bytes()[: prg.stat().st_size // 2])
    with pytest.warns(atsreport.LibraryWarning, match="the data ends at byte") as shown:
        cut = atsreport.Station(root).program("PSU-200")
    assert any(str(prg) in str(w.message) for w in shown)
    assert cut.name == whole.name
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        atsreport.Station(demo_root).program("PSU-200")  # a whole file warns of nothing


def test_text_holding_a_nul_is_refused(station, demo_root, write_mdb):
    # As open() refuses it: cut at the NUL, the text would name another unit, table or file.
    mdb = write_mdb(
        {"tables": [{"name": "T", "columns": [{"name": "X", "type": "Long"}], "rows": [[1]]}]}
    )
    prg = demo_root / "Program" / "PSU-200.prg"
    calls = [
        lambda: station.unit("PSU-200", "PSU2400159\0PSU2400160"),
        lambda: station.program("PSU-200\0"),
        lambda: station.program(b"PSU-200\0"),
        lambda: station.units("PSU-200\0x", "20240305"),
        lambda: station.headers("PSU-200\0"),
        lambda: station.retests("PSU-200\0"),
        lambda: station.vector("PSU-200\0", 20, 0),
        lambda: station.variables("Voltage\0"),
        lambda: station.report("PSU-200", result=("Result\0", "PASS")),
        lambda: station.report("PSU-200", vars=["Vout\0"]),
        lambda: atsreport.Station(str(demo_root) + "\0"),
        lambda: atsreport.read_mdb(mdb, "T\0"),
        lambda: atsreport.read_mdb(mdb, "T", columns=["X\0"]),
        lambda: atsreport.read_mdb(str(mdb) + "\0x", "T"),
        lambda: atsreport.list_tables(mdb, password="a\0b"),
        lambda: atsreport.read_prg(str(prg) + "\0"),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="embedded null character"):
            call()


def test_threads_share_one_library(demo_root, cp1252_root):
    # Reading calls, calls that load catalogues or select a program, and a station with a code
    # page of its own, from many threads at once: each answers as it does alone.
    stations = [atsreport.Station(demo_root), atsreport.Station(demo_root, station=6200)]
    own_page = atsreport.Station(cp1252_root, codepage="cp1252")
    day = stations[0].headers("LP-8")["log_date"].iloc[0]
    serials = stations[0].units("LP-8", day)
    calls = [
        lambda s: s.headers("LP-8"),
        lambda s: s.test_items(),
        lambda s: s.program("LP-8").multi_uut,
        lambda s: s.units("LP-8", day),
        lambda s: s.unit("LP-8", serials[-1], last=True),
        lambda s: s.retests("LP-8"),
        lambda s: s.report("PSU-200", result=("Result", "PASS")),
        lambda s: own_page.headers("Prüf"),
    ]
    expected = [call(stations[0]) for call in calls]
    assert serials and len(expected[0]) and len(expected[5]) and len(expected[7])

    def same(got, want):
        if isinstance(want, pd.DataFrame):
            pd.testing.assert_frame_equal(got, want)
        else:
            assert got == want

    def work(k):
        call = k % len(calls)
        same(calls[call](stations[k % 2]), expected[call])
        return True

    with ThreadPoolExecutor(max_workers=6) as pool:
        assert all(pool.map(work, range(8 * len(calls))))


@pytest.fixture(scope="module")
def cp1252_root(demo_root, tmp_path_factory):
    """The demo station with PSU-200 also as "Prüf" written in CP1252 (program file, TestInfo.mdb
    and one log day), and a log folder "Prýf" in CP1252 that shows as "Pr\ufffdf" too."""
    root = tmp_path_factory.mktemp("cp1252") / "root"
    shutil.copytree(demo_root, root)
    name = os.fsdecode(b"Pr\xfcf")
    shutil.copy(root / "Program" / "PSU-200.prg", root / "Program" / f"{name}.prg")
    logs = root / "Log" / name
    logs.mkdir()
    shutil.copy(root / "Log" / "PSU-200" / "TestInfo.mdb", logs / "TestInfo.mdb")
    shutil.copy(root / "Log" / "PSU-200" / "PSU-200@20240305.mdb", logs / f"{name}@20240305.mdb")
    (root / "Log" / os.fsdecode(b"Pr\xfdf")).mkdir()
    return root


def test_program_named_as_shown_or_by_its_bytes(cp1252_root, tool):
    station = atsreport.Station(cp1252_root, codepage="CP1252")
    assert "Pr\u00fcf" in list(station.programs()["name"])
    for name in ("Pr\u00fcf", b"Pr\xfcf"):
        program = station.program(name, from_log=True)
        assert program.model_name == station.program("PSU-200").model_name
        assert list(program.test_dates) == ["20240305"]
        assert station.units(name, "20240305") == station.units("PSU-200", "20240305")
        assert station.headers(name).drop(columns="log_date").equals(
            station.headers("PSU-200", since="20240305", until="20240305").drop(
                columns="log_date"))
        assert station.report(name)["units"] == station.report(
            "PSU-200", since="20240305", until="20240305")["units"]
        assert station.retests(name).equals(station.retests("PSU-200"))
    # As the tool takes the same name.
    shown = run_tool(tool, "--root", str(cp1252_root), "--codepage", "CP1252", "logs", "Pr\u00fcf")
    assert list(station.program("Pr\u00fcf", from_log=True).test_dates) == [
        d["date"] for d in shown["testDates"]]

    # The bytes on disk need no code page; a name shown alike for two programs is no guess.
    bare = atsreport.Station(cp1252_root)
    assert list(bare.program(b"Pr\xfcf", from_log=True).test_dates) == ["20240305"]
    with pytest.raises(LookupError, match=r'"Pr\\xFCf", "Pr\\xFDf"'):
        bare.program("Pr\ufffdf")
    with pytest.raises(LookupError, match=r'"Pr\\xFCf", "Pr\\xFDf"'):
        bare.units("Pr\ufffdf", "20240305")
    with pytest.raises(LookupError, match='no test program "Nope"; it has .*Pr\u00fcf'):
        station.program("Nope")
    with pytest.raises(TypeError):
        station.program(1)


def test_version_is_the_tools(tool):
    done = subprocess.run([tool, "--version"], capture_output=True, text=True, check=True)
    assert atsreport.__version__
    assert done.stdout.strip() == f"atsreport {atsreport.__version__}"


def test_a_folder_that_is_no_station_is_refused(tmp_path):
    (tmp_path / "empty").mkdir()
    (tmp_path / "lower" / "log").mkdir(parents=True)
    (tmp_path / "file").mkdir()
    (tmp_path / "file" / "Data").write_bytes(b"")  # a file where the folder would be
    for root, reason in [(tmp_path / "empty", "not a station's data root"),
                         (tmp_path / "file", "not a station's data root"),
                         (tmp_path / "missing", "no such folder")]:
        with pytest.raises(FileNotFoundError) as caught:
            atsreport.Station(root)
        assert reason in str(caught.value) and str(root) in str(caught.value)
    # Any one of the three folders, in any letter case, makes a root.
    assert atsreport.Station(tmp_path / "lower").root == str(tmp_path / "lower")


def test_headers_name_the_days_they_could_not_read(demo_root, tmp_path):
    root = tmp_path / "root"
    shutil.copytree(demo_root, root)
    logs = root / "Log" / "PSU-200"
    damaged = logs / "PSU-200@20240305.mdb"
    damaged.write_bytes(b"not a database" * 300)
    station = atsreport.Station(root)
    with pytest.warns(atsreport.LibraryWarning) as shown:
        week = station.headers("PSU-200", since="2024-03-04", until="2024-03-06")
    assert sorted(week["log_date"].dt.day.unique()) == [4, 6]
    unreadable = week.attrs["unreadable"]
    assert [(u["date"], u["file"]) for u in unreadable] == [("20240305", str(damaged))]
    assert unreadable[0]["error"]
    texts = [str(w.message) for w in shown]
    assert any(str(damaged) in t for t in texts), texts
    assert not any("\\" in t for t in texts), texts
    assert station.headers("PSU-200", since="2024-03-06", until="2024-03-06").attrs[
        "unreadable"] == []


def _ole(when):
    """A time as the databases store it: days since 1899-12-30."""
    return {"date": (when - datetime.datetime(1899, 12, 30)).total_seconds() / 86400}


@pytest.fixture(scope="module")
def null_station(tmp_path_factory, write_mdb):
    """Program TP: U1 fails on 5 March with Note and Volts Null and passes on the 6th; U2 passes
    once with its Volts Null."""
    root = tmp_path_factory.mktemp("nulls") / "east"
    folder = root / "Log" / "TP"
    folder.mkdir(parents=True)
    t1 = datetime.datetime(2024, 3, 5, 8, 0, 0)
    t2 = datetime.datetime(2024, 3, 5, 9, 15, 30)
    t3 = datetime.datetime(2024, 3, 6, 10, 30, 0)
    text = lambda name, length: {"name": name, "type": "Text", "length": length}
    tp_info = {"name": "TPInfo", "columns": [text("Key", 50), text("Value", 255)],
               "rows": [["LoadNum", "1"], ["Load1", "L1"], ["ModelName", "Model E"],
                        ["LampNum", "1"], ["MultiUUT", "FALSE"]]}
    retests = {"name": "UUTRetest",
               "columns": [text("SerialNo", 50), {"name": "RetestTime", "type": "DateTime"},
                           {"name": "Times", "type": "Integer"}],
               "rows": [["U1", _ole(t1), 1], ["U2", _ole(t2), 1], ["U1", _ole(t3), 2]]}
    shutil.copy(write_mdb({"version": 4, "tables": [tp_info, retests]}), folder / "TestInfo.mdb")
    header_columns = [text("SerialNo", 50), {"name": "RetestTimes", "type": "Integer"},
                      {"name": "TestTime", "type": "DateTime"},
                      {"name": "Volts", "type": "Double"}, {"name": "Count", "type": "Long"},
                      text("Note", 20), text("Result", 8)]
    spc = {"name": "SPCVar",
           "columns": [{"name": "SeqNo", "type": "Integer"}, text("CallName", 64),
                       text("TestItemName", 64), text("Value", 255)],
           "rows": [[0, "TestResult", "Voltage", "PASS"]]}
    days = {"20240305": [["U1", 1, _ole(t1), 12.25, 7, None, "FAIL"],
                         ["U2", 1, _ole(t2), None, 7, "bench 2", "PASS"]],
            "20240306": [["U1", 2, _ole(t3), 12.0, 7, "ok", "PASS"]]}
    for date, rows in days.items():
        heads = {"name": "HeadInfoSet", "columns": header_columns, "rows": rows}
        shutil.copy(write_mdb({"version": 4, "tables": [heads, spc]}), folder / f"TP@{date}.mdb")
    return root


def _same_value(got, typed):
    """A frame's value against the tool's typed JSON value (times ISO 8601, Null null)."""
    if isinstance(got, pd.Timestamp):
        return got.isoformat() == typed
    return got == typed


def test_unit_and_units_hold_the_tools_typed_values(null_station, tool):
    station = atsreport.Station(null_station)
    for last in (False, True):
        got = station.unit("TP", "U1", last=last)["header"]
        shown = run_tool(tool, "--root", str(null_station), "unit", "TP", "U1",
                         *(["--last"] if last else []))
        assert list(got) == list(shown["values"])
        for name, typed in shown["values"].items():
            assert _same_value(got[name], typed), (name, got[name], typed)
    first = station.unit("TP", "U1")["header"]
    assert first["Note"] is None and first["Volts"] == 12.25
    assert first["TestTime"].isoformat() == "2024-03-05T08:00:00"

    frame = station.unit_results("TP", result="Result=PASS")
    units = run_tool(tool, "--root", str(null_station), "units", "TP", "--result",
                     "Result=PASS")["units"]
    assert list(frame.serialNo) == [u["serialNo"] for u in units] == ["U1", "U2"]
    for row, unit in zip(frame.itertuples(index=False), units):
        assert row.firstTestTime.isoformat() == unit["firstTestTime"]
        assert row.lastTestTime.isoformat() == unit["lastTestTime"]
    assert units[0]["lastTestTime"] == "2024-03-06T10:30:00"
