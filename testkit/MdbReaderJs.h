// The independent reader tests compare against: the npm package mdb-reader (version 3), run by
// node. It is installed once per build tree, beside the test programs, under a lock so that
// test processes running at once share one installation.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// Where mdb-reader is installed: a node prefix folder beside the running test program.
std::filesystem::path MdbReaderDir();

// Installs mdb-reader@3 unless it is there. "" when it is available, else why not (npm's
// output), for a test to skip with.
std::string EnsureMdbReader();

// Runs a shell command with its output into a log file; the command's exit status.
int RunLogged(const std::string& command, const std::filesystem::path& log);

// The argument quoted for the shell.
std::string ShellQuote(const std::string& s);

// A whole file's bytes ("" when it cannot be read).
std::string ReadWholeFile(const std::filesystem::path& p);

} // namespace testkit
