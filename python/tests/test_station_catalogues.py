"""A station's catalogues are read once for the station, again only when one of its catalogue
databases changes, and every answer that names a type comes from the station it was asked of."""

import os
import shutil
import warnings

import pytest

import atsreport
from atsreport import _native
from conftest import run_tool

CATALOGUE_DATABASES = 7  # SysTi_1..3.mdb, UserTi_1..3.mdb, Vector.mdb


@pytest.fixture
def two_roots(demo_root, tmp_path, write_mdb):
    """Two copies of the demo station; in the second, vector type 21 is "Waveform" where the
    first has "TempProfile", and there is no type 22."""
    roots = [tmp_path / "a", tmp_path / "b"]
    for root in roots:
        shutil.copytree(demo_root, root)
    text = lambda n: {"type": "Text", "length": n}  # noqa: E731
    vectors = {"tables": [
        {"name": "VectorList", "columns": [
            {"name": "ID", "type": "Integer"}, {"name": "ShowName", **text(255)},
            {"name": "DataType", "type": "Integer"}, {"name": "VectorTableName", **text(100)}],
         "rows": [[1, "Waveform", 21, "Waveform"]]},
        {"name": "Waveform", "columns": [
            {"name": "ID", "type": "Integer"}, {"name": "DataType", "type": "Integer"},
            {"name": "CallName", **text(100)}, {"name": "ShowName", **text(255)},
            {"name": "ArraySize", "type": "Integer"}],
         "rows": [[1, 0, "Start", "Start level", 0]]},
    ]}
    shutil.copy(write_mdb(vectors), roots[1] / "Data" / "Db" / "Vector.mdb")
    return roots


def opens():
    return _native.catalogue_database_opens()


def type_names(document):
    """{value name: typeName} of every typed value in a read_prg document."""
    found = {}

    def walk(node):
        if isinstance(node, dict):
            if "typeName" in node and "name" in node:
                found[node["name"]] = node["typeName"]
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(document)
    return found


def test_two_stations_in_turn_read_their_catalogues_once_each(two_roots, ramp_prg):
    a, b = (atsreport.Station(root) for root in two_roots)
    copy_of_a = atsreport.Station(two_roots[0])  # another value: catalogues of its own
    before = opens()
    for _ in range(3):
        a.test_items()
        b.types()
        a.variables("Voltage")
        b.vector_items(21)
        a.vector("PSU-200", 21, 0)
        atsreport.read_prg(ramp_prg, station=b)
        a.types()
    assert opens() - before == 2 * CATALOGUE_DATABASES
    copy_of_a.test_items()
    copy_of_a.test_items()
    assert opens() - before == 3 * CATALOGUE_DATABASES


def test_a_changed_database_is_read_again_at_the_next_use(two_roots):
    a, b = (atsreport.Station(root) for root in two_roots)
    db = two_roots[0] / "Data" / "Db"
    assert set(a.types()["name"]) >= {"TempProfile", "LoadMap"}
    b.types()

    def touched(path):
        stat = path.stat()
        os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1_000_000_000))

    def replaced(path):  # another database: another size
        shutil.copy(two_roots[1] / "Data" / "Db" / "Vector.mdb", path)

    def removed(path):
        path.unlink()

    # Each change, then what the station's types are after it.
    changes = [
        (touched, db / "SysTi_2.mdb", {"TempProfile", "LoadMap"}),
        (replaced, db / "Vector.mdb", {"Waveform"}),
        (removed, db / "Vector.mdb", set()),
    ]
    for change, path, vector_types in changes:
        change(path)
        before = opens()
        with warnings.catch_warnings(record=True) as shown:
            warnings.simplefilter("always")
            types = a.types()
            a.test_items()
            b.types()  # the other station's databases did not change
        assert set(types[types.vector]["name"]) == vector_types, change.__name__
        read = CATALOGUE_DATABASES - (0 if path.exists() else 1)
        assert opens() - before == read, change.__name__
        # Every answer that lacks a database says so, not only the one that read the files.
        missing = [str(w.message) for w in shown if "missing in" in str(w.message)]
        assert len(missing) == (0 if path.exists() else 2), missing
    assert "the station's vector types" in missing[0]
    assert str(db) in missing[0]


def test_read_prg_names_vector_types_by_the_station_asked(two_roots, ramp_prg, tool):
    a, b = (atsreport.Station(root) for root in two_roots)
    # Whichever station read its catalogues last, the one asked names the type.
    b.types()
    assert type_names(atsreport.read_prg(ramp_prg, station=a))["Profile"] == "TempProfile"
    a.types()
    by_b = atsreport.read_prg(ramp_prg, station=b)
    assert type_names(by_b)["Profile"] == "Waveform"
    assert type_names(atsreport.read_prg(ramp_prg))["Profile"] == "*"  # no station, no catalogue
    # As the tool names them with that station's root.
    assert by_b == run_tool(tool, "--root", str(two_roots[1]), "prg", str(ramp_prg))
    assert atsreport.read_prg(ramp_prg) == run_tool(tool, "prg", str(ramp_prg))
    # A vector type the station does not have is no vector type of its catalogue.
    assert set(b.types()["name"]).isdisjoint({"TempProfile", "LoadMap"})
    with pytest.raises(KeyError):
        b.vector_items("TempProfile")
