/*
 * Implements Rijndael on 32-bit column words, using lookup tables that are computed at compile
 * time. Init checks the sizes and calls ExpandKey, which fills the encryption round keys and the
 * reversed, InvMixColumn-adjusted decryption keys. EncryptBlock and DecryptBlock use these round
 * keys. DecryptData chains blocks in CBC or CFB through chain_, which carries across calls until
 * ResetChain restores the value given to Init.
 */
#include "tpfile/RijndaelCipher.h"

#include <array>
#include <cstring>

namespace tpfile {
namespace {

// Words hold one column of the state, row 0 in the low byte.
constexpr std::uint8_t Byte(std::uint32_t w, int row) {
    return static_cast<std::uint8_t>(w >> (8 * row));
}
constexpr std::uint32_t Rotl(std::uint32_t w, int bits) {
    // A shift by 32 is undefined for a 32-bit word, so a zero rotation returns the word itself.
    return bits == 0 ? w : (w << bits) | (w >> (32 - bits));
}
constexpr std::uint8_t Xtime(std::uint8_t a) {
    // Multiplies by x in GF(2^8): when the top bit is shifted out, 0x1b reduces the result. For
    // example, 0x80 becomes 0x1b.
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t p = 0;
    // Shift-and-add multiplication: for b = 3, p takes a, then Xtime(a), so Mul(a, 3) is a ^
    // Xtime(a).
    for (; b; b >>= 1, a = Xtime(a))
        if (b & 1)
            p ^= a;
    return p;
}

// The tables are derived at compile time from the field GF(2^8) and the affine map, so no
// table of magic numbers has to be trusted.
struct Tables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inv{};
    std::array<std::array<std::uint32_t, 256>, 4> te{}; // SubBytes + MixColumns, per row
    std::array<std::array<std::uint32_t, 256>, 4> td{}; // InvSubBytes + InvMixColumns, per row
};

constexpr std::uint8_t Rotl8(std::uint8_t x, int n) {
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::uint32_t Column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return r0 | (std::uint32_t{r1} << 8) | (std::uint32_t{r2} << 16) | (std::uint32_t{r3} << 24);
}

constexpr Tables MakeTables() {
    Tables t;
    // Multiplicative inverses through powers of the generator 3.
    std::array<std::uint8_t, 256> exp{}, log{};
    std::uint8_t x = 1;
    // Powers of 3 run through all 255 nonzero elements, so log is filled for every nonzero v.
    // log[0] is never used.
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<std::uint8_t>(i);
        x = Mul(x, 3);
    }
    for (int v = 0; v < 256; ++v) {
        // Inverting uses exp[255 - log v]. For v = 1, log is 0 and (255) % 255 gives exp[0] = 1.
        // Zero has no inverse and is mapped to 0.
        std::uint8_t inverse = v == 0 ? 0 : exp[(255 - log[v]) % 255];
        // Applies the affine map to the inverse. For v = 0 this gives 0x63, so sbox[0] is 0x63.
        std::uint8_t s = static_cast<std::uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                                   Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ 0x63);
        t.sbox[v] = s;
        t.inv[s] = static_cast<std::uint8_t>(v);
    }
    for (int v = 0; v < 256; ++v) {
        std::uint8_t s = t.sbox[v], i = t.inv[v];
        // A byte in row 0 contributes 2s, s, s, 3s to the MixColumns column. td uses 14, 9, 13, 11
        // on the inverse S-box byte in the same way.
        std::uint32_t e = Column(Mul(s, 2), s, s, Mul(s, 3));
        std::uint32_t d = Column(Mul(i, 14), Mul(i, 9), Mul(i, 13), Mul(i, 11));
        for (int row = 0; row < 4; ++row) {
            // Rotating by 8 * row gives the same contribution for a byte that sits in that row.
            t.te[row][v] = Rotl(e, 8 * row);
            t.td[row][v] = Rotl(d, 8 * row);
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();

// ShiftRows offsets of rows 1 to 3 by the block length in words.
struct Shifts {
    int c1, c2, c3;
};
constexpr Shifts ShiftsFor(int nb) {
    // Row offsets are 1, 2, 3 for 4- or 6-word blocks and 1, 3, 4 for 8-word blocks.
    return nb == 8 ? Shifts{1, 3, 4} : Shifts{1, 2, 3};
}

bool ValidLength(int n) {
    return n == 16 || n == 24 || n == 32;
}

std::uint32_t Load(const std::uint8_t* p) {
    return Column(p[0], p[1], p[2], p[3]);
}
void Store(std::uint32_t w, std::uint8_t* p) {
    for (int row = 0; row < 4; ++row)
        p[row] = Byte(w, row);
}

std::uint32_t SubWord(std::uint32_t w) {
    return Column(kTables.sbox[Byte(w, 0)], kTables.sbox[Byte(w, 1)], kTables.sbox[Byte(w, 2)],
                  kTables.sbox[Byte(w, 3)]);
}

std::uint32_t InvMixColumn(std::uint32_t w) {
    // td applies InvSubBytes first; feeding it sbox[b] cancels that.
    std::uint32_t r = 0;
    for (int row = 0; row < 4; ++row)
        r ^= kTables.td[row][kTables.sbox[Byte(w, row)]];
    return r;
}

} // namespace

void RijndaelCipher::Init(const std::uint8_t* key, const std::uint8_t* chain, int keyLength,
                          int blockSize) {
    // The flag is cleared first, so any throw below leaves the object not ready.
    keyReady_ = false;
    if (key == nullptr)
        throw CipherError("Empty key");
    if (!ValidLength(keyLength))
        throw CipherError("Incorrect key length");
    if (!ValidLength(blockSize))
        throw CipherError("Incorrect block length");
    keyLength_ = keyLength;
    blockSize_ = blockSize;
    // Rounds depend on the larger of key and block length: 16 and 16 give 10, 24 gives 12, and 32
    // gives 14, which is kMaxRounds.
    rounds_ = 6 + (keyLength > blockSize ? keyLength : blockSize) / 4;
    ExpandKey(key);
    std::memset(chain0_, 0, sizeof chain0_);
    if (chain != nullptr)
        std::memcpy(chain0_, chain, static_cast<std::size_t>(blockSize));
    // The full kMaxBlock bytes are copied. Bytes past blockSize are the zeros left by memset.
    std::memcpy(chain_, chain0_, sizeof chain_);
    keyReady_ = true;
}

void RijndaelCipher::ExpandKey(const std::uint8_t* key) {
    const int nk = keyLength_ / 4, nb = blockSize_ / 4;
    // Counts round-key words: a 16-byte key and block give nb = 4 and 10 rounds, so 44 words. The
    // largest case, 15 times 8, fits w.
    const int total = nb * (rounds_ + 1);
    std::uint32_t w[(kMaxRounds + 1) * (kMaxBlock / 4)];
    for (int i = 0; i < nk; ++i)
        w[i] = Load(key + 4 * i);
    std::uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // Rotl by 24 moves row 1 into row 0, which is RotWord. rcon sits in row 0 and doubles
            // each time: 1, 2, 4 up to 0x80, then 0x1b, 0x36.
            temp = SubWord(Rotl(temp, 24)) ^ rcon;
            rcon = Xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    for (int r = 0; r <= rounds_; ++r)
        for (int j = 0; j < nb; ++j) {
            encKeys_[r][j] = w[r * nb + j];
            std::uint32_t k = w[(rounds_ - r) * nb + j];
            // Decryption keys run in reverse order. The inner ones pass through InvMixColumn so
            // DecryptBlock can mirror the td-table layout of encryption.
            decKeys_[r][j] = (r == 0 || r == rounds_) ? k : InvMixColumn(k);
        }
}

void RijndaelCipher::ResetChain() {
    std::memcpy(chain_, chain0_, sizeof chain_);
}

void RijndaelCipher::RequireReady() const {
    if (!keyReady_)
        throw CipherError("Object not Initialized");
}

void RijndaelCipher::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    RequireReady();
    const int nb = blockSize_ / 4;
    const Shifts sh = ShiftsFor(nb);
    std::uint32_t s[kMaxBlock / 4], t[kMaxBlock / 4];
    for (int j = 0; j < nb; ++j)
        s[j] = Load(in + 4 * j) ^ encKeys_[0][j];
    // Each inner round combines SubBytes, ShiftRows, MixColumns and AddRoundKey: row r of output
    // column j comes from column j + offset. The last round below omits MixColumns.
    for (int r = 1; r < rounds_; ++r) {
        for (int j = 0; j < nb; ++j)
            t[j] = kTables.te[0][Byte(s[j], 0)] ^ kTables.te[1][Byte(s[(j + sh.c1) % nb], 1)] ^
                   kTables.te[2][Byte(s[(j + sh.c2) % nb], 2)] ^
                   kTables.te[3][Byte(s[(j + sh.c3) % nb], 3)] ^ encKeys_[r][j];
        // Output columns read several input columns, so results go to t and only replace s once
        // the round is complete.
        std::memcpy(s, t, sizeof(std::uint32_t) * static_cast<std::size_t>(nb));
    }
    for (int j = 0; j < nb; ++j) {
        std::uint32_t c = Column(
            kTables.sbox[Byte(s[j], 0)], kTables.sbox[Byte(s[(j + sh.c1) % nb], 1)],
            kTables.sbox[Byte(s[(j + sh.c2) % nb], 2)], kTables.sbox[Byte(s[(j + sh.c3) % nb], 3)]);
        Store(c ^ encKeys_[rounds_][j], out + 4 * j);
    }
}

