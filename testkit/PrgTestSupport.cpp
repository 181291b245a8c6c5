/*
 * Small builders for the document tests. They fill CVariant arrays through SetAVal and decode
 * values and documents from bytes through a MemorySource and ArchiveReader. They also patch and
 * read little-endian 32-bit values in a byte string, and make test items whose parameters and
 * lists hold distinct, predictable values.
 */
#include "testkit/PrgTestSupport.h"

#include <cstring>

namespace prgtest {

// SetArraySize sets the length first, then element i gets i + 1, so size 3 gives 1, 2, 3.
CVariant Growable(const char* name, int type, int size) {
    CVariant value;
    value.SetName(name);
    value.SetArraySize(type, size);
    for (int i = 0; i < size; ++i)
        value.SetAVal(type, i + 1, i);
    return value;
}

CVariant Fixed(const char* name, int type, int base) {
    CVariant value;
    value.SetName(name);
    // Types from 110 up get 64 elements and lower types 32, each holding base + i.
    int capacity = type >= 110 ? 64 : 32;
    for (int i = 0; i < capacity; ++i)
        value.SetAVal(type, base + i, i);
    return value;
}

CVariant FromArchive(const std::string& bytes) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    CVariant v;
    ar >> v;
    return v;
}

BOOL Read(TpDocument& doc, const std::string& bytes, std::string_view fileName) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    return doc.ReadTpDocument(ar, fileName);
}

std::unique_ptr<TpDocument> NewDocument() {
    auto doc = std::make_unique<TpDocument>();
    testkit::MakeReproducible(*doc);
    return doc;
}

// Least significant byte first, so 0x01020304 becomes bytes 04 03 02 01. at() throws
// std::out_of_range when the four bytes run past the end.
std::string PatchLong(std::string bytes, std::size_t offset, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<char>(u >> (8 * i));
    return bytes;
}

// Assembles from the highest byte down, undoing PatchLong: bytes 04 03 02 01 read as 0x01020304.
std::int32_t LongAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<std::uint8_t>(bytes.at(offset + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(u);
}

CTestItemEntity MakeItem(const char* name, int params, int type) {
    CTestItemEntity item;
    item.name = name;
    for (int p = 0; p < params; ++p) {
        std::string pname = "p" + std::to_string(p);
        TpItemParam& param = item.params.emplace_back();
        // Parameter p links {p, p+1} and {p+2, p+3}, so each parameter's links differ.
        param.linkA = {p, p + 1};
        param.linkB = {p + 2, p + 3};
        // Parameter p's value is 10 + p, and its entry in 1-based list L is 100 * L + p, so p1 in
        // list 2 holds 201.
        param.value = Value(pname.c_str(), type, 10 + p);
        for (int list = 0; list < CTestItemEntity::kParamLists; ++list) {
            std::string vname = pname + "/L" + std::to_string(list + 1);
            CVariant v = Value(vname.c_str(), type, 100 * (list + 1) + p);
            item.paramLists[static_cast<std::size_t>(list)].AddTail(v);
        }
    }
    return item;
}

} // namespace prgtest
