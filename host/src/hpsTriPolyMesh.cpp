// The mesh API of hpsTriPolyMesh: vertices and triangles in creation order,
// found by index or by id, and the normal table (its grid and touch query:
// SpatialGrid.cpp).
//
// A mesh read from a file may hold millions of triangles, each with a normal
// per corner, so nothing here allocates per element: vertices and triangles
// live in block arrays, vertex ids are looked up directly while they are
// dense (0, 1, 2 ...) and through an open-addressing table only once an
// explicit id breaks that pattern, and normals are kept once each in the
// mesh's normal table, to which triangles refer by index (NormalTables.h;
// a triangle whose corners take the normals of their vertices costs nothing
// more than a bare one, three corners, an id and its container).  Normal
// properties set one by one come from a pool, as do the property slots of
// the triangles that have any.
#include "hpsHAPTOS.h"

#include "MeshStorage.h"
#include "PropertyPools.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cstddef>
#include <new>

using hpsvrml::host::kByVertex;
using hpsvrml::host::kCorners;
using hpsvrml::host::kFace;
using hpsvrml::host::kNoNormal;
using hpsvrml::host::normalRecords;
using hpsvrml::host::slotArrays;

namespace {

// Largest element count a mesh takes: counts and indices are ints.
constexpr std::size_t kMaxElements = static_cast<std::size_t>(INT_MAX) - 1;

} // namespace

hpsTriPolyMesh::hpsTriPolyMesh() : s_(new Storage) {}

hpsTriPolyMesh::hpsTriPolyMesh(const hpsTriPolyMesh& other)
    : s_(new Storage), creaseAngle_(other.creaseAngle_) {
    const Storage& from = *other.s_;
    s_->vertices.reserve(from.vertices.size());
    s_->triangles.reserve(from.triangles.size());
    from.vertices.forEach([&](const hpsVertex& v) { s_->vertices.emplace(v); });
    s_->sparseIds = from.sparseIds;
    s_->ids = from.ids;
    s_->nextAutoId = from.nextAutoId;
    s_->used = from.used;
    s_->usedCount = from.usedCount;
    for (int a = 0; a < 3; ++a) {
        s_->seenLo[a] = from.seenLo[a];
        s_->seenHi[a] = from.seenHi[a];
    }
    s_->normals.reserve(from.normals.size());
    from.normals.forEach([&](const hpsNormalPolyProperty& n) { s_->normals.emplace(n); });
    // Same ids, so each corner is found again by its vertex's id.  A
    // container that refers to the normal table refers to the copy's.
    from.triangles.forEach([&](const hpsTriPoly& t) {
        if (!(t.properties_.slots_ & hpsvrml::host::kIndexed)) {
            hpsTriPoly* copy = s_->triangles.emplace(t);
            for (int c = 0; c < 3; ++c) copy->v_[c] = s_->byId(t.v_[c]->getId());
            return;
        }
        hpsTriPoly* copy = s_->triangles.emplace(s_->byId(t.v_[0]->getId()), s_->byId(t.v_[1]->getId()),
                                                 s_->byId(t.v_[2]->getId()), t.id_);
        copy->properties_.referLike(t.properties_, s_->table());
    });
    s_->copyGrid(from);
}

hpsTriPolyMesh::~hpsTriPolyMesh() {
    // Triangles without properties have nothing to destroy; when no
    // container anywhere holds any, the blocks go without a visit to each.
    s_->triangles.clear(slotArrays.live() != 0 || normalRecords.live() != 0);
}

// Running out of memory throws std::bad_alloc, which the reader turns into
// the end of the read; a null result means only what the header says.
hpsVertex* hpsTriPolyMesh::createVertex(hpsPoint point, int id) {
    Storage& s = *s_;
    const std::size_t n = s.vertices.size();
    if (n >= kMaxElements) return nullptr;
    if (id == kAutoId) {
        if (!s.sparseIds) {
            id = static_cast<int>(n);
        } else {
            // The creation index when it is free, else the next free id
            // above it; the counter only grows, so the skipping is
            // amortised over all calls.
            s.nextAutoId = std::max(s.nextAutoId, static_cast<int>(n));
            while (s.nextAutoId < kAutoId && s.ids.find(s.nextAutoId) >= 0) ++s.nextAutoId;
            if (s.nextAutoId == kAutoId) return nullptr;
            id = s.nextAutoId++;
        }
    } else if (!s.sparseIds && id != static_cast<int>(n)) {
        if (id >= 0 && static_cast<std::size_t>(id) < n) return nullptr; // taken
        s.makeIdsSparse();
    } else if (s.sparseIds && s.ids.find(id) >= 0) {
        return nullptr;
    }
    if ((n & 63) == 0) s.used.push_back(0);
    if (s.sparseIds) s.ids.insert(id, static_cast<int>(n));
    hpsVertex* v = s.vertices.emplace(point, id);
    s.see(point);
    return v;
}

