// Usage maps: the rows that tell readers which pages hold a table's rows.
#pragma once

#include "testkit/jet/PageStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testkit::jet {

// The map of a table's data pages (ascending; none: an empty map). Pages within a small span get
// the inline form; a larger span the reference form, whose bitmap pages are allocated here.
std::string BuildOwnedPagesMap(PageStore& store, const std::vector<std::uint32_t>& pages);

// A map listing no pages: what a table that is never written to needs as its free-pages map.
std::string BuildEmptyMap();

} // namespace testkit::jet
