/*
 * Encodes one row of values at a time into the table's row bytes. Encode writes the column count
 * and a zeroed fixed area, then places each fixed value at its layout offset. It appends the
 * variable values in column order, noting where each starts in varStarts_. AppendTrailer then adds
 * the version's offset table and the null mask that SetPresent built up. Memo and OLE bytes go to
 * the shared LongValueWriter during encoding.
 */
#include "testkit/jet/RowEncoder.h"

#include "testkit/jet/Bytes.h"
#include "testkit/jet/Text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace testkit::jet {
namespace {

// Compares in int64, so a type's whole range passes: -32768..32767 for std::int16_t, while 40000
// fails.
template <class T> bool InRange(std::int64_t v) {
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16 stored bytes of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the first three groups are
// little-endian numbers, the last two bytes as written. Empty when the text is not that form.
std::string GuidBytes(std::string_view text) {
    constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kForm.size())
        return {};
    std::string digits;
    // Each X in the template must be a hex digit, and every other character must match the
    // template exactly.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kForm[i] != 'X') {
            if (text[i] != kForm[i])
                return {};
            continue;
        }
        if (HexDigit(text[i]) < 0)
            return {};
        digits += text[i];
    }
    std::string bytes;
    auto byteAt = [&digits](std::size_t k) {
        return static_cast<char>(HexDigit(digits[2 * k]) * 16 + HexDigit(digits[2 * k + 1]));
    };
    // Example: {00112233-4455-6677-8899-AABBCCDDEEFF} gives 33 22 11 00 55 44 77 66 88 99 AA BB CC
    // DD EE FF.
    for (std::size_t k : {3, 2, 1, 0, 5, 4, 7, 6})
        bytes += byteAt(k);
    for (std::size_t k = 8; k < 16; ++k)
        bytes += byteAt(k);
    return bytes;
}

// The magnitude of decimal text x 10^scale in four 32-bit words, least significant first, and
// its sign; false for text that is not a number of at most `precision` digits and `scale`
// places.
bool NumericWords(std::string_view text, int precision, int scale,
                  std::array<std::uint32_t, format::numeric::kWords>& words, bool& negative) {
    negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    // The digits on both sides of the point are joined and then padded with zeros to exactly
    // `scale` places, so the magnitude is an integer.
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    if (point != std::string_view::npos)
        digits += text.substr(point + 1);
    const int places =
        point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
    // Empty digits (as in "-" or ".") and more places than the scale are refused; nothing is
    // rounded.
    if (digits.empty() || places > scale)
        return false;
    digits.append(static_cast<std::size_t>(scale - places), '0');
    // Leading zeros do not count toward the precision; for all zeros find_first_not_of gives npos,
    // and the count becomes zero.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    if (static_cast<int>(digits.size() - first) > precision)
        return false;
    words = {};
    // Example: "-12.5" with scale 2 becomes digits 1250, so words are {1250, 0, 0, 0} and negative
    // is true. Any non-digit, such as a second point or a '+', is refused here.
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        for (std::uint32_t& w : words) { // words x 10 + digit
            const std::uint64_t v = std::uint64_t{w} * 10 + carry;
            w = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    }
    return true;
}

} // namespace

// varStarts_ has one slot per variable column plus one for the end of the variable data.
RowEncoder::RowEncoder(const TableLayout& layout, bool compressText, LongValueWriter& longValues)
    : layout_(layout), compressText_(compressText), longValues_(longValues),
      varStarts_(layout.varCount + 1) {}

// Every message starts with the table and column; PutVariable relies on that "table \"" prefix to
// tell its own errors apart from ones it must wrap.
void RowEncoder::Fail(const ColumnLayout& col, const std::string& what) const {
    throw std::invalid_argument("table \"" + layout_.name + "\", column \"" + col.name +
                                "\": " + what);
}

