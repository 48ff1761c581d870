// The soundness figures of a triangle mesh (see MeshSoundness.h).
#include "MeshSoundness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Large working arrays ask to sit on huge pages where the system offers
// them: they are read at random, and with small pages nearly every probe
// into them missed the address cache as well as the data cache.  The
// contents go; every caller fills the array anew.
template <class T>
void reserveLarge(std::vector<T>& v, std::size_t n) {
    if (v.capacity() >= n) return;
    std::vector<T>().swap(v);
    v.reserve(n);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(v.data() + n) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Plain union-find over array indices, with path halving, in storage the
// caller keeps from one mesh to the next.
class UnionFind {
public:
    UnionFind(std::vector<std::uint32_t>& parent, std::size_t n) : parent_(parent) {
        reserveLarge(parent_, n);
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
        reserveLarge(parent_, n);
        parent_.resize(n);
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<std::uint32_t>(i);
        reserveLarge(parity_, n);
        parity_.assign(n, 0);
    }
    // Path halving: each element on the way is hung on its grandparent,
    // its parity taking up the parent's, in one pass up.
    // A node right under its root, as most are, is read and not written.
    std::uint32_t find(std::uint32_t x, std::uint8_t& parity) {
        std::uint8_t total = 0;
        for (;;) {
            const std::uint32_t up = parent_[x];
            if (up == x) break;
            const std::uint32_t top = parent_[up];
            if (top == up) {
                total ^= parity_[x];
                x = up;
                break;
            }
            parity_[x] ^= parity_[up];
            parent_[x] = top;
            total ^= parity_[x];
            x = top;
        }
        parity = total;
        return x;
    }
    // `flipped`: the two must differ in orientation.  False when that
    // contradicts what was joined before; `joined` tells whether two sets
    // became one.  The lower root stays a root, as in UnionFind, so that a
    // sweep through the mesh hangs each new triangle under the old set
    // rather than the old set under it.
    bool unite(std::uint32_t a, std::uint32_t b, std::uint8_t flipped, bool& joined) {
        std::uint8_t pa, pb;
        std::uint32_t ra = find(a, pa), rb = find(b, pb);
        joined = ra != rb;
        if (!joined) return (pa ^ pb) == flipped;
        if (rb < ra) std::swap(ra, rb);
        parent_[rb] = ra;
        parity_[rb] = pa ^ pb ^ flipped;
        return true;
    }
private:
    std::vector<std::uint32_t>& parent_;
    std::vector<std::uint8_t>& parity_;
};

// The corners at the vertex being judged and the two edges of each that
// meet there: end 2c + 1 is the edge leaving corner c, end 2c the edge
// coming into it, so an end's sibling (end ^ 1) names the triangle's third
// vertex off the edge.
struct Star {
    std::vector<std::uint32_t> other;    // per end: the edge's other vertex
    std::vector<std::uint32_t> link;     // per end: the end before it to the same vertex, or kNone
    std::vector<std::uint32_t> partner;  // per end: the other triangle's end over an edge of two, or kNone
    std::vector<std::uint32_t> triangle; // per corner
    std::vector<std::uint32_t> thirds;   // of the triangles over one edge of three or more
    std::uint32_t corners = 0;

    std::uint32_t third(std::uint32_t end) const { return other[end ^ 1]; }
};

// A used vertex dealt to its part of the weld, with its position's hash.
struct Dealt {
    std::uint64_t hash;
    std::uint32_t vertex;
};

// The working arrays of one analysis, kept by each thread for its next mesh.
// On a large mesh they come to some hundred megabytes, and memory freshly
// taken from the system costs a page fault on first touch: taking it anew
// for every mesh cost as much as the analysis itself.
struct Scratch {
    std::vector<std::uint8_t> valid, parity;
    std::vector<std::uint32_t> references, weld, partStart, start, corners, triangleParent, boundaryParent, lastEnd;
    std::vector<std::uint64_t> hashes, slots;
    std::vector<Dealt> dealt;
    std::vector<Tri> welded;
    Star star; // of the vertex being judged
};

Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

std::uint64_t positionHash(const Vec3& p) { return mix(bitsOf(p.x) ^ mix(bitsOf(p.y) ^ mix(bitsOf(p.z)))); }

// How many triangle corners name each vertex, and which triangles name only
// vertices that exist.  A vertex named only by a triangle that also names
// one past the end still counts as used.
void countReferences(const MeshInput& m, Scratch& w) {
    const std::size_t n = m.positions.size();
    std::vector<std::uint32_t>& references = w.references;
    reserveLarge(references, n);
    references.assign(n, 0);
    reserveLarge(w.valid, m.triangles.size());
    w.valid.resize(m.triangles.size());
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
        const Tri& tri = m.triangles[t];
        bool valid = true;
        for (std::uint32_t v : tri) {
            if (v < n) ++references[v];
            else valid = false;
        }
        w.valid[t] = valid;
    }
}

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

