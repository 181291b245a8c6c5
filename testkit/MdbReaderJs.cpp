/*
 * Makes the npm package mdb-reader 3.x available in a folder beside the running executable, and
 * installs it with npm when that folder's package.json does not report a 3.x version.
 * EnsureMdbReader holds an exclusive flock on a .lock file in the folder around both the check and
 * the install. Test processes started together therefore install once, and the later ones find the
 * package already present.
 */
#include "testkit/MdbReaderJs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testkit {
namespace fs = std::filesystem;
namespace {

// A missing or unreadable package.json reads as empty text, so the check simply fails and an
// install follows.
bool Installed(const fs::path& dir) {
    return ReadWholeFile(dir / "node_modules" / "mdb-reader" / "package.json")
               .find("\"version\": \"3.") != std::string::npos;
}

} // namespace

// Wraps the text in single quotes and turns each embedded quote into the sequence close, escaped
// quote, reopen, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadWholeFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Stdout and stderr both go to the log. The result is std::system's raw status, so zero means
// success but a nonzero value need not equal the command's exit code.
int RunLogged(const std::string& command, const fs::path& log) {
    return std::system((command + " >" + ShellQuote(log.string()) + " 2>&1").c_str());
}

// Resolves the running program through /proc/self/exe, which exists on Linux.
fs::path MdbReaderDir() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "jetwriter_node";
}

std::string EnsureMdbReader() {
    const fs::path dir = MdbReaderDir();
    fs::create_directories(dir);
    const int lock = ::open((dir / ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    // If the lock file cannot be opened, the check and install still run, only without being
    // serialised against other processes.
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::string reason;
    if (!Installed(dir)) {
        const fs::path log = dir / "npm-install.log";
        const int rc = RunLogged("npm install --no-audit --no-fund --prefix " +
                                     ShellQuote(dir.string()) + " mdb-reader@3",
                                 log);
        // Rechecks after npm because a zero status alone does not show that a 3.x package landed;
        // on success reason stays empty.
        if (rc != 0 || !Installed(dir))
            reason = "npm could not install mdb-reader@3 into " + dir.string() + ":\n" +
                     ReadWholeFile(log);
    }
    // Closing the descriptor releases the flock for the next waiting process.
    if (lock >= 0)
        ::close(lock);
    return reason;
}

} // namespace testkit
