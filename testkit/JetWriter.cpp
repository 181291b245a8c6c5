// Builds a Jet 4 or Jet 3 file in one pass over the rows. Page plan: 0 header, 1 first usage-map
// page, 2 the catalogue's definition (readers look for it there), then per table its first
// definition page, its data pages (long-value pages of its memos in between; its usage map lists
// only the data pages), any reference-map bitmap pages and definition continuation pages; the
// catalogue's own rows come last, once every table's definition page is known.
#include "testkit/JetWriter.h"

#include "testkit/jet/Bytes.h"
#include "testkit/jet/Definition.h"
#include "testkit/jet/Format.h"
#include "testkit/jet/Layout.h"
#include "testkit/jet/LongValues.h"
#include "testkit/jet/PageStore.h"
#include "testkit/jet/Rc4.h"
#include "testkit/jet/RowEncoder.h"
#include "testkit/jet/Text.h"
#include "testkit/jet/UsageMap.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>

namespace testkit::jet {
namespace {

// The constructor checks that the allocator hands out exactly this page for the catalogue
// definition.
constexpr std::uint32_t kCatalogueTdefPage = 2;
// Type value written on every catalogue row, including the catalogue's own.
constexpr std::int64_t kObjectTypeTable = 1;
// Flags that hide a catalogue row from table listings.
constexpr std::int64_t kSystemObjectFlags = static_cast<std::int32_t>(0x80000002u);
constexpr std::size_t kCatalogueNameChars = 128;
const char* const kCatalogueName = "MSysObjects";

// WriteCatalogue encodes rows as tuples in this same order: Id, Name, Type, Flags, LvProp.
std::vector<ColumnDef> CatalogueColumns() {
    return {{"Id", format::kTypeLong, 0},
            {"Name", format::kTypeText, kCatalogueNameChars},
            {"Type", format::kTypeInteger, 0},
            {"Flags", format::kTypeLong, 0},
            {"LvProp", format::kTypeOle, 0}}; // libmdb refuses a catalogue without it
}

// Kept for each added table so the catalogue, written last, can point each name at its definition
// page.
struct WrittenTable {
    std::string name;
    std::uint32_t tdefPage;
};

// Calls `sink` with every row of the table, generated or stored.
template <class Sink> std::size_t ForEachRow(const Table& table, Sink&& sink) {
    // Stored rows are passed as they are; with a generator, one Row buffer is cleared and refilled
    // for each index below rowCount, so the sink must not keep a reference to it past the call.
    // The return value becomes the row count in the definition.
    if (!table.generate) {
        for (const auto& row : table.rows) {
            sink(row);
        }
        return table.rows.size();
    }
    Row row;
    for (std::size_t i = 0; i < table.rowCount; ++i) {
        row.clear();
        table.generate(i, row);
        sink(row);
    }
    return table.rowCount;
}

const format::VersionFormat& FormatOf(const Options& options) {
    // Any version other than Jet3 gets the Jet 4 format.
    return options.version == Version::Jet3 ? format::kJet3 : format::kJet4;
}

class DatabaseBuilder {
public:
    explicit DatabaseBuilder(const Options& options)
        : options_(options), format_(FormatOf(options)), store_(format_) {
        // Pages are taken in a fixed order: 0 for the header, 1 for the shared empty usage map, 2
        // for the catalogue. If the map writer took another page, the catalogue would land off
        // page 2, and the logic_error stops the build.
        store_.Allocate();                          // header, filled last
        emptyMap_ = mapPages_.Add(BuildEmptyMap()); // also takes page 1 before page 2
        const auto cataloguePage = store_.Allocate();
        if (cataloguePage != kCatalogueTdefPage) {
            throw std::logic_error("catalogue definition not on page 2");
        }
    }

    void AddTable(const TableLayout& layout, const Table& table) {
        // The definition page is allocated before any rows, so it comes before the table's data
        // and long-value pages; it is filled only after every row is encoded and the row count and
        // data pages are known.
        const std::uint32_t tdefPage = store_.Allocate();
        RowPageWriter data(store_, tdefPage);
        RowEncoder encoder(layout, options_.compressText, longValues_);
        const std::size_t rows =
            ForEachRow(table, [&](const Row& row) { data.Add(encoder.Encode(row)); });
        FinishTable(layout, format::tdef::kUserTable, tdefPage, data, rows);
        written_.push_back({table.name, tdefPage});
    }

