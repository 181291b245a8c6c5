// How the station layer holds the library for one call: the station it works on, the message
// boxes the library shows, and the one lock that serialises every call into the library.
//
// The library keeps process-wide state (data root, station number, host services, catalogues,
// the selected program) and expects one thread. Every function of src/station takes a Station
// and a LibraryCall for its whole duration: the lock is held, the library's root and station
// number are the Station's, and its message boxes land in the call's Messages instead of on a
// terminal. When the call ends the root, the station number and the host services are back to
// what they were; the selected program (g_currentTP) and the catalogues are never touched.
//
// Clients that call the library directly (a Dll* function, a database reader) from a host with
// several threads take LockLibrary() around it, or a MessageScope when they also want the boxes.
// The lock is recursive: a thread that holds it may call into the station layer again.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class HostServices;

namespace atsreport::station {

// A station as the library sees it.
struct Station {
    std::string root; // data root as given; RootWithSeparator mends a missing separator
    int id = 6100;    // station number, as DllInitATSId sets it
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

// The lock every call into the library takes.
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockLibrary();

// While it lives: the library lock is held and every message box is appended to `out` (and
// answered OK; a file dialog is cancelled). The host services installed before come back at the
// end. Not copyable; lives on one thread.
class MessageScope {
public:
    explicit MessageScope(Messages& out);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    class Collector;
    std::unique_lock<std::recursive_mutex> lock_;
    std::unique_ptr<Collector> collector_;
    HostServices* previous_; // the services installed before, restored at the end
};

// A MessageScope that also points the library at a station (root and station number) until it
// ends.
class LibraryCall {
public:
    LibraryCall(const Station& station, Messages& out);
    ~LibraryCall();
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

private:
    MessageScope messages_;
    std::string previousRoot_;
    int previousId_;
};

} // namespace atsreport::station
