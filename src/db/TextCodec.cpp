/*
 * Turns stored database text into UTF-8. CodePageDecoder picks iconv for the code pages
 * IconvNameOf lists and otherwise uses the built-in table for bytes 0x80..0x9F, passing every
 * other byte through as its own code point. DecodeJetText sends Jet 3 text through the decoder it
 * is given. Jet 4 text goes through plain UCS-2 conversion, unless it opens with the two
 * compression marker bytes, in which case it goes through the mode-switching walk.
 */
#include "db/TextCodec.h"

namespace db {

using platform::PutUtf8;
namespace {

// Windows-1252 0x80..0x9F; the other bytes are Latin-1. Undefined bytes give U+FFFD.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// 1252 is deliberately absent here, so a decoder for 1252 never opens iconv and uses the table;
// IconvCodePageName adds it back for callers that want the name.
const char* IconvNameOf(int codePage) {
    switch (codePage) {
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 437:
        return "CP437";
    case 850:
        return "CP850";
    case 852:
        return "CP852";
    case 866:
        return "CP866";
    default:
        return nullptr;
    }
}

} // namespace

const char* IconvCodePageName(int codePage) {
    return codePage == 1252 ? "CP1252" : IconvNameOf(codePage);
}

void Ucs2ToUtf8(ByteView bytes, std::string& out) {
    platform::AppendUtf16Le(out, bytes.data(), bytes.size() / 2);
}

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
    if (const char* name = IconvNameOf(codePage))
        iconv_ = platform::CharsetToUtf8(name);
    // No listed name, or an iconv that did not open, leaves the decoder on the table; codePage_ is
    // rewritten so CodePage() reports what is actually used, e.g. 437 without iconv reports 1252.
    if (!iconv_.Active())
        codePage_ = 1252;
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::Decode(ByteView bytes, std::string& out) {
    if (iconv_.Active()) {
        iconv_.Append(bytes.Chars(), out);
        return;
    }
    std::size_t base = out.size();
    // Every output code point is below U+10000, so one input byte gives at most three UTF-8 bytes;
    // the string is shrunk afterwards to what was written.
    out.resize(base + bytes.size() * 3);
    char* o = out.data() + base;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes.data()[i];
        // Byte 0x85 takes table entry 5; bytes 0xA0..0xFF and below 0x80 become the same code
        // point.
        o = PutUtf8(o, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void DecodeJetText(ByteView bytes, jet::Version version, CodePageDecoder& codePage,
                   std::string& out) {
    out.clear();
    if (version == jet::Version::Jet3) {
        codePage.Decode(bytes, out);
        return;
    }
    if (bytes.size() < 2 || bytes.U8(0) != jet::kCompressedMark0 ||
        bytes.U8(1) != jet::kCompressedMark1) {
        Ucs2ToUtf8(bytes, out);
        return;
    }
    // Compressed: one byte a character; a 0x00 byte toggles to two-byte characters and back.
    out.resize(bytes.size() * 3);
    // A compressed byte gives at most two UTF-8 bytes and a two-byte unit at most three, so three
    // output bytes per input byte always suffice.
    char* o = out.data();
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    bool compressed = true;
    // Decoding starts after the two marker bytes, in one-byte mode.
    std::size_t i = 2;
    while (i < n) {
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            o = p[i] < 0x80 ? (*o = static_cast<char>(p[i]), o + 1) : PutUtf8(o, p[i]);
            ++i;
        } else if (n - i >= 2) {
            std::size_t start = i;
            // A run of two-byte units ends at a unit whose first byte is zero; that byte then
            // toggles back to one-byte mode on the next pass.
            while (n - i >= 2 && p[i] != 0)
                i += 2;
            o = platform::PutUtf16Le(o, bytes.data() + start, (i - start) / 2);
        } else {
            // A lone last byte in two-byte mode cannot form a unit and is dropped.
            break;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

} // namespace db
