// The pools behind polygon properties: the slots of normal properties and
// the slot arrays of property containers (what is out of line: PropertyPools.cpp).
//
// What a mesh with a normal at every corner does once per corner or per
// triangle is inline here: taking and giving a property's slot, giving an
// array back and finding one by its number.
#pragma once

#include "hpsHAPTOS.h"

#include "Pools.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace hpsvrml {
namespace host {

#if HPS_HOST_POOLS
// Fixed-size slots carved from large blocks, recycled through a free list.
// Blocks are kept for the life of the process (they stay reachable from
// `blocks_`), and the pool itself is constant-initialised and never
// destroyed, so a property may be deleted at any time, even from another
// library's static destructor.  Under AddressSanitizer the pool is left out
// and every property is an ordinary allocation, so use-after-free and leaks
// stay visible.
//
// Blocks double from 128 KiB to 8 MiB: a program with a few normals keeps
// little, and a mesh with a normal at every corner takes large blocks that
// are mostly huge pages (a page fault per 2 MiB instead of per 4 KiB: on
// first touch this is most of the cost of a property), while at most one
// block is left partly unused.
class PropertyPool {
public:
    constexpr PropertyPool() = default;

    // A slot for one hpsNormalPolyProperty; throws std::bad_alloc.
    void* take() {
        SpinHold hold(busy_);
        if (free_) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) addBlock();
        return next_++;
    }

    void give(void* p) {
        SpinHold hold(busy_);
        free_ = ::new (p) FreeSlot{free_};
    }

private:
    static constexpr std::size_t kFirstBlockSlots = 4096;
    static constexpr std::size_t kLastBlockSlots = std::size_t(1) << 18;

    struct Slot {
        alignas(hpsNormalPolyProperty) unsigned char bytes[sizeof(hpsNormalPolyProperty)];
    };
    struct FreeSlot {
        FreeSlot* next;
    };
    // Each block starts with a link to the one before; the slots follow.
    struct alignas(Slot) BlockHeader {
        BlockHeader* previous;
    };

    // Once a block: out of line, in PropertyPools.cpp.
    void addBlock();

    std::atomic<bool> busy_{false};
    FreeSlot* free_ = nullptr;
    Slot* next_ = nullptr;
    Slot* end_ = nullptr;
    BlockHeader* blocks_ = nullptr;
    std::size_t blockSlots_ = 0;
};

// Hidden in the declaration too: -fvisibility=hidden covers only what is
// defined here, and an object declared extern without it is reached
// through the GOT, one register and one load more on every take and give.
extern PropertyPool propertyPool __attribute__((visibility("hidden")));
#endif

// The slot arrays of property containers: four property pointers each,
// known by a number, so that a container is four bytes and a bare triangle
// (three corners, an id and its container) is 32.  Number 0 means "none".
//
// Arrays live in chunks of 131072 (4 MiB), recycled through a free list and
// kept for the life of the process, like the property pool (and for the
// same reasons the table is constant-initialised and never destroyed).
// Finding an array by its number takes no lock: a chunk is published
// before any number in it is handed out, and is never moved or freed.
class SlotArrays {
public:
    constexpr SlotArrays() = default;

    // An array with four empty slots; throws std::bad_alloc.  Out of line,
    // in PropertyPools.cpp: it may start a chunk.
    std::uint32_t take();

    void give(std::uint32_t number) {
        SpinHold hold(busy_);
        std::memcpy(at(number), &free_, sizeof free_);
        free_ = number;
        --live_;
    }

    hpsPolyProperty** at(std::uint32_t number) const {
        Array* chunk = chunks_[number >> kChunkShift].load(std::memory_order_acquire);
        return chunk[number & ((1u << kChunkShift) - 1)].slot;
    }

    // Arrays in use, by any container.
    std::size_t live() {
        SpinHold hold(busy_);
        return live_;
    }

private:
    static constexpr unsigned kChunkShift = 17;
    static constexpr std::size_t kChunks = std::size_t(1) << (32 - kChunkShift);

    struct Array {
        hpsPolyProperty* slot[4];
    };

    std::atomic<Array*> chunks_[kChunks] = {};
    std::atomic<bool> busy_{false};
    std::uint32_t free_ = 0; // first free array; each free one holds the next
    std::uint32_t next_ = 0; // first array never handed out
    std::size_t live_ = 0;
};

// Hidden in the declaration, like propertyPool.
extern SlotArrays slotArrays __attribute__((visibility("hidden")));

} // namespace host
} // namespace hpsvrml
