#include "db/Query.h"

#include "db/CDaoException.h"
#include "db/Collation.h"
#include "db/JetFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace db {
namespace {

enum class Kind { Text, Number, Other };

Kind KindOf(int type) {
    switch (static_cast<jet::ColumnType>(type)) {
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo:
        return Kind::Text;
    case jet::ColumnType::YesNo:
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long:
    case jet::ColumnType::Currency:
    case jet::ColumnType::Single:
    case jet::ColumnType::Double:
    case jet::ColumnType::DateTime:
        return Kind::Number;
    default:
        return Kind::Other;
    }
}

// An ORDER BY key of one row.
struct Item {
    RowId id;
    bool null = true;
    double number = 0;
    std::string text; // text column: its General sort key; else its bytes
};

// Numbers in a total order (NaN after every number), so sorting stays well defined.
int CompareNumbers(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return static_cast<int>(na) - static_cast<int>(nb);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Exact: a double equals an integer only if it is that integer, so a literal beyond 2^53 does
// not match its rounded neighbour.
bool EqualsInteger(double d, std::int64_t n) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(d >= -kTwoTo63 && d < kTwoTo63) || d != std::trunc(d))
        return false;
    return static_cast<std::int64_t>(d) == n;
}

// A currency holds ten-thousandths; a whole literal outside its range equals none.
bool EqualsCurrency(std::int64_t cy, std::int64_t n) {
    constexpr std::int64_t kScale = 10000;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / kScale;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / kScale;
    return n >= kMin && n <= kMax && cy == n * kScale;
}

void AppendBytes(std::string& key, char tag, std::string_view bytes) {
    key += tag;
    std::uint64_t n = bytes.size();
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(bytes);
}

} // namespace

Query::Query(std::shared_ptr<JetFile> file, const Statement& statement, const CString& sql)
    : st_(statement) {
    const TableEntry* entry = file->FindTable(st_.table);
    if (!entry)
        throw CDaoException::NoSuchTable(CString(st_.table));
    table_ = std::make_unique<JetTable>(std::move(file), *entry);
    if (st_.hasWhere) {
        whereColumn_ = table_->FindColumn(st_.whereField);
        if (whereColumn_ < 0)
            throw CDaoException::NoSuchField(CString(st_.whereField), CString(entry->name));
        Kind kind = KindOf(table_->Columns()[static_cast<std::size_t>(whereColumn_)].type);
        if (kind != (st_.literal.isText ? Kind::Text : Kind::Number))
            throw CDaoException::TypeMismatch(sql, CString(st_.whereField));
    }
    if (st_.hasOrder) {
        orderColumn_ = table_->FindColumn(st_.orderField);
        if (orderColumn_ < 0)
            throw CDaoException::NoSuchField(CString(st_.orderField), CString(entry->name));
    }
    collected_ = st_.distinct || st_.hasOrder;
    if (collected_) {
        Collect();
        empty_ = rows_.empty();
        if (!empty_)
            table_->Seek(rows_[0]);
    } else {
        empty_ = !SeekMatch();
    }
    atEnd_ = empty_;
}

// A comparison with Null is never true, whichever the operator.
bool Query::Matches() {
    if (whereColumn_ < 0)
        return true;
    if (table_->IsNull(whereColumn_))
        return false;
    table_->Read(whereColumn_, value_);
    const Literal& lit = st_.literal;
    bool equal;
    if (lit.isText) {
        equal = EqualNoCase(value_.strVal.view(), lit.text);
    } else if (value_.vt == VT_CY) {
        equal = EqualsCurrency(value_.cyVal, lit.number);
    } else {
        equal = EqualsInteger(value_.ToDouble(), lit.number);
    }
    return equal != st_.notEqual;
}

bool Query::SeekMatch() {
    while (table_->Next())
        if (Matches())
            return true;
    return false;
}

void Query::Collect() {
    std::vector<Item> items;
    std::unordered_set<std::string> seen; // DISTINCT: every row kept so far, as one key
    const std::size_t columns = table_->Columns().size();
    const bool textOrder =
        orderColumn_ >= 0 &&
        KindOf(table_->Columns()[static_cast<std::size_t>(orderColumn_)].type) == Kind::Text;
    table_->Rewind();
    while (SeekMatch()) {
        if (st_.distinct) {
            std::string key;
            for (std::size_t c = 0; c < columns; ++c) {
                int col = static_cast<int>(c);
                if (table_->IsNull(col)) {
                    key += 'N';
                    continue;
                }
                table_->Read(col, value_);
                if (value_.vt == VT_BSTR) {
                    AppendBytes(key, 'T', FoldCase(value_.strVal.view()));
                } else if (value_.vt == (VT_ARRAY | VT_UI1)) {
                    AppendBytes(key, 'B', value_.bytes);
                } else {
                    double d = value_.vt == VT_CY ? 0.0 : value_.ToDouble() + 0.0; // -0 == 0
                    std::int64_t cy = value_.vt == VT_CY ? value_.cyVal : 0;
                    std::string raw(sizeof d + sizeof cy, '\0');
                    std::memcpy(raw.data(), &d, sizeof d);
                    std::memcpy(raw.data() + sizeof d, &cy, sizeof cy);
                    AppendBytes(key, 'V', raw);
                }
            }
            if (!seen.insert(std::move(key)).second)
                continue;
        }
        Item item;
        item.id = table_->Current();
        if (orderColumn_ >= 0 && !table_->IsNull(orderColumn_)) {
            table_->Read(orderColumn_, value_);
            item.null = false;
            if (value_.vt == VT_BSTR && textOrder)
                item.text = GeneralSortKey(value_.strVal.view());
            else if (value_.vt == VT_BSTR)
                item.text = value_.strVal.str();
            else if (value_.vt == (VT_ARRAY | VT_UI1))
                item.text = value_.bytes;
            else
                item.number = value_.ToDouble();
        }
        items.push_back(std::move(item));
    }
    if (st_.hasOrder) {
        bool desc = st_.descending;
        // Null is the smallest key: first ascending, last descending.
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            int c;
            if (a.null || b.null)
                c = static_cast<int>(b.null) - static_cast<int>(a.null);
            else if (!a.text.empty() || !b.text.empty())
                c = a.text.compare(b.text);
            else
                c = CompareNumbers(a.number, b.number);
            return desc ? c > 0 : c < 0;
        });
    }
    rows_.reserve(items.size());
    for (const Item& item : items)
        rows_.push_back(item.id);
}

void Query::First() {
    if (collected_) {
        pos_ = 0;
        table_->Seek(rows_[0]);
        atEnd_ = false;
    } else {
        table_->Rewind();
        atEnd_ = !SeekMatch();
    }
}

void Query::Next() {
    if (collected_) {
        if (++pos_ >= rows_.size())
            atEnd_ = true;
        else
            table_->Seek(rows_[pos_]);
    } else {
        atEnd_ = !SeekMatch();
    }
}

} // namespace db
