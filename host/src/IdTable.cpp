// How the vertex-id table (IdTable.h) grows: a larger table, every entry
// placed again.
#include "IdTable.h"

namespace hpsvrml {
namespace host {

void IdTable::rehash(std::size_t entries) {
    std::size_t size = 16;
    while (size < entries * 2) size *= 2;
    std::vector<Entry> old(size, Entry{0, -1});
    old.swap(slots_);
    mask_ = size - 1;
    for (const Entry& e : old)
        if (e.index >= 0) place(e.id, e.index);
}

} // namespace host
} // namespace hpsvrml
