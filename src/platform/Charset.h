// 8-bit text of a named character set as UTF-8, through iconv: the one converter for database
// text and archive text. Conversion never fails: a byte the set does not define, or a sequence
// cut off at the end, becomes U+FFFD and conversion goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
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

// A code page for a station's 8-bit text (program files' names and strings, file names), as its
// own converter: none at first, so such text passes through unchanged. Each station has one of
// its own; the process has one more for the Dll* functions (DllSetCodePage). Safe to use from
// several threads: they take turns with the one iconv descriptor, which carries its shift state
// from call to call.
class CodePage {
public:
    CodePage() = default;
    // A code page from an iconv character set name; none when the name is empty or iconv does
    // not know it (Name() tells which).
    explicit CodePage(std::string_view name);
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // An empty name sets none; a name iconv does not know is refused and leaves the setting as
    // it was.
    bool Set(std::string_view name);
    // The name of the code page set now; "" when none is.
    std::string Name() const;
    // 8-bit text: converted from the code page when one is set, else unchanged.
    std::string Decode(std::string bytes) const;
    // A file or folder name as a station's file system holds it, as UTF-8 text for what needs
    // valid UTF-8 (a database server, JSON): unchanged when it is valid UTF-8 already (a share
    // mounted with UTF-8 names gives it so), else converted from the code page when one is set,
    // else with U+FFFD for every byte that is not UTF-8.
    std::string NameAsUtf8(std::string_view name) const;

private:
    mutable std::mutex turns_;
    mutable CharsetToUtf8 converter_;
    std::string name_;
};

// The process's code page: what the Dll* functions and the tool's --codepage set.
CodePage& ProcessCodePage();

// The same, on the process's code page.
bool SetStationCodePage(std::string_view name);
std::string StationCodePageName();
std::string FromStationCodePage(std::string bytes);
std::string NameAsUtf8(std::string_view name);

} // namespace platform
