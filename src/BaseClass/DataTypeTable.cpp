/*
 * Holds the twenty fixed data types in one constexpr table and answers lookups over it, by index
 * or by exact name. Both lookups scan the table in its stored order and return a pointer into the
 * static array, which stays valid for the program's lifetime, or null when nothing matches. IsKind
 * and HasFloatElements are built on the index lookup, so they answer from the same entries and
 * agree with it on which indexes exist.
 */
#include "BaseClass/DataTypeTable.h"

#include <array>

namespace datatype {
namespace {

using K = Kind;
using E = Element;
//                                                 array  load   true   lamp   element
constexpr std::array<FixedType, 20> kFixed{{
    {kFloat, "Float", K::Scalar, false, false, false, false, E::Float},
    {kInteger, "Integer", K::Scalar, false, false, false, false, E::Integer},
    {kFloatPercent, "Float(%)", K::Scalar, false, false, false, false, E::Float},
    {kShort, "Short", K::Scalar, false, false, false, false, E::Integer},
    {kString, "String", K::Text, false, false, false, false, E::None},
    {kByte, "Byte", K::Scalar, false, false, false, false, E::Byte},
    {kFloatLoad, "Float[L]", K::LoadArray, true, true, false, false, E::Float},
    {kIntegerLoad, "Integer[L]", K::LoadArray, true, true, false, false, E::Integer},
    {kFloatPercentLoad, "Float(%)[L]", K::LoadArray, true, true, false, false, E::Float},
    {kHexString, "HexString", K::ByteString, false, false, false, false, E::None},
    {kFloatArray, "Float[]", K::GrowableArray, true, false, true, false, E::Float},
    {kIntegerArray, "Integer[]", K::GrowableArray, true, false, true, false, E::Integer},
    {kDateTimeSpan, "DateTimeSpan", K::Scalar, false, false, false, false, E::Integer},
    {kIndexNoArray, "IndexNo[]", K::NameOnly, false, false, false, false, E::None},
    {kLoadName, "LoadName[L]", K::NameOnly, true, true, false, false, E::None},
    {kDsoChart, "DsoChart", K::Chart, false, false, false, false, E::None},
    {kDsoPicture, "DsoPicture", K::Picture, false, false, false, false, E::None},
    {kFloatLamp, "Float[Lp]", K::LampArray, true, false, false, true, E::Float},
    {kIntegerLamp, "Integer[Lp]", K::LampArray, true, false, false, true, E::Integer},
    {kFloatPercentLamp, "Float(%)[Lp]", K::LampArray, true, false, false, true, E::Float},
}};

} // namespace

// The span views the static array directly, so nothing is copied and the view never dangles.
std::span<const FixedType> FixedTypes() { return kFixed; }

const FixedType* FindFixedType(int index) {
    // Indexes are unique in the table, so the first match is the only one: 110 yields the
    // Float[Lp] entry, and 15 or 25 yields null.
    for (const FixedType& t : kFixed)
        if (t.index == index)
            return &t;
    return nullptr;
}

const FixedType* FindFixedType(std::string_view name) {
    // Plain string_view equality, so "float" or "Float " with a trailing space finds nothing.
    for (const FixedType& t : kFixed)
        if (t.name == name)
            return &t;
    return nullptr;
}

bool IsKind(int index, Kind kind) {
    const FixedType* t = FindFixedType(index);
    // The null check comes first, so an index without an entry answers false instead of being
    // dereferenced.
    return t && t->kind == kind;
}

bool HasFloatElements(int index) {
    const FixedType* t = FindFixedType(index);
    // Decided by the element, not the name: Float(%) (index 2) and Float[Lp] (110) answer true,
    // while Integer[L] (7) and String (4) answer false.
    return t && t->element == Element::Float;
}

} // namespace datatype
