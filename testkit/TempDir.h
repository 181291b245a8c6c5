// A fresh temporary directory for one test, removed with everything in it when destroyed.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory as a data root in the stations' form: ending in a separator.
    std::string root() const { return path_.string() + "/"; }
    // Creates parent directories and writes a file; returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    std::filesystem::path MakeDir(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

} // namespace testkit