// The hash of each used vertex, with the bounds of the used vertices and
// the count of unused ones; the parts' sizes are counted into
// w.partStart[part + 1].
std::size_t hashUsedVertices(const MeshInput& m, Scratch& w, unsigned partBits, MeshSoundness& s) {
    const std::size_t n = m.positions.size();
    const std::uint32_t* const references = w.references.data();
    std::uint32_t* const weld = w.weld.data();
    std::uint64_t* const hashes = w.hashes.data();
    std::uint32_t* const partSize = w.partStart.data() + 1;
    std::size_t used = 0;
    for (std::size_t v = 0; v < n; ++v) {
        if (!references[v]) {
            weld[v] = kNone;
            ++s.unusedVertices;
            continue;
        }
        const Vec3& p = m.positions[v];
        widenBounds(p, s);
        hashes[v] = positionHash(p);
        ++partSize[partBits ? hashes[v] >> (64 - partBits) : 0];
        ++used;
    }
    return used;
}

// Every used vertex meets the first vertex of its part at its position, in
// a table small enough for the cache: weld[v] is that first vertex.  A slot
// holds a vertex index and, above it, the top bits of its hash, so most
// probes settle without reading the position.
std::size_t weldPart(const MeshInput& m, const Dealt* first, const Dealt* last, Scratch& w) {
    constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    const std::size_t size = tableSize(static_cast<std::size_t>(last - first));
    std::uint64_t* const slots = w.slots.data();
    std::fill(slots, slots + size, kEmpty);
    const std::size_t mask = size - 1;
    std::uint32_t* const weld = w.weld.data();
    std::size_t repeats = 0;
    for (const Dealt* d = first; d < last; ++d) {
        const Vec3& p = m.positions[d->vertex];
        const std::uint64_t tag = d->hash & 0xffffffff00000000ULL;
        for (std::size_t at = d->hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots[at];
            if (slot == kEmpty) {
                slots[at] = tag | d->vertex;
                weld[d->vertex] = d->vertex;
                break;
            }
            if ((slot & 0xffffffff00000000ULL) != tag) continue;
            const auto other = static_cast<std::uint32_t>(slot);
            const Vec3& q = m.positions[other];
            if (q.x == p.x && q.y == p.y && q.z == p.z) {
                weld[d->vertex] = other;
                ++repeats;
                break;
            }
        }
    }
    return repeats;
}

