// TpDocument: the serialised test program (.prg), read into memory for one query.
//
// Contract: construct, LoadTpDocument, read the fields, destroy. TRUE from a load means every
// field holds the file's value up to where the data ended and its default beyond; FALSE means the
// caller must not use the document (file not opened, step group encoding refused, or a negative
// count of an array or table). End of data is never an error here: the reader absorbs it at fixed
// points. Errors of typed values (int codes) and of the cipher (tpfile::CipherError) are not
// caught and leave through LoadTpDocument. The library only reads: the file is opened read-only.
#pragma once

#include "tpfile/ArchiveReader.h"
#include "tpfile/TpLayout.h"
#include "tpfile/VariantArchive.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>
#include <atsreport/DocumentRecords.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A count read from the stream that no file can hold: a negative number of elements of an array
// or table. Ends the load as a failed one (FALSE).
class TpLoadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table that keeps the count the file announced even when the data ended before all of its
// elements: the elements read come first, every index after them reads as a new element. Only the
// elements actually read are stored, so a large count in a short file costs nothing.
template <class T> class TpTable {
public:
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Element i, 0 <= i < size(); a default element beyond those read.
    const T& operator[](int i) const {
        return static_cast<std::size_t>(i) < read_.size() ? read_[static_cast<std::size_t>(i)]
                                                          : Blank();
    }
    // Elements the file supplied; the rest of the table are defaults.
    int ReadCount() const { return static_cast<int>(read_.size()); }

    void Reset(int count) {
        read_.clear();
        count_ = count;
    }
    void Append(T&& element) { read_.push_back(std::move(element)); }
    // Room for n elements to be read, made once.
    void Reserve(std::size_t n) { read_.reserve(n); }
    // Reading in place (ReadAppended): a new element to read into, dropped again when its data
    // ends. Storage grows with the elements read, never with the count announced.
    T& emplace_back() { return read_.emplace_back(); }
    void pop_back() { read_.pop_back(); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const TpTable* t, int i) : t_(t), i_(i) {}
        const T& operator*() const { return (*t_)[i_]; }
        const T* operator->() const { return &(*t_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            auto c = *this;
            ++i_;
            return c;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const TpTable* t_ = nullptr;
        int i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    static const T& Blank() {
        static const T blank;
        return blank;
    }
    int count_ = 0;
    std::vector<T> read_;
};

// One step of a step group: k item names and k index pairs.
struct TpStep {
    int stepValue = 1;              // not interpreted
    CString name;                   // not interpreted
    std::vector<CString> itemNames; // not interpreted
    std::vector<TpIndexPair> links; // one per item name
};

// One step group record; stored plain or inside the encrypted envelope.
struct TpStepGroup {
    CString name;                 // not interpreted
    std::vector<TpStep> steps;    // not interpreted
    std::vector<CVariant> values; // not interpreted
};

class TpDocument {
public:
    TpDocument();
    TpDocument(const TpDocument&) = delete;
    TpDocument& operator=(const TpDocument&) = delete;

    // Reads the file named by a composed station path. FALSE, with nothing shown, when it cannot
    // be opened; otherwise what ReadTpDocument answers.
    BOOL LoadTpDocument(const CString& path);
    // Reads the document from the stream. `fileName` (without folder) names the file in the
    // message shown when the document is refused.
    BOOL ReadTpDocument(ArchiveReader& ar, std::string_view fileName);

    // Why the last load answered FALSE; empty after a TRUE.
    const std::string& LoadProblem() const { return loadProblem_; }
    // Whether the last load found every field its format version holds. A file that ends early
    // still loads (the fields not reached keep their defaults); EndedAt() is then the byte offset
    // where its data ended, which callers can report.
    bool Complete() const { return !endedAt_; }
    std::uint64_t EndedAt() const { return endedAt_.value_or(0); }
    // The text of a fixed character field: its bytes up to the first zero.
    static std::string FixedText(const std::uint8_t* field, int length);

    // When set before a load, each test item is handed here as soon as it is read, with its list
    // (0 to 2) and its position in that list, instead of being kept: the item lists stay empty and
    // one item is held at a time. For a caller that needs little of each item of a large program.
    // The item the data ends in is not handed over, as it would not be kept.
    std::function<void(int list, int index, CTestItemEntity& item)> takeTestItem;
    // The code page LoadTpDocument decodes 8-bit text with: a station's own, else the process's.
    // It must outlive the load.
    const platform::CodePage* codePage = &platform::ProcessCodePage();

    // Kept by the document, untouched by loading.
    CString fileName = "Untitled.prg";
    CString filePath;
    int unusedValue1 = 0;
    int unusedValue2 = 1;
    int unusedValue3 = 0;

    // Fields in file order (field numbers of the layout in comments).
    std::array<CString, tplayout::kHeaderTexts> headerTexts; // 1
    CString headerText7;                                     // 2
    COleDateTime created;                                    // 3: construction time, whole seconds
    CString headerText8;                                     // 4
    int version1 = 0;                                        // 5
    int version2 = 0;
    int version3 = 1;
    int formatVersion = tplayout::kCurrentFormat;               // selects the tail fields
    CString profileFile = "Kelmar.rpf";                         // 6
    int headerValue = 1;                                        // 7
    std::uint8_t uutMode = 0;                                   // 8: 1 or 2 when uutHeaderMark is 1
    std::array<std::uint8_t, tplayout::kUutBytes> uutBytes{};   // 9
    std::uint8_t uutHeaderMark = 157;                           // 10
    std::uint8_t extraFlag = 0;                                 // 11
    std::uint8_t recordEncoding = tplayout::kPlainRecords;      // 12: anything else is refused
    std::uint8_t uutCount = 1;                                  // 13: a stored 0 reads as 1
    std::uint8_t extraByte = 0;                                 // 14
    std::array<std::uint8_t, tplayout::kExtraText> extraText{}; // 15
    std::array<std::uint8_t, tplayout::kExtraBytes> extraBytes{};      // 16
    CString modelName;                                                 // 17
    int loadCount = 1;                                                 // 18
    std::array<CString, tplayout::kLoadSlots> loadNames;               // 19: "Output 1", then ""
    std::array<int, tplayout::kLoadSlots> loadSettingsA;               // 20: 1 each
    std::array<int, tplayout::kLoadSlots> loadSettingsB;               // 21: 1 each
    std::array<int, tplayout::kVectorTables> vectorCounts{};           // 22
    std::array<TpTable<CVector>, tplayout::kVectorTables> vectors;     // 23: table i is type 20 + i
    std::array<int, tplayout::kValueTables> valueTableCounts{};        // 24
    std::array<TpTable<CVariant>, tplayout::kValueTables> valueTables; // 25
    std::array<std::vector<CTestItemEntity>, tplayout::kTestItemLists> testItemLists; // 26-28
    std::array<std::vector<TpStepGroup>, tplayout::kStepGroupLists> stepGroupLists;   // 29-31
    CString versionText;                                                              // 32
    int stationKind = 0;                                                              // 33
    CString stationText;                                                              // 33
    std::uint8_t optionByte = tplayout::kOptionByteDefault;                           // 34
    int lampCount = 1;                                                                // 35
    int tailValue = 0;                                                                // 36

private:
    bool ReadHeader(ArchiveReader& ar, std::string_view fileName);
    void ReadLoads(ArchiveReader& ar);
    void ReadTables(ArchiveReader& ar);
    void ReadLists(ArchiveReader& ar);
    void ReadTail(ArchiveReader& ar);

    std::string loadProblem_;
    std::optional<std::uint64_t> endedAt_;
};

// A LONG count of the elements of an array that follow (a vector's values, a test item's values
// and parameters, a step group's steps, items and values): refused (TpLoadFailed) when negative;
// `what` names the array in the failure. A count beyond the bytes that remain is kept: the
// elements are read until the data ends, and storage grows only with the elements read.
int ReadElementCount(ArchiveReader& ar, const char* what);
// The refusal of such a count read at byte `at`: TpLoadFailed when n is negative.
void CheckElementCount(std::int32_t n, const std::string& what, std::uint64_t at);
// A LONG count of one of the document's lists (test items, step groups): negative is empty.
int ReadListCount(ArchiveReader& ar);

// One step group record into `group`: plain, or through the encrypted envelope. A negative
// cipherLength, or one beyond the bytes that remain, is TpLoadFailed; a length the cipher cannot
// take ends the load with its error.
void ReadStepGroup(ArchiveReader& ar, TpStepGroup& group, bool enveloped);

// Appends a new element to a container (emplace_back, pop_back) and reads it in place, so
// nothing is copied; when the read throws, the element the data ended in is removed again.
template <class Container> void ReadAppended(ArchiveReader& ar, Container& elements) {
    auto& element = elements.emplace_back();
    try {
        ar >> element;
    } catch (...) {
        elements.pop_back();
        throw;
    }
}

// A pair of indexes: two LONGs.
ArchiveReader& operator>>(ArchiveReader& ar, TpIndexPair& pair);
// One test item record into an existing record (normally a new one).
ArchiveReader& operator>>(ArchiveReader& ar, CTestItemEntity& item);
// One stored vector.
ArchiveReader& operator>>(ArchiveReader& ar, CVector& vector);
