// Memory for the large arrays of a mesh (element blocks, grid lists).
//
// Filling a mesh of millions of triangles touches hundreds of megabytes for
// the first time, and with 4 KiB pages the page faults alone cost about a
// fifth of a whole read.  So a block of 2 MiB or more is aligned to 2 MiB and
// offered to the kernel's transparent huge pages, which take one fault where
// there were 512.  Where the kernel does not take the hint nothing changes
// but the alignment.  Smaller blocks are ordinary allocations.
#pragma once

#include <cstddef>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hpsvrml {
namespace host {

constexpr std::size_t kHugePageBytes = std::size_t(1) << 21;

// Throws std::bad_alloc like operator new.
inline void* allocateLargeBlock(std::size_t bytes) {
    if (bytes < kHugePageBytes) return ::operator new(bytes);
    void* p = ::operator new(bytes, std::align_val_t(kHugePageBytes));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages, which lie inside the block: nothing of anyone
    // else's is advised.  The result is a hint and is not checked.
    madvise(p, bytes & ~(kHugePageBytes - 1), MADV_HUGEPAGE);
#endif
    return p;
}

// `bytes` as given to allocateLargeBlock.
inline void freeLargeBlock(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < kHugePageBytes) ::operator delete(p);
    else ::operator delete(p, std::align_val_t(kHugePageBytes));
}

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
