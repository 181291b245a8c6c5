// The one place where a failure inside the library becomes a Python exception.
//
//   missing file                         FileNotFoundError
//   wrong or missing password            atsreport.PasswordError   (an atsreport.Error)
//   damaged, refused or unreadable file  atsreport.DamagedFileError (an atsreport.Error)
//   unknown table or column              KeyError
//   test program that cannot be selected LookupError
//   bad argument                         ValueError
//   out of memory                        MemoryError
//   anything else from the library       atsreport.Error
//
// The module's own code throws Refusal to name the class; the library's exceptions (database
// errors, typed-value codes, cipher errors) are classified here.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {
class Failure;
}

namespace pyatsreport {

enum class Category { NotFound, Password, Damaged, Key, Lookup, Value, Other };

class Refusal : public std::runtime_error {
public:
    Refusal(Category category, const std::string& text)
        : std::runtime_error(text), category_(category) {}
    Category GetCategory() const { return category_; }

private:
    Category category_;
};

// A failure the station layer typed, as the Refusal of its kind.
Refusal Refused(const atsreport::station::Failure& failure);

// Sets the Python exception for the failure, its text followed by the messages the library
// showed, and throws pybind11::error_already_set. Needs the interpreter's lock. Given a station's
// root, paths composed under it are shown as found on disk.
[[noreturn]] void RaiseFailure(const std::exception_ptr& failure,
                               const std::vector<std::string>& shown, std::string_view root = {});

} // namespace pyatsreport
