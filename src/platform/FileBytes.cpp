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

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        close(fd_);
}

bool ReadOnlyFile::Open(const std::string& osPath) {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    size_ = 0;
    path_ = osPath;
    error_ = Error::None;
    errno_ = 0;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; what is not a
    // regular file is refused below anyway.
    int fd = open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        errno_ = errno;
        error_ = errno_ == ENOENT || errno_ == ENOTDIR ? Error::NotFound : Error::Other;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        errno_ = errno;
        error_ = Error::Other;
    } else if (!S_ISREG(st.st_mode)) {
        error_ = Error::NotRegular;
        notAFile_ = NotAFileText(S_ISDIR(st.st_mode)    ? EntryKind::Directory
                                 : S_ISFIFO(st.st_mode) ? EntryKind::Fifo
                                                        : EntryKind::Other);
    }
    if (error_ != Error::None) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::string ReadOnlyFile::FailureText() const {
    if (error_ == Error::NotRegular)
        return notAFile_;
    return std::strerror(errno_);
}

ReadOnlyFile::Read ReadOnlyFile::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
    auto* to = static_cast<std::uint8_t*>(out);
    Read result;
    result.refused = fd_ < 0;
    while (result.bytes < n && !result.refused) {
        ssize_t r = pread(fd_, to + result.bytes, n - result.bytes,
                          static_cast<off_t>(offset + result.bytes));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            break;
        if (r < 0)
            result.refused = true;
        else
            result.bytes += static_cast<std::size_t>(r);
    }
    return result;
}

std::string ReadOnlyFile::PinnedName() const {
    std::string name = "/proc/self/fd/" + std::to_string(fd_);
    struct stat st;
    return fd_ >= 0 && stat(name.c_str(), &st) == 0 ? name : path_;
}

namespace {

// Reads the whole file into storage that resize(capacity) makes at least capacity bytes long,
// keeping the bytes read so far, and returns how many bytes the file delivered. One read
// normally fetches it all: the byte beyond the stated size lets the read that returns 0 confirm
// the end without growing. The loop only matters when the file grows or the OS splits the read;
// storage then grows only by what the file actually delivers.
template <class Resize>
std::optional<std::size_t> ReadAll(std::string_view composedPath, Resize resize) {
    ReadOnlyFile file;
    if (!file.Open(MapToOsPath(composedPath)))
        return std::nullopt;
    std::size_t capacity = static_cast<std::size_t>(file.Size()) + 1;
    std::uint8_t* data = resize(capacity);
    std::size_t have = 0;
    for (;;) {
        if (have == capacity) {
            capacity *= 2;
            data = resize(capacity);
        }
        ReadOnlyFile::Read r = file.ReadAt(have, data + have, capacity - have);
        if (r.refused)
            return std::nullopt;
        if (r.bytes == 0)
            break;
        have += r.bytes;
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

FileChunks::~FileChunks() = default;

bool FileChunks::Open(std::string_view composedPath) {
    return file_.Open(MapToOsPath(composedPath));
}

std::size_t FileChunks::Fetch(std::uint8_t* out, std::size_t n) {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, file_.Size() - fetched_));
    if (n == 0 || failed_)
        return 0;
    ReadOnlyFile::Read r = file_.ReadAt(fetched_, out, n);
    failed_ = r.refused;
    fetched_ += r.bytes;
    return r.bytes;
}

std::size_t FileChunks::Read(void* out, std::size_t n) {
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n && file_.IsOpen()) {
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
