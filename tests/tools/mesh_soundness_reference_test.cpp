// The mesh figures against a slow, plain working-out of the same figures
// (maps and searches, one figure at a time) on random meshes full of what
// the fast passes must get right: repeated positions, collapsed and
// zero-area triangles, repeated triangles, faces turned over, holes and
// edges with three triangles or more.
#include <gtest/gtest.h>

#include "tools/MeshSoundness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using hpscli::analyzeMesh;
using hpscli::MeshInput;
using hpscli::MeshSoundness;
using hpscli::Vec3;
using Tri = std::array<std::uint32_t, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Connected pieces of the nodes in `nodes`, joined by `links`, by search.
std::int64_t pieces(const std::set<std::uint32_t>& nodes,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& links) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> next;
    for (const auto& [a, b] : links) next[a].push_back(b), next[b].push_back(a);
    std::set<std::uint32_t> seen;
    std::int64_t count = 0;
    for (std::uint32_t start : nodes) {
        if (!seen.insert(start).second) continue;
        ++count;
        std::vector<std::uint32_t> stack = {start};
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            for (std::uint32_t to : next[at])
                if (seen.insert(to).second) stack.push_back(to);
        }
    }
    return count;
}

struct Use {
    std::uint32_t triangle;
    bool forward; // runs from the lower vertex to the higher
};

// Whether the triangles can be given flips so that every edge of two
// triangles runs both ways, by two-colouring along those edges.
bool canBeWoundConsistently(const std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Use>>& edges) {
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, int>>> next;
    for (const auto& [edge, uses] : edges) {
        if (uses.size() > 2) return false;
        if (uses.size() < 2) continue;
        const int flip = uses[0].forward == uses[1].forward;
        next[uses[0].triangle].push_back({uses[1].triangle, flip});
        next[uses[1].triangle].push_back({uses[0].triangle, flip});
    }
    std::map<std::uint32_t, int> colour;
    for (const auto& [start, links] : next) {
        if (colour.count(start)) continue;
        colour[start] = 0;
        std::vector<std::uint32_t> stack = {start};
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            for (const auto& [to, flip] : next[at]) {
                const int want = colour[at] ^ flip;
                if (!colour.count(to)) colour[to] = want, stack.push_back(to);
                else if (colour[to] != want) return false;
            }
        }
    }
    return true;
}

