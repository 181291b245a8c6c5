/*
 * iconv-backed conversion to UTF-8. CharsetToUtf8 owns one descriptor, with -1 meaning none, and
 * hands it on by move so that only one owner closes it. CodePage keeps one converter behind a
 * mutex, because each Append resets and then uses the shift state of the shared descriptor. The
 * free functions forward to one process-wide CodePage.
 */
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

// kNone is swapped in so the source's destructor leaves alone the descriptor now owned here.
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
    // This resets the shift state so nothing from an earlier call carries over.
    iconv(Cd(cd_), nullptr, nullptr, nullptr, nullptr);
    // iconv's input is char** by its old signature; it never writes through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 1024> chunk;
    while (inLeft > 0) {
        char* dst = chunk.data();
        std::size_t dstLeft = chunk.size();
        // E2BIG only means the chunk filled up. A 3000-byte ASCII input takes passes of 1024, 1024
        // and 952 bytes.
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

CodePage::CodePage(std::string_view name) {
    Set(name);
}

bool CodePage::Set(std::string_view name) {
    // The converter is built before locking, so a refused name returns without touching the
    // current setting.
    CharsetToUtf8 converter;
    if (!name.empty()) {
        converter = CharsetToUtf8(std::string(name).c_str());
        if (!converter.Active())
            return false;
    }
    const std::lock_guard lock(turns_);
    converter_ = std::move(converter);
    name_ = name;
    return true;
}

std::string CodePage::Name() const {
    const std::lock_guard lock(turns_);
    return name_;
}

std::string CodePage::Decode(std::string bytes) const {
    if (bytes.empty())
        return bytes;
    const std::lock_guard lock(turns_);
    if (!converter_.Active())
        return bytes;
    std::string out;
    converter_.Append(bytes, out);
    return out;
}

std::string CodePage::NameAsUtf8(std::string_view name) const {
    if (IsAscii(name))
        return std::string(name);
    std::string valid = ValidUtf8(name);
    if (valid == name)
        return valid;
    {
        const std::lock_guard lock(turns_);
        if (!converter_.Active())
            return valid;
    }
    return Decode(std::string(name));
}

CodePage& ProcessCodePage() {
    // It is created on first call, and the language makes that initialization happen once.
    static CodePage page;
    return page;
}

bool SetStationCodePage(std::string_view name) {
    return ProcessCodePage().Set(name);
}

std::string StationCodePageName() {
    return ProcessCodePage().Name();
}

std::string FromStationCodePage(std::string bytes) {
    return ProcessCodePage().Decode(std::move(bytes));
}

std::string NameAsUtf8(std::string_view name) {
    return ProcessCodePage().NameAsUtf8(name);
}

} // namespace platform
