// 8-bit text of a named character set as UTF-8, through iconv: the one converter for database
// text and archive text. Conversion never fails: a byte the set does not define, or a sequence
// cut off at the end, becomes U+FFFD and conversion goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class CharsetToUtf8 {
public:
    CharsetToUtf8() = default; // converts nothing: Active() is false
    // A converter from an iconv character set name; inactive when iconv does not know it.
    explicit CharsetToUtf8(const char* charset);
    ~CharsetToUtf8();
    CharsetToUtf8(CharsetToUtf8&& other) noexcept;
    CharsetToUtf8& operator=(CharsetToUtf8&& other) noexcept;
    CharsetToUtf8(const CharsetToUtf8&) = delete;
    CharsetToUtf8& operator=(const CharsetToUtf8&) = delete;

    bool Active() const;
    // Appends the UTF-8 form of the bytes to out; only while Active().
    void Append(std::string_view bytes, std::string& out);

private:
    void* cd_ = reinterpret_cast<void*>(std::intptr_t{-1}); // iconv_t; -1 when inactive
};

// The stations' code page for 8-bit text in test programs. None is set at first: such text
// passes through unchanged. An empty name sets none; a name iconv does not know is refused and
// leaves the setting as it was.
bool SetStationCodePage(std::string_view name);
// The name of the code page set now; "" when none is.
std::string StationCodePageName();
// 8-bit text from a station: converted from its code page when one is set, else unchanged.
std::string FromStationCodePage(std::string bytes);
// A file or folder name as a station's file system holds it, as UTF-8 text for what needs valid
// UTF-8 (a database server, JSON): unchanged when it is valid UTF-8 already (a share mounted with
// UTF-8 names gives it so), else converted from the stations' code page when one is set, else
// with U+FFFD for every byte that is not UTF-8.
std::string NameAsUtf8(std::string_view name);

} // namespace platform
