// Reading a step group record, plain or from its encrypted envelope: a length-prefixed AES-128
// CBC ciphertext whose plaintext holds the plain record from its first byte.
#include "tpfile/CByteArrayFile.h"
#include "tpfile/EnvelopeKey.h"
#include "tpfile/RijndaelCipher.h"
#include "tpfile/TpDocument.h"

#include <string>

using namespace tplayout;

namespace {

void ReadStep(ArchiveReader& ar, TpStep& step) {
    step.stepValue = ar.ReadLong();
    step.name = ar.ReadString();
    int k = ReadElementCount(ar, "a step's items");
    step.itemNames.clear();
    step.links.clear();
    // The same count covers both runs: all names first, then all pairs.
    for (int i = 0; i < k; ++i)
        step.itemNames.push_back(ar.ReadString());
    for (int i = 0; i < k; ++i)
        ReadAppended(ar, step.links);
}

void ReadPlainStepGroup(ArchiveReader& ar, TpStepGroup& group) {
    group.name = ar.ReadString();
    int n = ReadElementCount(ar, "a step list");
    group.steps.clear();
    for (int i = 0; i < n; ++i)
        ReadStep(ar, group.steps.emplace_back());
    int m = ReadElementCount(ar, "step group values");
    group.values.clear();
    for (int i = 0; i < m; ++i)
        ar >> group.values.emplace_back();
}

// Detaches the plaintext from its memory file on every path, so the array is released by its
// owner and not through the file.
struct AttachedArray {
    CByteArrayFile& file;
    ~AttachedArray() { file.Detach(); }
};

void ReadEnvelope(ArchiveReader& ar, TpStepGroup& group) {
    const auto key = tpfile::envelope::KeyText();
    std::uint64_t at = ar.Position();
    std::int32_t cipherLength = ar.ReadLong();
    // A length no file can hold would otherwise size two arrays before anything is checked.
    if (cipherLength < 0 || static_cast<std::uint64_t>(cipherLength) > ar.Remaining())
        throw TpLoadFailed("the envelope at byte " + std::to_string(at) + " announces " +
                           std::to_string(cipherLength) + " bytes of ciphertext with " +
                           std::to_string(ar.Remaining()) + " bytes left");
    const auto length = static_cast<std::size_t>(cipherLength);
    CByteArray cipherText(length), plainText(length);
    ar.ReadBytes(cipherText.data(), length);

    tpfile::RijndaelCipher cipher;
    cipher.Init(key.data(), tpfile::envelope::kInitVector.data(), tpfile::envelope::kKeyLength,
                tpfile::envelope::kBlockLength);
    cipher.ResetChain();
    cipher.DecryptData(cipherText.data(), plainText.data(), cipherLength,
                       tpfile::RijndaelCipher::CBC);

    CByteArrayFile file(kEnvelopeGrowIncrement);
    file.Attach(&plainText, TRUE);
    AttachedArray attached{file};
    ArchiveReader inner(file);
    inner.SetCodePage(ar.CodePage());
    ReadPlainStepGroup(inner, group);
}

} // namespace

void ReadStepGroup(ArchiveReader& ar, TpStepGroup& group, bool enveloped) {
    if (enveloped)
        ReadEnvelope(ar, group);
    else
        ReadPlainStepGroup(ar, group);
}
