// The pools behind polygon properties: the slots of normal properties and
// the slot arrays of property containers (what is out of line: PropertyPools.cpp).
//
// What a mesh with a normal at every corner does once per corner or per
// triangle is inline here: taking and giving a property's slot, giving an
// array back and finding one by its number.
#pragma once

#include "hpsHAPTOS.h"

#include "NumberedPool.h"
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
// (three corners, an id and its container) is 32.  Number 0 means "none";
// numbers stay below 2^31, as a container with the top bit set refers to a
// mesh's normal table instead (NormalTables.h).
//
// Arrays live in chunks of 131072 (4 MiB) of a NumberedPool, recycled
// through its free list and kept for the life of the process.
class SlotArrays {
public:
    constexpr SlotArrays() = default;

    // An array with four empty slots; throws std::bad_alloc.
    std::uint32_t take() {
        const std::uint32_t number = pool_.take();
        hpsPolyProperty** slots = at(number);
        for (int i = 0; i < 4; ++i) slots[i] = nullptr;
        return number;
    }

    void give(std::uint32_t number) { pool_.give(number); }

    hpsPolyProperty** at(std::uint32_t number) const { return pool_.at(number).slot; }

    // Arrays in use, by any container.
    std::size_t live() { return pool_.live(); }

private:
    struct Array {
        hpsPolyProperty* slot[4];
    };

    NumberedPool<Array, 17, std::uint32_t(1) << 31> pool_;
};

// Hidden in the declaration, like propertyPool.
extern SlotArrays slotArrays __attribute__((visibility("hidden")));

} // namespace host
} // namespace hpsvrml
