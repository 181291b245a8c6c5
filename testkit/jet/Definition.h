// Table definitions (TDEF): the header, column blocks and names of one table, over as many
// pages as they need.
#pragma once

#include "testkit/jet/Layout.h"
#include "testkit/jet/PageStore.h"

#include <cstdint>
#include <string>

namespace testkit::jet {

struct DefinitionInfo {
    std::uint8_t tableType;      // format::tdef::kUserTable or kSystemTable
    std::uint32_t rowCount;      // reported to readers
    std::uint32_t ownedPagesMap; // row pointer
    std::uint32_t freePagesMap;  // row pointer
};

// The definition's bytes as one run, laid out as on its first page (page header included).
std::string BuildDefinition(const TableLayout& layout, const DefinitionInfo& info);

// Writes a definition to `firstPage` (already allocated) and, when it is longer than a page,
// to continuation pages allocated here and chained from it.
void WriteDefinition(PageStore& store, std::uint32_t firstPage, const std::string& definition);

} // namespace testkit::jet