    PageStore& Finish() {
        // Runs after every AddTable: the catalogue needs each table's definition page, and the
        // header is written last over the reserved page 0.
        WriteCatalogue();
        WriteHeader();
        return store_;
    }

private:
    void FinishTable(const TableLayout& layout, std::uint8_t tableType, std::uint32_t tdefPage,
                     const RowPageWriter& data, std::size_t rows) {
        // The table's owned-pages map is stored as a row on the shared map pages, and every table
        // points at the same empty free-pages map.
        const std::string owned = BuildOwnedPagesMap(store_, data.pages());
        DefinitionInfo info{tableType, static_cast<std::uint32_t>(rows), mapPages_.Add(owned),
                            emptyMap_};
        WriteDefinition(store_, tdefPage, BuildDefinition(layout, info));
    }

    void WriteCatalogue() {
        const TableLayout layout =
            MakeLayout(format_, options_.codePage, kCatalogueName, CatalogueColumns());
        RowPageWriter data(store_, kCatalogueTdefPage);
        RowEncoder encoder(layout, options_.compressText, longValues_);
        // The catalogue's own row comes first and carries the system flags; then one row per
        // table, in the order added. A database of 3 tables has 4 catalogue rows.
        data.Add(encoder.Encode({std::int64_t{kCatalogueTdefPage}, std::string(kCatalogueName),
                                 kObjectTypeTable, kSystemObjectFlags, std::monostate{}}));
        for (const auto& t : written_) {
            data.Add(encoder.Encode({std::int64_t{t.tdefPage}, t.name, kObjectTypeTable,
                                     std::int64_t{0}, std::monostate{}}));
        }
        FinishTable(layout, format::tdef::kSystemTable, kCatalogueTdefPage, data,
                    written_.size() + 1);
    }

    void WriteHeader();

    // Held by reference, so the Options passed in must outlive the builder.
    const Options& options_;
    const format::VersionFormat& format_;
    // Declared after format_ and before mapPages_ and longValues_, because those are built from it
    // in declaration order.
    PageStore store_;
    // Map rows are written with 0 in place of an owning definition page.
    RowPageWriter mapPages_{store_, 0};
    std::uint32_t emptyMap_ = 0; // the free-pages map every table shares: none are free
    LongValueWriter longValues_{store_};
    std::vector<WrittenTable> written_;
};

// Jet 4: UCS-2, each 4-byte group masked with the int32 of the creation date's whole days. Jet 3:
// bytes of the code page, under the header's mask alone.
void PutPassword(std::string& page, const Options& options, const format::VersionFormat& f) {
    namespace h = format::header;
    std::u16string units;
    Utf8ToUtf16(options.password, units);
    std::string field;
    if (!f.unicodeText) {
        // Jet 3: the code-page bytes are zero-padded to the field width and stored unmasked here;
        // the RC4 pass in WriteHeader covers them later.
        AppendCodePage(units, options.codePage, field);
        field.resize(f.passwordBytes, '\0');
        PutBytes(page, h::kPassword, field.data(), field.size());
        return;
    }
    AppendUcs2(units, field);
    field.resize(f.passwordBytes, '\0');
    // A creation date of 36526.75 floors to 36526; PutU32 writes it into the first four mask
    // bytes, and field byte i is XORed with mask byte i mod kPasswordMaskWidth.
    std::string mask(h::kPasswordMaskWidth, '\0');
    PutU32(mask, 0,
           static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(options.creationDate))));
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = static_cast<char>(field[i] ^ mask[i % h::kPasswordMaskWidth]);
    }
    PutBytes(page, h::kPassword, field.data(), field.size());
}

