// GrowingArray: the accumulators of a face set, which only ever grow at
// their end and are read back in one pass.
//
// A large mesh's point and index lists reach tens of megabytes, and a
// std::vector gets there by copying everything it holds into a block twice
// as large, again and again: the copies, and the page faults of every new
// block, cost more than filling the final array once.  Here a large array
// lives in a mapping of its own, which the kernel grows by moving page table
// entries (mremap), so each value is written once and each page is faulted in
// once.  Small arrays, other systems and sanitizer builds (which then still
// see every access) use malloc and realloc.
//
// Only for trivially copyable values; there is no element-wise copy, move or
// destruction.  Running out of memory throws std::bad_alloc, as a vector does.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(memory_sanitizer)
#define HPS_GROWING_ARRAY_MAPS 1
#endif
#else
#define HPS_GROWING_ARRAY_MAPS 1
#endif
#endif

#if HPS_GROWING_ARRAY_MAPS
#include <sys/mman.h>
#endif

namespace hpsvrml {

template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable<T>::value, "values are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { release(); }

    void push_back(const T& value) {
        if (size_ == capacity_) grow();
        data_[size_++] = value;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    const T* data() const { return data_; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Empties the array and keeps its storage (the pages discardBefore gave
    // back come again, zeroed, when written).
    void clear() {
        size_ = 0;
        discarded_ = 0;
    }

    // Gives back the memory of the whole pages before element `index`, for
    // an array read once from front to back and released afterwards: those
    // values are not read again (they would read as zeros).  Only where the
    // array has a mapping of its own; elsewhere nothing happens.
    void discardBefore(std::size_t index) {
#if HPS_GROWING_ARRAY_MAPS
        if (!mapped_ || index > size_) return;
        const std::size_t end = index * sizeof(T) / kPage * kPage;
        if (end > discarded_) {
            madvise(reinterpret_cast<char*>(data_) + discarded_, end - discarded_, MADV_DONTNEED);
            discarded_ = end;
        }
#else
        (void)index;
#endif
    }

    // Empties the array and gives its storage back.
    void release() {
        if (data_) {
#if HPS_GROWING_ARRAY_MAPS
            if (mapped_) munmap(data_, capacity_ * sizeof(T));
            else std::free(data_);
#else
            std::free(data_);
#endif
        }
        data_ = nullptr;
        size_ = capacity_ = 0;
        mapped_ = false;
        discarded_ = 0;
    }

private:
    // From this size on an array has a mapping of its own.
    static constexpr std::size_t kMapBytes = std::size_t(1) << 20;
    static constexpr std::size_t kPage = 4096;

    void grow() {
        std::size_t capacity = capacity_ ? 2 * capacity_ : 64;
        if (capacity > static_cast<std::size_t>(-1) / (2 * sizeof(T))) throw std::bad_alloc();
        std::size_t bytes = capacity * sizeof(T);
#if HPS_GROWING_ARRAY_MAPS
        if (bytes >= kMapBytes) {
            // Whole pages, whole values: the capacity is what the pages hold.
            bytes = (bytes + kPage - 1) / kPage * kPage;
            capacity = bytes / sizeof(T);
            void* p;
            if (mapped_) {
                p = mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE);
            } else {
                p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p != MAP_FAILED && size_) std::memcpy(p, data_, size_ * sizeof(T));
            }
            if (p == MAP_FAILED) throw std::bad_alloc();
            if (!mapped_) std::free(data_);
#if defined(MADV_HUGEPAGE)
            madvise(p, bytes, MADV_HUGEPAGE); // a hint; whole 2 MiB pages inside it may be huge
#endif
            data_ = static_cast<T*>(p);
            capacity_ = capacity;
            mapped_ = true;
            return;
        }
#endif
        void* p = std::realloc(data_, bytes);
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
    std::size_t discarded_ = 0; // bytes at the front given back by discardBefore
};

} // namespace hpsvrml
