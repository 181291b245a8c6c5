#include "station/Session.h"

#include "frame/Globals.h"
#include "frame/Paths.h"
#include "platform/FileSystem.h"
#include "platform/ThreadHost.h"

#include <atsreport/HostServices.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace atsreport::station {

std::string RootWithSeparator(std::string_view root) {
    std::string out(root);
    if (!out.empty() && out.back() != '/' && out.back() != '\\')
        out += '/';
    return out;
}

std::string StationName(std::string_view root) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(root.empty() ? fs::path(".") : fs::path(root), error);
    if (!error) {
        fs::path canonical = fs::weakly_canonical(path, error);
        path = error ? path.lexically_normal() : std::move(canonical);
    }
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        const std::string name = p.filename().string();
        if (!name.empty() && name != "." && name != "..")
            return name;
        if (p == p.parent_path())
            break;
    }
    return "/";
}

std::string ShownPath(std::string_view composed) {
    std::string path = platform::MapToOsPath(composed);
    path.erase(
        std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; }),
        path.end());
    return path;
}

std::string WithOsPaths(std::string_view text, std::string_view root) {
    const std::string prefix = RootWithSeparator(root);
    std::string out;
    std::size_t done = 0;
    for (std::size_t open = text.find('\''); open != std::string_view::npos;) {
        const std::size_t close = text.find('\'', open + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view quoted = text.substr(open + 1, close - open - 1);
        if (quoted.substr(0, prefix.size()) == prefix &&
            quoted.find('\\') != std::string_view::npos) {
            out.append(text.substr(done, open + 1 - done));
            out += ShownPath(quoted);
            done = close;
        }
        open = text.find('\'', close + 1);
    }
    out.append(text.substr(done));
    return out;
}

namespace {

void AppendOneLine(std::string& line, std::string_view text) {
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
}

} // namespace

std::string OneLine(const Message& message) {
    std::string line;
    if (!message.caption.empty())
        line = message.caption + ": ";
    AppendOneLine(line, message.text);
    return line;
}

std::string Joined(const Messages& messages) {
    std::string out;
    for (const Message& m : messages) {
        if (!out.empty())
            out += "; ";
        AppendOneLine(out, m.text);
    }
    return out;
}

std::string FailureText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (int code) {
        // The typed-value errors of a program file, which the library hands on as their code.
        return "a typed value could not be read (error " + std::to_string(code) + ")";
    } catch (...) {
        return "an unknown error";
    }
}

namespace {

// The library lock: a readers-writer lock that serves requests in the order they came. Each
// request takes a ticket; the one whose turn it is enters when it can (a read when no exclusive
// hold is granted, an exclusive request when nothing is) and passes the turn on as it enters, so
// reads asked for one after another run together, and an exclusive request waits for the holds
// granted before it, never for reads asked for after it. Nobody waits for ever: later requests
// wait behind an earlier one.
class FairLock {
public:
    void Lock() {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = next_++;
        changed_.wait(lock, [&] { return serving_ == ticket && !writer_ && readers_ == 0; });
        writer_ = true;
        ++serving_;
    }
    void Unlock() {
        {
            const std::lock_guard lock(mutex_);
            writer_ = false;
        }
        changed_.notify_all();
    }
    void LockShared() {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = next_++;
        changed_.wait(lock, [&] { return serving_ == ticket && !writer_; });
        ++readers_;
        ++serving_;
        lock.unlock();
        changed_.notify_all(); // the next ticket may be a read that enters beside this one
    }
    void UnlockShared() {
        bool last;
        {
            const std::lock_guard lock(mutex_);
            last = --readers_ == 0;
        }
        if (last)
            changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t next_ = 0;    // the ticket the next request takes
    std::uint64_t serving_ = 0; // the ticket whose turn it is
    std::size_t readers_ = 0;   // reads granted and not yet let go
    bool writer_ = false;       // an exclusive hold is granted
};

FairLock& TheLock() {
    static FairLock lock;
    return lock;
}
// How this thread holds the lock: its outermost mode (Exclusive or Read; Unlocked when it holds
// nothing), and how many scopes hold it (a lent hold counts as one).
thread_local Access t_held = Access::Unlocked;
thread_local int t_depth = 0;

const char* ModeName(Access access) {
    switch (access) {
    case Access::Exclusive:
        return "exclusively";
    case Access::Read:
        return "for reading";
    case Access::Covered:
        return "by a covering hold";
    case Access::Unlocked:
        return "not at all";
    }
    return "?";
}

} // namespace

LibraryLock::LibraryLock(Access access) {
    if (access == Access::Unlocked)
        return;
    if (access == Access::Covered) {
        AssertHeld(Access::Covered);
        return;
    }
    if (t_depth > 0) {
        if (access == Access::Exclusive && t_held == Access::Read)
            throw std::logic_error("the library lock is held for reading on this thread; a call "
                                   "that may change the library's state cannot run inside it");
        ++t_depth;
        taken_ = true;
        return;
    }
    if (access == Access::Exclusive)
        TheLock().Lock();
    else
        TheLock().LockShared();
    t_held = access;
    t_depth = 1;
    taken_ = true;
}

LibraryLock::~LibraryLock() {
    if (!taken_)
        return;
    if (--t_depth > 0)
        return;
    if (t_held == Access::Exclusive)
        TheLock().Unlock();
    else
        TheLock().UnlockShared();
    t_held = Access::Unlocked;
}

Access HeldAccess() {
    return t_depth > 0 ? t_held : Access::Unlocked;
}

void AssertHeld(Access access) {
    const Access held = HeldAccess();
    const bool ok =
        access == Access::Unlocked ||
        (access == Access::Exclusive ? held == Access::Exclusive : held != Access::Unlocked);
    if (!ok)
        throw std::logic_error(std::string("the library lock must be held ") +
                               (access == Access::Exclusive ? "exclusively" : "in either mode") +
                               " here, and this thread holds it " + ModeName(held));
}

LentHold::LentHold(Access callers) : savedHeld_(t_held), savedDepth_(t_depth) {
    if (callers == Access::Unlocked) {
        t_held = Access::Unlocked;
        t_depth = 0;
    } else {
        t_held = Access::Read;
        t_depth = 1;
    }
}

LentHold::~LentHold() {
    t_held = savedHeld_;
    t_depth = savedDepth_;
}

class MessageScope::Collector final : public HostServices {
public:
    explicit Collector(Messages& out) : out_(out) {}
    int AppMessageBox(const CString& text, unsigned) override {
        out_.push_back({"", text.str()});
        return IDOK;
    }
    int MessageBox(const CString& text, const CString& caption, unsigned) override {
        out_.push_back({caption.str(), text.str()});
        return IDOK;
    }
    // Nobody is there to answer a dialog.
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}

private:
    Messages& out_;
};

MessageScope::MessageScope(Messages& out, Access access)
    : lock_(access), collector_(std::make_unique<Collector>(out)),
      scoped_(std::make_unique<platform::ThreadHostServices>(collector_.get())) {}

MessageScope::~MessageScope() = default;

LibraryCall::LibraryCall(const Station&, Messages& out, Access access) : messages_(out, access) {}

LibraryCall::~LibraryCall() = default;

} // namespace atsreport::station
