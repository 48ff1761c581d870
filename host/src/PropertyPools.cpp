// The property pools themselves (PropertyPools.h, and the normal records
// and tables of NormalTables.h), and what they do out of line: add a block
// of property slots.
#include "PropertyPools.h"

#include "LargeBlocks.h"
#include "NormalTables.h"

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
NormalRecords normalRecords;
NormalTables normalTables;

} // namespace host
} // namespace hpsvrml
