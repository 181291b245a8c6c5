// PrgWriter: writes a TpDocument as a .prg file, the source of every .prg fixture, of the
// benchmark's program and of the demo programs.
//
// Every field is written as the document holds it, in file order; the tail fields are those its
// formatVersion carries. The tables' counts are the tables' sizes (vectorCounts and
// valueTableCounts are not consulted) so a document built in code cannot disagree with itself.
// A test item's parameter lists are written as they are, as many of them as its itemFormat
// stores; a reader expects one entry per parameter in each. Step groups can be written inside
// the encrypted envelope, whatever recordEncoding says, so that files the reader refuses or
// would open can both be made.
//
// Fields() maps every field and element to its bytes, so tests can annotate fixtures, cut a file
// inside a chosen field or patch one count.
#pragma once

#include "testkit/ArchiveWriter.h"
#include "tpfile/TpDocument.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

struct PrgOptions {
    bool envelopeStepGroups = false; // each step group record inside its encrypted envelope
    std::uint8_t envelopeFill = 0;   // the bytes that fill a record up to the block boundary
    // Encrypt each envelope from the previous envelope's last ciphertext block instead of the
    // initialisation vector: a faulty writer, for the test that shows the reader refuses to
    // carry a chain over.
    bool carryChainOver = false;
};

// Where one field or element of the document landed: bytes [begin, end).
struct PrgField {
    // "formatVersion", "testItemLists[0].count", "testItemLists[0][1]",
    // "testItemLists[0][1].params.count", "vectors[1][0].values.count", ...
    std::string name;
    std::size_t begin = 0;
    std::size_t end = 0;
};

class PrgWriter {
public:
    explicit PrgWriter(PrgOptions options = {}) : options_(options) {}

    // The document's bytes. Throws std::invalid_argument for a value this format cannot hold.
    std::string Write(const TpDocument& doc);
    // Writes the document into a file (creating folders), returns its path.
    std::filesystem::path WriteFile(const TpDocument& doc, const std::filesystem::path& path);

    // The map of the last Write.
    const std::vector<PrgField>& Fields() const { return fields_; }
    // The field of that name in the last Write; throws std::out_of_range when there is none.
    const PrgField& Field(const std::string& name) const;

private:
    void Mark(const std::string& name, std::size_t begin);
    void WriteHeader(const TpDocument& doc);
    void WriteTables(const TpDocument& doc);
    void WriteLists(const TpDocument& doc);
    void WriteTail(const TpDocument& doc);
    void WriteGroup(const TpStepGroup& group, const std::string& name);

    PrgOptions options_;
    ArchiveWriter out_;
    std::vector<PrgField> fields_;
    std::vector<std::uint8_t> chain_; // last ciphertext block, when carrying the chain over
};

// Where a record's fields go while it is written: appended to `fields` under `prefix` (null
// records nothing). Positions are those of the writer the record is written to.
struct FieldLog {
    std::vector<PrgField>* fields = nullptr;
    std::string prefix;
    void Mark(const ArchiveWriter& out, const std::string& name, std::size_t begin) const;
    FieldLog Sub(const std::string& name) const { return {fields, prefix + name}; }
};

// The archive forms of the document's records, for tests that compose their own streams. Every
// counted run's LONG count is logged as "<prefix>.<run>.count".
void WriteVariant(ArchiveWriter& out, const CVariant& value);
void WriteVector(ArchiveWriter& out, const CVector& vector, const FieldLog& log = {});
// Logs ".paramLists" for the stored lists (empty when the record stores none).
void WriteTestItem(ArchiveWriter& out, const CTestItemEntity& item, const FieldLog& log = {});
void WriteStepGroup(ArchiveWriter& out, const TpStepGroup& group, const FieldLog& log = {});
// A step group in its envelope: LONG cipherLength, then the ciphertext. `iv` empty means the
// envelope's own initialisation vector.
void WriteEnvelope(ArchiveWriter& out, const std::string& plainRecord, std::uint8_t fill = 0,
                   std::span<const std::uint8_t> iv = {});

// A document as a new one is written: the construction time replaced by a fixed date so files
// are reproducible.
void MakeReproducible(TpDocument& doc);

} // namespace testkit
