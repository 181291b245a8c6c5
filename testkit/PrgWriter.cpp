/*
 * Serialises a TpDocument into the archive bytes of a .prg file and records where each named field
 * landed. PrgWriter::Write resets its state and then emits, in a fixed order, the header, the
 * vector and value tables, the test item and step group lists and the version-dependent tail. Each
 * part marks its byte range in fields_, so tests can look up a field with Field and patch it. The
 * free Write* helpers write single records and log count positions through a FieldLog. When the
 * options ask for it, step groups are sealed in envelopes whose IV can chain from the previous
 * envelope's last block.
 */
#include "testkit/PrgWriter.h"

#include "BaseClass/DataTypeTable.h"
#include "testkit/Cipher.h"
#include "tpfile/EnvelopeKey.h"

#include <fstream>
#include <stdexcept>

using namespace tplayout;

namespace testkit {

// A value is written only if it is a vector type, the placeholder, or a known fixed type whose
// kind is not NameOnly; any other type, including an unknown one, throws.
void WriteVariant(ArchiveWriter& out, const CVariant& v) {
    using namespace datatype;
    const int t = v.GetType();
    const FixedType* fixed = FindFixedType(t);
    const bool stored =
        IsVectorType(t) || t == kPlaceholder || (fixed && fixed->kind != Kind::NameOnly);
    if (!stored)
        throw std::invalid_argument("a value of data type " + std::to_string(t) +
                                    " has no archive form");
    out.Value(v);
}

// A FieldLog with no target list records nothing, so the helpers also work without logging;
// recorded names get the log's prefix.
void FieldLog::Mark(const ArchiveWriter& out, const std::string& name, std::size_t begin) const {
    if (fields)
        fields->push_back({prefix + name, begin, out.size()});
}

namespace {
// The count is a 32-bit LONG and its field is named prefix plus ".run.count", for example
// vectors[0][2].values.count.
void WriteCount(ArchiveWriter& out, std::size_t n, const FieldLog& log, const std::string& run) {
    std::size_t begin = out.size();
    out.Long(static_cast<std::int32_t>(n));
    log.Mark(out, "." + run + ".count", begin);
}
} // namespace

void WriteVector(ArchiveWriter& out, const CVector& vector, const FieldLog& log) {
    out.String(vector.name.view());
    WriteCount(out, vector.values.size(), log, "values");
    for (const CVariant& v : vector.values)
        WriteVariant(out, v);
}

// The order of these writes is the record layout; moving one shifts every later offset.
void WriteTestItem(ArchiveWriter& out, const CTestItemEntity& item, const FieldLog& log) {
    out.String(item.name.view())
        .String(item.text1.view())
        .String(item.text2.view())
        .String(item.text3.view())
        .String(item.text4.view())
        .Long(item.number1)
        .String(item.text5.view())
        .Long(item.number2)
        .Long(item.number3)
        .String(item.text6.view())
        .Long(item.number4)
        .Long(item.number5)
        .Long(item.enabled)
        .Long(item.number6);
    WriteCount(out, item.valuesA.size(), log, "valuesA");
    for (const CVariant& v : item.valuesA)
        WriteVariant(out, v);
    WriteCount(out, item.valuesB.size(), log, "valuesB");
    for (const CVariant& v : item.valuesB)
        WriteVariant(out, v);
    WriteCount(out, item.params.size(), log, "params");
    for (const TpItemParam& p : item.params) {
        out.Long(p.linkA.first).Long(p.linkA.second).Long(p.linkB.first).Long(p.linkB.second);
        WriteVariant(out, p.value);
    }
    out.Long(item.number7).Byte(item.flag1).Byte(item.itemFormat).Byte(item.flag2).Byte(item.flag3);
    out.Date(item.itemDate.GetStatus(), item.itemDate.m_dt);
    out.Long(item.number8);
    // itemFormat decides how many param lists are stored: all kParamLists from kAllListsFormat on,
    // three from kThreeListsFormat, none below. Lists beyond that number are not written.
    int stored = item.itemFormat >= kAllListsFormat     ? CTestItemEntity::kParamLists
                 : item.itemFormat >= kThreeListsFormat ? 3
                                                        : 0;
    // No count precedes any list here, and all stored lists share one .paramLists range.
    std::size_t begin = out.size();
    for (int list = 0; list < stored; ++list)
        for (const CVariant& v : item.paramLists[static_cast<std::size_t>(list)])
            WriteVariant(out, v);
    log.Mark(out, ".paramLists", begin);
}

void WriteStepGroup(ArchiveWriter& out, const TpStepGroup& group, const FieldLog& log) {
    out.String(group.name.view());
    WriteCount(out, group.steps.size(), log, "steps");
    for (std::size_t s = 0; s < group.steps.size(); ++s) {
        const TpStep& step = group.steps[s];
        // Item names and links are written as two runs after a single count, so their sizes must
        // match.
        if (step.links.size() != step.itemNames.size())
            throw std::invalid_argument("a step needs one link per item name");
        out.Long(step.stepValue).String(step.name.view());
        WriteCount(out, step.itemNames.size(), log, "steps[" + std::to_string(s) + "].items");
        for (const CString& name : step.itemNames)
            out.String(name.view());
        for (const TpIndexPair& link : step.links)
            out.Long(link.first).Long(link.second);
    }
    WriteCount(out, group.values.size(), log, "values");
    for (const CVariant& v : group.values)
        WriteVariant(out, v);
}

void WriteEnvelope(ArchiveWriter& out, const std::string& plainRecord, std::uint8_t fill,
                   std::span<const std::uint8_t> iv) {
    auto record =
        std::span(reinterpret_cast<const std::uint8_t*>(plainRecord.data()), plainRecord.size());
    std::vector<std::uint8_t> cipher = SealEnvelope(record, fill, iv);
    // The sealed bytes are prefixed with their length as a LONG.
    out.Long(static_cast<std::int32_t>(cipher.size())).Raw(cipher);
}

void MakeReproducible(TpDocument& doc) {
    // A fixed creation date makes two writes of the same document give the same bytes.
    doc.created = COleDateTime(2024, 3, 1, 9, 30, 0);
}

void PrgWriter::Mark(const std::string& name, std::size_t begin) {
    fields_.push_back({name, begin, out_.size()});
}

// Returns the first field with that name among those marked by the last Write, and throws
// std::out_of_range when there is none.
const PrgField& PrgWriter::Field(const std::string& name) const {
    for (const PrgField& f : fields_)
        if (f.name == name)
            return f;
    throw std::out_of_range("no field " + name + " in the written document");
}

std::string PrgWriter::Write(const TpDocument& doc) {
    // Resetting out_, fields_ and chain_ makes each Write independent; in particular the first
    // envelope of every write starts from an empty chain.
    out_ = ArchiveWriter();
    fields_.clear();
    chain_.clear();
    WriteHeader(doc);
    WriteTables(doc);
    WriteLists(doc);
    WriteTail(doc);
    return out_.bytes();
}

std::filesystem::path PrgWriter::WriteFile(const TpDocument& doc,
                                           const std::filesystem::path& path) {
    std::string bytes = Write(doc);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after writing, so a failed open and a failed write both throw.
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

void PrgWriter::WriteHeader(const TpDocument& doc) {
    // Wraps each write so the field's range covers exactly the bytes that write produced.
    auto field = [&](const std::string& name, auto write) {
        std::size_t begin = out_.size();
        write();
        Mark(name, begin);
    };
    for (int i = 0; i < kHeaderTexts; ++i)
        field("headerTexts[" + std::to_string(i) + "]",
              [&] { out_.String(doc.headerTexts[static_cast<std::size_t>(i)].view()); });
    field("headerText7", [&] { out_.String(doc.headerText7.view()); });
    field("created", [&] { out_.Date(doc.created.GetStatus(), doc.created.m_dt); });
    field("headerText8", [&] { out_.String(doc.headerText8.view()); });
    field("version1", [&] { out_.Long(doc.version1); });
    field("version2", [&] { out_.Long(doc.version2); });
    field("version3", [&] { out_.Long(doc.version3); });
    field("formatVersion", [&] { out_.Long(doc.formatVersion); });
    field("profileFile", [&] { out_.String(doc.profileFile.view()); });
    field("headerValue", [&] { out_.Long(doc.headerValue); });
    field("uutMode", [&] { out_.Byte(doc.uutMode); });
    field("uutBytes", [&] { out_.Raw(doc.uutBytes); });
    field("uutHeaderMark", [&] { out_.Byte(doc.uutHeaderMark); });
    field("extraFlag", [&] { out_.Byte(doc.extraFlag); });
    field("recordEncoding", [&] { out_.Byte(doc.recordEncoding); });
    field("uutCount", [&] { out_.Byte(doc.uutCount); });
    field("extraByte", [&] { out_.Byte(doc.extraByte); });
    field("extraText", [&] { out_.Raw(doc.extraText); });
    field("extraBytes", [&] { out_.Raw(doc.extraBytes); });
    field("modelName", [&] { out_.String(doc.modelName.view()); });
    field("loadCount", [&] { out_.Long(doc.loadCount); });
    for (int i = 0; i < kLoadSlots; ++i)
        field("loadNames[" + std::to_string(i) + "]",
              [&] { out_.String(doc.loadNames[static_cast<std::size_t>(i)].view()); });
    field("loadSettingsA", [&] {
        for (int v : doc.loadSettingsA)
            out_.Long(v);
    });
    field("loadSettingsB", [&] {
        for (int v : doc.loadSettingsB)
            out_.Long(v);
    });
}

void PrgWriter::WriteTables(const TpDocument& doc) {
    // All vector table counts come first, then every entry of every table, and the value tables
    // repeat that layout.
    std::size_t begin = 0;
    for (int i = 0; i < kVectorTables; ++i) {
        begin = out_.size();
        out_.Long(doc.vectors[static_cast<std::size_t>(i)].size());
        Mark("vectorCounts[" + std::to_string(i) + "]", begin);
    }
    for (int i = 0; i < kVectorTables; ++i) {
        const auto& table = doc.vectors[static_cast<std::size_t>(i)];
        for (int k = 0; k < table.size(); ++k) {
            begin = out_.size();
            std::string name = "vectors[" + std::to_string(i) + "][" + std::to_string(k) + "]";
            // The vector's inner counts are logged under its own name as prefix before the whole
            // vector's range is marked.
            WriteVector(out_, table[k], {&fields_, name});
            Mark(name, begin);
        }
    }
    for (int i = 0; i < kValueTables; ++i) {
        begin = out_.size();
        out_.Long(doc.valueTables[static_cast<std::size_t>(i)].size());
        Mark("valueTableCounts[" + std::to_string(i) + "]", begin);
    }
    for (int i = 0; i < kValueTables; ++i) {
        const auto& table = doc.valueTables[static_cast<std::size_t>(i)];
        for (int k = 0; k < table.size(); ++k) {
            begin = out_.size();
            WriteVariant(out_, table[k]);
            Mark("valueTables[" + std::to_string(i) + "][" + std::to_string(k) + "]", begin);
        }
    }
}

void PrgWriter::WriteGroup(const TpStepGroup& group, const std::string& name) {
    // Without envelopes the group is written plainly and its counts are logged. With envelopes it
    // is first written, unlogged, to a separate buffer, whose offsets would not match the sealed
    // bytes.
    if (!options_.envelopeStepGroups) {
        WriteStepGroup(out_, group, {&fields_, name});
        return;
    }
    ArchiveWriter plain;
    WriteStepGroup(plain, group);
    WriteEnvelope(out_, plain.bytes(), options_.envelopeFill, chain_);
    if (options_.carryChainOver) {
        const std::string& all = out_.bytes();
        // With carryChainOver the last kBlockLength bytes of the output, the end of the cipher
        // just written, become the IV of the next sealed group. Otherwise chain_ stays empty after
        // Write's reset.
        chain_.assign(all.end() - tpfile::envelope::kBlockLength, all.end());
    }
}

void PrgWriter::WriteLists(const TpDocument& doc) {
    for (int i = 0; i < kTestItemLists; ++i) {
        const auto& list = doc.testItemLists[static_cast<std::size_t>(i)];
        std::string prefix = "testItemLists[" + std::to_string(i) + "]";
        std::size_t begin = out_.size();
        // Each list writes its own LONG count before its entries, unlike the tables, which group
        // all their counts first.
        out_.Long(static_cast<std::int32_t>(list.size()));
        Mark(prefix + ".count", begin);
        for (std::size_t k = 0; k < list.size(); ++k) {
            begin = out_.size();
            std::string name = prefix + "[" + std::to_string(k) + "]";
            WriteTestItem(out_, list[k], {&fields_, name});
            Mark(name, begin);
        }
    }
    for (int i = 0; i < kStepGroupLists; ++i) {
        const auto& list = doc.stepGroupLists[static_cast<std::size_t>(i)];
        std::string prefix = "stepGroupLists[" + std::to_string(i) + "]";
        std::size_t begin = out_.size();
        out_.Long(static_cast<std::int32_t>(list.size()));
        Mark(prefix + ".count", begin);
        for (std::size_t k = 0; k < list.size(); ++k) {
            begin = out_.size();
            std::string name = prefix + "[" + std::to_string(k) + "]";
            WriteGroup(list[k], name);
            // For a sealed group the marked range spans the length prefix and the cipher bytes.
            Mark(name, begin);
        }
    }
}

void PrgWriter::WriteTail(const TpDocument& doc) {
    std::size_t begin = out_.size();
    // Each tail field is written only once formatVersion reaches the version that added it. Every
    // threshold is checked on its own, so a document gets every field its version has reached.
    if (doc.formatVersion >= kVersionTextSince) {
        out_.String(doc.versionText.view());
        Mark("versionText", begin);
    }
    if (doc.formatVersion >= kStationSince) {
        begin = out_.size();
        out_.Long(doc.stationKind);
        Mark("stationKind", begin);
        begin = out_.size();
        out_.String(doc.stationText.view());
        Mark("stationText", begin);
    }
    if (doc.formatVersion >= kOptionByteSince) {
        begin = out_.size();
        out_.Byte(doc.optionByte);
        Mark("optionByte", begin);
    }
    if (doc.formatVersion >= kLampCountSince) {
        begin = out_.size();
        out_.Long(doc.lampCount);
        Mark("lampCount", begin);
    }
    if (doc.formatVersion >= kTailValueSince) {
        begin = out_.size();
        out_.Long(doc.tailValue);
        Mark("tailValue", begin);
    }
}

} // namespace testkit
