// Replacement global operator new and delete that count allocations and live
// bytes, and on request fail like an exhausted heap.  Each block carries a small header with its size; the library's own
// calls to operator new land here too, since the executable's definition
// takes precedence over the standard library's.
#include "AllocationCounter.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t kHeader = 16; // keeps the default 16-byte alignment

// The counts are shared by every thread of the test (queries side by side
// allocate too).
std::mutex countsLock;
hostcount::Totals counts;
bool failing = false;
std::size_t failingFrom = 0;
std::size_t failCountdown = 0; // 0: none; else requests until the one that fails

void* allocate(std::size_t size) {
    const std::lock_guard<std::mutex> hold(countsLock);
    if (failing && size >= failingFrom) throw std::bad_alloc();
    if (failCountdown && --failCountdown == 0) throw std::bad_alloc();
    void* raw = std::malloc(size + kHeader);
    if (!raw) throw std::bad_alloc();
    *static_cast<std::size_t*>(raw) = size;
    ++counts.allocations;
    counts.liveBytes += size;
    if (counts.liveBytes > counts.peakBytes) counts.peakBytes = counts.liveBytes;
    return static_cast<char*>(raw) + kHeader;
}

void release(void* p) {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    const std::size_t size = *static_cast<std::size_t*>(raw);
    const std::lock_guard<std::mutex> hold(countsLock);
    // Blocks made before a reset may be freed after it.
    counts.liveBytes = counts.liveBytes >= size ? counts.liveBytes - size : 0;
    std::free(raw);
}

} // namespace

namespace hostcount {
Totals totals() {
    const std::lock_guard<std::mutex> hold(countsLock);
    return counts;
}
void reset() {
    const std::lock_guard<std::mutex> hold(countsLock);
    counts = Totals{};
}
void failFrom(std::size_t bytes) {
    failing = true;
    failingFrom = bytes;
}
void failAt(std::size_t nth) { failCountdown = nth; }
bool failedAt() { return failCountdown == 0; }
void failNone() {
    failing = false;
    failCountdown = 0;
}
} // namespace hostcount

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
