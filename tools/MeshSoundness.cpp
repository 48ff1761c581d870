// The soundness figures of a triangle mesh (see MeshSoundness.h).
#include "MeshSoundness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hpscli {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

using Tri = std::array<std::uint32_t, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

std::uint64_t bitsOf(double d) {
    d += 0.0; // -0 and +0 are the same place
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

std::size_t tableSize(std::size_t items) {
    std::size_t n = 16;
    while (n < items * 2) n <<= 1;
    return n;
}

// Plain union-find over array indices, with path halving, in storage the
// caller keeps from one mesh to the next.
class UnionFind {
public:
    UnionFind(std::vector<std::uint32_t>& parent, std::size_t n) : parent_(parent) {
        parent_.resize(n);
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<std::uint32_t>(i);
    }
    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    // True when the two were apart: each such join leaves one set fewer,
    // so sets are counted without a find per element.
    bool unite(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        parent_[std::max(a, b)] = std::min(a, b);
        return true;
    }

private:
    std::vector<std::uint32_t>& parent_;
};

// Union-find that also keeps, for each triangle, whether it is flipped
// relative to its set's root: joining two triangles that disagree with what
// their sets already say means no choice of flips winds the mesh consistently.
class ParityUnionFind {
public:
    ParityUnionFind(std::vector<std::uint32_t>& parent, std::vector<std::uint8_t>& parity, std::size_t n)
        : parent_(parent), parity_(parity) {
        parent_.resize(n);
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<std::uint32_t>(i);
        parity_.assign(n, 0);
    }
    // Path halving: each element on the way is hung on its grandparent,
    // its parity taking up the parent's, in one pass up.
    std::uint32_t find(std::uint32_t x, std::uint8_t& parity) {
        std::uint8_t total = 0;
        while (parent_[x] != x) {
            const std::uint32_t up = parent_[x];
            parity_[x] ^= parity_[up];
            parent_[x] = parent_[up];
            total ^= parity_[x];
            x = parent_[x];
        }
        parity = total;
        return x;
    }
    // `flipped`: the two must differ in orientation.  False when that
    // contradicts what was joined before; `joined` tells whether two sets
    // became one.
    bool unite(std::uint32_t a, std::uint32_t b, std::uint8_t flipped, bool& joined) {
        std::uint8_t pa, pb;
        std::uint32_t ra = find(a, pa), rb = find(b, pb);
        joined = ra != rb;
        if (!joined) return (pa ^ pb) == flipped;
        parent_[rb] = ra;
        parity_[rb] = pa ^ pb ^ flipped;
        return true;
    }
private:
    std::vector<std::uint32_t>& parent_;
    std::vector<std::uint8_t>& parity_;
};

// One use of an edge, filed under the edge's lower vertex: the higher
// vertex, and which triangle and which of its three edges (t * 4 + k).
struct EdgeUse {
    std::uint32_t other;
    std::uint32_t triEdge;
};

// The working arrays of one analysis, kept by each thread for its next mesh.
// On a large mesh they come to some hundred megabytes, and memory freshly
// taken from the system costs a page fault on first touch: taking it anew
// for every mesh cost as much as the analysis itself.
struct Scratch {
    std::vector<std::uint8_t> used, valid, inTopology, parity, onBoundary, onNonManifoldEdge;
    std::vector<std::uint32_t> weld, start, fill, fans, triangleParent, cornerParent, boundaryParent;
    std::vector<std::uint64_t> slots, hashes;
    std::vector<Tri> welded;
    std::vector<EdgeUse> uses;
};

Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

std::uint64_t positionHash(const Vec3& p) { return mix(bitsOf(p.x) ^ mix(bitsOf(p.y) ^ mix(bitsOf(p.z)))); }

// Welded vertex ids for the vertices that triangles use (kNone for others).
// The bounds of the vertices seen so far, taken in vertex order.
void widenBounds(const Vec3& p, MeshSoundness& s) {
    if (!s.hasBounds) {
        s.lo = s.hi = p;
        s.hasBounds = true;
        return;
    }
    s.lo = {std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z)};
    s.hi = {std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z)};
}

