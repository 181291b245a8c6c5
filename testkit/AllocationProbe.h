// AllocationProbe: the largest single allocation made through operator new, so that tests can
// show a hostile length was refused before anything was allocated for it.
//
// Linking this file replaces the global operator new and delete of the test program with
// malloc-based ones that record sizes; everything else behaves as usual.
#pragma once

#include <cstddef>

namespace testkit {

// Forgets the allocations seen so far.
void ResetLargestAllocation();
// The size of the largest single operator new request since the last reset.
std::size_t LargestAllocation();

} // namespace testkit
