#include "db/Query.h"

#include "db/CDaoException.h"
#include "db/Collation.h"
#include "db/JetFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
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

int Sign(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Exact: a double compares with an integer as the real numbers do, so a literal beyond 2^53 does
// not equal its rounded neighbour. NaN is unordered (nullopt).
std::optional<int> CompareWithInteger(double d, std::int64_t n) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(d))
        return std::nullopt;
    if (d < -kTwoTo63)
        return -1;
    if (d >= kTwoTo63)
        return 1;
    const double whole = std::trunc(d);
    if (const int c = Sign(static_cast<std::int64_t>(whole), n); c != 0)
        return c;
    return d < whole ? -1 : (d > whole ? 1 : 0);
}

// A currency holds ten-thousandths; a whole literal beyond its range lies beyond every value.
int CompareCurrency(std::int64_t cy, std::int64_t n) {
    constexpr std::int64_t kScale = 10000;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / kScale;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / kScale;
    if (n < kMin)
        return 1;
    if (n > kMax)
        return -1;
    return Sign(cy, n * kScale);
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
    if (st_.hasWhere)
        Bind(st_.where, sql);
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

// Finds each field's column and checks that the literal is of the field's kind.
void Query::Bind(Condition& c, const CString& sql) {
    for (Condition& operand : c.operands)
        Bind(operand, sql);
    if (c.kind != Condition::Kind::Compare && c.kind != Condition::Kind::Like &&
        c.kind != Condition::Kind::IsNull)
        return;
    c.column = table_->FindColumn(c.field);
    if (c.column < 0)
        throw CDaoException::NoSuchField(CString(c.field), CString(table_->Name()));
    if (c.kind == Condition::Kind::IsNull)
        return;
    const Kind kind = KindOf(table_->Columns()[static_cast<std::size_t>(c.column)].type);
    if (kind != (c.literal.isText ? Kind::Text : Kind::Number))
        throw CDaoException::TypeMismatch(sql, CString(c.field));
}

Query::Truth Query::Compare(const Condition& c) {
    if (table_->IsNull(c.column))
        return Truth::Unknown;
    table_->Read(c.column, value_);
    const Literal& lit = c.literal;
    if (c.kind == Condition::Kind::Like)
        return LikeNoCase(value_.strVal.view(), lit.text) != c.negated ? Truth::True : Truth::False;
    std::optional<int> order;
    if (lit.isText)
        // Equal ignoring case is equal, else the order ORDER BY sorts in.
        order = EqualNoCase(value_.strVal.view(), lit.text)
                    ? 0
                    : (CompareGeneral(value_.strVal.view(), lit.text) < 0 ? -1 : 1);
    else if (value_.vt == VT_CY)
        order = CompareCurrency(value_.cyVal, lit.number);
    else
        order = CompareWithInteger(value_.ToDouble(), lit.number);
    if (!order) // NaN: unequal to everything, in no order
        return c.op == Condition::Op::NotEqual ? Truth::True : Truth::False;
    bool holds = false;
    switch (c.op) {
    case Condition::Op::Equal:
        holds = *order == 0;
        break;
    case Condition::Op::NotEqual:
        holds = *order != 0;
        break;
    case Condition::Op::Less:
        holds = *order < 0;
        break;
    case Condition::Op::Greater:
        holds = *order > 0;
        break;
    case Condition::Op::LessEqual:
        holds = *order <= 0;
        break;
    case Condition::Op::GreaterEqual:
        holds = *order >= 0;
        break;
    }
    return holds ? Truth::True : Truth::False;
}

Query::Truth Query::Evaluate(const Condition& c) {
    switch (c.kind) {
    case Condition::Kind::And: {
        Truth all = Truth::True;
        for (const Condition& operand : c.operands) {
            const Truth t = Evaluate(operand);
            if (t == Truth::False)
                return Truth::False;
            if (t == Truth::Unknown)
                all = Truth::Unknown;
        }
        return all;
    }
    case Condition::Kind::Or: {
        Truth any = Truth::False;
        for (const Condition& operand : c.operands) {
            const Truth t = Evaluate(operand);
            if (t == Truth::True)
                return Truth::True;
            if (t == Truth::Unknown)
                any = Truth::Unknown;
        }
        return any;
    }
    case Condition::Kind::Not: {
        const Truth t = Evaluate(c.operands.front());
        return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
    }
    case Condition::Kind::IsNull:
        return table_->IsNull(c.column) != c.negated ? Truth::True : Truth::False;
    case Condition::Kind::Compare:
    case Condition::Kind::Like:
        return Compare(c);
    }
    return Truth::Unknown;
}

// Only rows the condition holds for: Unknown, as from a comparison with Null, is not kept.
bool Query::Matches() {
    return !st_.hasWhere || Evaluate(st_.where) == Truth::True;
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
