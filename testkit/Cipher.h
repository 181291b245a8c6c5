// Encryption for fixtures: the library only decrypts, so tests and the document writer build
// ciphertext here from RijndaelCipher's block encryption.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace testkit {

enum class CipherMode { ECB, CBC, CFB };

// Encrypts whole blocks (plain.size() must be a multiple of the block size) with a key of 16,
// 24 or 32 bytes, a block size of 16, 24 or 32 and an initialisation vector of one block
// (ignored for ECB). Throws std::invalid_argument on a size mismatch.
std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> key,
                                  std::span<const std::uint8_t> iv,
                                  std::span<const std::uint8_t> plain, CipherMode mode,
                                  int blockSize = 16);

// The step group envelope's ciphertext of a plain record: the record filled up to a multiple of
// 16 bytes with `fill`, encrypted with the envelope key in CBC mode from `iv` (the envelope's
// own initialisation vector when empty). An empty record still takes one block.
std::vector<std::uint8_t> SealEnvelope(std::span<const std::uint8_t> record, std::uint8_t fill = 0,
                                       std::span<const std::uint8_t> iv = {});

} // namespace testkit
