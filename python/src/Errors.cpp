/*
 * Maps every failure to one Python exception. Refused turns a station failure kind into a
 * category. Classify rethrows a stored exception to learn its type and gives a category and text.
 * ExceptionClass picks the Python class for the category. RaiseFailure joins the text with the
 * messages shown, sets the Python error and throws error_already_set.
 */
#include "Errors.h"

#include "station/Failure.h"
#include "station/Session.h"

#include "db/CDaoException.h"
#include "tpfile/RijndaelCipher.h"

#include <pybind11/pybind11.h>

#include <cerrno>
#include <new>

namespace py = pybind11;

namespace pyatsreport {

// A kind the switch does not list becomes Other, with the failure's own text.
Refusal Refused(const atsreport::station::Failure& failure) {
    using Kind = atsreport::station::FailureKind;
    switch (failure.kind) {
    case Kind::NoSuchFolder:
    case Kind::NotAStation:
        return {Category::NotFound, failure.what()};
    case Kind::NoSuchProgram:
    case Kind::NoSuchUnit:
        return {Category::Lookup, failure.what()};
    case Kind::MissingColumn:
        return {Category::Key, failure.what()};
    case Kind::Unreadable:
        return {Category::Damaged, failure.what()};
    case Kind::Usage:
        return {Category::Value, failure.what()};
    }
    return {Category::Other, failure.what()};
}
namespace {

struct Classified {
    Category category;
    std::string text;
};

// Database error kinds not listed here become Other.
Category OfDatabaseError(CDaoException::Kind kind) {
    switch (kind) {
    case CDaoException::fileNotFound:
        return Category::NotFound;
    case CDaoException::wrongPassword:
        return Category::Password;
    case CDaoException::cannotOpen:
    case CDaoException::notADatabase:
    case CDaoException::damaged:
        return Category::Damaged;
    case CDaoException::noSuchTable:
    case CDaoException::noSuchField:
        return Category::Key;
    default:
        return Category::Other;
    }
}

// Rethrows the failure to learn what it is. bad_alloc is left to the caller.
Classified Classify(const std::exception_ptr& failure) {
    // The catch order matters: Refusal comes before std::exception, of which it is one, and
    // bad_alloc likewise, so neither is taken as Other.
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal& e) {
        return {e.GetCategory(), e.what()};
    } catch (const CDaoException& e) {
        return {OfDatabaseError(e.GetKind()), e.GetDescription().str()};
    } catch (const tpfile::CipherError& e) {
        return {Category::Damaged,
                std::string("an encrypted record could not be read: ") + e.what()};
    } catch (int code) {
        // Typed values throw their error code; only a file's contents can cause one here.
        return {Category::Damaged,
                "a typed value could not be read (error " + std::to_string(code) + ")"};
    } catch (const std::bad_alloc&) {
        // Rethrown so that RaiseFailure reports MemoryError rather than build a text, which could
        // itself need memory.
        throw;
    } catch (const std::exception& e) {
        return {Category::Other, e.what()};
    }
}

// Four categories name built-in classes; Password, Damaged and all the others come from
// atsreport._errors, which is imported on each call.
py::object ExceptionClass(Category category) {
    auto builtins = py::module_::import("builtins");
    switch (category) {
    case Category::NotFound:
        return builtins.attr("FileNotFoundError");
    case Category::Key:
        return builtins.attr("KeyError");
    case Category::Lookup:
        return builtins.attr("LookupError");
    case Category::Value:
        return builtins.attr("ValueError");
    default:
        break;
    }
    auto errors = py::module_::import("atsreport._errors");
    if (category == Category::Password)
        return errors.attr("PasswordError");
    if (category == Category::Damaged)
        return errors.attr("DamagedFileError");
    return errors.attr("Error");
}

} // namespace

void RaiseFailure(const std::exception_ptr& failure, const std::vector<std::string>& shown,
                  std::string_view root) {
    Classified c;
    try {
        c = Classify(failure);
        if (!root.empty())
            c.text = atsreport::station::WithOsPaths(c.text, root);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    // A message equal to the failure's text is not added twice. Worked example: text "x" with
    // shown {"x", "y"} becomes "x; y".
    for (const std::string& message : shown)
        if (message != c.text)
            c.text += (c.text.empty() ? "" : "; ") + message;
    py::object type = ExceptionClass(c.category);
    auto text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(c.text.data(), static_cast<Py_ssize_t>(c.text.size()), "replace"));
    if (!text)
        throw py::error_already_set();
    // FileNotFoundError carries its errno, as the interpreter's own does.
    py::object value = c.category == Category::NotFound ? type(ENOENT, text) : type(text);
    // The exception instance is set on the interpreter, and error_already_set hands it to pybind11
    // to raise.
    PyErr_SetObject(type.ptr(), value.ptr());
    throw py::error_already_set();
}

} // namespace pyatsreport
