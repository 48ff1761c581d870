// The grid of a mesh: its build, from the mesh's vertices and triangles, and
// the touch query that reads it (hpsTriPolyMesh::trianglesNear), which also
// builds a grid that was asked for and left to the first query.
//
// How the grid is laid out is told beside its fields, in MeshStorage.h.
#include "MeshStorage.h"
#include "Pools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using hpsvrml::host::BlockArray;
using hpsvrml::host::GridShape;
using hpsvrml::host::kLevels;
using hpsvrml::host::LargeArray;
using hpsvrml::host::SpinHold;

namespace {

struct Box {
    double lo[3], hi[3];
};

// Like fmin and fmax (a coordinate that is not a number is passed over, so
// one such corner does not hide the others), but inline and without
// branches: a query computes one box per triangle it meets.
inline double lower(double a, double b) {
    const bool takeB = (b < a) | (a != a);
    return takeB ? b : a;
}
inline double upper(double a, double b) {
    const bool takeB = (b > a) | (a != a);
    return takeB ? b : a;
}

inline Box triangleBox(const hpsTriPoly& t) {
    const hpsVertex& p = *t.getVertex(0);
    const hpsVertex& q = *t.getVertex(1);
    const hpsVertex& r = *t.getVertex(2);
    return Box{{lower(p.x, lower(q.x, r.x)), lower(p.y, lower(q.y, r.y)), lower(p.z, lower(q.z, r.z))},
               {upper(p.x, upper(q.x, r.x)), upper(p.y, upper(q.y, r.y)), upper(p.z, upper(q.z, r.z))}};
}

bool boxesMeet(const Box& a, const double lo[3], const double hi[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(a.lo[k] <= hi[k] && lo[k] <= a.hi[k])) return false;
    return true;
}

// Cell coordinates packed in 32 bits: ten bits per axis (at most 1024
// cells along one).
constexpr unsigned kCellBits = 10;
constexpr std::uint32_t kCellMask = (1u << kCellBits) - 1;

// The pass behind usedBounds: with kCells, it also gives every vertex its
// cell on grid `g`; with kAllUsed, it takes every vertex as used.  Only the
// mesh may write a vertex's scratch, so the cell goes to keepCell(v, cell),
// which the mesh's storage passes in.
template <bool kAllUsed, bool kCells, class KeepCell>
bool scanVertices(const BlockArray<hpsVertex>& vertices, const std::vector<std::uint64_t>& used,
                  const GridShape& g, double (&l)[3], double (&h)[3], bool& infinite, KeepCell keepCell) {
    double l0 = HUGE_VAL, l1 = HUGE_VAL, l2 = HUGE_VAL;
    double h0 = -HUGE_VAL, h1 = -HUGE_VAL, h2 = -HUGE_VAL;
    bool notFinite = false;
    const std::uint64_t* bits = used.data();
    std::size_t index = 0;
    vertices.forEachRun([&](const hpsVertex* run, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k, ++index) {
            const hpsVertex& v = run[k];
            if (kCells)
                keepCell(v, g.cell(v.x, 0) | g.cell(v.y, 1) << kCellBits | g.cell(v.z, 2) << (2 * kCellBits));
            if (!kAllUsed && !((bits[index >> 6] >> (index & 63)) & 1)) continue;
            // x - x is 0 for a finite x, and not a number for the others.
            if (v.x - v.x == 0.0) {
                l0 = v.x < l0 ? v.x : l0;
                h0 = v.x > h0 ? v.x : h0;
            }
            if (v.y - v.y == 0.0) {
                l1 = v.y < l1 ? v.y : l1;
                h1 = v.y > h1 ? v.y : h1;
            }
            if (v.z - v.z == 0.0) {
                l2 = v.z < l2 ? v.z : l2;
                h2 = v.z > h2 ? v.z : h2;
            }
            notFinite |= !(v.x - v.x == 0.0 && v.y - v.y == 0.0 && v.z - v.z == 0.0);
        }
    });
    l[0] = l0, l[1] = l1, l[2] = l2;
    h[0] = h0, h[1] = h1, h[2] = h2;
    // The rare vertex with a coordinate that is not finite: is it infinite
    // (a triangle's box then reaches beyond the bounds) or not a number?
    infinite = false;
    if (notFinite) {
        index = 0;
        vertices.forEach([&](const hpsVertex& v) {
            if (kAllUsed || ((bits[index >> 6] >> (index & 63)) & 1))
                infinite |= std::isinf(v.x) || std::isinf(v.y) || std::isinf(v.z);
            ++index;
        });
    }
    return l0 <= h0 && l1 <= h1 && l2 <= h2;
}

} // namespace