hpsTriPoly* hpsTriPolyMesh::createTriPoly(int v1, int v2, int v3, int id) {
    Storage& s = *s_;
    const int a = s.indexOf(v1), b = s.indexOf(v2), c = s.indexOf(v3);
    if ((a | b | c) < 0) return nullptr;
    const std::size_t n = s.triangles.size();
    if (n >= kMaxElements) return nullptr;
    hpsTriPoly* t = s.triangles.emplace(&s.vertices[static_cast<std::size_t>(a)],
                                        &s.vertices[static_cast<std::size_t>(b)],
                                        &s.vertices[static_cast<std::size_t>(c)],
                                        id == kAutoId ? static_cast<int>(n) : id);
    s.markUsed(a);
    s.markUsed(b);
    s.markUsed(c);
    // A new triangle drops the grid, built or asked for.  Plain stores:
    // a mesh is not changed while it is queried.
    s.partitioned.store(false, std::memory_order_relaxed);
    s.gridWanted.store(false, std::memory_order_relaxed);
    return t;
}

void hpsTriPolyMesh::reserve(std::size_t vertices, std::size_t triangles) {
    vertices = std::min(vertices, kMaxElements);
    s_->vertices.reserve(vertices);
    s_->triangles.reserve(std::min(triangles, kMaxElements));
    s_->used.reserve(vertices / 64 + 1);
    if (s_->sparseIds) s_->ids.reserve(vertices);
}

void hpsTriPolyMesh::clear() {
    std::unique_ptr<Storage> empty(new Storage);
    s_->triangles.clear(slotArrays.live() != 0 || normalRecords.live() != 0);
    s_.swap(empty);
}

int hpsTriPolyMesh::addNormal(const hpsVector& normal) {
    if (s_->normals.size() >= kMaxElements) return -1;
    s_->normals.emplace(normal);
    return static_cast<int>(s_->normals.size() - 1);
}

void hpsTriPolyMesh::reserveNormals(std::size_t normals) { s_->normals.reserve(std::min(normals, kMaxElements)); }

void hpsTriPolyMesh::clearNormals() { s_->normals.clear(false); }

int hpsTriPolyMesh::getNumNormals() const { return static_cast<int>(s_->normals.size()); }

const hpsNormalPolyProperty* hpsTriPolyMesh::getNormal(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= s_->normals.size()) return nullptr;
    return &s_->normals[static_cast<std::size_t>(index)];
}

namespace {

// A table index as a container keeps it: a negative one names no normal.
std::uint32_t tableIndex(int n) { return n < 0 ? kNoNormal : static_cast<std::uint32_t>(n); }

} // namespace

void hpsTriPolyMesh::setCornerNormals(hpsTriPoly* t, int n1, int n2, int n3) {
    const std::uint32_t index[3] = {tableIndex(n1), tableIndex(n2), tableIndex(n3)};
    t->properties_.referToNormals(kCorners, s_->table(), index);
}

void hpsTriPolyMesh::setFaceNormal(hpsTriPoly* t, int n) {
    const std::uint32_t index[3] = {tableIndex(n), kNoNormal, kNoNormal};
    t->properties_.referToNormals(kFace, s_->table(), index);
}

void hpsTriPolyMesh::setCornerNormalsByVertex(hpsTriPoly* t) {
    const std::uint32_t none[3] = {kNoNormal, kNoNormal, kNoNormal};
    t->properties_.referToNormals(kByVertex, s_->table(), none);
}

int hpsTriPolyMesh::getNumVertices() const { return static_cast<int>(s_->vertices.size()); }

int hpsTriPolyMesh::getNumTriPolys() const { return static_cast<int>(s_->triangles.size()); }

hpsVertex* hpsTriPolyMesh::getVertex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= s_->vertices.size()) return nullptr;
    return &s_->vertices[static_cast<std::size_t>(index)];
}

hpsTriPoly* hpsTriPolyMesh::getTriPoly(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= s_->triangles.size()) return nullptr;
    return &s_->triangles[static_cast<std::size_t>(index)];
}

hpsVertex* hpsTriPolyMesh::findVertex(int id) const { return s_->byId(id); }

void hpsTriPolyMesh::initSpatialPartition() {
    try {
        s_->build();
    } catch (...) {
        // The mesh stays usable without its grid (queries scan every
        // triangle), but the caller learns that memory ran out.
        s_->dropGrid();
        s_->gridWanted = false;
        throw;
    }
}

void hpsTriPolyMesh::deferSpatialPartition() {
    if (!s_->partitioned) s_->gridWanted = true;
}

bool hpsTriPolyMesh::hasSpatialPartition() const { return s_->partitioned || s_->gridWanted; }

bool hpsTriPolyMesh::getBounds(hpsPoint& lo, hpsPoint& hi) const {
    const Storage& s = *s_;
    double l[3], h[3];
    if (s.partitioned) {
        if (!s.hasBounds) return false;
        for (int a = 0; a < 3; ++a) {
            l[a] = s.lo[a];
            h[a] = s.hi[a];
        }
    } else {
        bool infinite = false;
        if (s.triangles.size() == 0 || !s.usedBounds(l, h, infinite)) return false;
    }
    lo = hpsPoint(l[0], l[1], l[2]);
    hi = hpsPoint(h[0], h[1], h[2]);
    return true;
}
