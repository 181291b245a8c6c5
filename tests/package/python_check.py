"""The installed Python package, as a user's script runs it: python_check.py PREFIX DEMO_ROOT."""

import sys
from pathlib import Path

import atsreport

prefix, root = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
if prefix not in Path(atsreport.__file__).resolve().parents:
    sys.exit(f"atsreport was imported from {atsreport.__file__}, not from {prefix}")
days = sorted((root / "Log" / "PSU-200").glob("PSU-200@*.mdb"))
tests = sum(len(atsreport.read_mdb(day, "HeadInfoSet")) for day in days)
print(f"atsreport from the prefix; PSU-200: {tests} tests logged")
