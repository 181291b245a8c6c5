// The header page of a Jet 3 or Jet 4 file, read by the adaptor itself: version, page size, code
// page and the database password, which libmdb neither checks nor decodes fully.
//
// The header's block at 0x18 is stored under a fixed RC4 mask; inside it, Jet 4 further masks
// the password with the creation date. Throws NotADatabase when the bytes cannot be a header.
#pragma once

#include "db/ByteView.h"
#include "db/JetFormat.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace db {

// The bytes are no Jet 3 or Jet 4 database (wrong page type, unknown version, too short).
struct NotADatabase : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct JetHeader {
    const jet::Format* format = &jet::kJet4; // the version's constants, never null
    int codePage = 1252;
    std::string password; // UTF-8; empty when the database has none
};

// RC4 keystream XORed over data (the header mask uses it).
void Rc4Xor(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length);

// Reads the header from the file's first bytes (at least kHeaderBytesNeeded).
JetHeader ReadJetHeader(ByteView firstBytes);

// The password a connect string gives: the value of its last PWD or OIU key (any letter case)
// in a list of ";KEY=VALUE" parts; empty when there is none.
std::string PasswordFromConnect(std::string_view connect);

} // namespace db
