// The soundness figures of small meshes whose figures can be worked out by
// hand: each row is a mesh with one fault (or none) and what must be found.
#include <gtest/gtest.h>

#include "tools/MeshSoundness.h"

#include <cmath>
#include <string>

namespace {

using hpscli::analyzeMesh;
using hpscli::MeshInput;
using hpscli::MeshSoundness;
using hpscli::Vec3;

// The unit tetrahedron, wound outwards.
MeshInput tetrahedron() {
    MeshInput m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return m;
}

// Takes its mesh by value, so the caller's own mesh stays where it was.
MeshInput shifted(MeshInput m, double dx) {
    for (Vec3& p : m.positions) p.x += dx;
    return m;
}

MeshInput joined(const MeshInput& a, const MeshInput& b) {
    MeshInput m = a;
    // b's triangles count from b's own first vertex, so each index moves up by a's vertex count:
    // after a tetrahedron, {0, 2, 1} becomes {4, 6, 5}.
    const auto offset = static_cast<std::uint32_t>(a.positions.size());
    m.positions.insert(m.positions.end(), b.positions.begin(), b.positions.end());
    for (auto t : b.triangles) m.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
    return m;
}

// The unit cube, wound outwards; with `perFace` each face has its own four
// vertices, as exporters often write it.
MeshInput cube(bool perFace) {
    const Vec3 corner[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::uint32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    MeshInput m;
    // With perFace the positions must start empty, because the loop below takes their current size
    // as each new index; this gives 24 positions that weld to 8.
    if (!perFace) m.positions.assign(corner, corner + 8);
    for (const auto& f : faces) {
        std::uint32_t q[4];
        for (int k = 0; k < 4; ++k) {
            if (perFace) {
                q[k] = static_cast<std::uint32_t>(m.positions.size());
                m.positions.push_back(corner[f[k]]);
            } else {
                q[k] = f[k];
            }
        }
        // The two triangles run the shared diagonal in opposite directions, q2 to q0 and then q0
        // to q2, so splitting a square adds no misoriented edge.
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    return m;
}

MeshInput flippedAll(MeshInput m) {
    // Swapping two corners reverses all three edges. Done to every triangle, this keeps neighbours
    // consistent and only turns the sign of the volume.
    for (auto& t : m.triangles) std::swap(t[1], t[2]);
    return m;
}

struct Expected {
    // The rows below fill these by position and the counts share one type, so a change of order
    // here would silently shift their meaning.
    std::int64_t triangles, welded, unused, degenerate, duplicate, boundary, holes, nonManifoldEdges,
        nonManifoldVertices, misoriented, components;
    bool orientable, closed, oriented, clean;
    double volume; // NAN when the mesh has none
};

struct Case {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    MeshInput mesh;
    Expected want;
};

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"closed_tetrahedron", tetrahedron(), {4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, true, true, true, true, 1.0 / 6}});

    MeshInput flipped = tetrahedron();
    // The turned face now runs each of its three edges the same way as its neighbour, hence 3
    // misoriented. Turning it back would cure that, so the mesh is still orientable.
    std::swap(flipped.triangles[3][1], flipped.triangles[3][2]);
    c.push_back({"one_face_flipped", flipped, {4, 4, 0, 0, 0, 0, 0, 0, 0, 3, 1, true, true, false, true, NAN}});

    MeshInput open = tetrahedron();
    open.triangles.pop_back();
    open.positions.push_back({5, 5, 5}); // and one vertex no triangle uses
    c.push_back({"one_face_missing", open, {3, 4, 1, 0, 0, 3, 1, 0, 0, 0, 1, true, false, true, true, NAN}});

