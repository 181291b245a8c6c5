#include "BaseClass/DataTypeTable.h"

#include <array>

namespace datatype {
namespace {

using K = Kind;
//                                                            array  load   true   lamp
constexpr std::array<FixedType, 20> kFixed{{
    {kFloat, "Float", K::Scalar, false, false, false, false},
    {kInteger, "Integer", K::Scalar, false, false, false, false},
    {kFloatPercent, "Float(%)", K::Scalar, false, false, false, false},
    {kShort, "Short", K::Scalar, false, false, false, false},
    {kString, "String", K::Text, false, false, false, false},
    {kByte, "Byte", K::Scalar, false, false, false, false},
    {kFloatLoad, "Float[L]", K::LoadArray, true, true, false, false},
    {kIntegerLoad, "Integer[L]", K::LoadArray, true, true, false, false},
    {kFloatPercentLoad, "Float(%)[L]", K::LoadArray, true, true, false, false},
    {kHexString, "HexString", K::ByteString, false, false, false, false},
    {kFloatArray, "Float[]", K::GrowableArray, true, false, true, false},
    {kIntegerArray, "Integer[]", K::GrowableArray, true, false, true, false},
    {kDateTimeSpan, "DateTimeSpan", K::Scalar, false, false, false, false},
    {kIndexNoArray, "IndexNo[]", K::NameOnly, false, false, false, false},
    {kLoadName, "LoadName[L]", K::NameOnly, true, true, false, false},
    {kDsoChart, "DsoChart", K::Chart, false, false, false, false},
    {kDsoPicture, "DsoPicture", K::Picture, false, false, false, false},
    {kFloatLamp, "Float[Lp]", K::LampArray, true, false, false, true},
    {kIntegerLamp, "Integer[Lp]", K::LampArray, true, false, false, true},
    {kFloatPercentLamp, "Float(%)[Lp]", K::LampArray, true, false, false, true},
}};

} // namespace

std::span<const FixedType> FixedTypes() { return kFixed; }

const FixedType* FindFixedType(int index) {
    for (const FixedType& t : kFixed)
        if (t.index == index)
            return &t;
    return nullptr;
}

const FixedType* FindFixedType(std::string_view name) {
    for (const FixedType& t : kFixed)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace datatype
