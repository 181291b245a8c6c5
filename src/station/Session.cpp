#include "station/Session.h"

#include "frame/Globals.h"
#include "frame/Paths.h"
#include "platform/FileSystem.h"
#include "platform/ThreadHost.h"

#include <atsreport/HostServices.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <shared_mutex>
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

std::shared_mutex& TheLock() {
    static std::shared_mutex lock;
    return lock;
}
// How this thread holds the lock: its outermost mode, and how many scopes hold it.
thread_local Access t_held = Access::None;
thread_local int t_depth = 0;

} // namespace

LibraryLock::LibraryLock(Access access) {
    if (access == Access::None)
        return;
    if (t_depth > 0) {
        if (access == Access::Exclusive && t_held == Access::Read)
            throw std::logic_error("the library lock is held for reading on this thread; a call "
                                   "that may change the library's state cannot run inside it");
        ++t_depth;
        taken_ = t_held;
        return;
    }
    if (access == Access::Exclusive)
        TheLock().lock();
    else
        TheLock().lock_shared();
    t_held = access;
    t_depth = 1;
    taken_ = access;
}

LibraryLock::~LibraryLock() {
    if (taken_ == Access::None)
        return;
    if (--t_depth > 0)
        return;
    if (t_held == Access::Exclusive)
        TheLock().unlock();
    else
        TheLock().unlock_shared();
    t_held = Access::None;
}

LibraryLock LockLibrary() {
    return LibraryLock(Access::Exclusive);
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
