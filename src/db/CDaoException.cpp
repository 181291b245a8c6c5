/*
 * Builds each kind of CDaoException with its fixed wording, so the Kind and the description text
 * always come from one place. Paths, tables and fields are wrapped in single quotes by Quoted,
 * statements in double quotes, and detail text is appended after the name.
 */
#include "db/CDaoException.h"

namespace {

// Wraps text in single quotes without escaping, so a name that already holds a quote shows it as
// is; Orders gives 'Orders'.
CString Quoted(const CString& text) {
    return CString("'") + text + "'";
}

} // namespace

CDaoException CDaoException::FileNotFound(const CString& path) {
    return {fileNotFound, "Could not find file " + Quoted(path) + "."};
}

CDaoException CDaoException::CannotOpen(const CString& path, const char* reason) {
    return {cannotOpen, "Cannot open file " + Quoted(path) + ": " + reason + "."};
}

CDaoException CDaoException::NotADatabase(const CString& path, const std::string& detail) {
    return {notADatabase,
            "Unrecognized database format " + Quoted(path) + " (" + CString(detail) + ")."};
}

CDaoException CDaoException::Damaged(const CString& path, const std::string& detail) {
    return {damaged, "The database " + Quoted(path) + " is damaged: " + CString(detail) + "."};
}

CDaoException CDaoException::WrongPassword(const CString& path, bool passwordGiven) {
    return {wrongPassword,
            CString(passwordGiven ? "Not a valid password" : "A password is required") +
                " for database " + Quoted(path) + "."};
}

CDaoException CDaoException::NoSuchTable(const CString& table) {
    return {noSuchTable, "Cannot find the input table " + Quoted(table) + "."};
}

CDaoException CDaoException::NoSuchField(const CString& field, const CString& table) {
    return {noSuchField, "No field " + Quoted(field) + " in table " + Quoted(table) + "."};
}

CDaoException CDaoException::SyntaxError(const CString& statement, const std::string& detail) {
    return {syntaxError,
            "Syntax error in SQL statement \"" + statement + "\": " + CString(detail) + "."};
}

CDaoException CDaoException::TypeMismatch(const CString& statement, const CString& field) {
    return {typeMismatch, "Data type mismatch in criteria expression: field " + Quoted(field) +
                              " in \"" + statement + "\"."};
}

CDaoException CDaoException::NoCurrentRecord() {
    return {noCurrentRecord, "No current record."};
}

CDaoException CDaoException::NotOpen(const char* what) {
    // what names the object, so "record set" gives "The record set is not open."
    return {notOpen, CString("The ") + what + " is not open."};
}
