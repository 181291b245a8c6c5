/*
 * Damages a database file in place for tests. Most cases replace the size, the contents or the
 * file type outright. Two cases open the bytes with the database engine, find the first data page
 * of HeadInfoSet through its table definition page, and zero that page or move one row's offset
 * before writing the file back.
 */
#include "testkit/DamagedFile.h"

#include "db/ByteView.h"
#include "db/JetEngine.h"
#include "db/JetFormat.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testkit {
namespace {

namespace fs = std::filesystem;

void DamageHeaderRows(const fs::path& file, Damage damage) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    constexpr std::size_t kPage = 4096;
    // A data page belongs to a table when the page number at offset 4 is that table's definition
    // page, so this number identifies HeadInfoSet's pages.
    const std::uint32_t tdef =
        db::JetFile::OpenBytes(bytes, "day", "")->FindTable("HeadInfoSet")->tdefPage;
    const db::ByteView view(bytes);
    std::size_t page = 0;
    // Pages are scanned from 1 and the scan stops at the first match; page 0 is never a candidate,
    // so 0 means none was found.
    for (std::size_t pg = 1; page == 0 && pg < bytes.size() / kPage; ++pg)
        if (view.U8(pg * kPage) == db::jet::kDataPageType && view.U32(pg * kPage + 4) == tdef)
            page = pg;
    if (page == 0)
        throw std::runtime_error(file.string() + " has no data page of HeadInfoSet");
    if (damage == Damage::ZeroedPage) {
        bytes.replace(page * kPage, kPage, std::string(kPage, '\0'));
    } else {
        if (view.U16(page * kPage + db::jet::kJet4.rowCountOffset) < 2)
            throw std::runtime_error(file.string() + ": HeadInfoSet's first page has one row");
        // Skips the two-byte row count and row 0's two-byte entry, landing on row 1's offset
        // entry.
        const std::size_t row1 = page * kPage + db::jet::kJet4.rowCountOffset + 2 + 2;
        bytes[row1] = '\x00'; // row 1 now starts at 0x1F00, past the page's end
        bytes[row1 + 1] = '\x1F';
    }
    // The whole altered buffer replaces the file's contents.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

void DamageFile(const fs::path& file, Damage damage) {
    switch (damage) {
    case Damage::Truncated:
        // With the 4096-byte pages used above, 5000 bytes keep the first page and part of the
        // second; resize_file pads a smaller file with zeros.
        fs::resize_file(file, 5000);
        return;
    case Damage::Garbage: {
        const auto size = fs::file_size(file);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (std::uintmax_t i = 0; i < size; ++i)
            out.put(static_cast<char>((i * 131 + 7) & 0xFF));
        return;
    }
    case Damage::Fifo:
        fs::remove(file);
        // mkfifo is POSIX; a failure throws so the test does not run against the wrong damage.
        if (::mkfifo(file.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO at " + file.string());
        return;
    case Damage::Folder:
        fs::remove(file);
        fs::create_directory(file);
        return;
    case Damage::BrokenLink:
        fs::remove(file);
        // The link points at nothing.mdb beside the file.
        fs::create_symlink(file.parent_path() / "nothing.mdb", file);
        return;
    case Damage::ZeroedPage:
    case Damage::RowOutsidePage:
        DamageHeaderRows(file, damage);
        return;
    }
}

} // namespace testkit
