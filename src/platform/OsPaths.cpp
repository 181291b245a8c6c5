/*
 * Answers questions about OS paths, not composed station paths, through stat and std::filesystem.
 * Most calls use the error_code forms, so a failure comes back as false, an empty list or nullopt.
 * JoinOsPath, RelativeOsPath and OsFileName only work on the text of the path and never touch the
 * disk.
 */
#include "platform/OsPaths.h"

#include <filesystem>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

bool StatOsPath(const std::string& osPath, EntryStat& out) {
    struct stat st {};
    // stat follows links, so the size, time and inode are those of the target.
    if (::stat(osPath.c_str(), &st) != 0)
        return false;
    out.folder = S_ISDIR(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    out.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

FolderState CheckOsFolder(const std::string& osPath) {
    std::error_code ec;
    const auto status = fs::status(osPath, ec);
    // A failed status yields Gone with the system's message; a path that simply does not exist
    // yields Gone with an empty message.
    if (ec || !fs::exists(status))
        return {FolderState::Gone, ec ? ec.message() : ""};
    if (!fs::is_directory(status))
        return {FolderState::NotAFolder, ""};
    // Opening an iterator proves the folder can be read; the default FolderState means it can.
    fs::directory_iterator it(osPath, ec);
    if (ec)
        return {FolderState::Unreadable, ec.message()};
    return {};
}

std::vector<std::string> ListOsFolders(const std::string& osDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Listing stops at the first iteration error and returns the names gathered so far, in the
    // iterator's order, unsorted. An entry whose kind cannot be read is skipped.
    for (fs::directory_iterator it(osDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_directory(kindError))
            names.push_back(it->path().filename().string());
    }
    return names;
}

std::string JoinOsPath(const std::string& dir, const std::string& name) {
    // An absolute name replaces dir entirely.
    return (fs::path(dir) / name).string();
}

std::string AbsoluteOsPath(const std::string& path) {
    // Relative paths are based on the current directory; ".." is removed lexically, without
    // resolving links.
    return fs::absolute(path).lexically_normal().string();
}

std::string RelativeOsPath(const std::string& path, const std::string& base) {
    // Lexical only; gives "" when no relative path exists, and separators are '/'.
    return fs::path(path).lexically_relative(base).generic_string();
}

std::optional<std::string> CanonicalOsPath(const std::string& path) {
    std::error_code ec;
    // Fails, giving nullopt, when the path does not exist.
    const auto canonical = fs::canonical(path, ec);
    if (ec)
        return std::nullopt;
    return canonical.string();
}

std::string OsFileName(const std::string& path) {
    return fs::path(path).filename().string();
}

std::optional<std::uintmax_t> OsFileSize(const std::string& path) {
    std::error_code error;
    // Fails, giving nullopt, for a missing path or one that is not a regular file.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    return size;
}

} // namespace platform
