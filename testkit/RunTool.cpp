/*
 * Starts the tool as a forked child whose standard output and error go to two temporary files and
 * whose input comes from /dev/null. A test can read those files while the child runs, or after
 * Wait collects it. ToolProcess owns the child and both files. Wait reaps the child once and sets
 * pid_ to -1, so the destructor neither kills nor waits on it again. RunTool is the blocking form:
 * construct, then Wait.
 */
#include "testkit/RunTool.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {
namespace {

// Reads from the current offset to end of file, so Wait rewinds each file first.
std::string Slurp(int fd) {
    std::string data;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        data.append(buf, static_cast<size_t>(n));
    return data;
}

// The file from its start, without moving the offset the tool writes at.
std::string SlurpFromStart(int fd) {
    std::string data;
    char buf[4096];
    // Each pread starts at the byte count gathered so far: a 10000-byte file is read as 4096, 4096
    // and 1808 bytes, and the loop stops at the 0 return.
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, static_cast<off_t>(data.size()))) > 0;)
        data.append(buf, static_cast<size_t>(n));
    return data;
}

} // namespace

ToolProcess::ToolProcess(const std::string& toolPath, const std::vector<std::string>& args) {
    // Output goes to temporary files so a large output cannot block the child on a full pipe.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (!out || !err)
        throw std::runtime_error("cannot create temporary files");
    out_ = out;
    err_ = err;
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start the tool");
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(toolPath.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(toolPath.c_str(), argv.data());
        // Reached only when execv fails, for example on a missing tool. Wait then reports exitCode
        // 127.
        _exit(127);
    }
    pid_ = pid;
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_)
        std::fclose(static_cast<FILE*>(out_));
    if (err_)
        std::fclose(static_cast<FILE*>(err_));
}

void ToolProcess::Signal(int signal) const {
    if (pid_ > 0)
        kill(pid_, signal);
}

std::string ToolProcess::OutSoFar() const {
    return SlurpFromStart(fileno(static_cast<FILE*>(out_)));
}

std::string ToolProcess::ErrSoFar() const {
    return SlurpFromStart(fileno(static_cast<FILE*>(err_)));
}

ToolResult ToolProcess::Wait() {
    ToolResult r;
    if (pid_ <= 0)
        return r;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Cleared before anything else, so the destructor leaves the reaped process alone.
    pid_ = -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A tool ended by SIGKILL (9) gives signal 9 and exitCode 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* out = static_cast<FILE*>(out_);
    FILE* err = static_cast<FILE*>(err_);
    lseek(fileno(out), 0, SEEK_SET);
    lseek(fileno(err), 0, SEEK_SET);
    r.out = Slurp(fileno(out));
    r.err = Slurp(fileno(err));
    return r;
}

ToolResult RunTool(const std::string& toolPath, const std::vector<std::string>& args) {
    return ToolProcess(toolPath, args).Wait();
}

} // namespace testkit
