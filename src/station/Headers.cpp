#include "station/Headers.h"

#include "api/HeaderValue.h"
#include "db/CUUTRetestDao.h"
#include "db/Collation.h"
#include "db/Dao.h"
#include "db/JetFormat.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "platform/FileSystem.h"
#include "station/DayCache.h"
#include "station/ReaderPool.h"
#include "station/StationFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_map>

namespace atsreport::station {
namespace {

using db::jet::ColumnType;

constexpr const char* kAllHeaderRows = "SELECT * FROM [HeadInfoSet]";

// A field name as a field read takes it: brackets optional, letter case ignored.
bool SameField(std::string_view column, std::string_view asked) {
    if (asked.size() >= 2 && asked.front() == '[' && asked.back() == ']')
        asked = asked.substr(1, asked.size() - 2);
    return db::EqualNoCase(column, asked);
}

// A number converted into an integer storage: saturated at its bounds, NaN as 0.
template <class T> T Saturated(double v) {
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// ---- one unit ----

// The retest record of the unit; false with the status set when there is none to follow.
bool FindTest(const frame::StationFiles& files, const CString& tp, std::string_view serialNo,
              bool last, UnitHeader& unit) {
    CUUTRetestDao retests;
    retests.m_strDBPath = files.paths.TestInfoDb(tp);
    CString date;
    int times = 0;
    const std::size_t shownBefore = unit.messages.size();
    if (last)
        retests.FindLastTest(CString(serialNo), date, times);
    else
        retests.FindFirstTest(CString(serialNo), date, times);
    if (unit.messages.size() > shownBefore) {
        // The retest records could not be read: what was shown is the error.
        Messages shown(unit.messages.begin() + static_cast<std::ptrdiff_t>(shownBefore),
                       unit.messages.end());
        unit.messages.resize(shownBefore);
        unit.status = UnitStatus::Failed;
        unit.error = Joined(shown);
        unit.fileMissing =
            platform::KindOfOsPath(platform::MapToOsPath(retests.m_strDBPath.view())) ==
            platform::EntryKind::Missing;
        return false;
    }
    if (date.IsEmpty()) {
        unit.status = UnitStatus::NoRetestRecord;
        return false;
    }
    unit.date = date.str();
    unit.times = times;
    return true;
}

void ReadUnitRow(std::string_view serialNo, bool last, UnitHeader& unit) {
    try {
        CDaoDatabase database;
        database.Open(CString(unit.path));
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, api::HeaderRowSql(CString(serialNo), last ? 1 : 0), 0);
        if (rs.IsEOF()) {
            unit.status = UnitStatus::NoRow;
            return;
        }
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            HeaderField field;
            CDaoFieldInfo info;
            rs.GetFieldInfo(i, info);
            field.name = info.m_strName.str();
            field.type = info.m_nType;
            rs.GetFieldValue(i, field.value);
            unit.fields.push_back(std::move(field));
        }
        unit.status = UnitStatus::Found;
    } catch (const CDaoException& e) {
        unit.fields.clear();
        unit.status = UnitStatus::Failed;
        unit.error = e.GetDescription().str();
        unit.fileMissing = e.GetKind() == CDaoException::fileNotFound;
    }
}

// ---- rows over a period ----

void ReadDay(const LogDay& day, const HeaderQuery& query, HeaderDay& out) {
    out.day = day;
    out.error.clear();
    out.rows = 0;
    try {
        CDaoDatabase database;
        database.Open(CString(day.path));
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, kAllHeaderRows, 0);
        std::vector<int> indexes;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            CDaoFieldInfo info;
            rs.GetFieldInfo(i, info);
            const std::string name = info.m_strName.str();
            bool wanted = query.columns.empty();
            for (const std::string& asked : query.columns)
                wanted = wanted || SameField(name, asked);
            if (!wanted)
                continue;
            if (indexes.size() == out.columns.size())
                out.columns.emplace_back();
            HeaderColumn& column = out.columns[indexes.size()];
            column.Clear();
            column.name = name;
            column.type = info.m_nType;
            column.kind = KindOfType(info.m_nType);
            indexes.push_back(i);
        }
        out.columns.resize(indexes.size());
        COleVariant value;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            for (std::size_t c = 0; c < indexes.size(); ++c) {
                rs.GetFieldValue(indexes[c], value);
                out.columns[c].Append(value);
            }
            ++out.rows;
        }
    } catch (const CDaoException& e) {
        out.error = e.GetDescription().str();
        out.columns.clear();
        out.rows = 0;
    }
}

