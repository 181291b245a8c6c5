// Paths as this OS names them (not composed in the stations' form): what the clients need of the
// file system beside the library's own reading, so that they call no file-system API themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What stat() says of an entry, links followed.
struct EntryStat {
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0; // modification time, nanoseconds since 1970-01-01 UTC
    std::uint64_t inode = 0;
};
// False when nothing can be stat'ed there.
bool StatOsPath(const std::string& osPath, EntryStat& out);

// Whether a folder can be listed, and the system's reason when not.
struct FolderState {
    enum Kind { Readable, Gone, NotAFolder, Unreadable } kind = Readable;
    std::string reason; // the system's message; may be empty for Gone
};
FolderState CheckOsFolder(const std::string& osPath);

// The names of a folder's entries that are folders (links followed), in the order listed; a
// listing that fails part way gives what it had.
std::vector<std::string> ListOsFolders(const std::string& osDir);

std::string JoinOsPath(const std::string& dir, const std::string& name);
// Absolute and lexically normal (relative to the working directory; nothing is resolved).
std::string AbsoluteOsPath(const std::string& path);
// `path` relative to `base`, lexically, with '/' between components.
std::string RelativeOsPath(const std::string& path, const std::string& base);
// With every link and "." or ".." resolved; nullopt when the path cannot be resolved.
std::optional<std::string> CanonicalOsPath(const std::string& path);
// The last component ("" for a path that ends in '/').
std::string OsFileName(const std::string& path);
// The size of the regular file there; nullopt for anything else or nothing.
std::optional<std::uintmax_t> OsFileSize(const std::string& path);

} // namespace platform
