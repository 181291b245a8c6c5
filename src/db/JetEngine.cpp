#include "db/JetEngine.h"

#include "db/CDaoException.h"
#include "db/Collation.h"
#include "db/TextCodec.h"
#include "platform/FileBytes.h"

#include <mdbtools.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace db {

struct JetFile::Impl {
    MdbHandle* mdb = nullptr; // the file's own handle; tables clone it
    std::string bytes;        // the file's bytes when opened from memory (libmdb reads them)
    JetHeader header;
    CString display;
    std::uint64_t fileSize = 0;
    std::vector<TableEntry> tables;
    std::unique_ptr<CodePageDecoder> codePage; // Jet 3 text
    mutable std::mutex strayLock; // tables of one file may be walked on several threads
    std::vector<JetFile::StrayPage> strays;

    ~Impl() {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

// libmdb reads MDBOPTS at each thread's first call and takes the value apart in place: its
// debug options print hex dumps to standard output, use_index would steer what it reads, and two
// threads starting at once would both write into that one string. It is removed once, while the
// library is loaded and before a host's threads can call in; after that no call touches the
// environment.
[[gnu::constructor]] void HideLibmdbOptions() {
    unsetenv("MDBOPTS");
}

// Whether a page number names a page of the file other than the header.
bool PageInFile(std::uint32_t page, std::uint64_t fileSize, std::size_t pageSize) {
    return page != 0 && page < fileSize / pageSize;
}

// Where a row of a data page lies, from the page's row table (the entry's flags too). Row 0 ends
// at the page's end, every other row where the one before it starts.
struct RowBounds {
    std::size_t start = 0, end = 0;
    bool deleted = false;
};
RowBounds RowBoundsOf(ByteView page, const jet::Format& format, std::uint16_t row) {
    const std::size_t table = format.rowCountOffset + jet::kRowCountWidth;
    std::uint16_t raw = page.U16(table + jet::kRowOffsetWidth * row);
    RowBounds b;
    b.start = raw & jet::kRowOffsetMask;
    b.deleted = (raw & jet::kRowDeletedFlag) != 0;
    b.end = row == 0 ? format.pageSize
                     : page.U16(table + jet::kRowOffsetWidth * (row - 1u)) & jet::kRowOffsetMask;
    return b;
}

// libmdb decodes names (columns) with the iconv descriptors of its handle, which it opens from
// the MDBICONV variable; replace them so names arrive as UTF-8 whatever the environment says.
void UseUtf8Names(MdbHandle* mdb, const JetHeader& header) {
    mdb_iconv_close(mdb);
    const char* stored = "UCS-2LE";
    if (header.format->version == jet::Version::Jet3) {
        stored = IconvCodePageName(header.codePage);
        if (!stored)
            stored = "CP1252";
    }
    mdb->iconv_in = iconv_open("UTF-8", stored);
    mdb->iconv_out = iconv_open(stored, "UTF-8");
}

// A catalogue number as an integer; anything that is not a finite number gives 0.
std::int64_t WholeNumber(const COleVariant& v) {
    double d = v.ToDouble();
    return std::isfinite(d) && std::fabs(d) < 9.0e18 ? static_cast<std::int64_t>(d) : 0;
}

// Checks the header; returns it.
JetHeader CheckHeader(std::string_view firstBytes, std::uint64_t fileSize, const CString& display) {
    JetHeader header;
    try {
        header = ReadJetHeader(ByteView(firstBytes));
    } catch (const NotADatabase& e) {
        throw CDaoException::NotADatabase(display, e.what());
    }
    // Page 2 holds the catalogue's definition; a file without it is no database.
    if (!PageInFile(jet::kCataloguePage, fileSize, header.format->pageSize))
        throw CDaoException::NotADatabase(display, "the file is too short to hold a catalogue");
    return header;
}

} // namespace

JetFile::JetFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JetFile::~JetFile() = default;

const JetHeader& JetFile::Header() const {
    return impl_->header;
}
const CString& JetFile::Display() const {
    return impl_->display;
}
std::uint64_t JetFile::FileSize() const {
    return impl_->fileSize;
}
const std::vector<TableEntry>& JetFile::Tables() const {
    return impl_->tables;
}

std::vector<JetFile::StrayPage> JetFile::StrayPages() const {
    const std::lock_guard lock(impl_->strayLock);
    return impl_->strays;
}

const TableEntry* JetFile::FindTable(std::string_view name) const {
    for (const TableEntry& t : impl_->tables)
        if (EqualNoCase(t.name, name))
            return &t;
    return nullptr;
}

std::shared_ptr<JetFile> JetFile::OpenPath(const std::string& osPath, const CString& display,
                                           const std::string& password) {
    platform::ReadOnlyFile source;
    if (!source.Open(osPath)) {
        if (source.Failure() == platform::ReadOnlyFile::Error::NotFound)
            throw CDaoException::FileNotFound(display);
        throw CDaoException::CannotOpen(display, source.FailureText().c_str());
    }

    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->fileSize = source.Size();
    std::string prefix(jet::kHeaderBytesNeeded, '\0');
    prefix.resize(source.ReadAt(0, prefix.data(), prefix.size()).bytes);
    impl->header = CheckHeader(prefix, impl->fileSize, display);

    // libmdb opens by name and searches MDBPATH for a name that does not exist: give it the
    // file we checked by a name that pins it, so it reads exactly this file, read-only.
    const std::string name = source.PinnedName();
    impl->mdb = mdb_open(name.c_str(), MDB_NOFLAGS);
    if (!impl->mdb)
        throw CDaoException::NotADatabase(display, "the file cannot be read as a database");
    auto file = std::shared_ptr<JetFile>(new JetFile(std::move(impl)));
    file->ReadCatalogue(file);
    file->CheckPassword(password);
    return file;
}

std::shared_ptr<JetFile> JetFile::OpenBytes(std::string bytes, const CString& display,
                                            const std::string& password) {
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->fileSize = bytes.size();
    impl->header = CheckHeader(bytes, impl->fileSize, display);
    impl->bytes = std::move(bytes);
    impl->mdb = mdb_open_buffer(impl->bytes.data(), impl->bytes.size(), MDB_NOFLAGS);
    if (!impl->mdb)
        throw CDaoException::NotADatabase(display, "the bytes cannot be read as a database");
    auto file = std::shared_ptr<JetFile>(new JetFile(std::move(impl)));
    file->ReadCatalogue(file);
    file->CheckPassword(password);
    return file;
}

// After the catalogue was read, so a file that only looks like a header (whose password bytes
// unmask to noise) is reported as what it is rather than as password-protected.
void JetFile::CheckPassword(const std::string& password) const {
    const std::string& stored = impl_->header.password;
    if (!stored.empty() && password != stored)
        throw CDaoException::WrongPassword(impl_->display, !password.empty());
}

void JetFile::ReadCatalogue(const std::shared_ptr<JetFile>& self) {
    try {
        ReadCatalogueRows(self);
    } catch (const CDaoException& e) {
        if (e.GetKind() != CDaoException::damaged)
            throw;
        throw CDaoException::NotADatabase(impl_->display, "its catalogue cannot be read");
    }
}

void JetFile::ReadCatalogueRows(const std::shared_ptr<JetFile>& self) {
    impl_->codePage = std::make_unique<CodePageDecoder>(impl_->header.codePage);
    UseUtf8Names(impl_->mdb, impl_->header);
    JetTable catalogue(self, TableEntry{"MSysObjects", jet::kCataloguePage, 0x80000002u});
    int id = catalogue.FindColumn("Id");
    int name = catalogue.FindColumn("Name");
    int type = catalogue.FindColumn("Type");
    int flags = catalogue.FindColumn("Flags");
    if (id < 0 || name < 0 || type < 0 || flags < 0)
        throw CDaoException::NotADatabase(impl_->display, "the catalogue lacks its columns");
    constexpr int kTableObject = 1;
    COleVariant v;
    while (catalogue.Next()) {
        catalogue.Read(type, v);
        if (WholeNumber(v) != kTableObject)
            continue;
        TableEntry entry;
        catalogue.Read(id, v);
        entry.tdefPage = static_cast<std::uint32_t>(WholeNumber(v)) & jet::kPageNumberMask;
        catalogue.Read(flags, v);
        entry.flags = static_cast<std::uint32_t>(WholeNumber(v));
        catalogue.Read(name, v);
        entry.name = v.strVal.str();
        if (!entry.name.empty() && entry.tdefPage != 0)
            impl_->tables.push_back(std::move(entry));
    }
}

struct JetTable::Impl {
    std::shared_ptr<JetFile> file;
    MdbHandle* mdb = nullptr; // a clone of the file's handle: its own page buffers
    MdbCatalogEntry entry{};  // what libmdb's table reader needs
    MdbTableDef* table = nullptr;
    std::string name;
    std::vector<ColumnInfo> columns;
    std::vector<MdbField> fields;        // the current row, cracked by libmdb
    std::vector<int> columnNumbers;      // each column's bit in a row's null mask
    int rowColumns = 0;                  // columns the current row was written with
    const jet::Format* format = nullptr; // the file's
    std::size_t pageSize = 0;
    std::uint32_t tdefPage = 0;
    bool everyPage = false; // the usage map is of an unknown kind: walk every page
    std::uint32_t page = 0; // page in mdb->pg_buf that the walk is on; 0 before the first
    std::uint16_t pageRows = 0;
    std::uint16_t nextRow = 0;
    std::uint64_t rowsRead = 0; // by the walk since the last Rewind
    bool ended = false;
    bool haveRow = false;
    RowId current;
    std::size_t rowStart = 0, rowEnd = 0;
    std::string scratch; // long value bytes
    std::string text;    // decoded text

