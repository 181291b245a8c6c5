// Usage maps: the rows that tell readers which pages hold a table's rows.
#pragma once

#include "testkit/jet/PageStore.h"

#include <cstdint>
#include <string>

namespace testkit::jet {

// The map of `count` consecutive data pages from `first` (count 0: an empty map). Small ranges
// get the inline form; larger ones the reference form, whose bitmap pages are allocated here.
std::string BuildOwnedPagesMap(PageStore& store, std::uint32_t first, std::uint32_t count);

// A map listing no pages: what a table that is never written to needs as its free-pages map.
std::string BuildEmptyMap();

} // namespace testkit::jet
