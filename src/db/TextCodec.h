// Text of database files as UTF-8.
//
// Decoding never depends on the environment (libmdb's MDBICONV and MDB_JET3_CHARSET are not
// consulted): Jet 4 text is UCS-2LE or its compressed form, Jet 3 text is in the code page the
// file's header names. Invalid input never fails: it decodes to U+FFFD.
#pragma once

#include "db/ByteView.h"
#include "db/JetFormat.h"
#include "platform/Charset.h"
#include "platform/Utf8.h"

#include <string>
#include <string_view>

namespace db {

using platform::AppendUtf8;

// UCS-2LE (UTF-16LE) bytes; an odd last byte is ignored, a lone surrogate gives U+FFFD.
void Ucs2ToUtf8(ByteView bytes, std::string& out);

// The iconv name of a Windows code page, or null when there is none we trust.
const char* IconvCodePageName(int codePage);

// Converts 8-bit text in one Windows code page. Code page 1252 is built in; others go through
// iconv, and an unknown one is read as 1252.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    void Decode(ByteView bytes, std::string& out);
    int CodePage() const { return codePage_; }

private:
    int codePage_;
    platform::CharsetToUtf8 iconv_; // inactive: the built-in 1252 table
};

// A text value as stored in a row (or a whole long value): Jet 4 plain or compressed UCS-2,
// Jet 3 code-page bytes. Replaces out's content.
void DecodeJetText(ByteView bytes, jet::Version version, CodePageDecoder& codePage,
                   std::string& out);

} // namespace db
