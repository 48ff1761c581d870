// NumberedPool: small fixed-size records known by a 32-bit number instead of
// a pointer, so that whoever refers to one (a triangle's property container)
// keeps four bytes.  Number 0 means "none" and is never handed out.
//
// Records live in chunks of 2^kChunkShift, recycled through a free list and
// kept for the life of the process: a freed record is reused by the next
// take, so a program that reads and deletes scenes again and again holds no
// more than its largest scene needed.  The pool is constant-initialised and
// never destroyed, so a record may be given back at any time, even from
// another library's static destructor.  Finding a record by its number takes
// no lock: a chunk is published before any number in it is handed out, and
// is never moved or freed.
#pragma once

#include "LargeBlocks.h"
#include "Pools.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace hpsvrml {
namespace host {

// `kLimit`: numbers handed out stay below it (a power of two).
template <class T, unsigned kChunkShift, std::uint32_t kLimit>
class NumberedPool {
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) >= sizeof(std::uint32_t),
                  "a free record holds the number of the next one");

public:
    constexpr NumberedPool() = default;

    // A record's number (its contents undefined); throws std::bad_alloc.
    std::uint32_t take() {
        SpinHold hold(busy_);
        std::uint32_t number;
        if (free_) {
            number = free_;
            std::memcpy(&free_, &at(number), sizeof free_);
        } else {
            if (next_ == 0) next_ = 1;
            if (next_ >= kLimit) throw std::bad_alloc(); // every number in use
            std::atomic<T*>& chunk = chunks_[next_ >> kChunkShift];
            if (!chunk.load(std::memory_order_relaxed))
                chunk.store(static_cast<T*>(allocateLargeBlock(sizeof(T) << kChunkShift)),
                            std::memory_order_release);
            number = next_++;
        }
        ++live_;
        return number;
    }

    void give(std::uint32_t number) {
        SpinHold hold(busy_);
        std::memcpy(&at(number), &free_, sizeof free_);
        free_ = number;
        --live_;
    }

    T& at(std::uint32_t number) const {
        T* chunk = chunks_[number >> kChunkShift].load(std::memory_order_acquire);
        return chunk[number & ((std::uint32_t(1) << kChunkShift) - 1)];
    }

    // Records in use.
    std::size_t live() {
        SpinHold hold(busy_);
        return live_;
    }

private:
    static constexpr std::size_t kChunks = (std::size_t(kLimit) >> kChunkShift) + 1;

    std::atomic<T*> chunks_[kChunks] = {};
    std::atomic<bool> busy_{false};
    std::uint32_t free_ = 0; // first free record; each free one holds the next
    std::uint32_t next_ = 0; // first record never handed out
    std::size_t live_ = 0;
};

} // namespace host
} // namespace hpsvrml
