// Internal helpers shared by the source files of HAPTOS40.  Nothing here is
// exported: the library's default visibility is hidden.
#pragma once

#include <cstdint>

namespace hpsvrml {
namespace host {

// Generation counter of the transform graph.  Cached world transforms are
// valid only for the generation they were computed in; every change to a
// transformation or to a parent link moves the counter on, which is cheaper
// than walking a subtree to mark each cache stale.
std::uint64_t transformGeneration();
void advanceTransformGeneration();

} // namespace host
} // namespace hpsvrml
