/*
 * Turns Jet tables and single COleVariant cells into typed column buffers. ReadTable picks the
 * columns and opens a buffer for each, AppendValue grows a buffer one cell at a time, and
 * SettleColumn finishes a buffer once all its rows are in. Each buffer keeps null flags in a
 * separate vector, except Bool columns, which keep none. Texts sit in one run of chars with an end
 * offset per row.
 */
#include "TableColumns.h"

#include "Errors.h"

#include "db/JetEngine.h"
#include "db/JetFormat.h"
#include "platform/DateParts.h"

#include <limits>
#include <string_view>
#include <unordered_map>

namespace pyatsreport {

using db::jet::ColumnType;

// Text, Memo and Guid all become Text; any type code not listed falls to Bytes.
ColumnKind KindOfType(int type) {
    switch (static_cast<ColumnType>(type)) {
    case ColumnType::YesNo:
        return ColumnKind::Bool;
    case ColumnType::Byte:
        return ColumnKind::UInt8;
    case ColumnType::Integer:
        return ColumnKind::Int16;
    case ColumnType::Long:
        return ColumnKind::Int32;
    case ColumnType::Currency:
        return ColumnKind::Currency;
    case ColumnType::Single:
        return ColumnKind::Float32;
    case ColumnType::Double:
        return ColumnKind::Float64;
    case ColumnType::DateTime:
        return ColumnKind::Date;
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        return ColumnKind::Text;
    case ColumnType::Numeric:
        return ColumnKind::Numeric;
    default:
        return ColumnKind::Bytes;
    }
}

namespace {

// The table's column indexes to read, in the order asked.
std::vector<int> ChooseColumns(const db::JetTable& t,
                               const std::optional<std::vector<std::string>>& names) {
    // With no names, every column is chosen in table order. With names, an unknown name is a Key
    // refusal and a repeated one a Value refusal; the repeat check is a linear scan of those
    // already chosen.
    std::vector<int> chosen;
    if (!names) {
        for (std::size_t i = 0; i < t.Columns().size(); ++i)
            chosen.push_back(static_cast<int>(i));
        return chosen;
    }
    for (const std::string& name : *names) {
        int index = t.FindColumn(name);
        if (index < 0)
            throw Refusal(Category::Key, "no column '" + name + "' in table '" + t.Name() + "'");
        for (int c : chosen)
            if (c == index)
                throw Refusal(Category::Value, "column '" + name + "' is named twice");
        chosen.push_back(index);
    }
    return chosen;
}

void AppendRun(ColumnBuffer& c, std::string_view run) {
    // Row r's text is chars[ends[r-1], ends[r]), so an empty or null cell still pushes an end to
    // keep one end per row.
    c.chars.append(run);
    c.ends.push_back(c.chars.size());
}

} // namespace

void AppendValue(ColumnBuffer& c, const COleVariant& v) {
    // VT_NULL and VT_EMPTY both count as null.
    const bool null = v.vt == VT_NULL || v.vt == VT_EMPTY;
    // A null Bool cell is stored as 0 (false) with no flag, so nulls stays empty for Bool columns.
    if (c.kind != ColumnKind::Bool)
        c.nulls.push_back(null ? 1 : 0);
    switch (c.kind) {
    case ColumnKind::Bool:
        c.u8.push_back(!null && v.boolVal != 0 ? 1 : 0);
        break;
    case ColumnKind::UInt8:
        c.u8.push_back(null ? 0 : v.bVal);
        break;
    case ColumnKind::Int16:
        c.i16.push_back(null ? 0 : v.iVal);
        break;
    case ColumnKind::Int32:
        c.i32.push_back(null ? 0 : v.lVal);
        break;
    case ColumnKind::Float32:
        c.f32.push_back(null ? std::numeric_limits<float>::quiet_NaN() : v.fltVal);
        break;
    case ColumnKind::Float64:
        c.f64.push_back(null ? std::numeric_limits<double>::quiet_NaN() : v.dblVal);
        break;
    case ColumnKind::Currency:
        c.i64.push_back(null ? 0 : v.cyVal);
        break;
    case ColumnKind::Date:
        // A null date's 0.0 is only a filler: its null flag is what SettleColumn turns into NaT.
        c.f64.push_back(null ? 0.0 : v.date);
        break;
    case ColumnKind::Text:
    case ColumnKind::Numeric:
        // A Text or Numeric cell that does not hold a BSTR is kept as empty text, with no null
        // flag set.
        AppendRun(c, null || v.vt != VT_BSTR ? std::string_view() : v.strVal.view());
        break;
    case ColumnKind::Bytes:
        AppendRun(c, null ? std::string_view() : std::string_view(v.bytes));
        break;
    }
    ++c.rows;
}

namespace {

// A column of test results or operators repeats a few values many times. The memo is bounded,
// so a column of distinct texts costs no more than a lookup a cell.
void ShareTexts(ColumnBuffer& c) {
    // Texts longer than 64 bytes are never shared. After 4096 distinct texts the memo stops
    // growing: new texts keep kOwnText, while texts already in it still share.
    constexpr std::size_t kMemoLength = 64, kMemoEntries = 4096;
    c.textIds.assign(c.rows, ColumnBuffer::kOwnText);
    c.sharedRows.clear();
    // Memo keys are views into c.chars, which nothing changes during this loop, so they stay
    // valid.
    std::unordered_map<std::string_view, std::uint32_t> memo;
    std::string_view previous;
    std::uint32_t previousId = ColumnBuffer::kOwnText;
    for (std::size_t r = 0; r < c.rows; ++r) {
        if (c.nulls[r])
            continue;
        const std::size_t begin = r == 0 ? 0 : c.ends[r - 1];
        const std::string_view run = std::string_view(c.chars).substr(begin, c.ends[r] - begin);
        if (run.size() > kMemoLength)
            continue;
        // For rows "PASS", "PASS", "FAIL": row 0 gets id 0 and sharedRows [0]; row 1 takes id 0
        // here without a lookup; row 2 gets id 1, and sharedRows becomes [0, 2].
        if (previousId != ColumnBuffer::kOwnText && run == previous) {
            c.textIds[r] = previousId; // a run of equal rows skips the lookup
            continue;
        }
        std::uint32_t id = ColumnBuffer::kOwnText;
        if (auto found = memo.find(run); found != memo.end()) {
            id = found->second;
        } else if (memo.size() < kMemoEntries) {
            id = static_cast<std::uint32_t>(c.sharedRows.size());
            c.sharedRows.push_back(r);
            memo.emplace(run, id);
        }
        c.textIds[r] = id;
        previous = run;
        previousId = id;
    }
}

} // namespace

// Dates become nanoseconds when every one of the column allows it; otherwise the stored numbers
// stay for the slower form, which holds any date.
void SettleColumn(ColumnBuffer& c) {
    // A textIds vector already sized to rows means sharing was done, so settling twice does no
    // extra work.
    if (c.kind == ColumnKind::Text && c.textIds.size() != c.rows)
        ShareTexts(c);
    // datesAsNs keeps a column from being converted a second time.
    if (c.kind != ColumnKind::Date || c.datesAsNs)
        return;
    std::vector<std::int64_t> ns(c.rows);
    for (std::size_t r = 0; r < c.rows; ++r) {
        if (c.nulls[r]) {
            ns[r] = std::numeric_limits<std::int64_t>::min(); // NaT
            continue;
        }
        std::optional<std::int64_t> value = DateNanoseconds(c.f64[r]);
        // A single date out of range leaves the whole column as stored day numbers in f64; the
        // partly filled ns vector is dropped.
        if (!value)
            return;
        ns[r] = *value;
    }
    c.i64 = std::move(ns);
    c.f64 = std::vector<double>();
    c.datesAsNs = true;
}

ColumnBuffer EmptyColumn(const std::string& name, int type, ColumnKind kind) {
    ColumnBuffer c;
    c.name = name;
    c.type = type;
    c.kind = kind;
    return c;
}

std::vector<std::string> TableNames(const CDaoDatabase& db) {
    std::vector<std::string> names;
    for (const CString& name : db.GetTableNames())
        names.push_back(name.str());
    return names;
}

void OpenDatabase(CDaoDatabase& db, const std::string& path,
                  const std::optional<std::string>& password) {
    // Connect strings separate their parts with ';', so such a password would split the string.
    if (password && password->find(';') != std::string::npos)
        throw Refusal(Category::Value,
                      "a password containing ';' cannot be passed in a connect string");
    db.Open(CString(path), FALSE, TRUE, password ? CString(";PWD=" + *password) : CString());
}

TableRead ReadTable(const CDaoDatabase& db, const std::string& table,
                    const std::optional<std::vector<std::string>>& columns) {
    // An unknown table is a Key refusal naming the database.
    const db::TableEntry* entry = db.File()->FindTable(table);
    if (!entry)
        throw Refusal(Category::Key, "no table '" + table + "' in " + db.GetName().str());
    db::JetTable t(db.File(), *entry);
    const std::vector<int> chosen = ChooseColumns(t, columns);
    TableRead read;
    // Buffers follow chosen's order, so read.columns[k] holds the column chosen[k].
    for (int index : chosen) {
        const db::ColumnInfo& info = t.Columns()[static_cast<std::size_t>(index)];
        read.columns.push_back(EmptyColumn(info.name, info.type, KindOfType(info.type)));
    }
    COleVariant v;
    // One variant is reused for every cell; each cell is copied into its buffer by AppendValue.
    while (t.Next()) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            t.Read(chosen[k], v);
            AppendValue(read.columns[k], v);
        }
        ++read.rows;
    }
    // Settling waits for the last row, since both text sharing and the all-or-nothing date check
    // need the whole column.
    for (ColumnBuffer& c : read.columns)
        SettleColumn(c);
    return read;
}

std::optional<std::int64_t> DateNanoseconds(double stored) {
    platform::DateParts p;
    // A stored date that SplitDate cannot split gives nullopt, which keeps the column's dates as
    // stored numbers.
    if (!platform::SplitDate(COleDateTime(stored), p))
        return std::nullopt;
    // datetime64[ns] spans about 1677-09-21 to 2262-04-11, and its lowest value is NaT.
    constexpr long long kMostSeconds = std::numeric_limits<std::int64_t>::max() / 1000000000;
    // kMostSeconds is 9223372036, so the lowest result is -9223372036000000000: above INT64_MIN,
    // which is never produced and so stays NaT. The product is always a whole number of seconds.
    if (p.unixSeconds > kMostSeconds || p.unixSeconds < -kMostSeconds)
        return std::nullopt;
    return static_cast<std::int64_t>(p.unixSeconds) * 1000000000;
}

} // namespace pyatsreport
