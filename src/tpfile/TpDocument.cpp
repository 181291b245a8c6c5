#include "tpfile/TpDocument.h"

#include "platform/FileSystem.h"

#include "platform/Captions.h"

#include <atsreport/HostServices.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <type_traits>

using namespace tplayout;

namespace {

// The local date and time now, to the whole second.
COleDateTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

bool IsEndOfData(const CArchiveException& e) {
    return e.m_cause == CArchiveException::endOfFile;
}

// The name of the file without its folder, for either separator.
std::string_view BaseName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

void CheckElementCount(std::int32_t n, const std::string& what, std::uint64_t at) {
    if (n < 0)
        throw TpLoadFailed("the count " + std::to_string(n) + " of " + what + " at byte " +
                           std::to_string(at) + " is negative");
}

int ReadElementCount(ArchiveReader& ar, const char* what) {
    std::uint64_t at = ar.Position();
    std::int32_t n = ar.ReadLong();
    CheckElementCount(n, what, at);
    return n;
}

ArchiveReader& operator>>(ArchiveReader& ar, TpIndexPair& pair) {
    pair.first = ar.ReadLong();
    pair.second = ar.ReadLong();
    return ar;
}

int ReadListCount(ArchiveReader& ar) {
    return std::max(ar.ReadLong(), std::int32_t{0});
}

ArchiveReader& operator>>(ArchiveReader& ar, CVector& vector) {
    vector.name = ar.ReadString();
    int n = ReadElementCount(ar, "vector values");
    vector.values.clear();
    vector.values.reserve(ValuesThatFit(ar, static_cast<std::uint64_t>(n)));
    vector.valueCount = n;
    for (int i = 0; i < n; ++i)
        ar >> vector.values.emplace_back();
    return ar;
}

TpDocument::TpDocument() : created(Now()) {
    loadNames[0] = "Output 1";
    loadSettingsA.fill(1);
    loadSettingsB.fill(1);
}

std::string TpDocument::FixedText(const std::uint8_t* field, int length) {
    int n = 0;
    while (n < length && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(n));
}

BOOL TpDocument::LoadTpDocument(const CString& path) {
    std::unique_ptr<ByteSource> source = OpenFileSource(path.view());
    if (!source) {
        const platform::EntryKind kind = platform::KindOfOsPath(platform::MapToOsPath(path.view()));
        loadProblem_ = kind == platform::EntryKind::Regular || kind == platform::EntryKind::Missing
                           ? "the file cannot be opened or read"
                           : platform::NotAFileText(kind);
        return FALSE;
    }
    const ByteSource& bytes = *source;
    ArchiveReader ar(std::move(source));
    ar.SetCodePage(*codePage);
    BOOL read = ReadTpDocument(ar, BaseName(path.view()));
    if (read && bytes.Failed()) {
        // What looked like the end of the data was a read the OS refused.
        loadProblem_ = "the file could not be read to its end";
        return FALSE;
    }
    return read;
}

BOOL TpDocument::ReadTpDocument(ArchiveReader& ar, std::string_view name) {
    loadProblem_.clear();
    endedAt_.reset();
    try {
        if (!ReadHeader(ar, name))
            return FALSE;
        ReadLoads(ar);
        ReadTables(ar);
        ReadLists(ar);
    } catch (const CArchiveException& e) {
        if (!IsEndOfData(e))
            throw;
        // The data ended early: what was read stays, the rest keeps its defaults.
        endedAt_ = ar.Position();
        return TRUE;
    } catch (const TpLoadFailed& e) {
        loadProblem_ = e.what();
        return FALSE;
    }
    ReadTail(ar);
    return TRUE;
}

// Fields 1 to 12, and the refusal of encoded step groups. False when refused.
bool TpDocument::ReadHeader(ArchiveReader& ar, std::string_view name) {
    for (CString& text : headerTexts)
        text = ar.ReadString();
    headerText7 = ar.ReadString();
    created = ar.ReadDate();
    headerText8 = ar.ReadString();
    version1 = ar.ReadLong();
    version2 = ar.ReadLong();
    version3 = ar.ReadLong();
    formatVersion = ar.ReadLong();
    profileFile = ar.ReadString();
    headerValue = ar.ReadLong();
    uutMode = ar.ReadByte();
    for (std::uint8_t& b : uutBytes)
        b = ar.ReadByte();
    uutHeaderMark = ar.ReadByte();
    extraFlag = ar.ReadByte();
    recordEncoding = ar.ReadByte();
    if (recordEncoding != kPlainRecords) {
        CString text;
        text.Format("File format illegal - %.*s\nYou cannot open this test program",
                    static_cast<int>(name.size()), name.data());
        GetHostServices().MessageBox(text, platform::kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
        loadProblem_ = "the step group records are encoded (recordEncoding " +
                       std::to_string(recordEncoding) + "), which is refused";
        return false;
    }
    return true;
}

// Fields 13 to 21.
void TpDocument::ReadLoads(ArchiveReader& ar) {
    uutCount = ar.ReadByte();
    if (uutCount == 0)
        uutCount = 1;
    extraByte = ar.ReadByte();
    for (std::uint8_t& b : extraText)
        b = ar.ReadByte();
    for (std::uint8_t& b : extraBytes)
        b = ar.ReadByte();
    modelName = ar.ReadString();
    loadCount = ar.ReadLong();
    for (CString& text : loadNames)
        text = ar.ReadString();
    for (int& v : loadSettingsA)
        v = ar.ReadLong();
    for (int& v : loadSettingsB)
        v = ar.ReadLong();
}

namespace {
// One table of the document: made whole with its count, then its elements read in place; the
// element the data ends in and those after it stay default ones. A count beyond the bytes that
// remain costs nothing: only the elements read are stored.
template <class T> void ReadTable(ArchiveReader& ar, TpTable<T>& table, int n) {
    table.Reset(n);
    if constexpr (std::is_same_v<T, CVariant>)
        table.Reserve(ValuesThatFit(ar, static_cast<std::uint64_t>(n)));
    for (int k = 0; k < n; ++k)
        ReadAppended(ar, table);
}

// The tables' counts come as one run before the tables: each is kept with where it was read.
template <std::size_t N>
std::array<std::uint64_t, N> ReadCounts(ArchiveReader& ar, std::array<int, N>& counts) {
    std::array<std::uint64_t, N> at{};
    for (std::size_t i = 0; i < N; ++i) {
        at[i] = ar.Position();
        counts[i] = ar.ReadLong();
    }
    return at;
}

template <class T, std::size_t N>
void ReadTableRun(ArchiveReader& ar, std::array<TpTable<T>, N>& tables,
                  const std::array<int, N>& counts, const std::array<std::uint64_t, N>& at,
                  const char* what) {
    for (std::size_t i = 0; i < N; ++i) {
        CheckElementCount(counts[i], what + std::to_string(i), at[i]);
        ReadTable(ar, tables[i], counts[i]);
    }
}
} // namespace

// Fields 22 to 25. A table takes its full count before its elements are read, so an element the
// data does not reach stays a default one.
void TpDocument::ReadTables(ArchiveReader& ar) {
    auto vectorAt = ReadCounts(ar, vectorCounts);
    ReadTableRun(ar, vectors, vectorCounts, vectorAt, "vector table ");
    auto valueAt = ReadCounts(ar, valueTableCounts);
    ReadTableRun(ar, valueTables, valueTableCounts, valueAt, "value table ");
}

// Fields 26 to 31. A list is emptied once its count is read; the element the data ends in is
// not appended.
void TpDocument::ReadLists(ArchiveReader& ar) {
    // A taken item's record is read into again: every field is replaced, and its arrays keep
    // their room for the next item.
    CTestItemEntity taken;
    for (std::size_t l = 0; l < testItemLists.size(); ++l) {
        auto& list = testItemLists[l];
        int n = ReadListCount(ar);
        list.clear();
        for (int k = 0; k < n; ++k) {
            if (!takeTestItem) {
                ReadAppended(ar, list); // the item the data ends in is not kept
                continue;
            }
            ar >> taken;
            takeTestItem(static_cast<int>(l), k, taken);
        }
    }
    for (auto& list : stepGroupLists) {
        int n = ReadListCount(ar);
        list.clear();
        for (int k = 0; k < n; ++k) {
            TpStepGroup group;
            // Encoded step groups never get here: the header refuses them.
            ReadStepGroup(ar, group, recordEncoding == kEnvelopedRecords);
            list.push_back(std::move(group));
        }
    }
}

// Fields 32 to 36: each present from its format version, each absorbing the end of data alone.
void TpDocument::ReadTail(ArchiveReader& ar) {
    auto attempt = [&](auto read, auto fallback) {
        try {
            read();
        } catch (const CArchiveException& e) {
            if (!IsEndOfData(e))
                throw;
            if (!endedAt_)
                endedAt_ = ar.Position();
            fallback();
        }
    };
    auto noVersionText = [&] { versionText = ""; };
    auto noStation = [&] {
        stationKind = 0;
        stationText = "";
    };
    auto noOptionByte = [&] {
        optionByte =
            stationKind == kStationKindWithoutOptions ? kOptionByteNone : kOptionByteDefault;
    };
    auto noLampCount = [&] { lampCount = 1; };
    auto noTailValue = [&] { tailValue = 0; };

    if (formatVersion >= kVersionTextSince)
        attempt([&] { versionText = ar.ReadString(); }, noVersionText);
    else
        noVersionText();
    if (formatVersion >= kStationSince)
        attempt(
            [&] {
                stationKind = ar.ReadLong();
                stationText = ar.ReadString();
            },
            noStation);
    else
        noStation();
    if (formatVersion >= kOptionByteSince)
        attempt([&] { optionByte = ar.ReadByte(); }, noOptionByte);
    else
        noOptionByte();
    if (formatVersion >= kLampCountSince)
        attempt([&] { lampCount = ar.ReadLong(); }, noLampCount);
    else
        noLampCount();
    if (formatVersion >= kTailValueSince)
        attempt([&] { tailValue = ar.ReadLong(); }, noTailValue);
    else
        noTailValue();
}
