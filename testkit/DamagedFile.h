// Damage put in place of a database file, for tests of what the tool and the server say about a
// station's damaged copies.
#pragma once

#include <filesystem>

namespace testkit {

enum class Damage { Truncated, Garbage, Fifo, Folder, BrokenLink, ZeroedPage, RowOutsidePage };

// Replaces or alters the file. ZeroedPage and RowOutsidePage damage [HeadInfoSet]'s first data
// page of a log database and leave the file a database that opens. Throws std::runtime_error when
// the damage cannot be made.
void DamageFile(const std::filesystem::path& file, Damage damage);

} // namespace testkit