// Welded vertex ids for the vertices that triangles use (kNone for others),
// handed out in vertex order; returns how many ids there are room for.
// One table over all the vertices would be far larger than the cache,
// every probe a miss; so the used vertices are first dealt by the top bits
// of their hash into parts of a few thousand, kept in vertex order, and
// each part is welded in a table of its own.  The ids then follow from
// each vertex's first at its position, and the corners at each welded
// vertex add up into w.start[id + 1].  When no two used vertices share a
// position, each keeps its own index as its id, unused ones leaving gaps,
// so that the triangles as given are in welded ids.
std::size_t weldVertices(const MeshInput& m, Scratch& w, MeshSoundness& s) {
    constexpr std::size_t kPart = 4096;
    const std::size_t n = m.positions.size();
    unsigned partBits = 0;
    while (partBits < 16 && (n >> partBits) > kPart) ++partBits;
    const std::size_t parts = std::size_t{1} << partBits;
    reserveLarge(w.weld, n);
    w.weld.resize(n);
    reserveLarge(w.hashes, n);
    w.hashes.resize(n);
    w.partStart.assign(parts + 1, 0);
    const std::size_t used = hashUsedVertices(m, w, partBits, s);

    std::uint32_t* const partStart = w.partStart.data();
    std::uint32_t begin = 0, largest = 0;
    for (std::size_t p = 1; p <= parts; ++p) {
        const std::uint32_t size = partStart[p];
        partStart[p] = begin;
        begin += size;
        largest = std::max(largest, size);
    }
    reserveLarge(w.dealt, used);
    w.dealt.resize(used);
    const std::uint32_t* const references = w.references.data();
    for (std::size_t v = 0; v < n; ++v) {
        if (!references[v]) continue;
        const std::uint64_t hash = w.hashes[v];
        w.dealt[partStart[(partBits ? hash >> (64 - partBits) : 0) + 1]++] = {hash, static_cast<std::uint32_t>(v)};
    }
    w.slots.resize(tableSize(largest));
    std::size_t repeats = 0;
    for (std::size_t p = 0; p < parts; ++p)
        repeats += weldPart(m, w.dealt.data() + partStart[p], w.dealt.data() + partStart[p + 1], w);

    reserveLarge(w.start, n + 1);
    w.start.assign(n + 1, 0);
    std::uint32_t* const cornersAt = w.start.data() + 1;
    std::uint32_t* const weld = w.weld.data();
    s.weldedVertices = static_cast<std::int64_t>(used - repeats);
    if (repeats == 0) {
        for (std::size_t v = 0; v < n; ++v) cornersAt[v] = references[v];
        return n;
    }
    std::uint32_t next = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const std::uint32_t first = weld[v];
        if (first == kNone) continue;
        weld[v] = first == v ? next++ : weld[first];
        cornersAt[weld[v]] += references[v];
    }
    return next;
}

// Turns the corner counts in w.start[id + 1] into where each vertex's
// corners begin, for the triangle pass to file them at w.start[id + 1]++:
// after it, vertex id's corners run from w.start[id] to w.start[id + 1].
std::uint32_t placeCorners(Scratch& w, std::size_t vertexCount) {
    std::uint32_t total = 0;
    for (std::size_t v = 1; v <= vertexCount; ++v) {
        const std::uint32_t count = w.start[v];
        w.start[v] = total;
        total += count;
    }
    return total;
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
    std::int64_t inTopology = 0;
};

// The square roots of a block of non-negative numbers, in place.  A loop
// of std::sqrt stays scalar, one root at a time, since the compiler must
// keep errno for a negative argument; the SSE2 root takes two at once and
// rounds each exactly as std::sqrt does.
void squareRoots(double* x, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(x + i, _mm_sqrt_pd(_mm_loadu_pd(x + i)));
#endif
    for (; i < n; ++i) x[i] = std::sqrt(x[i]);
}

// What the triangle pass tells the area sum about each triangle.
enum : std::uint8_t { kOutside, kCollapsed, kInTopology };

