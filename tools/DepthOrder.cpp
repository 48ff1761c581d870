// Painting order of projected faces (see DepthOrder.h).
#include "DepthOrder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace hpscli {

namespace {

// Above these the refinement is skipped or cut short: the centroid order
// alone is then used for what is left.
constexpr std::size_t kMaxGridEntries = 32u << 20;
constexpr std::size_t kMaxPairTests = 40u << 20;

struct Box {
    float lox, loy, hix, hiy;
};

struct Pt {
    double x, y;
};

double signedArea(const std::vector<Pt>& p) {
    double a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const Pt& u = p[i];
        const Pt& v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

class Geometry {
public:
    explicit Geometry(const ProjectedFaces& f) : f_(f) {}

    void corners(std::uint32_t face, std::vector<Pt>& out) const {
        out.clear();
        for (std::uint32_t i = 0; i < f_.count[face]; ++i) {
            std::size_t k = f_.first[face] + i;
            out.push_back({f_.x[k], f_.y[k]});
        }
    }

    // Depth of the face's plane at screen point p; false for a face seen
    // edge-on, which has no depth to speak of there.
    bool depthAt(std::uint32_t face, Pt p, double& z) const {
        double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
        const std::uint32_t n = f_.count[face];
        for (std::uint32_t i = 0; i < n; ++i) {
            std::size_t a = f_.first[face] + i, b = f_.first[face] + (i + 1) % n;
            nx += (static_cast<double>(f_.y[a]) - f_.y[b]) * (static_cast<double>(f_.z[a]) + f_.z[b]);
            ny += (static_cast<double>(f_.z[a]) - f_.z[b]) * (static_cast<double>(f_.x[a]) + f_.x[b]);
            nz += (static_cast<double>(f_.x[a]) - f_.x[b]) * (static_cast<double>(f_.y[a]) + f_.y[b]);
            cx += f_.x[a];
            cy += f_.y[a];
            cz += f_.z[a];
        }
        cx /= n;
        cy /= n;
        cz /= n;
        double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len == 0 || std::abs(nz) < 1e-9 * len) return false;
        z = cz - (nx * (p.x - cx) + ny * (p.y - cy)) / nz;
        return true;
    }

private:
    const ProjectedFaces& f_;
};

// Clips convex polygon `subject` to convex polygon `clip` (either winding).
void clipConvex(const std::vector<Pt>& subject, const std::vector<Pt>& clip, std::vector<Pt>& out,
                std::vector<Pt>& scratch) {
    out = subject;
    const double orientation = signedArea(clip) >= 0 ? 1.0 : -1.0;
    for (std::size_t e = 0, m = clip.size(); e < m && !out.empty(); ++e) {
        const Pt a = clip[e], b = clip[(e + 1) % m];
        auto side = [&](const Pt& p) { return orientation * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
        scratch.clear();
        for (std::size_t i = 0, n = out.size(); i < n; ++i) {
            const Pt& p = out[i];
            const Pt& q = out[(i + 1) % n];
            double sp = side(p), sq = side(q);
            if (sp >= 0) scratch.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                double t = sp / (sp - sq);
                scratch.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        out.swap(scratch);
    }
}

Pt centroid(const std::vector<Pt>& p) {
    Pt c{0, 0};
    for (const Pt& q : p) {
        c.x += q.x;
        c.y += q.y;
    }
    return {c.x / p.size(), c.y / p.size()};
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
    Box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    std::vector<float> sizes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (std::uint32_t k = f.first[i]; k < f.first[i] + f.count[i]; ++k) {
            b.lox = std::min(b.lox, f.x[k]);
            b.hix = std::max(b.hix, f.x[k]);
            b.loy = std::min(b.loy, f.y[k]);
            b.hiy = std::max(b.hiy, f.y[k]);
        }
        box[i] = b;
        sizes[i] = std::max(b.hix - b.lox, b.hiy - b.loy);
        all = {std::min(all.lox, b.lox), std::min(all.loy, b.loy), std::max(all.hix, b.hix), std::max(all.hiy, b.hiy)};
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
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> cells(entries);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < n; ++i)
            for (int r = rowOf(box[i].loy); r <= rowOf(box[i].hiy); ++r)
                for (int c = colOf(box[i].lox); c <= colOf(box[i].hix); ++c)
                    cells[fill[static_cast<std::size_t>(r) * cols + c]++] = i;
    }

    // "Paint a before b" for each pair that overlaps.
    Geometry geo(f);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<Pt> pa, pb, clipped, scratch;
    std::size_t tests = 0;
    for (int r = 0; r < rows && tests < kMaxPairTests; ++r) {
        for (int c = 0; c < cols && tests < kMaxPairTests; ++c) {
            const std::size_t cellIndex = static_cast<std::size_t>(r) * cols + c;
            for (std::uint32_t u = start[cellIndex]; u < start[cellIndex + 1]; ++u) {
                for (std::uint32_t v = u + 1; v < start[cellIndex + 1]; ++v) {
                    const std::uint32_t a = cells[u], b = cells[v];
                    const Box &ba = box[a], &bb = box[b];
                    if (ba.hix <= bb.lox || bb.hix <= ba.lox || ba.hiy <= bb.loy || bb.hiy <= ba.loy) continue;
                    // Each pair once: in the cell holding its boxes' common corner.
                    if (colOf(std::max(ba.lox, bb.lox)) != c || rowOf(std::max(ba.loy, bb.loy)) != r) continue;
                    ++tests;
                    geo.corners(a, pa);
                    geo.corners(b, pb);
                    const double areaA = std::abs(signedArea(pa)), areaB = std::abs(signedArea(pb));
                    if (areaA == 0 || areaB == 0) continue;
                    clipConvex(pa, pb, clipped, scratch);
                    if (clipped.size() < 3 || std::abs(signedArea(clipped)) <= 1e-6 * std::min(areaA, areaB))
                        continue; // they only touch
                    const Pt p = centroid(clipped);
                    double za, zb;
                    if (!geo.depthAt(a, p, za) || !geo.depthAt(b, p, zb) || za == zb) continue;
                    edges.push_back(za < zb ? std::make_pair(a, b) : std::make_pair(b, a));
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
