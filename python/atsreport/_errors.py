"""The package's exceptions and warnings; the extension raises these."""


class Error(Exception):
    """A failure reported by the library that no built-in exception describes."""


class PasswordError(Error):
    """A database's password is wrong, or it has one and none was given."""


class DamagedFileError(Error):
    """A file is damaged, is not of the kind expected, or could not be read."""


class LibraryWarning(UserWarning):
    """A message the library showed while a call still succeeded."""


def check_no_nul(*values: object) -> None:
    """Raise ValueError as open() does for text holding a NUL: the library's C strings would end
    there and silently name something else (another unit, another table)."""
    for value in values:
        if isinstance(value, str) and "\0" in value or isinstance(value, bytes) and b"\0" in value:
            raise ValueError("embedded null character")
        if isinstance(value, (list, tuple)):
            check_no_nul(*value)
