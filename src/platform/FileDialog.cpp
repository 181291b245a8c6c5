/*
 * Shows the default file dialog without a toolkit. RunFileDialog picks one of three ways: zenity
 * run as a child process when a display variable is set and zenity is on PATH; a line read from
 * the terminal when stdin and stderr are both terminals; otherwise IDCANCEL. The picker and the
 * prompt both fill the result with the chosen path and its last component as title. Both show the
 * pattern that PatternOf takes from the request's filter.
 */
#include "platform/FileDialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

std::string TitleOf(const std::string& path) {
    // No '/' means the whole path is the title; "/data/a.mdb" gives "a.mdb".
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The single filter entry "D (P)|P||" as the pattern alone.
std::string PatternOf(const FileDialogRequest& r) {
    std::string f = r.filter.str();
    // For "Text (*.txt)|*.txt||" the pattern is the text between the first and second '|',
    // "*.txt"; a filter with no '|' at all falls back to the default extension.
    size_t a = f.find('|');
    if (a == std::string::npos)
        return r.defaultExt.str();
    size_t b = f.find('|', a + 1);
    return f.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

bool HaveProgram(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        // An empty PATH entry is skipped rather than taken as the current directory; the loop ends
        // after the last entry, the one with no ':' after it.
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs a picker and reads the chosen path from its standard output.
int RunPicker(const FileDialogRequest& r, FileDialogResult& result) {
    std::string start = r.initialDir.str();
    if (!start.empty() && start.back() != '/')
        start += '/';
    start += r.fileName.str();
    int fds[2];
    if (pipe(fds) != 0)
        return IDCANCEL;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return IDCANCEL;
    }
    if (pid == 0) {
        // The picker's standard output becomes the pipe's write end, so the path it prints reaches
        // the parent.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string filter = "--file-filter=" + PatternOf(r);
        std::string filename = "--filename=" + start;
        if (r.open)
            execlp("zenity", "zenity", "--file-selection", filename.c_str(), filter.c_str(),
                   static_cast<char*>(nullptr));
        else
            execlp("zenity", "zenity", "--file-selection", "--save", "--confirm-overwrite",
                   filename.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; exit status 127 makes the parent's status check return
        // IDCANCEL.
        _exit(127);
    }
    // The parent closes its copy of the write end so that read returns end of file once the child
    // exits.
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The trailing line break is stripped before the checks; a picker that exits nonzero or prints
    // nothing counts as cancelled.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
        return IDCANCEL;
    result.pathName = CString(out);
    result.fileTitle = CString(TitleOf(out));
    return IDOK;
}

int RunPrompt(const FileDialogRequest& r, FileDialogResult& result) {
    std::fprintf(stderr, "%s file [%s]%s%s: ", r.open ? "Open" : "Save", PatternOf(r).c_str(),
                 r.fileName.IsEmpty() ? "" : " default ", r.fileName.c_str());
    std::fflush(stderr);
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    // An empty answer takes the default file name; with none either, the prompt counts as
    // cancelled.
    if (line.empty())
        line = r.fileName.str();
    if (line.empty())
        return IDCANCEL;
    // A relative answer is joined to the initial directory: "a.mdb" with "/data" gives
    // "/data/a.mdb".
    if (line[0] != '/' && !r.initialDir.IsEmpty()) {
        std::string dir = r.initialDir.str();
        if (dir.back() != '/')
            dir += '/';
        line = dir + line;
    }
    result.pathName = CString(line);
    result.fileTitle = CString(TitleOf(line));
    return IDOK;
}

} // namespace

int RunFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (display && HaveProgram("zenity"))
        return RunPicker(request, result);
    if (isatty(0) && isatty(2))
        return RunPrompt(request, result);
    return IDCANCEL;
}

} // namespace platform