    ~Impl() {
        if (table)
            mdb_free_tabledef(table);
        if (mdb)
            mdb_close(mdb);
    }

    [[noreturn]] void Damaged(const std::string& what) const {
        throw CDaoException::Damaged(file->Display(), "table '" + name + "': " + what);
    }
    // Damage found by the walk: the rows after it are not read.
    [[noreturn]] void RowsLost(const std::string& what) const {
        Damaged(what + "; " + std::to_string(rowsRead) + " of its " +
                std::to_string(table->num_rows) + " rows were read before it");
    }
    ByteView PageView() const { return ByteView(mdb->pg_buf, pageSize); }
    bool PageInFile(std::uint32_t pg) const {
        return db::PageInFile(pg, file->FileSize(), pageSize);
    }

    void CheckDefinition(std::uint32_t tdefPage);
    std::uint32_t NextMapPage(std::uint32_t after);
    std::uint32_t NextDataPage(std::uint32_t after);
    bool LoadRow(std::uint32_t pg, std::uint16_t row);
    // A column added after the row was written: its null-mask bit is not in the row.
    bool Absent(std::size_t i) const { return columnNumbers[i] >= rowColumns; }
    ByteView FieldBytes(std::size_t i) const;
    ByteView LongValueRow(std::uint32_t pointer);
    void ReadLongValue(ByteView field);
    void Decode(int column, ByteView value, COleVariant& out);
};

JetTable::JetTable(std::shared_ptr<JetFile> file, const TableEntry& entry)
    : impl_(std::make_unique<Impl>()) {
    Impl& t = *impl_;
    t.file = std::move(file);
    t.name = entry.name;
    const JetHeader& header = t.file->Header();
    t.format = header.format;
    t.pageSize = header.format->pageSize;
    t.mdb = mdb_clone_handle(t.file->impl_->mdb);
    UseUtf8Names(t.mdb, header);
    t.tdefPage = entry.tdefPage;
    t.CheckDefinition(entry.tdefPage);

    t.entry.mdb = t.mdb;
    t.entry.object_type = MDB_TABLE;
    t.entry.table_pg = entry.tdefPage;
    std::snprintf(t.entry.object_name, sizeof t.entry.object_name, "%s", entry.name.c_str());
    t.table = mdb_read_table(&t.entry);
    if (!t.table)
        t.Damaged("its definition cannot be read");
    // An empty usage map row leaves libmdb a null map that its page walk dereferences.
    if (!t.table->usage_map || t.table->map_sz == 0)
        t.Damaged("its usage map is empty");
    // A map of a kind libmdb does not know: it reads every page, as libmdb would.
    t.everyPage = t.table->usage_map[0] > 1;
    // libmdb's page walk stops quietly at a page it cannot read, so a file cut short would read
    // as a shorter table: every page the map names must lie inside the file. Walking it once
    // here also proves the walk ends before any row is read.
    for (std::uint32_t pg = 0; (pg = t.NextMapPage(pg)) != 0;) {
    }
    if (!mdb_read_columns(t.table))
        t.Damaged("its column definitions cannot be read");
    for (unsigned i = 0; i < t.table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.table->columns, i));
        t.columns.push_back(ColumnInfo{col->name, col->col_type, col->col_size});
        t.columnNumbers.push_back(col->col_num);
    }
    t.fields.resize(t.columns.size());
    mdb_rewind_table(t.table);
}

