// The process-wide list of where each mesh's triangles came from (the
// hpsVRMLMeshOrigin records), and what the builder and the reader do to it;
// beside it the list of the USE names a read did not find.
#pragma once

#include <cstddef>
#include <unordered_set>

#include <hpsVRML.h>

namespace hpsvrml {

// Appends the record of a finished mesh.  Throws std::bad_alloc when memory
// for it runs out, as every allocation of a read does.
void recordMeshOrigin(const hpsVRMLMeshOrigin& origin);

// The record of `shape`, or null when it has none (yet).
const hpsVRMLMeshOrigin* findMeshOrigin(const hpsTriPolyMeshHaptic* shape);

// How many records the list holds.
std::size_t meshOriginCount();

// The record at `index` (below meshOriginCount()).
const hpsVRMLMeshOrigin& meshOriginAt(std::size_t index);

// Takes out the records from position `first` on whose mesh is one of
// `shapes` (meshes that are no part of the scene any more); the others keep
// their order.  Allocates nothing.
void eraseMeshOriginsOf(std::size_t first, const std::unordered_set<const hpsTriPolyMeshHaptic*>& shapes);

// The records from position `first` on are of meshes of an inlined file
// (read while reading it, its own Inlines' too): one level deeper.
void deepenMeshOriginsFrom(std::size_t first);

// Forgets the records from position `first` on: their meshes are gone
// (the inlined file they were read from had a syntax error).
void dropMeshOriginsFrom(std::size_t first);

// Empties the list; `release` gives its memory back too.
void clearMeshOrigins(bool release = false);

// Adds a USE name that named no node, unless the list has it already.
// Throws std::bad_alloc as recordMeshOrigin does.
void recordMissingName(const char* name);

// Empties the list of missing names; `release` gives its memory back too.
void clearMissingNames(bool release = false);

} // namespace hpsvrml
