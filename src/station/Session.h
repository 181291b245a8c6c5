// How the station layer holds the library for one call: the station it works on, the message
// boxes the library shows, and the lock that keeps calls that change the library's process-wide
// state (catalogues, the selected program, the code page) apart from every other call.
//
// The boxes a call collects are the calling thread's own (platform::ThreadHostServices); the
// station it works for is a value its readers are given (station/StationFiles.h): the
// process-wide data root, station number, code page and host services stay the host's, and two
// threads working for different stations never see each other's. Calls that only read files (header
// rows of log databases, log folders) take the lock shared and run in parallel; every other call
// takes it exclusively, as before.
//
// Clients that call the library directly (a Dll* function, a database reader) from a host with
// several threads take LockLibrary() around it, or a MessageScope when they also want the boxes.
// The lock is recursive: a thread that holds it may call into the station layer again. A thread
// that holds it shared may not ask for it exclusively (a logic_error says so): shared calls read
// and call only what reads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HostServices;
namespace platform {
class ThreadHostServices;
}
namespace platform {
class CodePage;
}

namespace atsreport::station {

// A station's catalogues as the station layer keeps them (station/StationCatalogues.h).
class CatalogueCache;
std::shared_ptr<CatalogueCache> NewCatalogueCache();

// A station as the library sees it. Copies share its catalogues and code page: catalogues are
// loaded once for the value and its copies, not once per call.
struct Station {
    std::string root; // data root as given; RootWithSeparator mends a missing separator
    int id = 6100;    // station number, as DllInitATSId sets it
    std::shared_ptr<CatalogueCache> catalogues = NewCatalogueCache();
    // The code page of its 8-bit text (program files, file names); null: the process's, which
    // the Dll* functions use and the tool's --codepage sets.
    std::shared_ptr<const platform::CodePage> codePage = nullptr;
};

// The root as the library composes paths under it: unchanged when empty or ending in '/' or
// '\', else with '/' appended.
std::string RootWithSeparator(std::string_view root);

// What a station is called when only its root names it: the last component of the root's
// canonical path (the current folder for an empty root), so "." or "data/" name the folder
// itself; "/" for the file system's root. Bytes as the file system has them.
std::string StationName(std::string_view root);

// A path the library composed ('root/Data\Db\…'), as it is found on disk (or would be), with
// single '/' between its components: the user database's composed path holds two backslashes in
// a row.
std::string ShownPath(std::string_view composed);

// The text with each quoted path that the library composed under the root shown as ShownPath
// shows it: what a person reads in a message, whichever client prints it.
std::string WithOsPaths(std::string_view text, std::string_view root);

// One message box the library showed.
struct Message {
    std::string caption; // "" for the application's own box
    std::string text;    // may hold line breaks
};
using Messages = std::vector<Message>;

// The box as one line: its text with each line break as a space, after "caption: " when it has
// a caption.
std::string OneLine(const Message& message);
// The texts of every box, each on one line, joined by "; " ("" for none): what the boxes said,
// for an error line of the caller's own.
std::string Joined(const Messages& messages);

// Inside a catch block: the one line that describes the failure being handled, for what the
// library lets through to its host: a database error or cipher error (its description) or a
// typed-value error code ("a typed value could not be read (error N)").
std::string FailureText();

// Runs body; false with FailureText() in `error` when the library let a failure through.
template <class Body> bool RunGuarded(Body&& body, std::string& error) {
    try {
        body();
        return true;
    } catch (...) {
        error = FailureText();
        return false;
    }
}

enum class Access {
    Exclusive, // may change the library's process-wide state
    Read,      // only reads files: runs beside other Read calls
    None,      // takes no lock: the station functions called inside lock for themselves
};

// The library's lock, held in one mode by one thread while it lives (recursively: a thread that
// holds it already takes nothing more).
class LibraryLock {
public:
    explicit LibraryLock(Access access);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    Access taken_ = Access::None; // what this object locked, if anything
};

// The lock every call into the library that may change its state takes.
[[nodiscard]] LibraryLock LockLibrary();

// While it lives: the library lock is held (as asked) and every message box the library shows on
// this thread is appended to `out` (and answered OK; a file dialog is cancelled). The host's own
// services are untouched and keep serving its other threads. Not copyable; lives on one thread.
class MessageScope {
public:
    explicit MessageScope(Messages& out, Access access = Access::Exclusive);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    class Collector;
    LibraryLock lock_;
    std::unique_ptr<Collector> collector_;
    std::unique_ptr<platform::ThreadHostServices> scoped_;
};

// A MessageScope for a call that works for a station: the readers it calls are given the
// station's files (FilesOf).
class LibraryCall {
public:
    LibraryCall(const Station& station, Messages& out, Access access = Access::Exclusive);
    ~LibraryCall();
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

private:
    MessageScope messages_;
};

} // namespace atsreport::station