void RijndaelCipher::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    RequireReady();
    const int nb = blockSize_ / 4;
    const Shifts sh = ShiftsFor(nb);
    // Row r moves right by its offset: column j takes row r from column j - offset.
    const int b1 = nb - sh.c1, b2 = nb - sh.c2, b3 = nb - sh.c3;
    std::uint32_t s[kMaxBlock / 4], t[kMaxBlock / 4];
    for (int j = 0; j < nb; ++j)
        s[j] = Load(in + 4 * j) ^ decKeys_[0][j];
    for (int r = 1; r < rounds_; ++r) {
        for (int j = 0; j < nb; ++j)
            t[j] = kTables.td[0][Byte(s[j], 0)] ^ kTables.td[1][Byte(s[(j + b1) % nb], 1)] ^
                   kTables.td[2][Byte(s[(j + b2) % nb], 2)] ^
                   kTables.td[3][Byte(s[(j + b3) % nb], 3)] ^ decKeys_[r][j];
        std::memcpy(s, t, sizeof(std::uint32_t) * static_cast<std::size_t>(nb));
    }
    for (int j = 0; j < nb; ++j) {
        std::uint32_t c =
            Column(kTables.inv[Byte(s[j], 0)], kTables.inv[Byte(s[(j + b1) % nb], 1)],
                   kTables.inv[Byte(s[(j + b2) % nb], 2)], kTables.inv[Byte(s[(j + b3) % nb], 3)]);
        Store(c ^ decKeys_[rounds_][j], out + 4 * j);
    }
}

