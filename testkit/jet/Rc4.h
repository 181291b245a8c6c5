// RC4, only to mask the header block of page 0 the way every Jet reader unmasks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace testkit::jet {

// XORs `data` in place with the RC4 keystream of `key` (applying it twice restores the data).
void Rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

} // namespace testkit::jet
