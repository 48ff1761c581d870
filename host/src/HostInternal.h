// Internal helpers shared by the source files of HAPTOS40.  Nothing here is
// exported: the library's default visibility is hidden.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hpsvrml {
namespace host {

// Generation counter of the transform graph.  Cached world transforms are
// valid only for the generation they were computed in; every change to a
// transformation or to a parent link moves the counter on, which is cheaper
// than walking a subtree to mark each cache stale.
std::uint64_t transformGeneration();
void advanceTransformGeneration();

// Small blocks from the node pool (NodePool.cpp), for the parts of a node
// that live out of line; `size` at most 256 and a multiple of 8, the same
// for both calls.  takeNodeSlot throws std::bad_alloc.
void* takeNodeSlot(std::size_t size);
void giveNodeSlot(void* p, std::size_t size) noexcept;

} // namespace host
} // namespace hpsvrml