JetTable::~JetTable() = default;

// libmdb allocates from the definition's counts without bounds; refuse absurd ones first.
void JetTable::Impl::CheckDefinition(std::uint32_t tdefPage) {
    if (!PageInFile(tdefPage) || !mdb_read_pg(mdb, tdefPage))
        Damaged("its definition lies outside the file");
    ByteView def = PageView();
    if (def.U8(0) != jet::kTdefPageType)
        Damaged("its definition page is not a table definition");
    const jet::TdefLayout& layout = format->tdef;
    if (def.U16(layout.numColumns) > jet::kMaxColumns)
        Damaged("it claims more columns than a table can have");
    if (def.U32(layout.numRealIndexes) > jet::kMaxRealIndexes)
        Damaged("it claims more indexes than a table can have");
}

const std::string& JetTable::Name() const {
    return impl_->name;
}
const std::vector<ColumnInfo>& JetTable::Columns() const {
    return impl_->columns;
}

int JetTable::FindColumn(std::string_view name) const {
    for (std::size_t i = 0; i < impl_->columns.size(); ++i)
        if (EqualNoCase(impl_->columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

void JetTable::Rewind() {
    mdb_rewind_table(impl_->table);
    impl_->page = 0;
    impl_->pageRows = impl_->nextRow = 0;
    impl_->rowsRead = 0;
    impl_->ended = false;
    impl_->haveRow = false;
}

bool JetTable::Next() {
    Impl& t = *impl_;
    t.haveRow = false;
    if (t.ended || t.columns.empty())
        return false;
    for (;;) {
        if (t.page == 0 || t.nextRow >= t.pageRows) {
            std::uint32_t pg = t.NextDataPage(t.page);
            if (pg == 0) {
                t.ended = true;
                // Access keeps the definition's count exact (measured on Access-made files), so
                // fewer rows mean rows the damage hid: a page's row count or owner overwritten.
                if (t.rowsRead < t.table->num_rows)
                    t.Damaged(std::to_string(t.table->num_rows - t.rowsRead) + " of its " +
                              std::to_string(t.table->num_rows) +
                              " rows are missing from its pages (" + std::to_string(t.rowsRead) +
                              " read)");
                return false;
            }
            t.page = pg;
            const std::size_t count = t.PageView().U16(t.format->rowCountOffset);
            if (t.format->rowCountOffset + jet::kRowCountWidth + count * jet::kRowOffsetWidth >
                    t.pageSize ||
                count > jet::kMaxRowsPerPage)
                t.RowsLost("page " + std::to_string(pg) + " claims " + std::to_string(count) +
                           " rows, more than it can hold");
            t.pageRows = static_cast<std::uint16_t>(count);
            t.nextRow = 0;
            continue; // a page may hold no rows
        }
        // A Seek in between may have loaded another page into the buffer.
        if (!mdb_read_pg(t.mdb, t.page))
            t.Damaged("a data page can no longer be read");
        std::uint16_t row = t.nextRow++;
        if (t.LoadRow(t.page, row)) {
            t.current = RowId{t.page, row};
            ++t.rowsRead;
            return true;
        }
    }
}

RowId JetTable::Current() const {
    return impl_->current;
}

void JetTable::Seek(RowId id) {
    Impl& t = *impl_;
    t.haveRow = false;
    if (!mdb_read_pg(t.mdb, id.page))
        t.Damaged("a row's page can no longer be read");
    if (!t.LoadRow(id.page, id.row))
        t.Damaged("a row can no longer be found");
    t.current = id;
}

// The page the usage map names after `after` (0: the first), or 0 at its end. libmdb answers
// what a damaged map says, which may be the same page again or one before it: the pages must
// come in increasing order and lie inside the file, so a walk ends within the file's pages.
std::uint32_t JetTable::Impl::NextMapPage(std::uint32_t after) {
    std::uint32_t next = after + 1;
    if (everyPage)
        return PageInFile(next) ? next : 0;
    gint32 pg = mdb_map_find_next(mdb, table->usage_map, table->map_sz, after);
    if (pg == 0)
        return 0;
    if (pg < 0)
        Damaged("its usage map names a map page outside the file");
    next = static_cast<std::uint32_t>(pg);
    if (next <= after)
        Damaged("its usage map names page " + std::to_string(next) + " after page " +
                std::to_string(after));
    if (!PageInFile(next))
        Damaged("its rows go on beyond the end of the file (page " + std::to_string(next) + ")");
    return next;
}

// The next page after `after` that holds rows of this table, read into mdb->pg_buf; 0 at the
// end. libmdb's own walk trusts the map; this one is bounded by the file's pages.
std::uint32_t JetTable::Impl::NextDataPage(std::uint32_t after) {
    for (std::uint32_t pg = after; (pg = NextMapPage(pg)) != 0;) {
        if (!mdb_read_pg(mdb, pg))
            Damaged("a data page can no longer be read");
        ByteView p = PageView();
        if (p.U8(0) == jet::kDataPageType && p.U32(4) == tdefPage)
            return pg;
        if (everyPage)
            continue;
        // Real files name the odd data page of another table (libmdb skips it too); any other
        // page where the map says rows are is a page that lost them.
        if (p.U8(0) == jet::kDataPageType) {
            JetFile::Impl& f = *file->impl_;
            const std::lock_guard lock(f.strayLock);
            if (std::none_of(f.strays.begin(), f.strays.end(), [&](const JetFile::StrayPage& s) {
                    return s.page == pg && s.table == name;
                }))
                f.strays.push_back({name, pg});
            continue;
        }
        RowsLost("page " + std::to_string(pg) +
                 ", which its usage map names, is not a data page: the rows it held are lost");
    }
    return 0;
}

// Locates and cracks one row of page pg, which is in mdb->pg_buf; false for a deleted slot.
bool JetTable::Impl::LoadRow(std::uint32_t pg, std::uint16_t row) {
    const RowBounds b = RowBoundsOf(PageView(), *format, row);
    if (b.deleted)
        return false;
    // libmdb skips a live row whose offsets make no sense; Access never writes one (deleted
    // rows are the only empty ones in its files), so it is a row lost to damage.
    const std::size_t rowTableEnd =
        format->rowCountOffset + jet::kRowCountWidth +
        jet::kRowOffsetWidth * std::size_t{PageView().U16(format->rowCountOffset)};
    auto where = [&] { return "row " + std::to_string(row) + " of page " + std::to_string(pg); };
    if (b.start < rowTableEnd || b.start >= pageSize || b.end > pageSize)
        RowsLost(where() + " lies outside its page");
    if (b.start >= b.end)
        RowsLost(where() + " overlaps the row before it");
    const std::size_t start = b.start, end = b.end;
    rowColumns = mdb_crack_row(table, static_cast<int>(start), end - start, fields.data());
    if (rowColumns < 0)
        RowsLost(where() + " cannot be taken apart");
    rowStart = start;
    rowEnd = end;
    haveRow = true;
    return true;
}

// libmdb's field positions come from the row's own offset table: check one against the row
// before its bytes are read.
ByteView JetTable::Impl::FieldBytes(std::size_t i) const {
    const MdbField& f = fields[i];
    std::size_t need = jet::FixedSize(columns[i].type);
    if (f.siz < 0 || f.start < 0 || static_cast<std::size_t>(f.start) < rowStart ||
        static_cast<std::size_t>(f.start) + static_cast<std::size_t>(f.siz) > rowEnd ||
        static_cast<std::size_t>(f.siz) < need)
        Damaged("a value of column '" + columns[i].name + "' lies outside its row");
    return PageView().Sub(static_cast<std::size_t>(f.start), static_cast<std::size_t>(f.siz));
}

bool JetTable::IsNull(int column) const {
    const Impl& t = *impl_;
    auto i = static_cast<std::size_t>(column);
    if (t.columns[i].type == MDB_BOOL)
        return false;
    return t.Absent(i) || t.fields[i].is_null;
}

void JetTable::Read(int column, COleVariant& out) {
    Impl& t = *impl_;
    auto i = static_cast<std::size_t>(column);
    const MdbField& f = t.fields[i];
    if (t.columns[i].type == MDB_BOOL) {
        // Yes/No lives in the null mask alone: a set bit is Yes.
        out.SetBool(!t.Absent(i) && !f.is_null);
        return;
    }
    if (t.Absent(i) || f.is_null) {
        out.SetNull();
        return;
    }
    ByteView bytes = t.FieldBytes(i);
    try {
        t.Decode(column, bytes, out);
    } catch (const DamagedData& e) {
        t.Damaged("column '" + t.columns[i].name + "': " + e.what());
    }
}

void JetTable::Impl::Decode(int column, ByteView v, COleVariant& out) {
    const JetHeader& header = file->Header();
    switch (static_cast<jet::ColumnType>(columns[static_cast<std::size_t>(column)].type)) {
    case jet::ColumnType::Byte:
        out.SetByte(v.U8(0));
        return;
    case jet::ColumnType::Integer:
        out.SetShort(v.I16(0));
        return;
    case jet::ColumnType::Long:
        out.SetLong(v.I32(0));
        return;
    case jet::ColumnType::Currency:
        out.SetCurrency(v.I64(0));
        return;
    case jet::ColumnType::Single:
        out.SetSingle(v.F32(0));
        return;
    case jet::ColumnType::Double:
        out.SetDouble(v.F64(0));
        return;
    case jet::ColumnType::DateTime:
        out.SetDate(v.F64(0));
        return;
    case jet::ColumnType::Text:
        DecodeJetText(v, header.format->version, *file->impl_->codePage, text);
        out.SetText(text);
        return;
    case jet::ColumnType::Memo:
        ReadLongValue(v);
        DecodeJetText(ByteView(scratch), header.format->version, *file->impl_->codePage, text);
        out.SetText(text);
        return;
    case jet::ColumnType::Ole:
        ReadLongValue(v);
        out.SetBytes(scratch);
        return;
    case jet::ColumnType::Guid: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      v.U32(0), v.U16(4), v.U16(6), v.U8(8), v.U8(9), v.U8(10), v.U8(11), v.U8(12),
                      v.U8(13), v.U8(14), v.U8(15));
        out.SetText(buf);
        return;
    }
    case jet::ColumnType::Numeric: {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, column));
        int start = static_cast<int>(v.data() - mdb->pg_buf);
        char* s = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
        out.SetText(s ? s : "");
        g_free(s);
        return;
    }
    default:
        out.SetBytes(std::string(v.Chars()));
        return;
    }
}

