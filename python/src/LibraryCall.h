// How every function of the module enters the library.
//
// The library has one thread's worth of globals, so calls from several Python threads take one
// lock in turn. The interpreter's lock is released first and taken back only after the
// library's lock is let go: a thread never waits for one lock while holding the other, so two
// threads cannot deadlock. Inside, no Python object may be touched.
//
// Message boxes the library shows during the call are collected, never printed: when the call
// succeeds each becomes a warnings.warn (atsreport.LibraryWarning), when it fails they join the
// exception's text. A failure is raised as the package's exception in one place (Errors.h).
#pragma once

#include "Errors.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pyatsreport {

// The lock every call into the library takes.
std::mutex& LibraryMutex();

// Installs the module's host services (message boxes collected, no file dialog) once, at import.
void InstallHost();

// While alive, the message boxes the library shows go into `shown`.
class MessageCollector {
public:
    explicit MessageCollector(std::vector<std::string>& shown);
    ~MessageCollector();
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

private:
    std::vector<std::string>* previous_;
};

// Each collected message as a warning; raises error_already_set when a filter turns one into an
// error. Needs the interpreter's lock.
void WarnShown(const std::vector<std::string>& shown);

// Runs body (which returns a value) in the library, as described above, and returns its result.
// A body that takes a std::vector<std::string>& may add messages of its own to those collected.
template <class Body> auto CallLibrary(Body&& body) {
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
        std::lock_guard<std::mutex> lock(LibraryMutex());
        MessageCollector collect(shown);
        try {
            result.emplace(run());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        RaiseFailure(failure, shown);
    WarnShown(shown);
    return std::move(*result);
}

} // namespace pyatsreport
