"""The package's exceptions and warnings; the extension raises these."""


class Error(Exception):
    """A failure reported by the library that no built-in exception describes."""


class PasswordError(Error):
    """A database's password is wrong, or it has one and none was given."""


class DamagedFileError(Error):
    """A file is damaged, is not of the kind expected, or could not be read."""


class LibraryWarning(UserWarning):
    """A message the library showed while a call still succeeded."""