// Kinds a Double holds (Yes/No as 0 and 1): two columns of such kinds merge as Double.
bool PromotesToDouble(ValueKind kind) {
    return kind != ValueKind::Text && kind != ValueKind::Decimal && kind != ValueKind::Bytes &&
           kind != ValueKind::Date;
}

// Appends every row of from to to, as text when to holds text of other kinds' values.
void AppendRows(HeaderColumn& to, const HeaderColumn& from, bool asText) {
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from.null[row]) {
            to.AppendNull();
        } else if (asText) {
            COleVariant text;
            text.SetText(from.Value(row).ToText().str());
            to.Append(text);
        } else {
            to.Append(from.Value(row));
        }
    }
}

// The column rebuilt with values of another kind.
void Promote(HeaderColumn& column, ValueKind kind) {
    HeaderColumn promoted;
    promoted.name = column.name;
    promoted.kind = kind;
    promoted.type =
        static_cast<int>(kind == ValueKind::Double ? ColumnType::Double : ColumnType::Memo);
    AppendRows(promoted, column, kind == ValueKind::Text);
    column = std::move(promoted);
}

// Appends a day's rows to the table's columns.
void AppendDay(HeaderTable& table, std::unordered_map<std::string, std::size_t>& byName,
               const HeaderDay& day) {
    const std::size_t before = table.logDate.size();
    std::vector<bool> filled(table.columns.size(), false);
    for (const HeaderColumn& column : day.columns) {
        auto [it, added] = byName.try_emplace(db::FoldCase(column.name), table.columns.size());
        if (added) {
            HeaderColumn merged;
            merged.name = column.name;
            merged.type = column.type;
            merged.kind = column.kind;
            for (std::size_t row = 0; row < before; ++row)
                merged.AppendNull();
            table.columns.push_back(std::move(merged));
            filled.push_back(false);
        }
        HeaderColumn& merged = table.columns[it->second];
        if (merged.kind != column.kind)
            Promote(merged, PromotesToDouble(merged.kind) && PromotesToDouble(column.kind)
                                ? ValueKind::Double
                                : ValueKind::Text);
        const bool asText = merged.kind == ValueKind::Text && column.kind != ValueKind::Text;
        AppendRows(merged, column, asText);
        filled[it->second] = true;
    }
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        if (!filled[c])
            for (std::size_t row = 0; row < day.rows; ++row)
                table.columns[c].AppendNull();
    table.logDate.insert(table.logDate.end(), day.rows, day.day.datePart);
}

} // namespace

// ---- UnitHeader ----

const HeaderField* UnitHeader::Find(std::string_view name) const {
    for (const HeaderField& field : fields)
        if (SameField(field.name, name))
            return &field;
    return nullptr;
}

bool UnitHeader::Text(std::string_view varName, std::string& text) const {
    if (varName == api::kModelNameVar) {
        text = modelName;
        return true;
    }
    const HeaderField* field = Find(varName);
    if (!field)
        return false;
    text = api::HeaderVarText(varName, field->value).str();
    return true;
}

UnitHeader ReadUnitHeader(const Station& station, std::string_view tp, std::string_view serialNo,
                          bool last) {
    UnitHeader unit;
    LibraryCall call(station, unit.messages, Access::Read); // reads log databases only
    const CString name(tp);
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name)) {
        unit.error = "\"" + std::string(tp) + "\" cannot name a test program";
        return unit;
    }
    const frame::StationFiles files = FilesOf(station);
    if (!FindTest(files, name, serialNo, last, unit))
        return unit;
    unit.path = files.paths.LogDb(name, CString(unit.date)).str();
    ReadUnitRow(serialNo, last, unit);
    CString model;
    int lamps = 0, multiUut = 0;
    LoadTPSourceInfo(files, name, 1, model, lamps, multiUut);
    unit.modelName = model.str();
    for (HeaderField& field : unit.fields)
        unit.Text(field.name, field.text);
    return unit;
}

// ---- HeaderColumn ----

ValueKind KindOfType(int jetType) {
    switch (static_cast<ColumnType>(jetType)) {
    case ColumnType::YesNo:
        return ValueKind::Bool;
    case ColumnType::Byte:
        return ValueKind::Byte;
    case ColumnType::Integer:
        return ValueKind::Short;
    case ColumnType::Long:
        return ValueKind::Long;
    case ColumnType::Currency:
        return ValueKind::Currency;
    case ColumnType::Single:
        return ValueKind::Single;
    case ColumnType::Double:
        return ValueKind::Double;
    case ColumnType::DateTime:
        return ValueKind::Date;
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        return ValueKind::Text;
    case ColumnType::Numeric:
        return ValueKind::Decimal;
    default:
        return ValueKind::Bytes;
    }
}

