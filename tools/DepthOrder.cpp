// Painting order of projected faces (see DepthOrder.h).
#include "DepthOrder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace hpscli {

namespace {

// Above these the refinement is skipped and the centroid order alone is
// used: a scene whose faces pile up dozens deep everywhere on the screen
// (a spiky mesh of a million triangles) would take minutes, and is a blur
// at picture size whatever the order.  A million faces of ordinary shapes
// stay well inside.  The test cap is a last guard; it cuts the refinement
// short, which only loses constraints.
constexpr std::size_t kMaxGridEntries = 32u << 20;
constexpr double kMaxCandidatePairs = 64.0 * (1 << 20);
constexpr std::size_t kMaxPairTests = 16u << 20;

struct Box {
    float lox, loy, hix, hiy;
    float loz, hiz; // depth range
};

// Faces here have at most kMaxCorners corners (a tessellated disc); two
// convex polygons clipped against each other have at most the sum.
constexpr std::uint32_t kMaxCorners = 16;

struct Pt {
    double x, y;
};

struct Polygon {
    std::uint32_t n = 0;
    Pt p[2 * kMaxCorners];
};

double signedArea(const Polygon& poly) {
    double a = 0;
    for (std::uint32_t i = 0; i < poly.n; ++i) {
        const Pt& u = poly.p[i];
        const Pt& v = poly.p[i + 1 == poly.n ? 0 : i + 1];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

// What the pair tests need of a face, worked out once.
struct Plane {
    double area = 0;       // signed screen area; 0 for a face seen edge-on
    double a = 0, b = 0, c = 0; // depth at screen (x, y) is a x + b y + c
};

Plane planeOf(const ProjectedFaces& f, std::uint32_t face) {
    Plane pl;
    double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
    const std::uint32_t n = f.count[face];
    for (std::uint32_t i = 0; i < n; ++i) {
        std::size_t u = f.first[face] + i, v = f.first[face] + (i + 1) % n;
        nx += (static_cast<double>(f.y[u]) - f.y[v]) * (static_cast<double>(f.z[u]) + f.z[v]);
        ny += (static_cast<double>(f.z[u]) - f.z[v]) * (static_cast<double>(f.x[u]) + f.x[v]);
        nz += (static_cast<double>(f.x[u]) - f.x[v]) * (static_cast<double>(f.y[u]) + f.y[v]);
        cx += f.x[u];
        cy += f.y[u];
        cz += f.z[u];
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (n < 3 || n > kMaxCorners || len == 0 || std::abs(nz) < 1e-9 * len) return pl;
    pl.area = nz / 2; // Newell's z component is twice the projected area
    pl.a = -nx / nz;
    pl.b = -ny / nz;
    pl.c = (cz + (nx * cx + ny * cy) / nz) / n;
    return pl;
}

void corners(const ProjectedFaces& f, std::uint32_t face, Polygon& out) {
    out.n = f.count[face];
    for (std::uint32_t i = 0; i < out.n; ++i) {
        std::size_t k = f.first[face] + i;
        out.p[i] = {f.x[k], f.y[k]};
    }
}

// Clips convex `subject` to convex `clip` whose signed area has the sign
// `orientation`; returns the result, which is `subject` or `scratch`.
const Polygon& clipConvex(Polygon& subject, Polygon& scratch, const Polygon& clip, double orientation) {
    Polygon* in = &subject;
    Polygon* out = &scratch;
    for (std::uint32_t e = 0; e < clip.n && in->n > 0; ++e) {
        const Pt a = clip.p[e], b = clip.p[e + 1 == clip.n ? 0 : e + 1];
        auto side = [&](const Pt& p) { return orientation * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
        out->n = 0;
        for (std::uint32_t i = 0; i < in->n; ++i) {
            const Pt& p = in->p[i];
            const Pt& q = in->p[i + 1 == in->n ? 0 : i + 1];
            const double sp = side(p), sq = side(q);
            if (sp >= 0 && out->n < 2 * kMaxCorners) out->p[out->n++] = p;
            if ((sp >= 0) != (sq >= 0) && out->n < 2 * kMaxCorners) {
                const double t = sp / (sp - sq);
                out->p[out->n++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
            }
        }
        std::swap(in, out);
    }
    return *in;
}

Pt centroid(const Polygon& poly) {
    Pt c{0, 0};
    for (std::uint32_t i = 0; i < poly.n; ++i) {
        c.x += poly.p[i].x;
        c.y += poly.p[i].y;
    }
    return {c.x / poly.n, c.y / poly.n};
}

} // namespace

std::vector<std::uint32_t> paintingOrder(const ProjectedFaces& f) {
    const std::uint32_t n = static_cast<std::uint32_t>(f.first.size());
    std::vector<std::uint32_t> byDepth(n);
    std::iota(byDepth.begin(), byDepth.end(), 0u);
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [&f](std::uint32_t a, std::uint32_t b) { return f.depth[a] < f.depth[b]; });
    if (n < 2) return byDepth;

    // Screen boxes and a grid sized to the typical face.
    std::vector<Box> box(n);
    Box all{INFINITY, INFINITY, -INFINITY, -INFINITY, 0, 0};
    std::vector<float> sizes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY, INFINITY, -INFINITY};
        for (std::uint32_t k = f.first[i]; k < f.first[i] + f.count[i]; ++k) {
            b.lox = std::min(b.lox, f.x[k]);
            b.hix = std::max(b.hix, f.x[k]);
            b.loy = std::min(b.loy, f.y[k]);
            b.hiy = std::max(b.hiy, f.y[k]);
            b.loz = std::min(b.loz, f.z[k]);
            b.hiz = std::max(b.hiz, f.z[k]);
        }
        box[i] = b;
        sizes[i] = std::max(b.hix - b.lox, b.hiy - b.loy);
        all = {std::min(all.lox, b.lox), std::min(all.loy, b.loy), std::max(all.hix, b.hix), std::max(all.hiy, b.hiy), 0, 0};
    }
    std::nth_element(sizes.begin(), sizes.begin() + n / 2, sizes.end());
    const double extent = std::max(all.hix - all.lox, all.hiy - all.loy);
    if (!(extent > 0)) return byDepth;
    double cell = std::max(static_cast<double>(sizes[n / 2]), extent / 1024.0);
    const double maxCells = std::max(64.0, 4.0 * n);
    int cols = static_cast<int>((all.hix - all.lox) / cell) + 1;
    int rows = static_cast<int>((all.hiy - all.loy) / cell) + 1;
    while (static_cast<double>(cols) * rows > maxCells) {
        cell *= 1.5;
        cols = static_cast<int>((all.hix - all.lox) / cell) + 1;
        rows = static_cast<int>((all.hiy - all.loy) / cell) + 1;
    }
    auto colOf = [&](float x) { return std::clamp(static_cast<int>((x - all.lox) / cell), 0, cols - 1); };
    auto rowOf = [&](float y) { return std::clamp(static_cast<int>((y - all.loy) / cell), 0, rows - 1); };

    // Faces per cell, as offsets into one array.
    std::vector<std::uint32_t> start(static_cast<std::size_t>(cols) * rows + 1, 0);
    std::size_t entries = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::size_t w = colOf(box[i].hix) - colOf(box[i].lox) + 1, h = rowOf(box[i].hiy) - rowOf(box[i].loy) + 1;
        entries += w * h;
        if (entries > kMaxGridEntries) return byDepth;
        for (int r = rowOf(box[i].loy); r <= rowOf(box[i].hiy); ++r)
            for (int c = colOf(box[i].lox); c <= colOf(box[i].hix); ++c) ++start[static_cast<std::size_t>(r) * cols + c + 1];
    }
    double candidates = 0;
    for (std::uint32_t k : start) candidates += 0.5 * k * (k > 0 ? k - 1.0 : 0.0);
    if (candidates > kMaxCandidatePairs) return byDepth;
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> cells(entries);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < n; ++i)
            for (int r = rowOf(box[i].loy); r <= rowOf(box[i].hiy); ++r)
                for (int c = colOf(box[i].lox); c <= colOf(box[i].hix); ++c)
                    cells[fill[static_cast<std::size_t>(r) * cols + c]++] = i;
    }
    // Within a cell by left edge, so each face meets only those it may overlap.
    for (std::size_t k = 0; k + 1 < start.size(); ++k)
        std::sort(cells.begin() + start[k], cells.begin() + start[k + 1],
                  [&box](std::uint32_t a, std::uint32_t b) { return box[a].lox < box[b].lox; });

    // "Paint a before b" for each pair that overlaps.
    std::vector<Plane> plane(n);
    for (std::uint32_t i = 0; i < n; ++i) plane[i] = planeOf(f, i);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    Polygon pa, pb, scratch;
    std::size_t tests = 0;
    for (int r = 0; r < rows && tests < kMaxPairTests; ++r) {
        for (int c = 0; c < cols && tests < kMaxPairTests; ++c) {
            const std::size_t cellIndex = static_cast<std::size_t>(r) * cols + c;
            for (std::uint32_t u = start[cellIndex]; u < start[cellIndex + 1]; ++u) {
                for (std::uint32_t v = u + 1; v < start[cellIndex + 1]; ++v) {
                    const std::uint32_t a = cells[u], b = cells[v];
                    const Box &ba = box[a], &bb = box[b];
                    if (ba.hix <= bb.lox) break; // and so are all that follow
                    if (ba.hiy <= bb.loy || bb.hiy <= ba.loy) continue;
                    // Wholly behind the other: the centroid order has it right.
                    if (ba.hiz <= bb.loz || bb.hiz <= ba.loz) continue;
                    // Each pair once: in the cell holding its boxes' common corner.
                    if (colOf(std::max(ba.lox, bb.lox)) != c || rowOf(std::max(ba.loy, bb.loy)) != r) continue;
                    const Plane &qa = plane[a], &qb = plane[b];
                    if (qa.area == 0 || qb.area == 0) continue; // edge-on: no depth to compare
                    ++tests;
                    corners(f, a, pa);
                    corners(f, b, pb);
                    const Polygon& both = clipConvex(pa, scratch, pb, qb.area > 0 ? 1.0 : -1.0);
                    if (both.n < 3 || std::abs(signedArea(both)) <= 1e-6 * std::min(std::abs(qa.area), std::abs(qb.area)))
                        continue; // they only touch
                    const Pt p = centroid(both);
                    const double za = qa.a * p.x + qa.b * p.y + qa.c, zb = qb.a * p.x + qb.b * p.y + qb.c;
                    if (za != zb) edges.push_back(za < zb ? std::make_pair(a, b) : std::make_pair(b, a));
                }
            }
        }
    }

    // Topological sort, farthest ready face first; cycles broken by depth.
    std::vector<std::uint32_t> indegree(n, 0), outStart(n + 1, 0), out(edges.size());
    for (const auto& e : edges) {
        ++indegree[e.second];
        ++outStart[e.first + 1];
    }
    std::partial_sum(outStart.begin(), outStart.end(), outStart.begin());
    {
        std::vector<std::uint32_t> fill(outStart.begin(), outStart.end() - 1);
        for (const auto& e : edges) out[fill[e.first]++] = e.second;
    }
    std::vector<std::uint32_t> rank(n);
    for (std::uint32_t i = 0; i < n; ++i) rank[byDepth[i]] = i;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> ready; // by rank
    for (std::uint32_t i = 0; i < n; ++i)
        if (indegree[i] == 0) ready.push(rank[i]);
    std::vector<char> done(n, 0);
    std::vector<std::uint32_t> order;
    order.reserve(n);
    std::uint32_t nextByDepth = 0;
    while (order.size() < n) {
        std::uint32_t face;
        if (!ready.empty()) {
            face = byDepth[ready.top()];
            ready.pop();
            if (done[face]) continue;
        } else {
            while (done[byDepth[nextByDepth]]) ++nextByDepth;
            face = byDepth[nextByDepth]; // in a cycle: the farthest left
        }
        done[face] = 1;
        order.push_back(face);
        for (std::uint32_t k = outStart[face]; k < outStart[face + 1]; ++k)
            if (indegree[out[k]] > 0 && --indegree[out[k]] == 0 && !done[out[k]]) ready.push(rank[out[k]]);
    }
    return order;
}

} // namespace hpscli
