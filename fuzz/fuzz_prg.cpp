// libFuzzer target: any bytes as a test program document, and as an enveloped step group.
//
// Loading must end in TRUE, FALSE, or one of the errors the document lets through (a typed
// value's int code, the cipher's error); never a crash, a hang or an allocation far beyond the
// input. A loaded document is also copied deeply, as callers of its records do; that copy may
// report a typed value's error as well. A second load hands each test item over instead of
// keeping it: it must end the same way and hand over exactly the items the first one kept.
#include "tpfile/RijndaelCipher.h"
#include "tpfile/TpDocument.h"

#include "testkit/DocumentCompare.h"

#include <atsreport/HostServices.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace {

// Message boxes of refused documents go nowhere.
class SilentHost final : public HostServices {
public:
    int AppMessageBox(const CString&, unsigned) override { return IDOK; }
    int MessageBox(const CString&, const CString&, unsigned) override { return IDOK; }
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}
};

// How a load ended: TRUE, FALSE, a typed value's code, or the cipher's error.
std::string Load(TpDocument& doc, std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    try {
        return doc.ReadTpDocument(ar, "fuzz.prg") == TRUE ? "loaded" : "refused";
    } catch (int code) {
        return "value error " + std::to_string(code);
    } catch (const tpfile::CipherError&) {
        return "cipher error";
    }
}

[[noreturn]] void Mismatch(const std::string& what) {
    std::fprintf(stderr, "taking test items differs from keeping them: %s\n", what.c_str());
    __builtin_trap();
}

void TakeItems(std::span<const std::uint8_t> bytes, const TpDocument& kept,
               const std::string& keptEnd) {
    TpDocument doc;
    std::size_t handed = 0;
    doc.takeTestItem = [&](int list, int index, CTestItemEntity& item) {
        const auto& keptList = kept.testItemLists[static_cast<std::size_t>(list)];
        if (static_cast<std::size_t>(index) >= keptList.size())
            Mismatch("an item the kept load does not have");
        const std::string diff =
            testkit::DiffTestItem(item, keptList[static_cast<std::size_t>(index)]);
        if (!diff.empty())
            Mismatch(diff);
        ++handed;
    };
    const std::string end = Load(doc, bytes);
    if (end != keptEnd)
        Mismatch(end + " against " + keptEnd);
    // However the load ended, the items read before are the kept ones.
    std::size_t keptItems = 0;
    for (const auto& list : kept.testItemLists)
        keptItems += list.size();
    if (handed != keptItems)
        Mismatch(std::to_string(handed) + " items handed over, " + std::to_string(keptItems) +
                 " kept");
}

void LoadDocument(std::span<const std::uint8_t> bytes) {
    TpDocument doc;
    const std::string end = Load(doc, bytes);
    TakeItems(bytes, doc, end);
    if (end != "loaded")
        return;
    // Copying may meet a vector reference outside -1..500, which assignment reports as 204.
    try {
        for (const auto& list : doc.testItemLists)
            for (const CTestItemEntity& item : list) {
                CTestItemEntity copy(item);
                (void)copy;
            }
        // Only the elements read: an announced count may reach 2^31 in a short file, and every
        // index past those read is the same default element.
        for (const auto& table : doc.vectors) {
            for (int i = 0; i < table.ReadCount(); ++i) {
                CVector copy;
                copy = table[i];
            }
            if (table.size() > table.ReadCount()) {
                CVector copy;
                copy = table[table.size() - 1];
            }
        }
    } catch (int) {
    }
}

void ReadEnvelopes(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    try {
        for (int i = 0; i < 4; ++i) {
            TpStepGroup group;
            ReadStepGroup(ar, group, true);
        }
    } catch (const CArchiveException&) {
    } catch (const TpLoadFailed&) {
    } catch (const tpfile::CipherError&) {
    } catch (int) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentHost host;
    DllSetHostServices(&host);
    std::span<const std::uint8_t> bytes(data, size);
    LoadDocument(bytes);
    ReadEnvelopes(bytes);
    return 0;
}
