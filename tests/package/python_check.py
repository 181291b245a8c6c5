"""The installed Python package, as a user's script runs it: python_check.py PREFIX DEMO_ROOT."""

import sys
import warnings
from pathlib import Path

import atsreport

prefix, root = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
if prefix not in Path(atsreport.__file__).resolve().parents:
    sys.exit(f"atsreport was imported from {atsreport.__file__}, not from {prefix}")
days = sorted((root / "Log" / "PSU-200").glob("PSU-200@*.mdb"))
dated = [d for d in days if d.stem.split("@", 1)[1].isdigit()]
tests = sum(len(atsreport.read_mdb(day, "HeadInfoSet")) for day in dated)
if tests == 0:
    sys.exit(f"no [HeadInfoSet] rows in the demo station's PSU-200 logs under {root}")
# The station layer, inside the extension, counts the same rows.
with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # copies of a day are left out with a warning
    report = atsreport.Station(root).report("PSU-200")
if report["tests"] != tests:
    sys.exit(f"Station.report counts {report['tests']} tests, the logs hold {tests}")
print(f"atsreport from the prefix; PSU-200: {tests} tests logged")