void RowEncoder::SetPresent(const ColumnLayout& col) {
    // Column n owns bit n % 8 of byte n / 8, so column 10 sets bit 2 of byte 1.
    constexpr unsigned kBitsPerByte = 8;
    auto& byte = nullMask_[col.number / kBitsPerByte];
    byte = static_cast<char>(byte | (1 << (col.number % kBitsPerByte)));
}

void RowEncoder::PutFixed(const ColumnLayout& col, const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return; // Null: zero bytes in place, bit clear (a Yes/No reads as No)
    }
    // Fixed offsets are counted from after the column count, which takes one or two bytes
    // depending on the version.
    const std::size_t at = layout_.format->row.columnCountSize + col.fixedOffset;
    const auto* integer = std::get_if<std::int64_t>(&value);
    const auto* real = std::get_if<double>(&value);
    switch (col.type) {
    // A Yes/No value lives only in its null-mask bit. True sets the bit, while false leaves it
    // clear just as a Null does, and no fixed bytes are written.
    case format::kTypeYesNo:
        if (!std::holds_alternative<bool>(value)) {
            Fail(col, "Yes/No takes a bool");
        }
        if (std::get<bool>(value)) {
            SetPresent(col);
        }
        return;
    case format::kTypeByte:
        if (!integer || !InRange<std::uint8_t>(*integer)) {
            Fail(col, "Byte takes an integer 0..255");
        }
        PutU8(bytes_, at, static_cast<std::uint8_t>(*integer));
        break;
    case format::kTypeInteger:
        if (!integer || !InRange<std::int16_t>(*integer)) {
            Fail(col, "Integer takes a 16-bit integer");
        }
        PutU16(bytes_, at, static_cast<std::uint16_t>(*integer));
        break;
    case format::kTypeLong:
        if (!integer || !InRange<std::int32_t>(*integer)) {
            Fail(col, "Long takes a 32-bit integer");
        }
        PutU32(bytes_, at, static_cast<std::uint32_t>(*integer));
        break;
    case format::kTypeCurrency:
        // Any int64 fills the eight bytes, so no range check is needed.
        if (!integer) {
            Fail(col, "Currency takes an integer in ten-thousandths");
        }
        PutU64(bytes_, at, static_cast<std::uint64_t>(*integer));
        break;
    case format::kTypeSingle:
        if (!real) {
            Fail(col, "Single takes a double");
        }
        PutF32(bytes_, at, static_cast<float>(*real));
        break;
    case format::kTypeDouble:
        if (!real) {
            Fail(col, "Double takes a double");
        }
        PutF64(bytes_, at, *real);
        break;
    case format::kTypeDateTime:
        if (!std::holds_alternative<JetDate>(value)) {
            Fail(col, "Date/Time takes a JetDate");
        }
        PutF64(bytes_, at, std::get<JetDate>(value).days);
        break;
    case format::kTypeGuid: {
        const auto* text = std::get_if<std::string>(&value);
        // A non-string value, or a string not in the template's form, yields an empty result,
        // which is the failure signal.
        const std::string guid = text ? GuidBytes(*text) : std::string();
        if (guid.empty()) {
            Fail(col, "a GUID takes the text {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
        }
        PutBytes(bytes_, at, guid.data(), guid.size());
        break;
    }
    case format::kTypeNumeric: {
        const auto* text = std::get_if<std::string>(&value);
        std::array<std::uint32_t, format::numeric::kWords> words{};
        bool negative = false;
        if (!text || !NumericWords(*text, col.precision, col.scale, words, negative)) {
            Fail(col, "Numeric takes decimal text within the column's precision and scale");
        }
        PutU8(bytes_, at, negative ? format::numeric::kNegative : 0);
        for (std::size_t k = 0; k < words.size(); ++k) { // most significant word first
            PutU32(bytes_, at + format::numeric::kMagnitude + 4 * k, words[words.size() - 1 - k]);
        }
        break;
    }
    default:
        Fail(col, "is not a fixed-length type");
    }
    // Fail never returns, so only a value that was actually written reaches this point and gets
    // its bit.
    SetPresent(col);
}

