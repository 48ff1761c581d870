// What lets a triangle's property container refer to its mesh's normal
// table by index instead of holding normal objects of its own.
//
// A mesh keeps each of its normals once, as an hpsNormalPolyProperty in a
// block array that never moves (its normal table); what a container hands
// out for such a slot is that table entry, a view valid for the mesh's life.
// The container's four bytes then say how to find the entry:
//
//   bit 31 clear        a slot array of properties of its own (PropertyPools.h),
//                       or 0 for none
//   bit 31, kind 0      by vertex: corner c has the normal whose index is the
//                       id of its vertex; the low bits number the table
//   bit 31, kind 1      corners: the low bits number a record holding the
//                       table and the three corners' normal indices
//   bit 31, kind 2      face: a record whose first index is the triangle's
//
// A mesh with a normal at every vertex, the common case, so costs no byte
// per triangle beyond the triangle itself.  Tables and records are numbered
// in process-wide pools (NumberedPool.h); a mesh takes its table number on
// the first triangle that refers to it and gives it back when it goes.
#pragma once

#include "hpsHAPTOS.h"

#include "BlockArray.h"
#include "NumberedPool.h"

#include <cstdint>

namespace hpsvrml {
namespace host {

using NormalTable = BlockArray<hpsNormalPolyProperty>;

// The index of no normal.
constexpr std::uint32_t kNoNormal = 0xFFFFFFFFu;

constexpr std::uint32_t kIndexed = std::uint32_t(1) << 31;
constexpr unsigned kKindShift = 29;
constexpr std::uint32_t kKindMask = std::uint32_t(3) << kKindShift;
constexpr std::uint32_t kByVertex = std::uint32_t(0) << kKindShift;
constexpr std::uint32_t kCorners = std::uint32_t(1) << kKindShift;
constexpr std::uint32_t kFace = std::uint32_t(2) << kKindShift;
constexpr std::uint32_t kNumberLimit = std::uint32_t(1) << kKindShift;
constexpr std::uint32_t kNumberMask = kNumberLimit - 1;

struct NormalRecord {
    std::uint32_t table;
    std::uint32_t normal[3]; // kCorners: the corners'; kFace: the face's first
};

using NormalRecords = NumberedPool<NormalRecord, 14, kNumberLimit>;
using NormalTables = NumberedPool<const NormalTable*, 12, kNumberLimit>;

// Hidden in the declaration, like the property pools.
extern NormalRecords normalRecords __attribute__((visibility("hidden")));
extern NormalTables normalTables __attribute__((visibility("hidden")));

// The entry `index` of table `table`, or null when the index names none.
inline hpsNormalPolyProperty* normalEntry(std::uint32_t table, std::uint32_t index) {
    const NormalTable* t = normalTables.at(table);
    return index < t->size() ? &(*t)[index] : nullptr;
}

} // namespace host
} // namespace hpsvrml