    MeshInput bowTie;
    // The triangles share only vertex 0. Pieces are joined across edges, so there are two, and
    // each has its own rim of three edges: 6 boundary edges, 2 holes.
    bowTie.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}};
    bowTie.triangles = {{0, 1, 2}, {0, 3, 4}};
    c.push_back({"bow_tie_vertex", bowTie, {2, 5, 0, 0, 0, 6, 2, 0, 1, 0, 2, true, false, true, true, NAN}});

    MeshInput fin;
    // Edge 0-1 carries all three triangles, which makes both its ends non-manifold. The other 6
    // edges are boundary, over 5 vertices in one piece: 6 - 5 + 1 = 2 holes.
    fin.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    fin.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}};
    c.push_back({"three_on_one_edge", fin, {3, 5, 0, 0, 0, 6, 2, 1, 2, 0, 1, false, false, false, true, NAN}});

    MeshInput repeated = tetrahedron();
    // Two equal corners leave no real triangle, so it counts as degenerate but adds no edges: the
    // surface stays closed and keeps its volume.
    repeated.triangles.push_back({1, 1, 2});
    c.push_back({"repeated_index", repeated, {5, 4, 0, 1, 0, 0, 0, 0, 0, 0, 1, true, true, true, false, 1.0 / 6}});

    MeshInput sliver = tetrahedron(); // and, apart, a triangle on a line
    // These corners are distinct, so unlike a repeated index the triangle keeps its edges: 3
    // boundary edges, a hole and a second component.
    sliver.positions.insert(sliver.positions.end(), {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}});
    sliver.triangles.push_back({4, 5, 6});
    c.push_back({"zero_area", sliver, {5, 7, 0, 1, 0, 3, 1, 0, 0, 0, 2, true, false, true, false, NAN}});

    MeshInput twice = tetrahedron();
    // The same corners from another starting point still count as a duplicate. Edges 0-1, 1-3 and
    // 0-3 now have three triangles each, so vertices 0, 1 and 3 are non-manifold too.
    twice.triangles.push_back({1, 3, 0}); // the second face again, turned
    c.push_back({"duplicate_triangle", twice, {5, 4, 0, 0, 1, 0, 0, 3, 3, 0, 1, false, false, false, false, NAN}});

    c.push_back({"two_components", joined(tetrahedron(), shifted(tetrahedron(), 3)),
                 {8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 2, true, true, true, true, 2.0 / 6}});
    c.push_back({"cube", cube(false), {12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, true, true, true, true, 1.0}});
    c.push_back({"cube_vertices_per_face", cube(true), {12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, true, true, true, true, 1.0}});
    c.push_back({"inside_out_cube", flippedAll(cube(false)),
                 {12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, true, true, false, true, -1.0}});

    // A strip of six quads whose last quad joins the first turned over.
    MeshInput moebius;
    const int n = 6;
    for (int i = 0; i < n; ++i) {
        double a = i * 2 * M_PI / n;
        moebius.positions.push_back({std::cos(a), std::sin(a), 0.5});  // top, 2i
        moebius.positions.push_back({std::cos(a), std::sin(a), -0.5}); // bottom, 2i + 1
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // The remainder brings the last quad back to vertices 0 and 1: for i = 5, (10 + 2) % 12 =
        // 0.
        std::uint32_t t0 = 2 * i, b0 = t0 + 1, t1 = (2 * i + 2) % (2 * n), b1 = t1 + 1;
        // The swap makes the last quad run edge 0-1 the same way as the first, the one misoriented
        // edge, and links top and bottom rims into a single loop of 12 edges.
        if (i == n - 1) std::swap(t1, b1);
        moebius.triangles.push_back({t0, b0, b1});
        moebius.triangles.push_back({t0, b1, t1});
    }
    c.push_back({"half_twisted_strip", moebius, {12, 12, 0, 0, 0, 12, 1, 0, 0, 1, 1, false, false, false, true, NAN}});
    return c;
}

class MeshFigures : public ::testing::TestWithParam<Case> {};

