#include "platform/Charset.h"

#include "platform/Utf8.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <mutex>
#include <utility>

namespace platform {
namespace {

const auto kNone = reinterpret_cast<void*>(std::intptr_t{-1});

iconv_t Cd(void* cd) {
    return static_cast<iconv_t>(cd);
}

} // namespace

CharsetToUtf8::CharsetToUtf8(const char* charset) : cd_(iconv_open("UTF-8", charset)) {}

CharsetToUtf8::~CharsetToUtf8() {
    if (Active())
        iconv_close(Cd(cd_));
}

CharsetToUtf8::CharsetToUtf8(CharsetToUtf8&& other) noexcept
    : cd_(std::exchange(other.cd_, kNone)) {}

CharsetToUtf8& CharsetToUtf8::operator=(CharsetToUtf8&& other) noexcept {
    if (this != &other) {
        if (Active())
            iconv_close(Cd(cd_));
        cd_ = std::exchange(other.cd_, kNone);
    }
    return *this;
}

bool CharsetToUtf8::Active() const {
    return cd_ != kNone;
}

void CharsetToUtf8::Append(std::string_view bytes, std::string& out) {
    iconv(Cd(cd_), nullptr, nullptr, nullptr, nullptr);
    // iconv's input is char** by its old signature; it never writes through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 1024> chunk;
    while (inLeft > 0) {
        char* dst = chunk.data();
        std::size_t dstLeft = chunk.size();
        std::size_t r = iconv(Cd(cd_), &in, &inLeft, &dst, &dstLeft);
        out.append(chunk.data(), chunk.size() - dstLeft);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the set does not define, or a sequence cut off at the end.
            AppendUtf8(out, kReplacementChar);
            ++in;
            --inLeft;
            iconv(Cd(cd_), nullptr, nullptr, nullptr, nullptr);
        }
    }
}

namespace {

CharsetToUtf8& StationCodePage() {
    static CharsetToUtf8 page;
    return page;
}

std::string& StationCodePageNameRef() {
    static std::string name;
    return name;
}

} // namespace

bool SetStationCodePage(std::string_view name) {
    if (name.empty()) {
        StationCodePage() = CharsetToUtf8();
        StationCodePageNameRef().clear();
        return true;
    }
    CharsetToUtf8 page(std::string(name).c_str());
    if (!page.Active())
        return false;
    StationCodePage() = std::move(page);
    StationCodePageNameRef() = name;
    return true;
}

std::string StationCodePageName() {
    return StationCodePageNameRef();
}

std::string FromStationCodePage(std::string bytes) {
    CharsetToUtf8& page = StationCodePage();
    if (!page.Active() || bytes.empty())
        return bytes;
    // Threads that share the library lock convert names at once; one iconv descriptor carries
    // its shift state from call to call, so they take turns with it.
    static std::mutex turns;
    const std::lock_guard lock(turns);
    std::string out;
    page.Append(bytes, out);
    return out;
}

std::string NameAsUtf8(std::string_view name) {
    if (IsAscii(name))
        return std::string(name);
    std::string valid = ValidUtf8(name);
    if (valid == name || !StationCodePage().Active())
        return valid;
    return FromStationCodePage(std::string(name));
}

} // namespace platform
