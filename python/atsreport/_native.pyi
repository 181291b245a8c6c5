# The extension module's interface, for editors and type checkers; use the atsreport package.
from typing import Optional, Sequence

import numpy as np

NativeColumn = tuple[str, np.ndarray, Optional[np.ndarray]]

def list_tables(path: bytes, password: Optional[str]) -> list[str]: ...
def read_mdb(
    path: bytes, table: str, password: Optional[str], columns: Optional[Sequence[str]]
) -> list[NativeColumn]: ...
def read_prg(path: bytes, codepage: Optional[str]) -> bytes: ...