// Triangles in welded vertices, with their area, volume and degeneracy.
// Triangles over three distinct welded vertices make the topology; the rest
// have collapsed to an edge or a point and join nothing.  The same pass
// files each corner under its welded vertex, as t * 4 + k, or as kNone for
// a triangle outside the topology, so that every counted place is filled.
// With kAsGiven the triangles as given are in welded ids and need no
// look-ups, and are not copied.  The areas' square roots are taken a block
// at a time, apart from the rest, and summed in triangle order as before.
template <bool kAsGiven>
Sums weldTriangles(const MeshInput& m, const Geometry& g, Scratch& w, MeshSoundness& s) {
    constexpr std::size_t kBlock = 256;
    const std::size_t triCount = m.triangles.size(), n = m.positions.size();
    const double minDoubleArea = 2 * kDegenerateAreaRatio * g.diagonal * g.diagonal;
    const std::uint32_t* const weld = w.weld.data();
    std::uint32_t* const fill = w.start.data() + 1;
    std::uint32_t* const corners = w.corners.data();
    Tri* const welded = w.welded.data();
    Sums sums;
    double twice[kBlock];
    std::uint8_t kind[kBlock];
    for (std::size_t from = 0; from < triCount; from += kBlock) {
        const std::size_t count = std::min(kBlock, triCount - from);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t t = from + i;
            const Tri& tri = m.triangles[t];
            if (!w.valid[t]) {
                for (std::uint32_t v : tri)
                    if (v < n) corners[fill[weld[v]]++] = kNone;
                twice[i] = 0;
                kind[i] = kOutside;
                continue;
            }
            const Tri ids = kAsGiven ? tri : Tri{weld[tri[0]], weld[tri[1]], weld[tri[2]]};
            if (!kAsGiven) welded[t] = ids;
            const Vec3 a = sub(m.positions[tri[0]], g.centre), b = sub(m.positions[tri[1]], g.centre),
                       c = sub(m.positions[tri[2]], g.centre);
            const Vec3 normal = cross(sub(b, a), sub(c, a));
            twice[i] = dot(normal, normal);
            sums.sixVolume += dot(a, cross(b, c));
            const bool collapsed = ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2];
            kind[i] = collapsed ? kCollapsed : kInTopology;
            const std::uint32_t corner = collapsed ? kNone : static_cast<std::uint32_t>(t) * 4;
            const std::uint32_t step = collapsed ? 0 : 1;
            for (std::uint32_t k = 0; k < 3; ++k) corners[fill[ids[k]]++] = corner + k * step;
            sums.inTopology += !collapsed;
        }
        squareRoots(twice, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (kind[i] == kOutside) {
                ++s.degenerate;
                continue;
            }
            sums.doubleArea += twice[i];
            if (kind[i] == kCollapsed || twice[i] < minDoubleArea) ++s.degenerate;
        }
    }
    return sums;
}

// The corners filed under vertex v, with their ends, and the ends of each
// edge chained together: lastEnd[u] is the last end from v to u, or kNone,
// and forgetStar clears what v wrote there, so that the array is filled
// once per mesh and stays half the size a stamp of the vertex would make
// it.  Edge k of a triangle runs from corner k to corner k + 1.
void gatherStar(const std::uint32_t* first, const std::uint32_t* last, const Tri* welded, std::uint32_t* lastEnd,
                Star& star) {
    const auto most = static_cast<std::size_t>(last - first);
    if (star.triangle.size() < most) {
        star.triangle.resize(most);
        star.other.resize(2 * most);
        star.link.resize(2 * most);
        star.partner.resize(2 * most);
    }
    std::uint32_t* const other = star.other.data();
    std::uint32_t* const link = star.link.data();
    std::uint32_t* const triangle = star.triangle.data();
    auto chain = [&](std::uint32_t e, std::uint32_t u) {
        other[e] = u;
        link[e] = lastEnd[u];
        lastEnd[u] = e;
    };
    std::uint32_t c = 0;
    for (const std::uint32_t* at = first; at < last; ++at) {
        if (*at == kNone) continue;
        const std::uint32_t t = *at / 4, k = *at % 4;
        const Tri& tri = welded[t];
        chain(2 * c, tri[k == 0 ? 2 : k - 1]);
        chain(2 * c + 1, tri[k == 2 ? 0 : k + 1]);
        triangle[c] = t;
        ++c;
    }
    star.corners = c;
}