// A slot holds a vertex index and, above it, the top bits of its hash, so
// most probes settle without reading the position; slots are fetched a few
// vertices ahead, since the table is far larger than the cache.  The same
// pass takes the bounds of the used vertices.
void weldVertices(const MeshInput& m, Scratch& w, MeshSoundness& s) {
    constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    constexpr std::size_t kAhead = 16;
    const std::size_t n = m.positions.size();
    const std::vector<std::uint8_t>& used = w.used;
    std::vector<std::uint32_t>& weld = w.weld;
    std::vector<std::uint64_t>& slots = w.slots;
    weld.assign(n, kNone);
    slots.assign(tableSize(n), kEmpty);
    const std::size_t mask = slots.size() - 1;
    std::vector<std::uint64_t>& hashes = w.hashes;
    hashes.resize(n);
    for (std::size_t v = 0; v < n; ++v) hashes[v] = positionHash(m.positions[v]);
    std::uint32_t next = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const std::uint64_t hash = hashes[v];
        if (v + kAhead < n) __builtin_prefetch(&slots[hashes[v + kAhead] & mask]);
        if (!used[v]) continue;
        const Vec3& p = m.positions[v];
        widenBounds(p, s);
        const std::uint64_t tag = hash & 0xffffffff00000000ULL;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots[at];
            if (slot == kEmpty) {
                slots[at] = tag | v;
                weld[v] = next++;
                break;
            }
            if ((slot & 0xffffffff00000000ULL) != tag) continue;
            const auto other = static_cast<std::uint32_t>(slot);
            const Vec3& q = m.positions[other];
            if (q.x == p.x && q.y == p.y && q.z == p.z) {
                weld[v] = weld[other];
                break;
            }
        }
    }
    s.weldedVertices = next;
}

// Every use of every edge, grouped by lower vertex (a counting sort whose
// counts w.start the triangle pass has made), each group sorted by higher
// vertex so that the uses of one edge sit together.
void gatherEdges(Scratch& w, std::size_t vertexCount) {
    const std::vector<Tri>& welded = w.welded;
    const std::vector<std::uint8_t>& inTopology = w.inTopology;
    std::vector<std::uint32_t>& start = w.start;
    for (std::size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    std::vector<EdgeUse>& uses = w.uses;
    uses.resize(start[vertexCount]);
    std::vector<std::uint32_t>& fill = w.fill;
    fill.assign(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < welded.size(); ++t) {
        if (!inTopology[t]) continue;
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::uint32_t a = welded[t][k], b = welded[t][(k + 1) % 3];
            uses[fill[std::min(a, b)]++] = {std::max(a, b), static_cast<std::uint32_t>(t) * 4 + k};
        }
    }
    auto byOther = [](const EdgeUse& x, const EdgeUse& y) { return x.other < y.other; };
    for (std::size_t v = 0; v < vertexCount; ++v) {
        EdgeUse* first = uses.data() + start[v];
        EdgeUse* last = uses.data() + start[v + 1];
        if (last - first < 16) {
            for (EdgeUse* i = first + 1; i < last; ++i)
                for (EdgeUse* j = i; j > first && byOther(*j, *(j - 1)); --j) std::swap(*j, *(j - 1));
        } else {
            std::sort(first, last, byOther);
        }
    }
}

// Duplicate triangles among the uses of one edge: two triangles over the
// same three vertices share every edge, so each pair is counted once, at
// the edge of its two lowest vertices, where the third lies above both.
std::int64_t sameThirdVertices(const EdgeUse* use, std::uint32_t count, std::uint32_t high,
                               const std::vector<Tri>& welded) {
    std::int64_t duplicates = 0;
    std::uint32_t thirds[8];
    std::uint32_t kept = 0;
    for (std::uint32_t u = 0; u < count; ++u) {
        const std::uint32_t third = welded[use[u].triEdge / 4][(use[u].triEdge % 4 + 2) % 3];
        if (third < high) continue;
        bool seen = false;
        for (std::uint32_t k = 0; k < kept && !seen; ++k) seen = thirds[k] == third;
        if (seen) ++duplicates;
        else if (kept < 8) thirds[kept++] = third;
    }
    return duplicates;
}

struct Geometry {
    Vec3 centre;
    double diagonal = 0;
};

Geometry geometryOf(const MeshSoundness& s) {
    Geometry g;
    if (s.hasBounds) {
        g.centre = {(s.lo.x + s.hi.x) / 2, (s.lo.y + s.hi.y) / 2, (s.lo.z + s.hi.z) / 2};
        g.diagonal = length(sub(s.hi, s.lo));
    }
    return g;
}

