#include "platform/FileBytes.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Closes the descriptor on every path.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

bool ReadWholeFile(std::string_view composedPath, std::vector<std::uint8_t>& out) {
    out.clear();
    Fd f{open(MapToOsPath(composedPath).c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return false;
    struct stat st;
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // One read normally fetches it all; the loop only matters when the file grows or the OS
    // splits the read. The buffer grows only by what the file actually delivers.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size())
            out.resize(out.size() * 2);
        ssize_t n = read(f.fd, out.data() + have, out.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    out.resize(have);
    return true;
}

} // namespace platform