bool hpsTriPolyMesh::Storage::usedBounds(double (&l)[3], double (&h)[3], bool& infinite) const {
    return scanVertices<false, false>(vertices, used, GridShape{}, l, h, infinite,
                                      [](const hpsVertex&, std::uint32_t) {});
}

void hpsTriPolyMesh::Storage::chooseCellSizes(const double (&extent)[3], std::size_t count,
                                              double (&size)[3]) const {
    // The typical triangle, from an even sample: the median extent along
    // each axis.  A median, so that a few huge triangles (which go to the
    // coarse levels) do not coarsen level 0 for all the others.
    constexpr std::size_t kSample = 4096;
    const std::size_t step = count > kSample ? count / kSample : 1;
    std::vector<double> extents[3];
    for (auto& e : extents) e.reserve(std::min(count, kSample + 1));
    for (std::size_t t = 0; t < count; t += step) {
        const Box b = triangleBox(triangles[t]);
        for (int a = 0; a < 3; ++a) {
            const double e = b.hi[a] - b.lo[a];
            if (e - e == 0.0) extents[a].push_back(e);
        }
    }
    double floor[3];
    for (int a = 0; a < 3; ++a) {
        double median = 0.0;
        if (!extents[a].empty()) {
            auto middle = extents[a].begin() + static_cast<std::ptrdiff_t>(extents[a].size() / 2);
            std::nth_element(extents[a].begin(), middle, extents[a].end());
            median = *middle;
        }
        // At least twice the typical triangle, so that it meets one or two
        // cells along the axis and stays on level 0, and at most 1024
        // cells along the axis.
        floor[a] = std::max(2.0 * median, extent[a] / 1024.0);
    }
    // The cells as small as those floors allow, and about one per
    // triangle in all: the smallest common size c (each axis taking the
    // larger of c and its floor) that keeps the cell count at most
    // count + 8.  The count falls as c grows; c is found by bisection.
    const double target = static_cast<double>(count) + 8.0;
    auto cellCount = [&](double c) {
        double total = 1.0;
        for (int a = 0; a < 3; ++a) {
            const double s = std::max(floor[a], c);
            const double q = s > 0.0 ? extent[a] / s : 0.0;
            total *= q >= 1023.0 ? 1024.0 : std::floor(q) + 1.0;
        }
        return total;
    };
    double c = 0.0;
    if (cellCount(0.0) > target) {
        double below = 0.0, above = std::max({extent[0], extent[1], extent[2]});
        for (int round = 0; round < 64 && cellCount(above) > target; ++round) above *= 2.0;
        for (int round = 0; round < 60; ++round) {
            const double middle = 0.5 * (below + above);
            if (!(middle > below && middle < above)) break;
            (cellCount(middle) > target ? below : above) = middle;
        }
        c = above;
    }
    for (int a = 0; a < 3; ++a) size[a] = std::max(floor[a], c);
}

void hpsTriPolyMesh::Storage::dropGrid() {
    partitioned = false;
    hasBounds = false;
    unbounded = false;
    for (Level& l : level) l.start.reset();
    lists.reset();
}

void hpsTriPolyMesh::Storage::copyGrid(const Storage& from) {
    partitioned = from.partitioned.load();
    gridWanted = from.gridWanted.load();
    hasBounds = from.hasBounds;
    unbounded = from.unbounded;
    for (int a = 0; a < 3; ++a) {
        lo[a] = from.lo[a];
        hi[a] = from.hi[a];
        cells[a] = from.cells[a];
        inverse[a] = from.inverse[a];
    }
    for (int L = 0; L < kLevels; ++L) {
        for (int a = 0; a < 3; ++a) level[L].cells[a] = from.level[L].cells[a];
        level[L].start = LargeArray<std::uint32_t>(from.level[L].start);
    }
    lists = LargeArray<std::uint32_t>(from.lists);
}

GridShape hpsTriPolyMesh::Storage::shapeGrid(const double (&l)[3], const double (&h)[3], std::size_t count) {
    double extent[3], size[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = l[a];
        hi[a] = h[a];
        extent[a] = h[a] - l[a];
    }
    chooseCellSizes(extent, count, size);
    GridShape g{};
    for (int a = 0; a < 3; ++a) {
        // One cell when the quotient is not a number or the size is not
        // finite (extents beyond the range of a double).
        const double q = size[a] > 0.0 ? extent[a] / size[a] : 0.0;
        cells[a] = q >= 1023.0 ? 1024 : (q >= 0.0 ? static_cast<int>(q) + 1 : 1);
        inverse[a] = cells[a] > 1 && std::isfinite(size[a]) ? 1.0 / size[a] : 0.0;
        if (inverse[a] == 0.0) cells[a] = 1;
        g.lo[a] = lo[a];
        g.inverse[a] = inverse[a];
        g.cells[a] = cells[a];
        for (int L = 0; L < kLevels; ++L) level[L].cells[a] = ((cells[a] - 1) >> L) + 1;
    }
    return g;
}

