"""Station data of the automated test system as pandas frames.

Reads Access databases (``.mdb``) and test program documents (``.prg``) exactly as the
``atsreport`` tool does, through the same library::

    import atsreport
    atsreport.list_tables("Log/PSU-200/TestInfo.mdb")
    frame = atsreport.read_mdb("Log/PSU-200/PSU-200@20240301.mdb", "HeadInfoSet")
    document = atsreport.read_prg("Program/PSU-200.prg")

The library only reads; it never writes, renames or creates a file. Calls from several threads
are served one at a time.
"""

from ._errors import DamagedFileError, Error, LibraryWarning, PasswordError
from ._mdb import list_tables, read_mdb
from ._prg import read_prg

__all__ = [
    "DamagedFileError",
    "Error",
    "LibraryWarning",
    "PasswordError",
    "list_tables",
    "read_mdb",
    "read_prg",
]
