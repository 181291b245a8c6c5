// The constants of the step group envelope: the masked key table, its mask and the
// initialisation vector. The reader and testkit's document writer both take them from here, so
// the files this system writes and the files it reads agree.
#pragma once

#include <array>
#include <cstdint>

namespace tpfile::envelope {

constexpr int kKeyLength = 16;   // AES-128
constexpr int kBlockLength = 16; // bytes per cipher block

// Kept masked, so the key text never stands in the binary as one run of bytes (see KeyText).
constexpr std::array<std::uint8_t, kKeyLength> kKeyTable = {
    0xaf, 0x10, 0x1f, 0xa6, 0xe0, 0x88, 0x70, 0x58, 0x0a, 0xe3, 0x28, 0xf5, 0xd6, 0x92, 0xaf, 0x7a};
constexpr std::uint8_t kKeyMask = 0x5a;

constexpr std::array<std::uint8_t, kBlockLength> kInitVector = {
    0x3a, 0xd1, 0xed, 0xdb, 0x7c, 0x9b, 0x55, 0x25, 0x98, 0x0f, 0xba, 0x30, 0x09, 0xad, 0xac, 0xda};

// The key text, built when an envelope is opened: each table byte combined with the mask, then a
// terminating zero. The mask is read as volatile so the compiler cannot fold the plain key into
// the binary.
inline std::array<std::uint8_t, kKeyLength + 1> KeyText() {
    static const volatile std::uint8_t mask = kKeyMask;
    std::array<std::uint8_t, kKeyLength + 1> text{};
    for (int i = 0; i < kKeyLength; ++i)
        text[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(kKeyTable[static_cast<std::size_t>(i)] ^ mask);
    return text;
}

} // namespace tpfile::envelope