void HeaderColumn::AppendNull() {
    COleVariant null;
    null.SetNull();
    Append(null);
}

void HeaderColumn::Append(const COleVariant& v) {
    const bool isNull = v.IsNull() || v.IsEmpty();
    null.push_back(isNull ? 1 : 0);
    switch (kind) {
    case ValueKind::Bool:
        u8.push_back(!isNull && v.ToBool() ? 1 : 0);
        return;
    case ValueKind::Byte:
        u8.push_back(isNull ? 0 : v.vt == VT_UI1 ? v.bVal : Saturated<std::uint8_t>(v.ToDouble()));
        return;
    case ValueKind::Short:
        i16.push_back(isNull ? 0 : v.vt == VT_I2 ? v.iVal : Saturated<std::int16_t>(v.ToDouble()));
        return;
    case ValueKind::Long:
        i32.push_back(isNull ? 0 : v.vt == VT_I4 ? v.lVal : Saturated<std::int32_t>(v.ToDouble()));
        return;
    case ValueKind::Currency:
        i64.push_back(isNull          ? 0
                      : v.vt == VT_CY ? v.cyVal
                                      : Saturated<std::int64_t>(std::round(v.ToDouble() * 1e4)));
        return;
    case ValueKind::Single:
        f32.push_back(isNull ? 0.0f : v.vt == VT_R4 ? v.fltVal : static_cast<float>(v.ToDouble()));
        return;
    case ValueKind::Double:
    case ValueKind::Date:
        f64.push_back(isNull ? 0.0 : v.ToDouble());
        return;
    case ValueKind::Text:
    case ValueKind::Decimal:
        str.push_back(isNull ? std::string() : v.vt == VT_BSTR ? v.strVal.str() : v.ToText().str());
        return;
    case ValueKind::Bytes:
        str.push_back(isNull ? std::string() : v.vt == VT_BSTR ? v.strVal.str() : v.bytes);
        return;
    }
}

void HeaderColumn::Clear() {
    null.clear();
    u8.clear();
    i16.clear();
    i32.clear();
    i64.clear();
    f32.clear();
    f64.clear();
    str.clear();
}

COleVariant HeaderColumn::Value(std::size_t row) const {
    COleVariant v;
    if (null[row]) {
        v.SetNull();
        return v;
    }
    switch (kind) {
    case ValueKind::Bool:
        v.SetBool(u8[row] != 0);
        break;
    case ValueKind::Byte:
        v.SetByte(u8[row]);
        break;
    case ValueKind::Short:
        v.SetShort(i16[row]);
        break;
    case ValueKind::Long:
        v.SetLong(i32[row]);
        break;
    case ValueKind::Currency:
        v.SetCurrency(i64[row]);
        break;
    case ValueKind::Single:
        v.SetSingle(f32[row]);
        break;
    case ValueKind::Double:
        v.SetDouble(f64[row]);
        break;
    case ValueKind::Date:
        v.SetDate(f64[row]);
        break;
    case ValueKind::Text:
    case ValueKind::Decimal:
        v.SetText(str[row]);
        break;
    case ValueKind::Bytes:
        v.SetBytes(str[row]);
        break;
    }
    return v;
}

std::string HeaderColumn::Text(std::size_t row) const {
    return api::HeaderVarText(name, Value(row)).str();
}

// ---- scans ----

unsigned JobsFor(unsigned jobs) {
    if (jobs > 0)
        return jobs;
    return std::max(1u, std::thread::hardware_concurrency());
}

