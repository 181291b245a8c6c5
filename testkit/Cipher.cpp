/*
 * Produces ciphertext with RijndaelCipher's single-block encryption, chaining the blocks itself
 * for ECB, CBC and CFB. SealEnvelope pads a record to whole blocks and encrypts it in CBC mode
 * with the envelope's key and, by default, its initialisation vector.
 */
#include "testkit/Cipher.h"

#include "tpfile/EnvelopeKey.h"
#include "tpfile/RijndaelCipher.h"

#include <algorithm>
#include <stdexcept>

namespace testkit {

std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> key,
                                  std::span<const std::uint8_t> iv,
                                  std::span<const std::uint8_t> plain, CipherMode mode,
                                  int blockSize) {
    const std::size_t bs = static_cast<std::size_t>(blockSize);
    // The vector's size is checked only for the chaining modes; the key size is left to Init.
    if (plain.size() % bs != 0 || (mode != CipherMode::ECB && iv.size() != bs))
        throw std::invalid_argument("Encrypt: sizes do not fit the block size");
    tpfile::RijndaelCipher cipher;
    cipher.Init(key.data(), nullptr, static_cast<int>(key.size()), blockSize);
    std::vector<std::uint8_t> out(plain.size());
    // chain holds the previous ciphertext block and starts as the initialisation vector; work is
    // scratch for one block.
    std::vector<std::uint8_t> chain(iv.begin(), iv.end()), work(bs);
    for (std::size_t at = 0; at < plain.size(); at += bs) {
        const std::uint8_t* in = plain.data() + at;
        std::uint8_t* o = out.data() + at;
        switch (mode) {
        case CipherMode::ECB:
            cipher.EncryptBlock(in, o);
            break;
        case CipherMode::CBC:
            for (std::size_t i = 0; i < bs; ++i)
                work[i] = in[i] ^ chain[i];
            cipher.EncryptBlock(work.data(), o);
            std::copy(o, o + bs, chain.begin());
            break;
        case CipherMode::CFB:
            // The keystream block is the encryption of the previous ciphertext block, XORed with
            // the plain block; a whole block is fed back each step.
            cipher.EncryptBlock(chain.data(), work.data());
            for (std::size_t i = 0; i < bs; ++i)
                o[i] = in[i] ^ work[i];
            std::copy(o, o + bs, chain.begin());
            break;
        }
    }
    return out;
}

std::vector<std::uint8_t> SealEnvelope(std::span<const std::uint8_t> record, std::uint8_t fill,
                                       std::span<const std::uint8_t> iv) {
    using namespace tpfile::envelope;
    // Rounds up to whole blocks: 17 bytes give 32 and 16 give 16; 0 gives 0, which the next line
    // turns into one block of fill.
    std::size_t padded = (record.size() + kBlockLength - 1) / kBlockLength * kBlockLength;
    std::vector<std::uint8_t> plain(padded ? padded : kBlockLength, fill);
    std::copy(record.begin(), record.end(), plain.begin());
    const auto key = KeyText();
    if (iv.empty())
        iv = kInitVector;
    // Only the first kLengthKey… kKeyLength bytes of the key text are used as the key.
    return Encrypt(std::span(key.data(), kKeyLength), iv, plain, CipherMode::CBC, kBlockLength);
}

} // namespace testkit
