"""Station data of the automated test system as pandas frames.

Reads Access databases (``.mdb``) and test program documents (``.prg``) exactly as the
``atsreport`` tool does, through the same library::

    import atsreport
    atsreport.list_tables("Log/PSU-200/TestInfo.mdb")
    frame = atsreport.read_mdb("Log/PSU-200/PSU-200@20240301.mdb", "HeadInfoSet")
    document = atsreport.read_prg("Program/PSU-200.prg")
    station = atsreport.Station("/data/ats")
    march = station.headers("PSU-200", since="2024-03-01", until="2024-03-31")
    week = station.report("PSU-200", since="2024-03-04", until="2024-03-10",
                          result=("Result", "PASS"), vars={"Vout": (11.9, 12.1)})

The library only reads; it never writes, renames or creates a file. Reading log databases
(headers, report, unit_results, units, unit, retests) runs in parallel from several threads, the
interpreter's lock released; calls that may change the library's process-wide state (catalogues,
the selected program, a station's own code page) run one at a time.
"""

from . import _native
from ._errors import DamagedFileError, Error, LibraryWarning, PasswordError
from ._mdb import list_tables, read_mdb
from ._prg import read_prg
from ._station import Program, Station

__version__: str = _native.version

__all__ = [
    "DamagedFileError",
    "Error",
    "LibraryWarning",
    "PasswordError",
    "Program",
    "Station",
    "list_tables",
    "read_mdb",
    "read_prg",
]