TEST_P(MeshFigures, MatchWhatTheMeshIs) {
    const Case& c = GetParam();
    const MeshSoundness s = analyzeMesh(c.mesh);
    const Expected& w = c.want;
    EXPECT_EQ(s.triangles, w.triangles);
    // Counted before welding, so it comes from the mesh and not from the row: 24 for the cube with
    // vertices per face.
    EXPECT_EQ(s.vertices, static_cast<std::int64_t>(c.mesh.positions.size()));
    EXPECT_EQ(s.weldedVertices, w.welded);
    EXPECT_EQ(s.unusedVertices, w.unused);
    EXPECT_EQ(s.degenerate, w.degenerate);
    EXPECT_EQ(s.duplicate, w.duplicate);
    EXPECT_EQ(s.boundaryEdges, w.boundary);
    EXPECT_EQ(s.holes, w.holes);
    EXPECT_EQ(s.nonManifoldEdges, w.nonManifoldEdges);
    EXPECT_EQ(s.nonManifoldVertices, w.nonManifoldVertices);
    EXPECT_EQ(s.misorientedEdges, w.misoriented);
    EXPECT_EQ(s.components, w.components);
    EXPECT_EQ(s.orientable, w.orientable);
    EXPECT_EQ(s.closed(), w.closed);
    EXPECT_EQ(s.oriented(), w.oriented);
    EXPECT_EQ(s.clean(), w.clean);
    EXPECT_EQ(s.hasVolume, !std::isnan(w.volume));
    // A comparison with NAN would fail, so the figure is checked only where there is one.
    if (s.hasVolume) {
        EXPECT_NEAR(s.volume, w.volume, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshFigures, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(MeshSoundness, AreaAndBoundsOfTheUnitCube) {
    MeshInput m = shifted(cube(true), 2);
    const MeshSoundness s = analyzeMesh(m);
    EXPECT_NEAR(s.area, 6.0, 1e-12);
    ASSERT_TRUE(s.hasBounds);
    EXPECT_EQ(s.lo.x, 2.0);
    EXPECT_EQ(s.hi.x, 3.0);
    EXPECT_EQ(s.lo.z, 0.0);
    EXPECT_EQ(s.hi.z, 1.0);
    // 12 sides and 6 diagonals. Without welding, the separate faces would give 6 * 5 = 30.
    EXPECT_EQ(s.edges, 18);
}

TEST(MeshSoundness, CountsNormalsThatPointAgainstTheWinding) {
    MeshInput m = tetrahedron();
    // Face 0 lies in z = 0 and is wound to face -z.
    m.faceNormals = {{0, {0, 0, -1}}, {1, {0, 1, 0}}}; // the second points inwards
    // Triangle 3 is wound to face (1, 1, 1), so the first agrees and the other two do not; each
    // normal is counted, not each triangle.
    m.cornerNormals = {{3, {1, 1, 1}}, {3, {-1, -1, -1}}, {3, {-1, -1, -1}}};
    const MeshSoundness s = analyzeMesh(m);
    EXPECT_EQ(s.faceNormals, 2);
    EXPECT_EQ(s.faceNormalsAgainst, 1);
    EXPECT_EQ(s.cornerNormals, 3);
    EXPECT_EQ(s.cornerNormalsAgainst, 2);
}

TEST(MeshSoundness, AnEmptyMeshHasNoFigures) {
    const MeshSoundness s = analyzeMesh(MeshInput{});
    EXPECT_EQ(s.triangles, 0);
    EXPECT_EQ(s.components, 0);
    EXPECT_FALSE(s.hasBounds);
    EXPECT_FALSE(s.hasVolume);
    // With no edges there is no boundary, so an empty mesh is closed, yet it must not claim a
    // volume.
    EXPECT_TRUE(s.closed());
}

TEST(MeshSoundness, AnIndexPastTheVerticesIsADegenerateTriangle) {
    MeshInput m = tetrahedron();
    // Only indices 0 to 3 exist. The triangle must stay out of the edges as well, or edge 0-1
    // would gain a third triangle and the mesh would no longer be closed.
    m.triangles.push_back({0, 1, 99});
    const MeshSoundness s = analyzeMesh(m);
    EXPECT_EQ(s.degenerate, 1);
    EXPECT_TRUE(s.closed());
}

} // namespace