MeshSoundness reference(const MeshInput& m) {
    MeshSoundness s;
    s.triangles = static_cast<std::int64_t>(m.triangles.size());
    s.vertices = static_cast<std::int64_t>(m.positions.size());
    std::vector<bool> used(m.positions.size(), false), valid(m.triangles.size(), true);
    for (std::size_t t = 0; t < m.triangles.size(); ++t)
        for (std::uint32_t v : m.triangles[t]) (v < used.size() ? used[v] = true : valid[t] = false);
    std::map<std::array<double, 3>, std::uint32_t> ids;
    std::vector<std::uint32_t> weld(m.positions.size());
    for (std::size_t v = 0; v < used.size(); ++v) {
        if (!used[v]) {
            ++s.unusedVertices;
            continue;
        }
        const Vec3& p = m.positions[v];
        weld[v] = ids.emplace(std::array<double, 3>{p.x, p.y, p.z}, static_cast<std::uint32_t>(ids.size()))
                      .first->second;
        s.lo = s.hasBounds ? Vec3{std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z)} : p;
        s.hi = s.hasBounds ? Vec3{std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z)} : p;
        s.hasBounds = true;
    }
    s.weldedVertices = static_cast<std::int64_t>(ids.size());
    const Vec3 centre = {(s.lo.x + s.hi.x) / 2, (s.lo.y + s.hi.y) / 2, (s.lo.z + s.hi.z) / 2};
    const double diagonal2 = dot(sub(s.hi, s.lo), sub(s.hi, s.lo));

    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Use>> edges;
    std::map<Tri, int> vertexSets;
    std::set<std::uint32_t> inTopology;
    std::map<std::uint32_t, std::set<std::uint32_t>> cornersAt; // triangles at each vertex
    double sixVolume = 0;
    for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
        if (!valid[t]) {
            ++s.degenerate;
            continue;
        }
        const Tri& tri = m.triangles[t];
        const Vec3 a = sub(m.positions[tri[0]], centre), b = sub(m.positions[tri[1]], centre),
                   c = sub(m.positions[tri[2]], centre);
        const double twice = std::sqrt(dot(cross(sub(b, a), sub(c, a)), cross(sub(b, a), sub(c, a))));
        s.area += twice / 2;
        sixVolume += dot(a, cross(b, c));
        const Tri w = {weld[tri[0]], weld[tri[1]], weld[tri[2]]};
        const bool collapsed = w[0] == w[1] || w[1] == w[2] || w[0] == w[2];
        if (collapsed || twice < 2 * hpscli::kDegenerateAreaRatio * diagonal2) ++s.degenerate;
        if (collapsed) continue;
        inTopology.insert(t);
        Tri sorted = w;
        std::sort(sorted.begin(), sorted.end());
        s.duplicate += vertexSets[sorted]++ > 0;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = w[k], to = w[(k + 1) % 3];
            edges[{std::min(from, to), std::max(from, to)}].push_back({t, from < to});
            cornersAt[from].insert(t);
        }
    }

    std::set<std::uint32_t> boundaryVertices, nonManifoldEnds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> boundaryLinks, triangleLinks;
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> fanLinks; // at each vertex
    for (const auto& [edge, uses] : edges) {
        ++s.edges;
        if (uses.size() == 1) {
            ++s.boundaryEdges;
            boundaryVertices.insert(edge.first);
            boundaryVertices.insert(edge.second);
            boundaryLinks.push_back(edge);
        } else if (uses.size() == 2) {
            s.misorientedEdges += uses[0].forward == uses[1].forward;
            fanLinks[edge.first].push_back({uses[0].triangle, uses[1].triangle});
            fanLinks[edge.second].push_back({uses[0].triangle, uses[1].triangle});
        } else {
            ++s.nonManifoldEdges;
            nonManifoldEnds.insert(edge.first);
            nonManifoldEnds.insert(edge.second);
        }
        for (std::size_t u = 1; u < uses.size(); ++u) triangleLinks.push_back({uses[0].triangle, uses[u].triangle});
    }
    s.holes = s.boundaryEdges - static_cast<std::int64_t>(boundaryVertices.size()) +
              pieces(boundaryVertices, boundaryLinks);
    s.components = pieces(inTopology, triangleLinks);
    for (const auto& [v, triangles] : cornersAt)
        s.nonManifoldVertices += nonManifoldEnds.count(v) || pieces(triangles, fanLinks[v]) > 1;
    s.orientable = canBeWoundConsistently(edges);
    if (s.closed() && s.consistentlyWound() && s.triangles > 0) {
        s.hasVolume = true;
        s.volume = sixVolume / 6;
    }
    return s;
}

// A closed box of two triangles a square, on a small integer grid so that
// random triangles over its points often share positions or lie on a line.
void addBox(MeshInput& m, int size, Vec3 at) {
    const auto vertex = [&](double x, double y, double z) {
        m.positions.push_back({at.x + x, at.y + y, at.z + z});
        return static_cast<std::uint32_t>(m.positions.size() - 1);
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < size; ++i) {
                for (int j = 0; j < size; ++j) {
                    std::uint32_t q[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        double c[3];
                        c[axis] = side * size;
                        c[(axis + 1) % 3] = i + du[k];
                        c[(axis + 2) % 3] = j + dv[k];
                        q[k] = vertex(c[0], c[1], c[2]); // each square its own corners: welding joins them
                    }
                    if (!side) std::swap(q[1], q[3]); // outwards on both sides
                    m.triangles.push_back({q[0], q[1], q[2]});
                    m.triangles.push_back({q[0], q[2], q[3]});
                }
            }
        }
    }
}

