// RijndaelCipher: the Rijndael block cipher with 16-, 24- or 32-byte keys and blocks, and
// multi-block decryption in ECB, CBC and CFB modes.
//
// With a 16-byte block this is AES (FIPS-197); the document's step group envelope uses it as
// AES-128 in CBC mode. Contract: Init must succeed before any block or data operation; after a
// failed Init the object is not ready (keyReady false). Errors are CipherError carrying one of
// the fixed texts below; nothing is caught inside. There is deliberately no multi-block
// encryption: the library only reads. Tests that need ciphertext build it from EncryptBlock.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace tpfile {

// The cipher's failure, a standard exception whose what() is one of the fixed texts.
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RijndaelCipher {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    static constexpr int kMaxBlock = 32;  // bytes
    static constexpr int kMaxRounds = 14; // for 32-byte keys or blocks

    // Validates the sizes ("Empty key" for a null key, "Incorrect key length",
    // "Incorrect block length"), computes the round keys of both directions and stores the chain
    // (blockSize bytes; null means zeros) as the initial and the current chaining value.
    void Init(const std::uint8_t* key, const std::uint8_t* chain, int keyLength, int blockSize);
    // The current chaining value becomes the one given to Init again.
    void ResetChain();

    // Decrypts n bytes, a positive multiple of the block size ("Data not multiple of Block
    // Size"); "Object not Initialized" before Init. Any mode other than CBC or CFB is ECB. `in`
    // and `out` may be the same buffer.
    void DecryptData(const std::uint8_t* in, std::uint8_t* out, long long n, int mode);

    // One block of blockSize bytes with the round keys.
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    bool IsReady() const { return keyReady_; }
    int BlockSize() const { return blockSize_; }
    int Rounds() const { return rounds_; }

private:
    void RequireReady() const;
    void ExpandKey(const std::uint8_t* key);

    bool keyReady_ = false;
    std::uint32_t encKeys_[kMaxRounds + 1][kMaxBlock / 4] = {}; // round keys, encryption order
    std::uint32_t decKeys_[kMaxRounds + 1][kMaxBlock / 4] = {}; // equivalent inverse cipher keys
    int keyLength_ = 0;                                         // bytes
    int blockSize_ = 0;                                         // bytes
    int rounds_ = 0;
    std::uint8_t chain0_[kMaxBlock] = {}; // chaining value given to Init
    std::uint8_t chain_[kMaxBlock] = {};  // current chaining value
};

} // namespace tpfile
