/*
 * Records the largest size asked of any global operator new while serving memory from malloc and
 * returning it with free. Tests reset the record, run the code under test, then read
 * LargestAllocation. The record is one shared atomic, raised by Allocate from any thread without a
 * lock.
 */
#include "testkit/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testkit {
namespace {
// Raised only by Allocate and set back to zero only by ResetLargestAllocation.
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t n) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // The loop goes on only while n is still larger: a failed compare_exchange_weak reloads seen
    // with the current maximum. With seen 100 and n 80 the loop never runs; a concurrent larger
    // store ends it too.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which operator new would turn into bad_alloc; one byte is asked
    // for instead, while the recorded size stays 0.
    return std::malloc(n ? n : 1);
}
} // namespace

void ResetLargestAllocation() {
    g_largest.store(0);
}
std::size_t LargestAllocation() {
    return g_largest.load();
}

} // namespace testkit

// All plain forms are replaced together, so that memory always returns to the allocator it came
// from (sanitizers report mixed pairs).
void* operator new(std::size_t n) {
    // A null from malloc becomes std::bad_alloc here; the nothrow forms below pass the null on
    // instead.
    if (void* p = testkit::Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return testkit::Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return testkit::Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