// Leaves lastEnd as gatherStar found it, kNone at every vertex.
void forgetStar(const Star& star, std::uint32_t* lastEnd) {
    for (std::uint32_t e = 0; e < 2 * star.corners; ++e) lastEnd[star.other[e]] = kNone;
}

// The figures the vertex walk gathers besides those in MeshSoundness.
struct Walk {
    ParityUnionFind& triangles;
    UnionFind& boundary;
    std::int64_t boundaryVertices = 0, boundaryPieces = 0;
};

// An edge of two triangles, met at its lower vertex.  Their sets learn
// whether the two agree in winding: they do when the edge leaves the
// vertex in one and enters it in the other.  Two triangles over the same
// three vertices share every edge, so each such pair is counted once, at
// the edge of its two lowest vertices, where the third lies above both.
void joinPair(const Star& star, std::uint32_t e, std::uint32_t f, Walk& walk, MeshSoundness& s) {
    const bool sameWay = (e & 1) == (f & 1);
    const std::uint32_t third = star.third(e);
    if (third == star.third(f) && third > star.other[e]) ++s.duplicate;
    s.misorientedEdges += sameWay;
    bool joined;
    if (!walk.triangles.unite(star.triangle[e / 2], star.triangle[f / 2], sameWay, joined)) s.orientable = false;
    s.components -= joined;
}

// An edge of three triangles or more, met at its lower vertex, its ends
// chained from `last`.
void joinMany(Star& star, std::uint32_t last, Walk& walk, MeshSoundness& s) {
    ++s.nonManifoldEdges;
    s.orientable = false; // no winding is consistent across three faces
    const std::uint32_t high = star.other[last];
    star.thirds.clear();
    for (std::uint32_t e = last; e != kNone; e = star.link[e]) {
        if (star.third(e) > high) star.thirds.push_back(star.third(e));
        if (e == last) continue;
        bool joined;
        walk.triangles.unite(star.triangle[last / 2], star.triangle[e / 2], 0, joined);
        s.components -= joined;
    }
    std::sort(star.thirds.begin(), star.thirds.end());
    for (std::size_t i = 1; i < star.thirds.size(); ++i) s.duplicate += star.thirds[i] == star.thirds[i - 1];
}

// Whether the corners at a vertex whose edges each have one or two
// triangles make one fan.  Across its edges of two triangles each corner
// meets at most two others, so the corners form chains and rings: walk
// from corner 0 both ways and see whether every corner is reached.  The
// two ways are walked in step, each step a read that waits on the one
// before it, so that the two chains of reads overlap; on a ring the two
// meet halfway round, the next corner one way being where the other way is.
bool oneFan(const Star& star) {
    const std::uint32_t* const partner = star.partner.data();
    std::uint32_t reached = 1;
    std::uint32_t ahead = partner[1], back = partner[0]; // the ends the two ways come to next
    std::uint32_t atAhead = 0, atBack = 0;               // the corners they are at
    while (ahead != kNone || back != kNone) {
        if (ahead != kNone) {
            if (ahead / 2 == atBack) break; // round a ring
            atAhead = ahead / 2;
            ++reached;
            ahead = partner[ahead ^ 1];
        }
        if (back != kNone) {
            if (back / 2 == atAhead) break;
            atBack = back / 2;
            ++reached;
            back = partner[back ^ 1];
        }
    }
    return reached == star.corners;
}

