"""read_prg gives the document `atsreport prg --json` prints, and its errors."""

import pytest

import atsreport
from conftest import run_tool


def test_every_demo_program_reads_as_the_tool_prints_it(demo_root, tool):
    programs = sorted((demo_root / "Program").glob("*.prg"))
    assert programs
    for path in programs:
        document = atsreport.read_prg(path)
        assert document == run_tool(tool, "prg", str(path)), path.name
        assert document["file"] == str(path)
    # With a code page the 8-bit text is converted as the tool's --codepage converts it.
    path = programs[0]
    assert atsreport.read_prg(path, codepage="CP936") == run_tool(
        tool, "--codepage", "CP936", "prg", str(path)
    )


def test_errors(demo_root, tmp_path, tool):
    good = next((demo_root / "Program").glob("*.prg")).read_bytes()
    # Data that ends early is no error: what was read stays and the rest keeps its defaults,
    # with a warning where the data ended, as the tool prints it.
    cut = tmp_path / "cut.prg"
    cut.write_bytes(good[:3])
    with pytest.warns(atsreport.LibraryWarning, match="the data ends at byte") as shown:
        read = atsreport.read_prg(cut)
    assert len(shown) == 1 and str(cut) in str(shown[0].message)
    assert read["complete"] is False
    printed = run_tool(tool, "prg", str(cut))
    # Dates the data did not reach default to the moment of loading, which differs between the two.
    for key in ("created", "modified"):
        if key in read:
            assert read.pop(key).keys() == printed.pop(key).keys()
    assert read == printed
    noise = tmp_path / "noise.prg"
    noise.write_bytes(bytes(range(256)) * 8)
    cases = [
        (tmp_path / "missing.prg", {}, FileNotFoundError),
        (noise, {}, atsreport.DamagedFileError),
        (tmp_path, {}, atsreport.DamagedFileError),  # a folder
        (demo_root / "Program" / "PSU-200.prg", {"codepage": "NO-SUCH-PAGE"}, ValueError),
    ]
    for path, options, expected in cases:
        with pytest.raises(expected) as caught:
            atsreport.read_prg(path, **options)
        assert str(caught.value)
    with pytest.raises(atsreport.DamagedFileError, match="You cannot open this test program"):
        atsreport.read_prg(noise)  # the library's message box is the exception's text
