/*
 * Applies RC4 in place. The key schedule permutes a 256-entry state using the key bytes in turn,
 * and then each data byte is XORed with the next keystream byte drawn from that state.
 */
#include "testkit/jet/Rc4.h"

#include <array>
#include <numeric>
#include <utility>

namespace testkit::jet {

void Rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
    std::array<std::uint8_t, 256> s{};
    std::iota(s.begin(), s.end(), std::uint8_t{0});
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    for (auto& byte : data) {
        x = static_cast<std::uint8_t>(x + 1);
        y = static_cast<std::uint8_t>(y + s[x]);
        std::swap(s[x], s[y]);
        byte ^= s[static_cast<std::uint8_t>(s[x] + s[y])];
    }
}

} // namespace testkit::jet