// A box or two, then a few of: faces dropped, turned over, repeated, added
// at random over the box's points, collapsed, or pointing past the vertices.
MeshInput randomMesh(std::mt19937& random) {
    MeshInput m;
    auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    addBox(m, 1 + static_cast<int>(pick(2)), {0, 0, 0});
    if (pick(2)) addBox(m, 1, {static_cast<double>(pick(3)), 0, 0}); // apart, touching or overlapping
    const std::size_t faults = pick(6);
    for (std::size_t f = 0; f < faults; ++f) {
        const auto n = static_cast<std::uint32_t>(m.positions.size());
        Tri& some = m.triangles[pick(m.triangles.size())];
        switch (pick(7)) {
        case 0: m.triangles.erase(m.triangles.begin() + static_cast<long>(pick(m.triangles.size()))); break;
        case 1: std::swap(some[1], some[2]); break;
        case 2: m.triangles.push_back(some); break;
        case 3: m.triangles.push_back({some[1], some[0], some[2]}); break;
        case 4:
            m.triangles.push_back({static_cast<std::uint32_t>(pick(n)), static_cast<std::uint32_t>(pick(n)),
                                   static_cast<std::uint32_t>(pick(n))});
            break;
        case 5: m.triangles.push_back({some[0], some[1], some[0]}); break;
        default: m.triangles.push_back({some[0], some[1], n + 3}); break;
        }
        if (m.triangles.empty()) break;
    }
    std::shuffle(m.triangles.begin(), m.triangles.end(), random);
    return m;
}

void expectSameFigures(const MeshSoundness& got, const MeshSoundness& want) {
    EXPECT_EQ(got.triangles, want.triangles);
    EXPECT_EQ(got.vertices, want.vertices);
    EXPECT_EQ(got.weldedVertices, want.weldedVertices);
    EXPECT_EQ(got.unusedVertices, want.unusedVertices);
    EXPECT_EQ(got.degenerate, want.degenerate);
    EXPECT_EQ(got.duplicate, want.duplicate);
    EXPECT_EQ(got.edges, want.edges);
    EXPECT_EQ(got.boundaryEdges, want.boundaryEdges);
    EXPECT_EQ(got.holes, want.holes);
    EXPECT_EQ(got.nonManifoldEdges, want.nonManifoldEdges);
    EXPECT_EQ(got.nonManifoldVertices, want.nonManifoldVertices);
    EXPECT_EQ(got.misorientedEdges, want.misorientedEdges);
    EXPECT_EQ(got.orientable, want.orientable);
    EXPECT_EQ(got.components, want.components);
    EXPECT_NEAR(got.area, want.area, 1e-9 * (1 + want.area));
    EXPECT_EQ(got.hasVolume, want.hasVolume);
    EXPECT_NEAR(got.volume, want.volume, 1e-9 * (1 + std::fabs(want.volume)));
    EXPECT_EQ(got.hasBounds, want.hasBounds);
    EXPECT_EQ(got.lo.x, want.lo.x);
    EXPECT_EQ(got.hi.z, want.hi.z);
}

TEST(MeshSoundnessReference, RandomMeshesHaveTheFiguresWorkedOutPlainly) {
    std::mt19937 random(20261222);
    std::int64_t unsound = 0, sound = 0;
    for (int round = 0; round < 400; ++round) {
        const MeshInput m = randomMesh(random);
        const MeshSoundness want = reference(m);
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameFigures(analyzeMesh(m), want);
        (want.sound() ? sound : unsound) += 1;
        if (HasFailure()) break;
    }
    // The meshes must exercise both sides, or the comparison proves little.
    EXPECT_GT(sound, 20);
    EXPECT_GT(unsound, 200);
}

MeshInput tetrahedron(Vec3 at) {
    MeshInput m;
    m.positions = {at, {at.x + 1, at.y, at.z}, {at.x, at.y + 1, at.z}, {at.x, at.y, at.z + 1}};
    m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return m;
}