void hpsTriPolyMesh::Storage::build() {
    dropGrid();
    const std::size_t count = triangles.size();
    // No triangle, or none with a finite coordinate along some axis: no
    // bounds, and queries scan.
    auto withoutBounds = [this] {
        dropGrid();
        for (int a = 0; a < 3; ++a) {
            lo[a] = hi[a] = 0.0;
            cells[a] = 1;
            inverse[a] = 0.0;
        }
        partitioned = true;
    };
    if (count == 0) return withoutBounds();

    // The bounds, and each vertex's level-0 cell packed in the vertex itself
    // (the counting pass then reads one word per corner and no coordinate).
    // The grid is first shaped on the bounds of all vertices as they were
    // created, and one pass over the vertices gives the cells and the
    // bounds of the used ones: nearly always the same.  When they are not
    // (a vertex out there that no triangle uses, or one moved since through
    // its public coordinates), the grid is shaped again on the used bounds.
    // What scanVertices may not do itself: write a vertex's scratch.
    const auto keepCell = [](const hpsVertex& v, std::uint32_t cell) { v.gridCell_ = cell; };
    double l[3], h[3];
    GridShape g{};
    bool ready = false;
    if (seenLo[0] <= seenHi[0] && seenLo[1] <= seenHi[1] && seenLo[2] <= seenHi[2]) {
        g = shapeGrid(seenLo, seenHi, count);
        if (usedCount == vertices.size())
            scanVertices<true, true>(vertices, used, g, l, h, unbounded, keepCell);
        else
            scanVertices<false, true>(vertices, used, g, l, h, unbounded, keepCell);
        ready = true;
        for (int a = 0; a < 3; ++a) ready = ready && l[a] == seenLo[a] && h[a] == seenHi[a];
    }
    if (!ready) {
        bool infinite = false;
        if (!usedBounds(l, h, infinite)) return withoutBounds();
        unbounded = infinite;
        g = shapeGrid(l, h, count);
        double cellsLo[3], cellsHi[3];
        scanVertices<true, true>(vertices, used, g, cellsLo, cellsHi, infinite, keepCell);
    }
    hasBounds = true;

    std::size_t levelCells[kLevels], across[kLevels], layer[kLevels];
    for (int L = 0; L < kLevels; ++L) {
        across[L] = static_cast<std::size_t>(level[L].cells[0]);
        layer[L] = across[L] * static_cast<std::size_t>(level[L].cells[1]);
        levelCells[L] = layer[L] * static_cast<std::size_t>(level[L].cells[2]);
    }

    // What the counting pass keeps of each triangle (five bytes: its cell
    // and its level), so that the filling pass reads no triangle again.
    LargeArray<std::uint32_t> cellOfTriangle(count);
    LargeArray<std::uint8_t> levelOfTriangle(count);
    std::uint32_t* const cellAt = cellOfTriangle.data();
    std::uint8_t* const levelAt = levelOfTriangle.data();
    std::uint32_t* starts[kLevels] = {};
    auto addLevel = [&](int L) {
        level[L].start.allocate(levelCells[L] + 1);
        starts[L] = level[L].start.data();
        std::fill(starts[L], starts[L] + levelCells[L] + 1, 0u);
    };
    addLevel(0);

    // Count the triangles of each cell (into start[c + 1]).
    std::size_t index = 0;
    triangles.forEachRun([&](const hpsTriPoly* run, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k, ++index) {
            const hpsTriPoly& t = run[k];
            const std::uint32_t p = t.v_[0]->gridCell_, q = t.v_[1]->gridCell_, r = t.v_[2]->gridCell_;
            // Per axis the lowest corner cell is the cell of the box's low
            // side (the cell of a coordinate grows with it).  A corner whose
            // coordinate is not a number has cell 0, which at worst puts
            // the triangle on a coarser level.
            std::uint32_t low[3], high[3];
            for (unsigned a = 0; a < 3; ++a) {
                const unsigned shift = a * kCellBits;
                const std::uint32_t x = (p >> shift) & kCellMask, y = (q >> shift) & kCellMask,
                                    z = (r >> shift) & kCellMask;
                low[a] = std::min(x, std::min(y, z));
                high[a] = std::max(x, std::max(y, z));
            }
            int L = 0;
            if (((high[0] - low[0]) | (high[1] - low[1]) | (high[2] - low[2])) > 1) {
                while ((high[0] >> L) - (low[0] >> L) > 1 || (high[1] >> L) - (low[1] >> L) > 1 ||
                       (high[2] >> L) - (low[2] >> L) > 1)
                    ++L;
                if (!starts[L]) addLevel(L);
            }
            const std::size_t c = (low[2] >> L) * layer[L] + (low[1] >> L) * across[L] + (low[0] >> L);
            cellAt[index] = static_cast<std::uint32_t>(c);
            levelAt[index] = static_cast<std::uint8_t>(L);
            ++starts[L][c + 1];
        }
    });

    // Compressed rows: prefix sums, level after level, give each cell's
    // first entry; filling moves every start to the next cell's, and one
    // shift puts them back.
    std::uint32_t running = 0, levelBegin[kLevels] = {};
    for (int L = 0; L < kLevels; ++L) {
        if (!starts[L]) continue;
        std::uint32_t* const st = starts[L];
        levelBegin[L] = st[0] = running;
        for (std::size_t c = 0; c < levelCells[L]; ++c) st[c + 1] += st[c];
        running = st[levelCells[L]];
    }
    lists.allocate(count);
    std::uint32_t* const out = lists.data();
    for (std::size_t t = 0; t < count; ++t) out[starts[levelAt[t]][cellAt[t]]++] = static_cast<std::uint32_t>(t);
    for (int L = 0; L < kLevels; ++L) {
        if (!starts[L]) continue;
        std::uint32_t* const st = starts[L];
        for (std::size_t c = levelCells[L]; c > 0; --c) st[c] = st[c - 1];
        st[0] = levelBegin[L];
    }
    partitioned = true;
}