// Twice the triangle's area, as a vector along its winding's normal.
Vec3 windingNormal(const MeshInput& m, const Tri& t) {
    const Vec3& a = m.positions[t[0]];
    return cross(sub(m.positions[t[1]], a), sub(m.positions[t[2]], a));
}

void countNormalsAgainst(const MeshInput& m, const std::vector<GivenNormal>& given, std::int64_t& total,
                         std::int64_t& against) {
    total = static_cast<std::int64_t>(given.size());
    against = 0;
    for (const GivenNormal& n : given) {
        if (n.triangle >= m.triangles.size()) continue;
        if (dot(windingNormal(m, m.triangles[n.triangle]), n.normal) < 0) ++against;
    }
}

struct Sums {
    double doubleArea = 0, sixVolume = 0;
};

// Triangles in welded vertices, with their area, volume and degeneracy.
// Triangles over three distinct welded vertices make the topology; the rest
// have collapsed to an edge or a point and join nothing.  The same pass
// counts each vertex's corners and the edge uses filed under each lower
// vertex, for the edge walk.
Sums weldTriangles(const MeshInput& m, const Geometry& g, Scratch& w, std::size_t vertexCount, MeshSoundness& s) {
    const std::size_t triCount = m.triangles.size();
    const double minDoubleArea = 2 * kDegenerateAreaRatio * g.diagonal * g.diagonal;
    const std::vector<std::uint32_t>& weld = w.weld;
    w.welded.resize(triCount);
    w.inTopology.resize(triCount);
    w.start.assign(vertexCount + 1, 0);
    w.fans.assign(vertexCount, 0);
    std::uint32_t* const uses = w.start.data() + 1;
    Sums sums;
    for (std::size_t t = 0; t < triCount; ++t) {
        w.inTopology[t] = 0;
        if (!w.valid[t]) {
            w.welded[t] = Tri{kNone, kNone, kNone};
            ++s.degenerate;
            continue;
        }
        const Tri& tri = m.triangles[t];
        const Tri ids = {weld[tri[0]], weld[tri[1]], weld[tri[2]]};
        w.welded[t] = ids;
        const Vec3 a = sub(m.positions[tri[0]], g.centre), b = sub(m.positions[tri[1]], g.centre),
                   c = sub(m.positions[tri[2]], g.centre);
        const double twice = length(cross(sub(b, a), sub(c, a)));
        sums.doubleArea += twice;
        sums.sixVolume += dot(a, cross(b, c));
        const bool collapsed = ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2];
        if (collapsed || twice < minDoubleArea) ++s.degenerate;
        if (collapsed) continue;
        w.inTopology[t] = 1;
        for (int k = 0; k < 3; ++k) {
            ++w.fans[ids[k]];
            ++uses[std::min(ids[k], ids[(k + 1) % 3])];
        }
    }
    return sums;
}

// Two triangles over one edge.  The triangles' sets learn whether they
// agree in winding, and each end's corners join into one fan, so that a
// vertex's fans are its corners less the joins made there.
void joinPair(const EdgeUse& first, const EdgeUse& second, std::uint32_t low, std::uint32_t high, Scratch& w,
              ParityUnionFind& triangles, UnionFind& corners, MeshSoundness& s) {
    const std::uint32_t t1 = first.triEdge / 4, k1 = first.triEdge % 4;
    const std::uint32_t t2 = second.triEdge / 4, k2 = second.triEdge % 4;
    const Tri& w1 = w.welded[t1];
    const Tri& w2 = w.welded[t2];
    // Edge k runs from corner k to corner k + 1.
    const bool forward1 = w1[k1] == low, forward2 = w2[k2] == low;
    const std::uint32_t after1 = (k1 + 1) % 3, after2 = (k2 + 1) % 3;
    const std::uint32_t third = w1[(k1 + 2) % 3];
    if (third == w2[(k2 + 2) % 3] && third > high) ++s.duplicate;
    if (forward1 == forward2) ++s.misorientedEdges;
    bool joined;
    if (!triangles.unite(t1, t2, forward1 == forward2, joined)) s.orientable = false;
    s.components -= joined;
    const std::uint32_t low1 = t1 * 3 + (forward1 ? k1 : after1), high1 = t1 * 3 + (forward1 ? after1 : k1);
    const std::uint32_t low2 = t2 * 3 + (forward2 ? k2 : after2), high2 = t2 * 3 + (forward2 ? after2 : k2);
    w.fans[low] -= corners.unite(low1, low2);
    w.fans[high] -= corners.unite(high1, high2);
}

