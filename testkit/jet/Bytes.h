// Little-endian stores into a byte buffer the writer owns (a page, or a string being built).
// Callers size the buffer first; the functions only check that in debug builds.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace testkit::jet {

inline void PutU8(std::span<char> buf, std::size_t at, std::uint8_t v) {
    assert(at < buf.size());
    buf[at] = static_cast<char>(v);
}

inline void PutU16(std::span<char> buf, std::size_t at, std::uint16_t v) {
    assert(at + 2 <= buf.size());
    buf[at] = static_cast<char>(v & 0xFF);
    buf[at + 1] = static_cast<char>(v >> 8);
}

inline void PutU32(std::span<char> buf, std::size_t at, std::uint32_t v) {
    assert(at + 4 <= buf.size());
    for (int i = 0; i < 4; ++i) {
        buf[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

inline void PutU64(std::span<char> buf, std::size_t at, std::uint64_t v) {
    PutU32(buf, at, static_cast<std::uint32_t>(v));
    PutU32(buf, at + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutF64(std::span<char> buf, std::size_t at, double v) {
    PutU64(buf, at, std::bit_cast<std::uint64_t>(v));
}

inline void PutF32(std::span<char> buf, std::size_t at, float v) {
    PutU32(buf, at, std::bit_cast<std::uint32_t>(v));
}

inline void PutBytes(std::span<char> buf, std::size_t at, const void* src, std::size_t n) {
    assert(at + n <= buf.size());
    std::memcpy(buf.data() + at, src, n);
}

} // namespace testkit::jet
