// The two property pools themselves (PropertyPools.h), and what they do
// out of line: add a block of property slots, take a slot array.
#include "PropertyPools.h"

#include "LargeBlocks.h"

namespace hpsvrml {
namespace host {

#if HPS_HOST_POOLS
PropertyPool propertyPool;

void PropertyPool::addBlock() {
    const std::size_t slots = blockSlots_ ? blockSlots_ : kFirstBlockSlots;
    void* raw = allocateLargeBlock(sizeof(BlockHeader) + slots * sizeof(Slot));
    BlockHeader* block = ::new (raw) BlockHeader{blocks_};
    blocks_ = block;
    next_ = reinterpret_cast<Slot*>(block + 1);
    end_ = next_ + slots;
    blockSlots_ = slots < kLastBlockSlots ? 2 * slots : slots;
}
#endif

SlotArrays slotArrays;

std::uint32_t SlotArrays::take() {
    std::uint32_t number;
    {
        SpinHold hold(busy_);
        if (free_) {
            number = free_;
            std::memcpy(&free_, at(number), sizeof free_);
        } else {
            if (next_ == 0) next_ = 1;                          // 0 is "none"
            if (next_ == 0xFFFFFFFFu) throw std::bad_alloc(); // every number in use
            const std::size_t chunk = next_ >> kChunkShift;
            if (!chunks_[chunk].load(std::memory_order_relaxed))
                chunks_[chunk].store(static_cast<Array*>(allocateLargeBlock(sizeof(Array) << kChunkShift)),
                                     std::memory_order_release);
            number = next_++;
        }
        ++live_;
    }
    hpsPolyProperty** slots = at(number);
    for (int i = 0; i < 4; ++i) slots[i] = nullptr;
    return number;
}

} // namespace host
} // namespace hpsvrml
