#include "db/TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace db {

using platform::PutUtf8;
namespace {

constexpr char32_t kReplacement = platform::kReplacementChar;
// Bytes that are not UTF-8 compare as values beyond Unicode, so equal bytes stay equal.
constexpr char32_t kInvalidByteBase = 0x110000;

// Windows-1252 0x80..0x9F; the other bytes are Latin-1. Undefined bytes give U+FFFD.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The next code point of possibly invalid UTF-8 at i; advances i.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) {
        ++i;
        return kInvalidByteBase + b;
    }
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kInvalidByteBase + b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

char32_t FoldCodePoint(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0)
        return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
        return c + 1;
    switch (c) {
    case 0x178:
        return 0xFF;
    case 0x386:
        return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
        return c + 37;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 63;
    default:
        return c;
    }
}

bool IsAsciiPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Sort weight of a folded code point: controls, space, punctuation, digits, letters, the rest.
std::uint32_t SortWeight(char32_t c) {
    if (c <= 0x20)
        return c;
    if (IsAsciiPunctuation(c))
        return 0x100 + c;
    if (c >= '0' && c <= '9')
        return 0x200 + c;
    if (c >= 'a' && c <= 'z')
        return 0x300 + c;
    if (c == 0x7F)
        return 0x1F; // DEL sorts with the controls
    return 0x400 + c;
}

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

struct CodePageDecoder::Iconv {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
    if (const char* name = IconvNameOf(codePage)) {
        auto conv = std::make_unique<Iconv>();
        conv->cd = iconv_open("UTF-8", name);
        if (conv->cd != reinterpret_cast<iconv_t>(-1))
            iconv_ = std::move(conv);
    }
    if (!iconv_)
        codePage_ = 1252;
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::Decode(ByteView bytes, std::string& out) {
    if (!iconv_) {
        std::size_t base = out.size();
        out.resize(base + bytes.size() * 3);
        char* o = out.data() + base;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::uint8_t b = bytes.data()[i];
            o = PutUtf8(o, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return;
    }
    iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in(bytes.data(), bytes.data() + bytes.size());
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::vector<char> buf(4 * inLeft + 4);
    while (inLeft > 0) {
        char* outPtr = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t rc = iconv(iconv_->cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), static_cast<std::size_t>(outPtr - buf.data()));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or incomplete sequence: one byte becomes U+FFFD and decoding goes on.
            AppendUtf8(out, kReplacement);
            ++inPtr;
            --inLeft;
            iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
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
    char* o = out.data();
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    bool compressed = true;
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
            while (n - i >= 2 && p[i] != 0)
                i += 2;
            o = platform::PutUtf16Le(o, bytes.data() + start, (i - start) / 2);
        } else {
            break;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        char32_t cp = NextCodePoint(utf8, i);
        if (cp >= kInvalidByteBase)
            out.append(utf8.substr(start, i - start));
        else
            AppendUtf8(out, FoldCodePoint(cp));
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCodePoint(NextCodePoint(a, i)) != FoldCodePoint(NextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint32_t wa = SortWeight(FoldCodePoint(NextCodePoint(a, i)));
        std::uint32_t wb = SortWeight(FoldCodePoint(NextCodePoint(b, j)));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (i == a.size())
        return j == b.size() ? 0 : -1;
    return 1;
}

} // namespace db
