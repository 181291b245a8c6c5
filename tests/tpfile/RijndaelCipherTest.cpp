// The block cipher: published known-answer vectors for every key and block length, the chaining
// modes against openssl as an independent implementation, and the fixed error texts.
#include "tpfile/RijndaelCipher.h"
#include "testkit/Cipher.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using tpfile::CipherError;
using tpfile::RijndaelCipher;

// Parses each pair of hex digits into one byte, so the result has half as many bytes as the text
// has digits; a trailing odd digit is dropped because the loop needs both i and i+1, e.g. "0a1"
// gives the single byte 0x0a, and a pair that is not hex makes std::stoi throw.
Bytes Hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Writes every byte as two lowercase digits so the result can be compared with the lowercase
// vectors in the table; buf holds two digits plus the terminator snprintf needs.
std::string ToHex(const Bytes& bytes) {
    std::string s;
    char buf[3];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

// All four texts are hex; the block length of a vector is the byte length of its plaintext, and
// the key length is the byte length of its key.
struct KnownAnswer {
    const char* what;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendices B and C (16-byte blocks), and the example vectors published with the
// Rijndael proposal for the wider blocks (key and plaintext are prefixes of one byte string).
const KnownAnswer kKnownAnswers[] = {
    {"FIPS-197 B, AES-128", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"FIPS-197 C.1, AES-128", "000102030405060708090a0b0c0d0e0f",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS-197 C.2, AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS-197 C.3, AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"block 24, key 16", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
    {"block 24, key 24", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
    {"block 24, key 32", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
    {"block 32, key 16", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
    {"block 32, key 24", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
    {"block 32, key 32", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
};

// Each vector is checked both ways on one object: ECB decryption of the ciphertext must give the
// plaintext, then single-block encryption of the plaintext must give the ciphertext.
TEST(RijndaelCipher, KnownAnswersDecryptInEcbAndEncryptBlockwise) {
    for (const auto& v : kKnownAnswers) {
        SCOPED_TRACE(v.what);
        Bytes key = Hex(v.key), plain = Hex(v.plain), cipher = Hex(v.cipher);
        RijndaelCipher c;
        // The IV is null because only ECB and single blocks are used here; the block length is
        // taken from the vector, so this covers 16, 24 and 32 byte blocks.
        c.Init(key.data(), nullptr, static_cast<int>(key.size()), static_cast<int>(plain.size()));
        Bytes out(cipher.size());
        // The length is in bytes and is exactly one block, which keeps it a whole multiple of the
        // block length.
        c.DecryptData(cipher.data(), out.data(), static_cast<long long>(out.size()),
                      RijndaelCipher::ECB);
        EXPECT_EQ(ToHex(out), v.plain);
        // EncryptBlock writes one block of the configured length into out, overwriting the
        // plaintext just decrypted there.
        c.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(ToHex(out), v.cipher);
    }
}

// The expected count is set by the larger of the two lengths: 16 gives 10 rounds, 24 gives 12 and
// 32 gives 14, so key 16 with block 32 gives 14, as does key 24 with block 32.
TEST(RijndaelCipher, RoundsFollowTheLargerOfKeyAndBlock) {
    struct Case {
        int key, block, rounds;
    } cases[] = {{16, 16, 10}, {24, 16, 12}, {32, 16, 14}, {16, 24, 12},
                 {16, 32, 14}, {24, 32, 14}, {32, 24, 14}, {24, 24, 12}};
    // 32 bytes, so every key length in the table reads inside the buffer.
    Bytes key(32, 7);
    for (auto c : cases) {
        RijndaelCipher cipher;
        cipher.Init(key.data(), nullptr, c.key, c.block);
        EXPECT_EQ(cipher.Rounds(), c.rounds) << c.key << "/" << c.block;
    }
}

// Runs `openssl enc` over the input; false when openssl cannot be run.
bool OpenSsl(const std::string& args, const Bytes& in, Bytes& out) {
    testkit::TempDir dir;
    auto inPath = dir.Write("in.bin", std::string(in.begin(), in.end()));
    auto outPath = dir.path() / "out.bin";
    // -nopad makes openssl treat the input as whole blocks and skip the padding check; random
    // ciphertext would almost never end in valid padding. The paths are single-quoted for the
    // shell, and stderr is discarded.
    std::string cmd = "openssl enc " + args + " -nopad -in '" + inPath.string() + "' -out '" +
                      outPath.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream f(outPath, std::ios::binary);
    // Takes the entire output file as raw bytes, so its size can be compared with the input.
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

TEST(RijndaelCipher, ChainingModesAgreeWithOpenSsl) {
    if (std::system("openssl version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed (scripts/install-deps.sh installs it)";
    struct Case {
        const char* cipher;
        int keyLength;
        int mode;
    } cases[] = {
        {"aes-128-cbc", 16, RijndaelCipher::CBC}, {"aes-192-cbc", 24, RijndaelCipher::CBC},
        {"aes-256-cbc", 32, RijndaelCipher::CBC}, {"aes-128-cfb", 16, RijndaelCipher::CFB},
        {"aes-128-ecb", 16, RijndaelCipher::ECB},
    };
    // A fixed seed makes the keys, IVs and ciphertexts the same on every run, so a failure
    // repeats.
    std::mt19937 rng(20240611);
    auto random = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    };
    for (auto c : cases) {
        // One block checks the first step from the IV; 2, 7 and 64 blocks check that the chain is
        // carried from block to block.
        for (int blocks : {1, 2, 7, 64}) {
            SCOPED_TRACE(std::string(c.cipher) + " blocks " + std::to_string(blocks));
            // The IV is 16 bytes because all cases use 16-byte blocks; it is drawn for ECB too but
            // never passed there.
            Bytes key = random(static_cast<std::size_t>(c.keyLength)), iv = random(16);
            Bytes cipher = random(static_cast<std::size_t>(blocks) * 16);
            // -d decrypts, and -K takes the raw key in hex, so openssl derives no key from a
            // passphrase.
            std::string args = std::string("-d -") + c.cipher + " -K " + ToHex(key);
            if (c.mode != RijndaelCipher::ECB)
                args += " -iv " + ToHex(iv);
            Bytes expected;
            // Random bytes are used as ciphertext; openssl's decryption of them is the reference
            // plaintext.
            ASSERT_TRUE(OpenSsl(args, cipher, expected));
            ASSERT_EQ(expected.size(), cipher.size());

            RijndaelCipher ours;
            // A fresh object per case, so the chain starts at this case's IV.
            ours.Init(key.data(), iv.data(), c.keyLength, 16);
            Bytes out(cipher.size());
            ours.DecryptData(cipher.data(), out.data(), static_cast<long long>(out.size()), c.mode);
            EXPECT_EQ(ToHex(out), ToHex(expected));

            // The testkit's encryption must produce what openssl decrypts back.
            auto mode = c.mode == RijndaelCipher::CBC   ? testkit::CipherMode::CBC
                        : c.mode == RijndaelCipher::CFB ? testkit::CipherMode::CFB
                                                        : testkit::CipherMode::ECB;
            // Closes the loop the other way: encrypting the reference plaintext must give back the
            // random ciphertext exactly.
            EXPECT_EQ(ToHex(testkit::Encrypt(key, iv, expected, mode)), ToHex(cipher));
        }
    }
}

TEST(RijndaelCipher, ChainContinuesAcrossCallsUntilReset) {
    Bytes key(16, 0x11), iv(16, 0x22), plain(64);
    // i * 7 is truncated to a byte, so the blocks differ from one another.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7);
    Bytes cipher = testkit::Encrypt(key, iv, plain, testkit::CipherMode::CBC);
    RijndaelCipher c;
    c.Init(key.data(), iv.data(), 16, 16);
    Bytes out(64);
    // Two calls of two blocks each give what one call of four gives.
    c.DecryptData(cipher.data(), out.data(), 32, RijndaelCipher::CBC);
    c.DecryptData(cipher.data() + 32, out.data() + 32, 32, RijndaelCipher::CBC);
    EXPECT_EQ(out, plain);
    // Without a reset the chain stays at the last ciphertext block and the first block is wrong.
    Bytes again(16);
    // After the four blocks above, the chain holds the fourth ciphertext block, not the IV.
    c.DecryptData(cipher.data(), again.data(), 16, RijndaelCipher::CBC);
    EXPECT_NE(again, Bytes(plain.begin(), plain.begin() + 16));
    // ResetChain returns the chain to the IV given to Init; without it the block-1 decryption
    // above differs from the plaintext.
    c.ResetChain();
    c.DecryptData(cipher.data(), again.data(), 16, RijndaelCipher::CBC);
    EXPECT_EQ(again, Bytes(plain.begin(), plain.begin() + 16));
}

TEST(RijndaelCipher, DecryptsInPlace) {
    Bytes key(16, 3), iv(16, 9), plain(48, 0x5c);
    Bytes buffer = testkit::Encrypt(key, iv, plain, testkit::CipherMode::CBC);
    RijndaelCipher c;
    c.Init(key.data(), iv.data(), 16, 16);
    // Input and output are the same buffer. Each ciphertext block is still needed as the chain
    // value for the next block, so this passes only if that block is kept before its plaintext
    // overwrites it.
    c.DecryptData(buffer.data(), buffer.data(), 48, RijndaelCipher::CBC);
    EXPECT_EQ(buffer, plain);
}

TEST(RijndaelCipher, ErrorsCarryTheFixedTexts) {
    Bytes key(32, 1), data(64, 0), out(64);
    // The factory returns a closure that copies its arguments, so every case builds and
    // initialises its own cipher when run.
    auto initWith = [&](const std::uint8_t* k, int keyLength, int blockLength) {
        return [=] {
            RijndaelCipher c;
            c.Init(k, nullptr, keyLength, blockLength);
        };
    };
    // n and blockLength are copied; the buffers are captured by reference. The key is always the
    // first 16 bytes, so only the data length and block length vary.
    auto decryptWith = [&](long long n, int blockLength) {
        return [=, &key, &data, &out] {
            RijndaelCipher c;
            c.Init(key.data(), nullptr, 16, blockLength);
            c.DecryptData(data.data(), out.data(), n, RijndaelCipher::CBC);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* text;
    } cases[] = {
        {"no key", initWith(nullptr, 16, 16), "Empty key"},
        {"key 15", initWith(key.data(), 15, 16), "Incorrect key length"},
        {"key 20", initWith(key.data(), 20, 16), "Incorrect key length"},
        {"key 0 and block 0", initWith(key.data(), 0, 0), "Incorrect key length"},
        {"block 8", initWith(key.data(), 16, 8), "Incorrect block length"},
        {"block 33", initWith(key.data(), 32, 33), "Incorrect block length"},
        {"before Init",
         [&] {
             // A cipher that was never initialised refuses to decrypt.
             RijndaelCipher c;
             c.DecryptData(data.data(), out.data(), 16, RijndaelCipher::CBC);
         },
         "Object not Initialized"},
        {"n 0", decryptWith(0, 16), "Data not multiple of Block Size"},
        {"n 24, block 16", decryptWith(24, 16), "Data not multiple of Block Size"},
        {"n 32, block 24", decryptWith(32, 24), "Data not multiple of Block Size"},
        {"n negative", decryptWith(-16, 16), "Data not multiple of Block Size"},
    };
    // Every case must throw CipherError with exactly the listed text; a case that returns is
    // marked as a failure, and any other exception type escapes and fails the test.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const CipherError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(RijndaelCipher, FailedInitLeavesTheObjectUnready) {
    Bytes key(16, 1), data(16), out(16);
    RijndaelCipher c;
    c.Init(key.data(), nullptr, 16, 16);
    // A good Init followed by a refused one: the refused Init must not leave the earlier key
    // usable.
    EXPECT_THROW(c.Init(key.data(), nullptr, 17, 16), CipherError);
    EXPECT_FALSE(c.IsReady());
    try {
        c.DecryptData(data.data(), out.data(), 16, RijndaelCipher::ECB);
        ADD_FAILURE() << "decrypted with a key that was refused";
    } catch (const CipherError& e) {
        EXPECT_STREQ(e.what(), "Object not Initialized");
    }
}

} // namespace
