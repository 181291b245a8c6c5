// How the station layer holds the library for one call: the station it works on, the message
// boxes the library shows, and the lock that keeps calls that change the library's process-wide
// state (catalogues, the selected program, the code page) apart from every other call.
//
// The boxes a call collects are the calling thread's own (platform::ThreadHostServices); the
// station it works for is a value its readers are given (station/StationFiles.h): the
// process-wide data root, station number, code page and host services stay the host's, and two
// threads working for different stations never see each other's. Calls that only read files
// take the lock for reading and run in parallel; calls that change the library's process-wide
// state take it exclusively.
//
// Every hold names its mode (Access): there is no default. The lock is fair: a caller that asks
// for it exclusively waits for the holds already granted, never for reads asked for after it
// (requests are served in the order they came, consecutive reads together). It is recursive per
// thread: a thread that holds it may call into the station layer again without waiting. A thread
// that holds it for reading may not ask for it exclusively (a logic_error says so): reading calls
// read and call only what reads. The tasks of a TaskGroup (station/ReaderPool.h) run with their
// caller's hold lent to them, as a read: they never take the lock afresh while their caller waits
// for them, so a waiting exclusive caller cannot wedge them.
//
// Functions that rely on a hold check it with AssertHeld, so that a call under the wrong hold
// fails at once, in every build.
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
    Exclusive, // holds the library alone: may change its process-wide state
    Read,      // only reads files: runs beside other Read holds
    Covered,   // takes nothing: a hold this thread has (its own, or one lent to it by the caller
               // of a TaskGroup) covers the call; checked as AssertHeld(Access::Read)
    Unlocked,  // takes nothing and needs nothing: the station functions called inside take the
               // lock as each needs it (a client working on many threads)
};

// The library's lock, held in one mode by one thread while it lives (recursively: a thread that
// holds it already takes nothing more). Covered checks that the thread holds it; Unlocked takes
// nothing.
class LibraryLock {
public:
    explicit LibraryLock(Access access);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    bool taken_ = false; // this object counts in the thread's hold
};

// How the calling thread holds the library lock now: Exclusive, Read (its own or lent), or
// Unlocked when it holds nothing.
Access HeldAccess();

// Throws std::logic_error unless the calling thread holds the library lock at least in `access`
// (Exclusive: exclusively; Read or Covered: in either mode; Unlocked: always passes). Called at
// the entry of functions that touch the library's process-wide state or rely on a caller's hold.
void AssertHeld(Access access);

// While it lives: the calling thread counts as holding the lock for reading (or as holding
// nothing, for Unlocked), on behalf of a caller that holds it and waits for this thread's work to
// end (a TaskGroup's caller). Its previous hold comes back when it ends. Not for other uses.
class LentHold {
public:
    explicit LentHold(Access callers);
    ~LentHold();
    LentHold(const LentHold&) = delete;
    LentHold& operator=(const LentHold&) = delete;

private:
    Access savedHeld_;
    int savedDepth_;
};

// While it lives: the library lock is held (as asked) and every message box the library shows on
// this thread is appended to `out` (and answered OK; a file dialog is cancelled). The host's own
// services are untouched and keep serving its other threads. Not copyable; lives on one thread.
class MessageScope {
public:
    MessageScope(Messages& out, Access access);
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
    LibraryCall(const Station& station, Messages& out, Access access);
    ~LibraryCall();
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

private:
    MessageScope messages_;
};

} // namespace atsreport::station