// The row a long value pointer names (page << 8 | row), as a view into mdb->alt_pg_buf that
// stays valid until the next long value row is read.
ByteView JetTable::Impl::LongValueRow(std::uint32_t pointer) {
    std::uint32_t pg = pointer >> jet::kRowPointerPageShift;
    auto row = static_cast<std::uint16_t>(pointer & jet::kRowPointerRowMask);
    if (!PageInFile(pg) || mdb_read_alt_pg(mdb, pg) != static_cast<ssize_t>(pageSize))
        throw DamagedData("a long value points outside the file");
    ByteView p(mdb->alt_pg_buf, pageSize);
    if (p.U8(0) != jet::kDataPageType || row >= p.U16(format->rowCountOffset))
        throw DamagedData("a long value points to no row");
    const RowBounds b = RowBoundsOf(p, *format, row);
    if (b.start > b.end)
        throw DamagedData("a long value row has a negative length");
    return p.Sub(b.start, b.end - b.start);
}

// The whole content of a Memo or OLE field into scratch. Its stated length is capped by the
// file's size, and a chain that comes back to a row it passed is refused (Brent's cycle test),
// so neither a hang nor an allocation beyond the file is possible.
void JetTable::Impl::ReadLongValue(ByteView field) {
    scratch.clear();
    std::uint32_t head = field.U32(0);
    std::size_t length = head & jet::kLongValueLengthMask;
    if (length > file->FileSize())
        throw DamagedData("a long value is longer than the file");
    if (head & jet::kLongValueInline) {
        scratch.assign(field.Sub(jet::kLongValueHeader, length).Chars());
        return;
    }
    std::uint32_t pointer = field.U32(4);
    if (head & jet::kLongValueOnePage) {
        scratch.assign(LongValueRow(pointer).Sub(0, length).Chars());
        return;
    }
    std::uint32_t tortoise = pointer;
    std::size_t power = 1, steps = 0;
    while (scratch.size() < length) {
        if (pointer == 0)
            throw DamagedData("a long value ends before its length");
        ByteView row = LongValueRow(pointer);
        if (row.size() <= jet::kLongValueChainLink)
            throw DamagedData("a long value row holds no data");
        std::size_t take = std::min(row.size() - jet::kLongValueChainLink, length - scratch.size());
        scratch.append(row.Sub(jet::kLongValueChainLink, take).Chars());
        pointer = row.U32(0);
        if (pointer == tortoise && pointer != 0)
            throw DamagedData("a long value's rows form a loop");
        if (++steps == power) {
            tortoise = pointer;
            power *= 2;
            steps = 0;
        }
    }
}

} // namespace db