void RowEncoder::PutVariable(const ColumnLayout& col, const Value& value) {
    // Recorded before the Null check, so a Null variable value takes zero bytes: its start equals
    // the next entry.
    varStarts_[col.varIndex] = bytes_.size();
    if (std::holds_alternative<std::monostate>(value)) {
        return;
    }
    const auto* text = std::get_if<std::string>(&value);
    if (text && col.type == format::kTypeBinary) {
        if (text->size() > col.maxChars) {
            Fail(col, std::to_string(text->size()) + " bytes exceed the column's " +
                          std::to_string(col.maxChars));
        }
        bytes_ += *text;
        SetPresent(col);
        return;
    }
    if (text && col.type == format::kTypeOle) {
        // An OLE string goes to the long-value writer as raw bytes, with no text conversion and no
        // column limit here.
        longValues_.AppendMemo(*text, bytes_);
        SetPresent(col);
        return;
    }
    const bool memo = col.type == format::kTypeMemo;
    if ((col.type != format::kTypeText && !memo) || !text) {
        Fail(col, "Text, Memo, Binary and OLE take a string");
    }
    // Text lengths are checked in UTF-16 units, so a character beyond U+FFFF counts as two.
    Utf8ToUtf16(*text, units_);
    try {
        if (memo) {
            // A memo's stored text is built whole in memo_ first, because AppendMemo needs the
            // full length to choose between inline, one row and a chain.
            memo_.clear();
            AppendText(layout_, units_, compressText_, memo_);
            longValues_.AppendMemo(memo_, bytes_);
        } else if (units_.size() > col.maxChars) {
            Fail(col, "text of " + std::to_string(units_.size()) +
                          " characters exceeds the column's " + std::to_string(col.maxChars));
        } else {
            AppendText(layout_, units_, compressText_, bytes_);
        }
    } catch (const std::invalid_argument& e) {
        // Errors from Fail already name the table and column and are rethrown as they are; errors
        // from text storage or AppendMemo get that context added.
        if (std::string_view(e.what()).starts_with("table \""))
            throw;
        Fail(col, e.what());
    }
    SetPresent(col);
}

// Jet 3 offsets take one byte each: each run of 256 bytes that the variable data crosses adds a
// "jump" byte naming the first variable column past it. Readers count the jump bytes from the
// row's length, so a row whose trailer itself crosses a boundary carries one unused jump byte.
void RowEncoder::AppendJet3Offsets() {
    // Example with 3 variable columns and a 1-byte mask: data ending at 250 gives a 256-byte row
    // and no jump byte. Data ending at 254 needs no jump, but rowLength(0) is 258, whose last byte
    // lies in run 1, so one unused jump byte is added and the row becomes 259 bytes.
    constexpr std::size_t kRun = 256;
    const std::size_t n = layout_.varCount;
    const std::size_t end = bytes_.size();
    varStarts_[n] = end;
    const std::size_t jumps = end / kRun;
    std::size_t written = jumps;
    // The row's total length if w jump bytes are written: the data, n + 1 one-byte offsets, the w
    // jumps, the count byte and the null mask.
    auto rowLength = [&](std::size_t w) { return end + (n + 1) + w + 1 + layout_.nullMaskSize; };
    while ((rowLength(written) - 1) / kRun > written) {
        ++written;
    }
    // At most one jump byte beyond those the data needs is allowed; a row that needs more is
    // refused.
    if (written > jumps + 1) {
        throw std::invalid_argument("table \"" + layout_.name +
                                    "\": a Jet 3 row this long cannot be written");
    }
    for (std::size_t k = n + 1; k-- > 0;) { // the end offset first, variable column 0 last
        // Only the low byte of each offset is kept; the jump bytes tell which run of 256 it falls
        // in.
        bytes_.push_back(static_cast<char>(varStarts_[k] & 0xFF));
    }
    std::string jumpBytes(written, static_cast<char>(0xFF)); // an unused one stays 0xFF
    for (std::size_t j = 0; j < jumps; ++j) {
        std::size_t first = 0;
        // varStarts_[n] is the end of the data, which lies past every boundary counted in jumps,
        // so this search stops by n.
        while (varStarts_[first] < (j + 1) * kRun) {
            ++first;
        }
        jumpBytes[j] = static_cast<char>(first);
    }
    bytes_.append(jumpBytes.rbegin(), jumpBytes.rend()); // jump 0 sits next to the count
    bytes_.push_back(static_cast<char>(n));
}

