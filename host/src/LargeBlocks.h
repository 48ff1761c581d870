// Memory for the large arrays of a mesh (element blocks, grid lists).
//
// Filling a mesh of millions of triangles touches hundreds of megabytes for
// the first time, and with 4 KiB pages the page faults alone cost about a
// fifth of a whole read.  So the whole 2 MiB pages inside a block of 4 MiB or
// more are offered to the kernel's transparent huge pages, which take one
// fault where there were 512.  The blocks themselves stay ordinary heap
// blocks, so a freed one is reused by the next read without faulting again;
// where the kernel does not take the hint nothing changes at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hpsvrml {
namespace host {

constexpr std::size_t kHugePageBytes = std::size_t(1) << 21;

// Throws std::bad_alloc like operator new.
inline void* allocateLargeBlock(std::size_t bytes) {
    void* p = ::operator new(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= 2 * kHugePageBytes) {
        // The whole huge pages inside the block: nothing of anyone else's
        // is advised.  The result is a hint and is not checked.
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(p) + kHugePageBytes - 1) &
                                     ~(kHugePageBytes - 1);
        const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePageBytes - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return p;
}

// `bytes` as given to allocateLargeBlock.
inline void freeLargeBlock(void* p, std::size_t) { ::operator delete(p); }

// The same for std::vector.
template <class T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) { freeLargeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const LargeBlockAllocator<U>&) const { return false; }
};

} // namespace host
} // namespace hpsvrml
