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
#include <cstring>
#include <new>
#include <type_traits>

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

// A fixed-size array of plain values in one large block, left uninitialised:
// the grid build writes every element it reads, so filling the memory with
// zeros first would only touch each page once more.
template <class T>
class LargeArray {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "plain values only");

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t n) { allocate(n); }
    LargeArray(const LargeArray& other) {
        allocate(other.size_);
        if (size_) std::memcpy(data_, other.data_, size_ * sizeof(T));
    }
    LargeArray& operator=(const LargeArray&) = delete;
    LargeArray(LargeArray&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    LargeArray& operator=(LargeArray&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~LargeArray() { reset(); }

    // Throws std::bad_alloc; the contents are undefined until written.
    void allocate(std::size_t n) {
        reset();
        if (n == 0) return;
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
        size_ = n;
    }
    void reset() {
        if (data_) freeLargeBlock(data_, size_ * sizeof(T));
        data_ = nullptr;
        size_ = 0;
    }

    T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace host
} // namespace hpsvrml