void DatabaseBuilder::WriteHeader() {
    namespace h = format::header;
    // The header is built in a scratch page, masked, and then copied over page 0, which was
    // reserved first.
    std::string page(format_.pageSize, '\0');
    PutU8(page, h::kPageType, format::kHeaderPage);
    PutU8(page, h::kMarker, h::kHeaderMarker);
    PutBytes(page, h::kEngineName, h::kEngineNameText, sizeof(h::kEngineNameText));
    PutU32(page, h::kVersion, format_.versionCode);
    PutU16(page, h::kCodePage, static_cast<std::uint16_t>(options_.codePage));
    PutU32(page, h::kPageKey, 0);
    PutPassword(page, options_, format_);
    // The sort-order field is 2 or 4 bytes wide, depending on the version.
    if (format_.sortOrderWidth == 2) {
        PutU16(page, format_.sortOrderAt, static_cast<std::uint16_t>(h::kGeneralSortOrder));
    } else {
        PutU32(page, format_.sortOrderAt, h::kGeneralSortOrder);
    }
    // Only formats that have a creation-date field store it; kAbsent marks the others.
    if (format_.creationDateAt != format::kAbsent) {
        PutF64(page, format_.creationDateAt, options_.creationDate);
    }
    // The RC4 pass covers maskedLength bytes from kMaskedStart, so it must follow every write into
    // that range, the password included.
    auto* masked = reinterpret_cast<std::uint8_t*>(page.data() + h::kMaskedStart);
    Rc4Apply(h::kMaskKey, {masked, format_.maskedLength});
    PutBytes(store_.Page(0), 0, page.data(), page.size());
}

// Checks run before any page is built. The password is counted in UTF-16 units. For Jet 3, each
// character must exist in the code page. The date must be finite, with its whole-day part within
// int32, because PutPassword casts it.
void CheckOptions(const Options& options) {
    std::u16string units;
    Utf8ToUtf16(options.password, units);
    if (units.size() > format::header::kPasswordChars) {
        throw std::invalid_argument("a database password has at most 20 characters");
    }
    if (options.version == Version::Jet3) {
        std::string bytes;
        AppendCodePage(units, options.codePage, bytes); // throws for a character it lacks
    }
    if (!std::isfinite(options.creationDate) ||
        std::floor(options.creationDate) < std::numeric_limits<std::int32_t>::min() ||
        std::floor(options.creationDate) > std::numeric_limits<std::int32_t>::max()) {
        throw std::invalid_argument("creation date out of range");
    }
}

// All layouts are built up front. Stored names are compared after FoldCase, with the catalogue's
// name reserved first, so a clash with it or with another table throws before anything is written.
std::vector<TableLayout> LayoutsOf(const std::vector<Table>& tables, const Options& options) {
    std::vector<TableLayout> layouts;
    std::set<std::u16string> names;
    names.insert(FoldCase(StoredName(kCatalogueName, "table")));
    for (const auto& table : tables) {
        std::vector<ColumnDef> defs;
        for (const auto& column : table.columns) {
            defs.push_back(DefOf(column));
        }
        layouts.push_back(MakeLayout(FormatOf(options), options.codePage, table.name, defs));
        if (!names.insert(FoldCase(layouts.back().storedName)).second) {
            throw std::invalid_argument("two tables named \"" + table.name + "\"");
        }
    }
    return layouts;
}

template <class Consume>
void BuildPages(const std::vector<Table>& tables, const Options& options, Consume&& consume) {
    // Options and layouts are both checked before the builder allocates a page; tables are then
    // added in input order, which sets both page order and catalogue row order.
    CheckOptions(options);
    const auto layouts = LayoutsOf(tables, options);
    DatabaseBuilder builder(options);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        builder.AddTable(layouts[i], tables[i]);
    }
    consume(builder.Finish());
}

} // namespace

std::string BuildDatabase(const std::vector<Table>& tables, const Options& options) {
    std::string bytes;
    // The whole file is taken from the store as one string.
    BuildPages(tables, options, [&](PageStore& store) { bytes = store.Take(); });
    return bytes;
}

// Streams the pages out, so the file is in memory once.
void WriteDatabase(const std::filesystem::path& path, const std::vector<Table>& tables,
                   const Options& options) {
    BuildPages(tables, options, [&](PageStore& store) {
        // The folder and file are created only after every page is built, so a validation error
        // leaves no file; the stream state is checked after close to catch a failed flush.
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path());
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        store.WriteTo(out);
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    });
}

} // namespace testkit::jet
