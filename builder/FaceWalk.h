// FaceWalk: what the makers of triangle meshes share (FaceSetPairing.h,
// PolygonMesh.cpp, FaceSetMesh.cpp): vertex numbering, the normal an index
// names, the walk over the faces of a list that are kept, and the warnings
// of the faces left out.
#pragma once

#include <cstddef>

#include <hpsHAPTOS.h>

#include "builder/FaceList.h"
#include "builder/GrowingArray.h"

namespace hpsvrml {

// Asks the mesh to number vertices and triangles itself, 0, 1, 2 ... in
// creation order; a coordIndex value is then both the position of a point
// and the id of its vertex.
constexpr int kAutoId = 2147483647;

// Empties a list; storage is kept for the next face set unless it is large.
inline void clearPoints(GrowingArray<hpsPoint>& list) {
    constexpr std::size_t kKeep = std::size_t(1) << 14;
    if (list.capacity() > kKeep) list.release();
    else list.clear();
}

// The normal at position `index`, or null when the index names none.
inline const hpsPoint* normalAt(const GrowingArray<hpsPoint>& normals, long long index) {
    return index >= 0 && static_cast<unsigned long long>(index) < normals.size() ? &normals[index]
                                                                                  : nullptr;
}

inline hpsNormalPolyProperty* makeNormal(const hpsPoint& n) { return new hpsNormalPolyProperty(n); }

// Walks the faces of a list that have one of the kept sizes, in order, in
// the last pass over the list: the memory of the faces walked is given back
// on the way, so that a large list does not stay beside the mesh it fills.
class KeptFaces {
public:
    // `orLarger`: faces of more than size1 indices are kept too.
    KeptFaces(FaceList& faces, std::size_t size1, std::size_t size2, bool orLarger = false)
        : list_(faces), cursor_(faces), size1_(size1), size2_(size2), orLarger_(orLarger) {
        skip();
    }
    bool done() const { return cursor_.done(); }
    const int* face() const { return cursor_.face(); }
    std::size_t faceSize() const { return cursor_.faceSize(); }
    // The place of the face among all faces of the list, kept or not.
    std::size_t position() const { return position_; }
    void next() {
        advance();
        skip();
        if (++walked_ % kDiscardEvery == 0 && !cursor_.done()) list_.discardBefore(cursor_.face());
    }

private:
    static constexpr std::size_t kDiscardEvery = std::size_t(1) << 16;
    void advance() {
        cursor_.advance();
        ++position_;
    }
    void skip() {
        while (!cursor_.done() && !kept(cursor_.faceSize())) advance();
    }
    bool kept(std::size_t size) const {
        return size == size1_ || size == size2_ || (orLarger_ && size > size1_);
    }
    FaceList& list_;
    FaceList::Cursor cursor_;
    std::size_t size1_, size2_;
    bool orLarger_;
    std::size_t walked_ = 0;
    std::size_t position_ = 0;
};

// A normalIndex of one index per face, VRML's form for normals per face:
// normalPerVertex FALSE and no -1 in the list at all.  Entry k is the normal
// of the k-th face of coordIndex, counting every face, kept or dropped.  Any
// other normalIndex is split into normal faces at -1.
class PerFaceNormalIndex {
public:
    PerFaceNormalIndex(const FaceList& normalFaces, bool perVertex) {
        if (perVertex || normalFaces.size() != 1 || normalFaces.hasSeparator()) return;
        const FaceList::Cursor only(normalFaces);
        entries_ = only.face();
        count_ = only.faceSize();
    }
    bool given() const { return entries_ != nullptr; }
    // The entry of the face at `position`, or null beyond the last.
    const int* at(std::size_t position) const { return position < count_ ? entries_ + position : nullptr; }

private:
    const int* entries_ = nullptr;
    std::size_t count_ = 0;
};

struct FaceCounts; // FaceSetPairing.h

// The console warnings of the faces a mesh left out: of the faces not kept,
// the normal faces not kept, the faces with an index that names no point
// and the faces beyond the end of the normal index, each only when some
// are (FaceSetMesh.cpp).
void warnDroppedFaces(const FaceCounts& counts);

} // namespace hpsvrml
