// An append-only array whose elements never move: storage grows by whole
// blocks, so a mesh of a million triangles costs a few dozen allocations
// instead of one per element, and pointers handed out stay valid.
//
// Block sizes double from 16 elements up to 131072 and then stay there, so a
// small mesh wastes little and a large one wastes at most one block.  The
// block of an index is found with one bit scan, in constant time.  When the
// count is known ahead (reserve on an empty array), one block of exactly that
// size comes first.  The large
// blocks come from LargeBlocks.h (huge pages where the kernel offers them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "LargeBlocks.h"

namespace hpsvrml {
namespace host {

template <class T>
class BlockArray {
public:
    BlockArray() = default;
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;
    ~BlockArray() { clear(); }

    std::size_t size() const { return size_; }

    T& operator[](std::size_t i) const {
        const Place at = locate(i);
        return blocks_[at.block][at.offset];
    }

    // Constructs a new last element; throws std::bad_alloc when out of memory.
    template <class... Args>
    T* emplace(Args&&... args) {
        if (next_ == end_) advance();
        T* slot = next_;
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        ++next_;
        ++size_;
        return slot;
    }

    // Allocates blocks ahead until `n` elements fit.  An empty array takes
    // them as one block of exactly `n`: no room is left over, its elements
    // are found with one comparison, and a large block is nearly all huge
    // pages.  Elements beyond it go to blocks of the usual sizes.
    void reserve(std::size_t n) {
        if (n == 0) return;
        if (blocks_.empty() && n > (std::size_t(1) << kFirstShift)) {
            blocks_.reserve(1);
            head_ = n;
            try {
                addBlock();
            } catch (...) {
                head_ = 0;
                throw;
            }
            return;
        }
        const std::size_t needed = locate(n - 1).block + 1;
        blocks_.reserve(needed);
        while (blocks_.size() < needed) addBlock();
    }

    // Calls f(element) for every element in order, block by block.
    template <class F>
    void forEach(F&& f) const {
        forEachRun([&f](const T* run, std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) f(run[k]);
        });
    }
    template <class F>
    void forEach(F&& f) {
        forEachRun([&f](T* run, std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) f(run[k]);
        });
    }

    // Calls f(first, n) for each block's run of n consecutive elements, in
    // order: a loop over plain pointers that the compiler can keep tight.
    template <class F>
    void forEachRun(F&& f) const {
        std::size_t left = size_;
        for (std::size_t b = 0; left > 0; ++b) {
            const std::size_t n = left < capacity(b) ? left : capacity(b);
            f(static_cast<const T*>(blocks_[b]), n);
            left -= n;
        }
    }
    template <class F>
    void forEachRun(F&& f) {
        std::size_t left = size_;
        for (std::size_t b = 0; left > 0; ++b) {
            const std::size_t n = left < capacity(b) ? left : capacity(b);
            f(blocks_[b], n);
            left -= n;
        }
    }

    // Destroys every element and frees the blocks.  `destroy` false skips
    // the destructors, for a caller that knows they would all do nothing.
    void clear(bool destroy = true) {
        if (destroy && !std::is_trivially_destructible<T>::value) {
            forEach([](T& e) { e.~T(); });
        }
        for (std::size_t b = 0; b < blocks_.size(); ++b) freeBlock(blocks_[b], capacity(b) * sizeof(T));
        blocks_.clear();
        size_ = 0;
        head_ = 0;
        next_ = end_ = nullptr;
    }

    // Bytes held, for memory accounting.
    std::size_t bytesReserved() const {
        std::size_t total = blocks_.capacity() * sizeof(T*);
        for (std::size_t b = 0; b < blocks_.size(); ++b) total += capacity(b) * sizeof(T);
        return total;
    }

private:
    static constexpr unsigned kFirstShift = 4;  // first block: 16 elements
    static constexpr unsigned kGrowingBlocks = 13;
    static constexpr unsigned kLastShift = kFirstShift + kGrowingBlocks; // 131072
    // Elements held by the growing blocks together.
    static constexpr std::size_t kGrowingTotal =
        (std::size_t(1) << kLastShift) - (std::size_t(1) << kFirstShift);

    struct Place {
        std::size_t block, offset;
    };

    // The usual blocks, numbered from 0 after the reserved one if any.
    static std::size_t usualCapacity(std::size_t block) {
        return block < kGrowingBlocks ? std::size_t(1) << (kFirstShift + block)
                                      : std::size_t(1) << kLastShift;
    }

    static Place usualLocate(std::size_t i) {
        if (i < kGrowingTotal) {
            // Block b starts at 16 * (2^b - 1).
            const std::uint64_t q = (static_cast<std::uint64_t>(i) >> kFirstShift) + 1;
            const std::size_t b = static_cast<std::size_t>(63 - __builtin_clzll(q));
            return {b, i - (((std::size_t(1) << b) - 1) << kFirstShift)};
        }
        const std::size_t j = i - kGrowingTotal;
        return {kGrowingBlocks + (j >> kLastShift), j & ((std::size_t(1) << kLastShift) - 1)};
    }

    std::size_t capacity(std::size_t block) const {
        if (head_ == 0) return usualCapacity(block);
        return block == 0 ? head_ : usualCapacity(block - 1);
    }

    Place locate(std::size_t i) const {
        if (i < head_) return {0, i};
        if (head_ == 0) return usualLocate(i);
        const Place at = usualLocate(i - head_);
        return {at.block + 1, at.offset};
    }

    static T* allocateBlock(std::size_t bytes) {
        return static_cast<T*>(allocateLargeBlock(bytes));
    }
    static void freeBlock(T* block, std::size_t bytes) { freeLargeBlock(block, bytes); }

    void addBlock() {
        const std::size_t n = capacity(blocks_.size());
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back(allocateBlock(n * sizeof(T)));
    }

    // Points next_ and end_ at the free part of the block of element size_.
    // Once per block: kept out of the appending path.
    __attribute__((noinline, cold)) void advance() {
        const Place at = locate(size_);
        if (at.block == blocks_.size()) addBlock();
        next_ = blocks_[at.block] + at.offset;
        end_ = blocks_[at.block] + capacity(at.block);
    }

    std::vector<T*> blocks_;
    std::size_t size_ = 0;
    std::size_t head_ = 0; // elements of a block made by reserve(), or 0
    // Where the next element goes, and the end of its block.
    T* next_ = nullptr;
    T* end_ = nullptr;
};

} // namespace host
} // namespace hpsvrml