void RowEncoder::AppendTrailer() {
    if (!layout_.format->unicodeText) { // Jet 3
        if (layout_.varCount > 0) {
            AppendJet3Offsets();
        }
        // Checked only after the offsets and jump bytes are appended, since their number depends
        // on the row's length.
        if (bytes_.size() + layout_.nullMaskSize > MaxRowSize(*layout_.format)) {
            throw std::invalid_argument("table \"" + layout_.name + "\": a row of " +
                                        std::to_string(bytes_.size() + layout_.nullMaskSize) +
                                        " bytes does not fit on a page");
        }
        bytes_ += nullMask_;
        return;
    }
    // Jet 4 offsets have a fixed size, so the trailer's size is known before writing: n + 1
    // offsets plus the count. A table with no variable columns has no trailer.
    const std::size_t trailer =
        (layout_.varCount > 0)
            ? (layout_.varCount + 1) * format::row::kVarOffsetSize + format::row::kVarCountSize
            : 0;
    if (bytes_.size() + trailer + layout_.nullMaskSize > MaxRowSize(*layout_.format)) {
        throw std::invalid_argument("table \"" + layout_.name + "\": a row of " +
                                    std::to_string(bytes_.size() + trailer + layout_.nullMaskSize) +
                                    " bytes does not fit on a page");
    }
    if (layout_.varCount > 0) {
        // With the end recorded, each value's length is its next entry minus its start.
        varStarts_[layout_.varCount] = bytes_.size();
        std::size_t at = bytes_.size();
        bytes_.resize(at + trailer);
        for (std::size_t k = layout_.varCount + 1; k-- > 0;) { // last offset first
            PutU16(bytes_, at, static_cast<std::uint16_t>(varStarts_[k]));
            at += format::row::kVarOffsetSize;
        }
        PutU16(bytes_, at, static_cast<std::uint16_t>(layout_.varCount));
    }
    bytes_ += nullMask_;
}

const std::string& RowEncoder::Encode(const Row& row) {
    if (row.size() != layout_.columns.size()) {
        throw std::invalid_argument("table \"" + layout_.name + "\": a row has " +
                                    std::to_string(row.size()) + " values for " +
                                    std::to_string(layout_.columns.size()) + " columns");
    }
    const std::size_t countSize = layout_.format->row.columnCountSize;
    // The fixed area starts zeroed, so Null and false fixed values need no writes.
    bytes_.assign(countSize + layout_.fixedAreaSize, '\0');
    if (countSize == 1) {
        PutU8(bytes_, 0, static_cast<std::uint8_t>(layout_.columns.size()));
    } else {
        PutU16(bytes_, 0, static_cast<std::uint16_t>(layout_.columns.size()));
    }
    nullMask_.assign(layout_.nullMaskSize, '\0');
    // Values are looked up by column number, so `row` must follow the layout's column order.
    for (const auto& col : layout_.columns) {
        if (col.fixed) {
            PutFixed(col, row[col.number]);
        }
    }
    // Variable values follow in variable-index order, which is column order.
    for (const auto& col : layout_.columns) {
        if (!col.fixed) {
            PutVariable(col, row[col.number]);
        }
    }
    // AppendTrailer runs last because it needs every varStarts_ entry and the finished null mask.
    AppendTrailer();
    return bytes_;
}

} // namespace testkit::jet