void hpsTriPolyMesh::Storage::buildWanted() noexcept {
    SpinHold hold(gridBusy);
    if (partitioned || !gridWanted) return; // another query built it meanwhile
    try {
        build();
    } catch (...) {
        dropGrid();
    }
    gridWanted = false;
}

std::vector<int> hpsTriPolyMesh::trianglesNear(const hpsPoint& lo, const hpsPoint& hi) const {
    if (!s_->partitioned && s_->gridWanted) s_->buildWanted();
    const Storage& s = *s_;
    const double qlo[3] = {lo.x, lo.y, lo.z}, qhi[3] = {hi.x, hi.y, hi.z};
    std::vector<int> found;
    if (!s.partitioned || !s.hasBounds) {
        int index = 0;
        s.triangles.forEach([&](const hpsTriPoly& t) {
            if (boxesMeet(triangleBox(t), qlo, qhi)) found.push_back(index);
            ++index;
        });
        return found;
    }
    if (!s.unbounded)
        for (int a = 0; a < 3; ++a)
            if (!(qlo[a] <= s.hi[a] && s.lo[a] <= qhi[a])) return found;
    std::uint32_t first[3], last[3];
    for (int a = 0; a < 3; ++a) {
        first[a] = s.cellOf(qlo[a], a);
        last[a] = s.cellOf(qhi[a], a);
    }
    for (int L = 0; L < kLevels; ++L) {
        const Storage::Level& level = s.level[L];
        if (level.start.empty()) continue;
        // A triangle is listed at its low corner and meets at most two
        // cells along each axis: one cell below the box may hold it too.
        std::uint32_t from[3], to[3];
        for (int a = 0; a < 3; ++a) {
            from[a] = first[a] >> L;
            from[a] -= from[a] > 0 ? 1 : 0;
            to[a] = last[a] >> L;
        }
        const std::size_t across = static_cast<std::size_t>(level.cells[0]);
        const std::size_t layer = across * static_cast<std::size_t>(level.cells[1]);
        for (std::uint32_t k = from[2]; k <= to[2]; ++k)
            for (std::uint32_t j = from[1]; j <= to[1]; ++j) {
                // The cells of a row are consecutive, and so are their lists.
                const std::size_t row = k * layer + j * across;
                const std::uint32_t end = level.start[row + to[0] + 1];
                for (std::uint32_t e = level.start[row + from[0]]; e < end; ++e) {
                    const std::uint32_t t = s.lists[e];
                    if (boxesMeet(triangleBox(s.triangles[t]), qlo, qhi)) found.push_back(static_cast<int>(t));
                }
            }
    }
    // Cells come in grid order, not triangle order.
    std::sort(found.begin(), found.end());
    return found;
}