// The edges at v, each counted at its lower vertex; fans and boundary are
// the vertex's own, from all its edges.  Each edge is taken up at the last
// of its chained ends.
void judgeVertex(std::uint32_t v, Star& star, const std::uint32_t* lastEnd, Walk& walk, MeshSoundness& s) {
    bool onBoundary = false, onNonManifoldEdge = false;
    const std::uint32_t ends = 2 * star.corners;
    for (std::uint32_t e = 0; e < ends; ++e) {
        const std::uint32_t other = star.other[e];
        if (lastEnd[other] != e) continue;
        const bool lower = v < other;
        const std::uint32_t f = star.link[e];
        s.edges += lower;
        if (f == kNone) {
            star.partner[e] = kNone;
            onBoundary = true;
            if (lower) {
                ++s.boundaryEdges;
                walk.boundaryPieces -= walk.boundary.unite(v, other);
            }
        } else if (star.link[f] == kNone) {
            star.partner[e] = f;
            star.partner[f] = e;
            if (lower) joinPair(star, e, f, walk, s);
        } else {
            onNonManifoldEdge = true;
            if (lower) joinMany(star, e, walk, s);
        }
    }
    if (onBoundary) ++walk.boundaryVertices, ++walk.boundaryPieces;
    s.nonManifoldVertices += onNonManifoldEdge || !oneFan(star);
}

// Every vertex once, with the corners filed under it: each edge shows up
// at both its ends, so the edges are found without a table of their own.
// Sets are counted by the joins that merged two: components start at the
// triangles in the topology, holes from the vertices on the boundary.
void walkVertices(Scratch& w, const Tri* welded, std::size_t triCount, std::size_t vertexCount,
                  std::int64_t inTopology, MeshSoundness& s) {
    ParityUnionFind triangles(w.triangleParent, w.parity, triCount);
    UnionFind boundary(w.boundaryParent, vertexCount); // vertices joined by boundary edges
    Walk walk{triangles, boundary};
    reserveLarge(w.lastEnd, vertexCount);
    w.lastEnd.assign(vertexCount, kNone);
    std::uint32_t* const lastEnd = w.lastEnd.data();
    Star& star = w.star;
    // The counts gather in a local copy: the caller's could share memory
    // with the arrays written on the way, as far as the compiler knows, and
    // would be read and written back at every edge.
    MeshSoundness t = s;
    t.components = inTopology;
    const std::uint32_t* const corners = w.corners.data();
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        gatherStar(corners + w.start[v], corners + w.start[v + 1], welded, lastEnd, star);
        if (star.corners == 0) continue;
        judgeVertex(v, star, lastEnd, walk, t);
        forgetStar(star, lastEnd);
    }
    // Each boundary loop adds one to the cycle rank of the boundary graph
    // (edges - vertices + pieces), which also counts two holes that touch
    // at a vertex as two.
    t.holes = t.boundaryEdges - walk.boundaryVertices + walk.boundaryPieces;
    s = t;
}

} // namespace

MeshSoundness analyzeMesh(const MeshInput& m) {
    MeshSoundness s;
    s.triangles = static_cast<std::int64_t>(m.triangles.size());
    s.vertices = static_cast<std::int64_t>(m.positions.size());
    const std::size_t triCount = m.triangles.size();
    Scratch& w = threadScratch();

    countReferences(m, w);
    const std::size_t vertexCount = weldVertices(m, w, s);
    const Geometry g = geometryOf(s);
    const std::uint32_t cornerCount = placeCorners(w, vertexCount);
    reserveLarge(w.corners, cornerCount);
    w.corners.resize(cornerCount);
    const bool asGiven = vertexCount == m.positions.size();
    if (!asGiven) {
        reserveLarge(w.welded, triCount);
        w.welded.resize(triCount);
    }
    const Sums sums = asGiven ? weldTriangles<true>(m, g, w, s) : weldTriangles<false>(m, g, w, s);
    s.area = sums.doubleArea / 2;
    walkVertices(w, asGiven ? m.triangles.data() : w.welded.data(), triCount, vertexCount, sums.inTopology, s);
    if (s.closed() && s.consistentlyWound() && s.triangles > 0) {
        s.hasVolume = true;
        s.volume = sums.sixVolume / 6;
    }
    countNormalsAgainst(m, m.cornerNormals, s.cornerNormals, s.cornerNormalsAgainst);
    countNormalsAgainst(m, m.faceNormals, s.faceNormals, s.faceNormalsAgainst);
    return s;
}

} // namespace hpscli