// Every edge once, from its uses.  Sets are counted by the joins that
// merged two: components start at the triangles in the topology, holes
// from the vertices on the boundary.
void walkEdges(Scratch& w, std::size_t triCount, std::size_t vertexCount, MeshSoundness& s) {
    const std::vector<EdgeUse>& uses = w.uses;
    const std::vector<std::uint32_t>& start = w.start;
    ParityUnionFind triangles(w.triangleParent, w.parity, triCount);
    UnionFind corners(w.cornerParent, triCount * 3); // corners joined across edges: a fan per set
    UnionFind boundary(w.boundaryParent, vertexCount); // vertices joined by boundary edges
    std::vector<std::uint8_t>& onBoundary = w.onBoundary;
    std::vector<std::uint8_t>& onNonManifoldEdge = w.onNonManifoldEdge;
    onBoundary.assign(vertexCount, 0);
    onNonManifoldEdge.assign(vertexCount, 0);
    for (std::uint8_t in : w.inTopology) s.components += in;
    std::int64_t boundaryVertices = 0, boundaryPieces = 0;
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        for (std::uint32_t i = start[v]; i < start[v + 1];) {
            std::uint32_t j = i;
            while (j < start[v + 1] && uses[j].other == uses[i].other) ++j;
            const std::uint32_t other = uses[i].other, count = j - i;
            ++s.edges;
            if (count == 1) {
                ++s.boundaryEdges;
                for (std::uint32_t end : {v, other})
                    if (!onBoundary[end]) onBoundary[end] = 1, ++boundaryVertices, ++boundaryPieces;
                boundaryPieces -= boundary.unite(v, other);
            } else if (count == 2) {
                joinPair(uses[i], uses[i + 1], v, other, w, triangles, corners, s);
            } else {
                s.duplicate += sameThirdVertices(uses.data() + i, count, other, w.welded);
                ++s.nonManifoldEdges;
                s.orientable = false; // no winding is consistent across three faces
                onNonManifoldEdge[v] = onNonManifoldEdge[other] = 1;
                for (std::uint32_t k = i + 1; k < j; ++k) {
                    bool joined;
                    triangles.unite(uses[i].triEdge / 4, uses[k].triEdge / 4, 0, joined);
                    s.components -= joined;
                }
            }
            i = j;
        }
    }
    // Each boundary loop adds one to the cycle rank of the boundary graph
    // (edges - vertices + pieces), which also counts two holes that touch
    // at a vertex as two.
    s.holes = s.boundaryEdges - boundaryVertices + boundaryPieces;
    for (std::uint32_t v = 0; v < vertexCount; ++v) s.nonManifoldVertices += w.fans[v] > 1 || onNonManifoldEdge[v];
}

} // namespace

MeshSoundness analyzeMesh(const MeshInput& m) {
    MeshSoundness s;
    s.triangles = static_cast<std::int64_t>(m.triangles.size());
    s.vertices = static_cast<std::int64_t>(m.positions.size());
    const std::size_t triCount = m.triangles.size();
    Scratch& w = threadScratch();

    std::vector<std::uint8_t>& used = w.used;
    std::vector<std::uint8_t>& valid = w.valid;
    used.assign(m.positions.size(), 0);
    valid.assign(triCount, 1);
    for (std::size_t t = 0; t < triCount; ++t) {
        for (std::uint32_t v : m.triangles[t]) {
            if (v < used.size()) used[v] = 1;
            else valid[t] = 0;
        }
    }
    for (std::uint8_t u : used) s.unusedVertices += !u;
    weldVertices(m, w, s);
    const Geometry g = geometryOf(s);
    const std::size_t vertexCount = static_cast<std::size_t>(s.weldedVertices);
    const Sums sums = weldTriangles(m, g, w, vertexCount, s);
    s.area = sums.doubleArea / 2;
    gatherEdges(w, vertexCount);
    walkEdges(w, triCount, vertexCount, s);
    if (s.closed() && s.consistentlyWound() && s.triangles > 0) {
        s.hasVolume = true;
        s.volume = sums.sixVolume / 6;
    }
    countNormalsAgainst(m, m.cornerNormals, s.cornerNormals, s.cornerNormalsAgainst);
    countNormalsAgainst(m, m.faceNormals, s.faceNormals, s.faceNormalsAgainst);
    return s;
}

} // namespace hpscli