MeshInput joined(MeshInput a, const MeshInput& b) {
    const auto offset = static_cast<std::uint32_t>(a.positions.size());
    a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
    for (const Tri& t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
    return a;
}

// Two cones joined at their rims: the tips have `around` corners each.
MeshInput bicone(std::uint32_t around) {
    MeshInput m;
    m.positions = {{0, 0, 1}, {0, 0, -1}};
    for (std::uint32_t i = 0; i < around; ++i) {
        const double a = 2 * M_PI * i / around;
        m.positions.push_back({std::cos(a), std::sin(a), 0});
    }
    for (std::uint32_t i = 0; i < around; ++i) {
        const std::uint32_t here = 2 + i, next = 2 + (i + 1) % around;
        m.triangles.push_back({0, here, next});
        m.triangles.push_back({1, next, here});
    }
    return m;
}

struct HandMade {
    const char* name;
    MeshInput mesh;
};

// Meshes that the random ones seldom or never make: fans closed into rings
// at one vertex, a vertex with many corners, an edge with many triangles,
// and positions that differ only in the sign of zero.
std::vector<HandMade> handMade() {
    std::vector<HandMade> meshes;
    meshes.push_back({"two_closed_surfaces_touching_at_a_vertex",
                      joined(tetrahedron({0, 0, 0}), tetrahedron({-1, 0, 0}))});
    MeshInput ringAndChain = tetrahedron({0, 0, 0});
    ringAndChain.positions.insert(ringAndChain.positions.end(), {{-1, -1, 0}, {-1, 0, -1}});
    ringAndChain.triangles.push_back({0, 4, 5});
    meshes.push_back({"a_ring_and_a_chain_of_corners_at_a_vertex", ringAndChain});
    MeshInput chainFirst = ringAndChain; // the walk round the vertex starting on the chain
    std::rotate(chainFirst.triangles.begin(), chainFirst.triangles.end() - 1, chainFirst.triangles.end());
    meshes.push_back({"a_chain_then_a_ring_of_corners_at_a_vertex", chainFirst});
    MeshInput twoSided;
    twoSided.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    twoSided.triangles = {{0, 1, 2}, {0, 2, 1}};
    meshes.push_back({"a_triangle_and_its_back_ring_two_corners", twoSided});
    meshes.push_back({"forty_corners_at_each_tip", bicone(40)});
    MeshInput tipsTouching = joined(bicone(40), bicone(40));
    for (Vec3& p : tipsTouching.positions)
        if (&p >= &tipsTouching.positions[42]) p.z += 2; // the second's lower tip on the first's upper
    meshes.push_back({"two_rings_of_forty_at_one_vertex", tipsTouching});
    MeshInput fin;
    fin.positions = {{0, 0, 0}, {1, 0, 0}};
    for (std::uint32_t i = 0; i < 20; ++i) { // more than a short list of third vertices holds
        const double a = 2 * M_PI * i / 20;
        fin.positions.push_back({0.5, std::cos(a), std::sin(a)});
        fin.triangles.push_back({0, 1, 2 + i});
    }
    fin.triangles.push_back({1, 0, 17}); // a late one again, turned over
    fin.triangles.push_back({0, 1, 2});  // and the first again
    meshes.push_back({"twenty_triangles_on_one_edge_two_repeated", fin});
    MeshInput signedZero = tetrahedron({0, 0, 0});
    signedZero.positions.push_back({-0.0, 0, -0.0}); // the first vertex again
    signedZero.triangles[1][0] = 4;
    meshes.push_back({"negative_zero_welds_with_zero", signedZero});
    MeshInput insideOut = bicone(7);
    for (Tri& t : insideOut.triangles) std::swap(t[1], t[2]);
    insideOut.positions.push_back({9, 9, 9}); // used by no triangle
    meshes.push_back({"inside_out_with_an_unused_vertex", insideOut});
    return meshes;
}

TEST(MeshSoundnessReference, HandMadeMeshesHaveTheFiguresWorkedOutPlainly) {
    for (const HandMade& h : handMade()) {
        SCOPED_TRACE(h.name);
        expectSameFigures(analyzeMesh(h.mesh), reference(h.mesh));
    }
}

// The working arrays are kept from one mesh to the next: a large mesh
// followed by a small one must not leave anything behind.
TEST(MeshSoundnessReference, ALargeMeshLeavesNothingForTheNext) {
    std::mt19937 random(7);
    MeshInput large;
    for (int i = 0; i < 4; ++i) addBox(large, 3, {10.0 * i, 0, 0});
    MeshInput small = randomMesh(random);
    analyzeMesh(large);
    expectSameFigures(analyzeMesh(small), reference(small));
    expectSameFigures(analyzeMesh(large), reference(large));
}

} // namespace
