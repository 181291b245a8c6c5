"""Fixtures of the Python tests: the programs the build made, the demo station, and databases
written by testkit's writer from a description kept beside the values a test expects."""

import json
import os
import subprocess
from pathlib import Path

import pytest

# Under the sanitizer the interpreter started without leak checking (its own allocations at exit
# are not ours to report); the build's programs these tests run are checked for leaks as always.
if os.environ.get("ATSREPORT_SANITIZED"):
    os.environ["ASAN_OPTIONS"] = "detect_leaks=1"


def _program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set: run the Python tests through ctest")
    return path


@pytest.fixture(scope="session")
def tool():
    """The atsreport tool of the same build."""
    return _program("ATSREPORT_TOOL")


@pytest.fixture(scope="session")
def corpus_dir():
    path = Path(os.environ.get("ATSREPORT_CORPUS_DIR", ""))
    if not path.is_dir():
        pytest.skip("the corpus of Access-made files is absent")
    return path


@pytest.fixture(scope="session")
def demo_root(tmp_path_factory):
    root = tmp_path_factory.mktemp("demo") / "root"
    subprocess.run([_program("ATSREPORT_MAKE_DEMO_ROOT"), str(root)], check=True)
    return root


@pytest.fixture(scope="session")
def write_mdb(tmp_path_factory):
    """write_mdb(spec) -> path of a new database written from the description (write_mdb.cpp)."""
    folder = tmp_path_factory.mktemp("mdb")
    program = _program("ATSREPORT_WRITE_MDB")
    count = 0

    def write(spec, name=None):
        nonlocal count
        count += 1
        spec_file = folder / f"spec{count}.json"
        spec_file.write_text(json.dumps(spec))
        out = folder / (name or f"db{count}.mdb")
        subprocess.run([program, str(spec_file), str(out)], check=True)
        return out

    return write


@pytest.fixture(scope="session")
def ramp_prg(tmp_path_factory):
    """A program file whose test item "Ramp" has a parameter "Profile" of vector type 21
    (write_prg.cpp)."""
    path = tmp_path_factory.mktemp("prg") / "ramp.prg"
    subprocess.run([_program("ATSREPORT_WRITE_PRG"), str(path)], check=True)
    return path


def run_tool(tool, *args):
    """The tool's JSON output of one command."""
    done = subprocess.run([tool, "--json", *args], capture_output=True, check=True)
    return json.loads(done.stdout)
