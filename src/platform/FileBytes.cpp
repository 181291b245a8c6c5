#include "platform/FileBytes.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

// Reads the whole file into storage that resize(capacity) makes at least capacity bytes long,
// keeping the bytes read so far, and returns how many bytes the file delivered. One read
// normally fetches it all: the byte beyond the stated size lets the read that returns 0 confirm
// the end without growing. The loop only matters when the file grows or the OS splits the read;
// storage then grows only by what the file actually delivers.
template <class Resize>
std::optional<std::size_t> ReadAll(std::string_view composedPath, Resize resize) {
    Fd f{open(MapToOsPath(composedPath).c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return std::nullopt;
    struct stat st;
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    std::uint8_t* data = resize(capacity);
    std::size_t have = 0;
    for (;;) {
        if (have == capacity) {
            capacity *= 2;
            data = resize(capacity);
        }
        ssize_t n = read(f.fd, data + have, capacity - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    return have;
}

} // namespace

bool ReadWholeFile(std::string_view composedPath, FileBytes& out) {
    out = FileBytes();
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t kept = 0; // the size of data; it grows only when all of it has been read
    auto resize = [&](std::size_t capacity) {
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (kept)
            std::memcpy(larger.get(), data.get(), kept);
        data = std::move(larger);
        kept = capacity;
        return data.get();
    };
    std::optional<std::size_t> have = ReadAll(composedPath, resize);
    if (!have)
        return false;
    out.data_ = std::move(data);
    out.size_ = *have;
    return true;
}

bool ReadWholeFile(std::string_view composedPath, std::vector<std::uint8_t>& out) {
    out.clear();
    auto resize = [&](std::size_t capacity) {
        out.resize(capacity);
        return out.data();
    };
    std::optional<std::size_t> have = ReadAll(composedPath, resize);
    out.resize(have.value_or(0));
    return have.has_value();
}

FileChunks::~FileChunks() {
    if (fd_ >= 0)
        close(fd_);
}

bool FileChunks::Open(std::string_view composedPath) {
    int fd = open(MapToOsPath(composedPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t FileChunks::Fetch(std::uint8_t* out, std::size_t n) {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - fetched_));
    for (;;) {
        if (n == 0 || failed_)
            return 0;
        ssize_t got = read(fd_, out, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed_ = true;
            return 0;
        }
        fetched_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
}

std::size_t FileChunks::Read(void* out, std::size_t n) {
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n && fd_ >= 0) {
        if (cur_ == end_) {
            if (n - done >= kChunk) { // a long run goes straight to the caller
                std::size_t got = Fetch(to + done, n - done);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            if (!chunk_)
                chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
            cur_ = 0;
            end_ = Fetch(chunk_.get(), kChunk);
            if (end_ == 0)
                break;
        }
        std::size_t take = std::min(n - done, end_ - cur_);
        std::memcpy(to + done, chunk_.get() + cur_, take);
        cur_ += take;
        done += take;
    }
    delivered_ += done;
    return done;
}

} // namespace platform
