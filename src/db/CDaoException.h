// CDaoException: the one error every database operation of the adaptor raises.
//
// Thrown by value; catch it by reference (it is also a std::runtime_error whose what() is the
// description). The description names what failed and, where it helps, the file, table, field or
// statement; it is what the error policies show to the user.
#pragma once

#include <atsreport/CString.h>

#include <stdexcept>

class CDaoException : public std::runtime_error {
public:
    // What failed, for callers and tests that must tell errors apart without parsing text.
    enum Kind {
        fileNotFound,    // no such file, or not a regular file
        cannotOpen,      // the file exists but cannot be read
        notADatabase,    // not a Jet 3 / Jet 4 database
        damaged,         // a database whose structure contradicts itself
        wrongPassword,   // a wrong or missing password
        noSuchTable,     // statement names an unknown table
        noSuchField,     // statement or field read names an unknown field
        syntaxError,     // statement outside the accepted dialect
        typeMismatch,    // a condition compares a field with a literal of another kind
        noCurrentRecord, // move or read without a current row
        notOpen,         // operation on a closed database or record set
    };

    CDaoException(Kind kind, const CString& description)
        : std::runtime_error(description.str()), m_kind(kind), m_strDescription(description) {}

    Kind GetKind() const { return m_kind; }
    const CString& GetDescription() const { return m_strDescription; }

    // Builders for each kind, so every reader sees the same wording.
    static CDaoException FileNotFound(const CString& path);
    static CDaoException CannotOpen(const CString& path, const char* reason);
    static CDaoException NotADatabase(const CString& path, const std::string& detail);
    static CDaoException Damaged(const CString& path, const std::string& detail);
    static CDaoException WrongPassword(const CString& path, bool passwordGiven);
    static CDaoException NoSuchTable(const CString& table);
    static CDaoException NoSuchField(const CString& field, const CString& table);
    static CDaoException SyntaxError(const CString& statement, const std::string& detail);
    static CDaoException TypeMismatch(const CString& statement, const CString& field);
    static CDaoException NoCurrentRecord();
    static CDaoException NotOpen(const char* what);

private:
    Kind m_kind;
    CString m_strDescription;
};
