// Helpers of the document tests and of the tool's tests on .prg files: typed values built with
// their setters, reading bytes as a document or a record, and patching a LONG in a written file.
#pragma once

#include "testkit/ArchiveWriter.h"
#include "testkit/PrgWriter.h"
#include "tpfile/TpDocument.h"

#include <atsreport/CVariant.h>

#include "testkit/NamedValues.h"

#include <cstdint>
#include <memory>
#include <string>

namespace prgtest {

// A value of a data type set with SetVal (scalars, load and lamp arrays: element 0 only).
constexpr auto Value = testkit::NamedValue;
// A text value.
constexpr auto Text = testkit::NamedText;
// A growable array of `size` elements 1, 2, 3, ... of type 10 or 11.
CVariant Growable(const char* name, int type, int size);
// A fixed array (load or lamp type) whose element i is i + base.
CVariant Fixed(const char* name, int type, int base);
// A value read from its archive form.
CVariant FromArchive(const std::string& bytes);

// Reads bytes as a document named `fileName`.
BOOL Read(TpDocument& doc, const std::string& bytes, std::string_view fileName = "T.prg");

// A new document with its creation date fixed, so writes are reproducible.
std::unique_ptr<TpDocument> NewDocument();

// The bytes with the LONG at `offset` replaced.
std::string PatchLong(std::string bytes, std::size_t offset, std::int32_t value);
// The LONG stored at `offset`.
std::int32_t LongAt(const std::string& bytes, std::size_t offset);

// A test item with `params` parameters "p0", "p1", ... of the given type, itemFormat 110 and
// the six lists filled with values named "<param>/L<list>".
CTestItemEntity MakeItem(const char* name, int params, int type = 1);

} // namespace prgtest