void RijndaelCipher::DecryptData(const std::uint8_t* in, std::uint8_t* out, long long n, int mode) {
    RequireReady();
    // Zero or negative n is refused, as is any length that is not a whole number of blocks.
    if (n <= 0 || n % blockSize_ != 0)
        throw CipherError("Data not multiple of Block Size");
    const std::size_t bs = static_cast<std::size_t>(blockSize_);
    std::uint8_t block[kMaxBlock], work[kMaxBlock];
    for (long long done = 0; done < n; done += blockSize_, in += bs, out += bs) {
        // A copy of the input block keeps the chain right even when in and out are the same.
        std::memcpy(block, in, bs);
        switch (mode) {
        case CBC:
            // CBC: plaintext is the decrypted block XOR the previous ciphertext, and this
            // ciphertext becomes the next chain value.
            DecryptBlock(block, work);
            for (std::size_t i = 0; i < bs; ++i)
                out[i] = work[i] ^ chain_[i];
            std::memcpy(chain_, block, bs);
            break;
        case CFB:
            // CFB runs the cipher forward on the chain and XORs the result with the ciphertext, so
            // it needs EncryptBlock.
            EncryptBlock(chain_, work);
            for (std::size_t i = 0; i < bs; ++i)
                out[i] = work[i] ^ block[i];
            std::memcpy(chain_, block, bs);
            break;
        default:
            // ECB neither reads nor changes chain_.
            DecryptBlock(block, out);
            break;
        }
    }
}

} // namespace tpfile
