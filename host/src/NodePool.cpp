// Where scene nodes live: the allocation functions of hpsNode, which every
// node class inherits, and the pool behind them, which also holds the parts
// that a node keeps out of line (its name, its matrices).
//
// A scene read from a file is tens of thousands of small nodes made one
// after the other and deleted together.  Through malloc each costs a call,
// a header and, on a process's first read, freshly faulted 4 KiB pages; here
// a node is a slot bumped from a run of its own size, the runs are carved
// from large blocks that are mostly huge pages (LargeBlocks.h), and a
// deleted node's slot goes on its size's free list for the next one.
//
// Layout: a block starts with a header linking it to the one before, then
// holds runs of 16 KiB; a run starts with its slot size, then the slots.
// Slot sizes are the exact node sizes (multiples of 8), so a size that is a
// multiple of 16, the only kind that may need 16-byte alignment, gets
// 16-byte aligned slots.  The delete that follows a failed constructor after
// a nothrow allocation is the only one without a size; it finds the slot's
// run by searching the blocks, which is slow but rare.
//
// Blocks double from 256 KiB to 4 MiB, so at most one block's worth is
// reserved and unused (untouched pages take no memory, but malloc counts
// them), and those of 4 MiB are half huge pages.  Blocks are kept for the
// life of the process, and the pool is constant-initialised and never
// destroyed, so a node may be deleted at any time, even from another
// library's static destructor.  Memory of a size stays with that size.
// Under AddressSanitizer the pool is left out (Pools.h).
#include "hpsHAPTOS.h"

#include "HostInternal.h"
#include "LargeBlocks.h"
#include "Pools.h"

#include <cstdint>
#include <new>

namespace {

#if HPS_HOST_POOLS

constexpr std::size_t kGrain = 8;
constexpr std::size_t kMostPooled = 256;

bool pooled(std::size_t size) { return size != 0 && size <= kMostPooled && size % kGrain == 0; }

class NodePool {
public:
    constexpr NodePool() = default;

    // A slot of `size` bytes (pooled(size)); throws std::bad_alloc.
    void* take(std::size_t size) {
        SizeClass& c = classes_[size / kGrain];
        hpsvrml::host::SpinHold hold(busy_);
        if (c.free) {
            FreeSlot* slot = c.free;
            c.free = slot->next;
            return slot;
        }
        if (c.next == c.end) startRun(c, size);
        void* slot = c.next;
        c.next += size;
        return slot;
    }

    void give(void* p, std::size_t size) {
        SizeClass& c = classes_[size / kGrain];
        hpsvrml::host::SpinHold hold(busy_);
        c.free = ::new (p) FreeSlot{c.free};
    }

    // The slot size of `p` if the pool handed it out, else 0.
    std::size_t slotSize(const void* p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        hpsvrml::host::SpinHold hold(busy_);
        for (const BlockHeader* b = blocks_; b; b = b->previous) {
            const auto first = reinterpret_cast<std::uintptr_t>(b + 1);
            if (at >= first && at < first + b->runs * kRunBytes) {
                const std::uintptr_t run = first + (at - first) / kRunBytes * kRunBytes;
                return reinterpret_cast<const RunHeader*>(run)->slotSize;
            }
        }
        return 0;
    }

private:
    static constexpr std::size_t kRunBytes = 16384;
    static constexpr std::size_t kFirstBlockBytes = std::size_t(1) << 18;
    static constexpr std::size_t kLastBlockBytes = std::size_t(1) << 22;

    struct FreeSlot {
        FreeSlot* next;
    };
    struct alignas(16) RunHeader {
        std::size_t slotSize;
    };
    struct alignas(16) BlockHeader {
        BlockHeader* previous;
        std::size_t runs;
    };
    struct SizeClass {
        FreeSlot* free = nullptr;
        char* next = nullptr; // the current run's first slot never handed out
        char* end = nullptr;
    };

    // Out of line, so that taking a slot saves no registers.
    __attribute__((noinline)) void startRun(SizeClass& c, std::size_t size) {
        if (runsLeft_ == 0) addBlock();
        char* run = nextRun_;
        nextRun_ += kRunBytes;
        --runsLeft_;
        ::new (run) RunHeader{size};
        c.next = run + sizeof(RunHeader);
        c.end = c.next + (kRunBytes - sizeof(RunHeader)) / size * size;
    }

    void addBlock() {
        const std::size_t bytes = blockBytes_ ? blockBytes_ : kFirstBlockBytes;
        void* raw = hpsvrml::host::allocateLargeBlock(bytes);
        auto* block = ::new (raw) BlockHeader{blocks_, (bytes - sizeof(BlockHeader)) / kRunBytes};
        blocks_ = block;
        nextRun_ = reinterpret_cast<char*>(block + 1);
        runsLeft_ = block->runs;
        blockBytes_ = bytes < kLastBlockBytes ? 2 * bytes : bytes;
    }

    SizeClass classes_[kMostPooled / kGrain + 1] = {};
    std::atomic<bool> busy_{false};
    BlockHeader* blocks_ = nullptr;
    char* nextRun_ = nullptr;
    std::size_t runsLeft_ = 0;
    std::size_t blockBytes_ = 0;
};

NodePool nodePool;

#endif

void* allocateNode(std::size_t size) {
#if HPS_HOST_POOLS
    if (pooled(size)) return nodePool.take(size);
#endif
    return ::operator new(size);
}

} // namespace

void* hpsvrml::host::takeNodeSlot(std::size_t size) {
#if HPS_HOST_POOLS
    return nodePool.take(size);
#else
    return ::operator new(size);
#endif
}

void hpsvrml::host::giveNodeSlot(void* p, std::size_t size) noexcept {
#if HPS_HOST_POOLS
    nodePool.give(p, size);
#else
    (void)size;
    ::operator delete(p);
#endif
}

void* hpsNode::operator new(std::size_t size) { return allocateNode(size); }

void* hpsNode::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocateNode(size);
    } catch (...) {
        return nullptr;
    }
}

void* hpsNode::operator new(std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}

void* hpsNode::operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ::operator new(size, alignment, std::nothrow);
}

void hpsNode::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
#if HPS_HOST_POOLS
    if (pooled(size)) {
        nodePool.give(p, size);
        return;
    }
#else
    (void)size;
#endif
    // Unsized: the sized forms of the global functions are not declared by
    // every compiler's default options.
    ::operator delete(p);
}

void hpsNode::operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept {
    ::operator delete(p, alignment);
}

void hpsNode::operator delete(void* p, const std::nothrow_t&) noexcept {
    if (!p) return;
#if HPS_HOST_POOLS
    if (const std::size_t size = nodePool.slotSize(p)) {
        nodePool.give(p, size);
        return;
    }
#endif
    ::operator delete(p);
}

void hpsNode::operator delete(void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    ::operator delete(p, alignment);
}
