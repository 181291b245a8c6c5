"""Test program documents (.prg)."""

from __future__ import annotations

import json
import os
from typing import TYPE_CHECKING, Any, Dict, Optional, Union

from . import _native
from ._errors import check_no_nul

if TYPE_CHECKING:
    from ._station import Station

PathLike = Union[str, "os.PathLike[str]"]


def read_prg(
    path: PathLike, *, codepage: Optional[str] = None, station: Optional["Station"] = None
) -> Dict[str, Any]:
    """The document as ``atsreport prg --json`` prints it, as a dict: ``file`` first, then every
    field under its name in the code, each typed value as {"name", "type", "typeName",
    "state", "value"}.

    ``codepage`` (an iconv name such as "CP936") converts the document's 8-bit text from the
    stations' code page. ``station`` names vector types by that station's catalogue, as
    ``atsreport --root ROOT prg`` does (its code page applies when ``codepage`` is not given);
    without one a vector type's name is "*". Raises FileNotFoundError,
    atsreport.DamagedFileError (a document the library refuses or cannot read) or ValueError (an
    unknown code page).
    """
    file = os.fsencode(path)
    check_no_nul(file, codepage)
    if station is not None:
        return json.loads(station._native.read_prg(file, codepage))
    return json.loads(_native.read_prg(file, codepage))
