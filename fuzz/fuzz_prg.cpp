// libFuzzer target: any bytes as a test program document, and as an enveloped step group.
//
// Loading must end in TRUE, FALSE, or one of the errors the document lets through (a typed
// value's int code, the cipher's error); never a crash, a hang or an allocation far beyond the
// input. A loaded document is also copied deeply, as callers of its records do; that copy may
// report a typed value's error as well.
#include "tpfile/RijndaelCipher.h"
#include "tpfile/TpDocument.h"

#include <atsreport/HostServices.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Message boxes of refused documents go nowhere.
class SilentHost final : public HostServices {
public:
    int AppMessageBox(const CString&, unsigned) override { return IDOK; }
    int MessageBox(const CString&, const CString&, unsigned) override { return IDOK; }
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}
};

void LoadDocument(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    TpDocument doc;
    try {
        if (doc.ReadTpDocument(ar, "fuzz.prg") != TRUE)
            return;
    } catch (int) {
        return;
    } catch (const tpfile::CipherError&) {
        return;
    }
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
