// The fixed data types: the one table that names, classifies and sizes every data type index.
// The vector reference types 20..29 have no fixed entry; their names come from the vector
// catalogue.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace datatype {

// Data type indexes with a fixed meaning.
enum : int {
    kFloat = 0,
    kInteger = 1,
    kFloatPercent = 2,
    kShort = 3,
    kString = 4,
    kByte = 5,
    kFloatLoad = 6,
    kIntegerLoad = 7,
    kFloatPercentLoad = 8,
    kHexString = 9,
    kFloatArray = 10,
    kIntegerArray = 11,
    kPlaceholder = 15, // a value type without a name; setters keep its value at 0
    kDateTimeSpan = 14,
    kIndexNoArray = 17,
    kLoadName = 18,
    kVectorFirst = 20,
    kVectorLast = 29,
    kDsoChart = 100,
    kDsoPicture = 101,
    kFloatLamp = 110,
    kIntegerLamp = 111,
    kFloatPercentLamp = 112,
};

constexpr int kLoadCapacity = 32; // elements of a "[L]" array
constexpr int kLampCapacity = 64; // elements of a "[Lp]" array
constexpr int kNotFound = -99;    // the index answered for an unknown name

enum class Kind {
    Scalar,
    Text,
    LoadArray,
    ByteString,
    GrowableArray,
    NameOnly,
    Chart,
    Picture,
    LampArray,
};

// What one value or element of a type is stored as (a CVariant's scalar or array element).
enum class Element {
    None, // the value is a text, a byte string, a record, or not stored at all
    Float,
    Integer,
    Byte,
};

struct FixedType {
    int index;
    std::string_view name; // exact, case-sensitive
    Kind kind;
    bool array;     // answered by DllIsArrayType
    bool loadArray; // DllIsLoadArrayType
    bool trueArray; // DllIsTrueArrayType (growable)
    bool lampArray; // DllIsLampArrayType
    Element element; // storage of one value or element
};

// The twenty fixed types, in the order names are matched.
std::span<const FixedType> FixedTypes();

// The fixed type of an index, or null.
const FixedType* FindFixedType(int index);
// The first fixed type with exactly this name, or null.
const FixedType* FindFixedType(std::string_view name);

constexpr bool IsVectorType(int index) { return index >= kVectorFirst && index <= kVectorLast; }

// Storage questions of typed values, answered from the table (false for indexes without an
// entry, among them the vector reference types and the unnamed 15).
bool IsKind(int index, Kind kind);
bool HasFloatElements(int index);

} // namespace datatype
