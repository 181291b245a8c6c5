// How every function of the module enters the library.
//
// The library keeps process-wide state, so calls that may change it take the station layer's
// library lock exclusively (station/Session.h); calls that only read log databases take it shared
// and run in parallel. The interpreter's lock is
// released first and taken back only after the library's lock is let go: a thread never waits
// for one lock while holding the other, so two threads cannot deadlock. Inside, no Python object
// may be touched.
//
// Message boxes the library shows during the call are collected, never printed: when the call
// succeeds each becomes a warnings.warn (atsreport.LibraryWarning), when it fails they join the
// exception's text. A failure is raised as the package's exception in one place (Errors.h).
#pragma once

#include "Errors.h"

#include "station/Session.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pyatsreport {

// Each message as a warning; raises error_already_set when a filter turns one into an error.
// Needs the interpreter's lock.
void WarnShown(const std::vector<std::string>& shown);

// The boxes as the one-line texts the module reports them with.
void Keep(std::vector<std::string>& shown, const atsreport::station::Messages& messages);

// Runs body (which returns a value) in the library, as described above, and returns its result.
// A body that takes a std::vector<std::string>& may add messages of its own, such as those a
// station function returns with its result. Given the station's root, the paths the library
// composed under it are shown in the messages as found on disk, as the tool shows them.
// `access` is the lock the call holds throughout, named at every call: Exclusive for a body that
// may change the library's state; Unlocked for a body that only calls station functions, which
// lock for themselves, so that threads reading log databases run in parallel.
template <class Body>
auto CallLibrary(atsreport::station::Access access, Body&& body, std::string_view root = {}) {
    std::vector<std::string> shown;
    auto run = [&] {
        if constexpr (std::is_invocable_v<Body&, std::vector<std::string>&>)
            return body(shown);
        else
            return body();
    };
    std::optional<decltype(run())> result;
    std::exception_ptr failure;
    {
        pybind11::gil_scoped_release release;
        atsreport::station::Messages boxes;
        {
            atsreport::station::MessageScope scope(boxes, access);
            try {
                result.emplace(run());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        Keep(shown, boxes);
        if (!root.empty())
            for (std::string& message : shown)
                message = atsreport::station::WithOsPaths(message, root);
    }
    if (failure)
        RaiseFailure(failure, shown, root);
    WarnShown(shown);
    return std::move(*result);
}

} // namespace pyatsreport