HeaderScan ScanHeaderRows(const Station& station, std::string_view tp, const HeaderQuery& query,
                          const std::function<void(const HeaderDay&)>& visit) {
    HeaderScan scan;
    // Reading log databases changes nothing of the library's: threads read in parallel.
    LibraryCall call(station, scan.messages, Access::Read);
    std::vector<LogDay> days;
    // A folder, FIFO or broken link where a day's database should be is a day that cannot be
    // read, not a day that does not exist.
    for (const LogDay& day : LogDays(station, tp, true)) {
        if (!day.isDate) {
            scan.notDates.push_back(day);
            continue;
        }
        if ((!query.since.empty() && day.datePart < query.since) ||
            (!query.until.empty() && day.datePart > query.until))
            continue;
        days.push_back(day);
    }
    auto finish = [&](HeaderDay& current, const LogDay& day) {
        // The reason is read by people, in the tool's lines, its JSON and Python's warnings.
        current.error = WithOsPaths(current.error, station.root);
        if (!day.regularFile) {
            const std::string osPath = platform::MapToOsPath(day.path);
            current.error = osPath + ": " + platform::NotAFileText(platform::KindOfOsPath(osPath));
        }
        HeaderScan::Day seen{day, current.error, {}, current.rows};
        for (const HeaderColumn& column : current.columns)
            seen.columns.push_back(column.name);
        scan.days.push_back(std::move(seen));
        if (visit)
            visit(current);
    };

    const std::size_t jobs = std::min<std::size_t>(JobsFor(query.jobs), days.size());
    // How many of the pool's readers and this thread read at once: as many as asked, or (0) as
    // many as there are.
    const unsigned limit = query.jobs == 0 ? 0u : static_cast<unsigned>(jobs);
    if (query.cache != nullptr) {
        // Every day is looked up first (misses read by the pool's readers, at most `jobs` at
        // once), then handed over in file order: what the cache holds is shared, so no window
        // bounds it.
        std::vector<std::shared_ptr<const CachedDay>> got(days.size());
        {
            // The readers hold this thread's hold, lent to them while it waits.
            TaskGroup group(limit);
            for (std::size_t k = 0; k < days.size(); ++k)
                group.Run([&, k] {
                    got[k] = ReadCachedDay(station, days[k], *query.cache, Access::Covered);
                });
            group.Wait();
        }
        for (std::size_t k = 0; k < days.size(); ++k) {
            const CachedDay& cached = *got[k];
            scan.messages.insert(scan.messages.end(), cached.shown.begin(), cached.shown.end());
            std::string error = cached.day.error;
            if (!days[k].regularFile) {
                const std::string osPath = platform::MapToOsPath(days[k].path);
                error = osPath + ": " + platform::NotAFileText(platform::KindOfOsPath(osPath));
            }
            HeaderScan::Day seen{days[k], error, {}, cached.day.rows};
            for (const HeaderColumn& column : cached.day.columns) {
                bool wanted = query.columns.empty();
                for (const std::string& asked : query.columns)
                    wanted = wanted || SameField(column.name, asked);
                if (wanted)
                    seen.columns.push_back(column.name);
            }
            scan.days.push_back(std::move(seen));
            if (!visit)
                continue;
            if (error == cached.day.error) {
                visit(cached.day);
            } else {
                HeaderDay failedDay;
                failedDay.day = days[k];
                failedDay.error = error;
                visit(failedDay);
            }
        }
        return scan;
    }
    if (jobs <= 1) {
        HeaderDay current; // its columns' storage is reused from day to day
        for (const LogDay& day : days) {
            ReadDay(day, query, current);
            finish(current, day);
        }
        return scan;
    }
    // The days are read by the pool's readers (at most `jobs` at once, this thread among them
    // when it waits), each into a slot of a window a few days ahead of this thread, which hands
    // the days to `visit` in file order and hands a freed slot to the next day. The readers hold
    // this thread's hold, lent to them while it waits. What each shows is kept with its day and
    // joins the scan's messages in file order; a read that fails is handed on as a serial scan
    // would hand it on.
    struct Slot {
        HeaderDay day;
        Messages shown;
    };
    const std::size_t window = std::min(days.size(), 2 * (jobs + 1));
    std::vector<Slot> slots(window);
    TaskGroup group(limit); // ends before the slots it reads into
    auto submit = [&](std::size_t k) {
        group.Run([&, k] {
            Slot& slot = slots[k % window];
            LibraryCall call(station, slot.shown, Access::Covered);
            ReadDay(days[k], query, slot.day);
        });
    };
    std::size_t submitted = 0;
    for (; submitted < window; ++submitted)
        submit(submitted);
    for (std::size_t k = 0; k < days.size(); ++k) {
        group.Wait(k); // the task's number is its day's
        Slot& slot = slots[k % window];
        scan.messages.insert(scan.messages.end(), slot.shown.begin(), slot.shown.end());
        slot.shown.clear();
        finish(slot.day, days[k]);
        if (submitted < days.size())
            submit(submitted++);
    }
    return scan;
}

std::shared_ptr<const CachedDay> ReadCachedDay(const Station& station, const LogDay& day,
                                               HeaderDayCache& cache, Access access) {
    return cache.Get(day, [&](CachedDay& out) {
        LibraryCall call(station, out.shown, access);
        ReadDay(day, HeaderQuery{}, out.day);
        out.day.error = WithOsPaths(out.day.error, station.root);
    });
}

HeaderTable ReadHeaderRows(const Station& station, std::string_view tp, const HeaderQuery& query) {
    HeaderTable table;
    std::unordered_map<std::string, std::size_t> byName; // folded name -> column
    table.scan = ScanHeaderRows(station, tp, query,
                                [&](const HeaderDay& day) { AppendDay(table, byName, day); });
    return table;
}

} // namespace atsreport::station
