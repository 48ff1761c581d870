// IndexedFaceSet faces of any size, read with hps_VRO_Polygons: triangles as
// in the default read, fans of
// convex faces, ear clipping of concave ones, corners and triangles left
// out, faces dropped with their warning, and the five ways of normals on
// faces of four corners.
//
// The rows share seven points and three normals:
//   p0 (0 0 0)  p1 (1 0 0)  p2 (1 1 0)  p3 (0 1 0)  p4 (0.5 0 0)  p5 (0.5 1.5 0)  p6 (0 0 1)
//   n0 (0 0 1)  n1 (0 1 0)  n2 (1 0 0)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";
const char kPoints[] =
    "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0.5 0 0, 0.5 1.5 0, 0 0 1 ] } ";
const char kNormals[] = "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] } ";

std::string faceSet(const std::string& fields) {
    return std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + fields + "} }\n";
}
std::string with(const char* a, const char* b = "", const char* c = "") { return std::string(a) + b + c; }
std::string warnFaces(int ignored, int total) {
    return "WARNING: Ignored " + std::to_string(ignored) + "/" + std::to_string(total) +
           " non-triangle faces in IndexedFaceSet.\n";
}

std::string warnBeyond(int beyond, int kept) {
    return "WARNING: " + std::to_string(beyond) + "/" + std::to_string(kept) +
           " faces beyond the end of normalIndex have no normal in IndexedFaceSet.\n";
}

struct PolygonRow {
    const char* name;
    std::string fields;
    const char* triangles; // describeTriangles of the mesh
    std::string err = "";
};

class PolygonRows : public testing::TestWithParam<PolygonRow> {};

TEST_P(PolygonRows, BuildsTriangles) {
    const PolygonRow& row = GetParam();
    expectFirstMesh(readText(faceSet(row.fields), hps_VRO_Polygons), row.triangles, row.err);
}

std::string rowName(const testing::TestParamInfo<PolygonRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Faces, PolygonRows,
    testing::Values(
        PolygonRow{"QuadIsAFan", with(kPoints, "coordIndex [ 0 1 2 3 ] "), "0 1 2; 0 2 3"},
        PolygonRow{"ClockwiseQuadKeepsItsWinding", with(kPoints, "coordIndex [ 3 2 1 0 ] "), "3 2 1; 3 1 0"},
        PolygonRow{"PentagonIsAFanFromItsFirstCorner", with(kPoints, "coordIndex [ 0 1 2 5 3 ] "),
                   "0 1 2; 0 2 5; 0 5 3"},
        PolygonRow{"TrianglesAndQuadsInOrder", with(kPoints, "coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 ] "),
                   "0 1 2; 0 1 2; 0 2 3; 1 2 3"},
        PolygonRow{"CollinearCornerLeavesOutTheFlatTriangle", with(kPoints, "coordIndex [ 0 4 1 2 3 ] "),
                   "0 1 2; 0 2 3"},
        PolygonRow{"CollinearFaceMakesNothingAndIsNotCounted",
                   with(kPoints, "coordIndex [ 0 4 1 4 -1 0 1 2 ] "), "0 1 2"},
        // Three corners make the triangle of the default read, flat or not.
        PolygonRow{"TriangleFacesStayAsTheyWere", with(kPoints, "coordIndex [ 0 4 1 -1 0 0 1 ] "),
                   "0 4 1; 0 0 1"},
        PolygonRow{"RepeatedCornersLeftOut", with(kPoints, "coordIndex [ 0 0 1 2 2 3 0 ] "), "0 1 2; 0 2 3"},
        PolygonRow{"FacesOfFewerThanThreeDistinctCornersCounted",
                   with(kPoints, "coordIndex [ 0 1 -1 0 0 1 1 -1 0 1 2 3 -1 2 ] "), "0 1 2; 0 2 3",
                   warnFaces(3, 4)},
        // Both triangles of the fan touch the missing point: the face is
        // lost, and said to be, as a triangle of the default read would be.
        PolygonRow{"IndexNamingNoVertexMakesNoTriangle", with(kPoints, "coordIndex [ 0 1 9 3 ] "), "",
                   "WARNING: Ignored 1/1 faces with indices out of range in IndexedFaceSet.\n"},
        // A pentagon's fan keeps the triangles that name points only.
        PolygonRow{"IndexNamingNoVertexCostsItsTrianglesOnly", with(kPoints, "coordIndex [ 0 1 2 9 3 ] "),
                   "0 1 2", "WARNING: Ignored 1/1 faces with indices out of range in IndexedFaceSet.\n"},
        // A triangle naming no point under --polygons: the default read's
        // warning, as a mesh of triangles takes the default read's path.
        PolygonRow{"TriangleNamingNoVertex", with(kPoints, "coordIndex [ 0 1 2 -1 0 2 9 ] "), "0 1 2",
                   "WARNING: Ignored 1/2 faces with indices out of range in IndexedFaceSet.\n"},
        // Convex TRUE promises a fan; a fan it is, even of a concave face.
        PolygonRow{"ConcaveFaceMarkedConvexIsAFan", with(kPoints, "coordIndex [ 0 4 2 1 ] "),
                   "0 4 2; 0 2 1"},
        // A bow tie has no ears all round: it gets the fan.
        PolygonRow{"SelfIntersectingFaceGetsTheFan", with(kPoints, "convex FALSE coordIndex [ 0 2 1 3 ] "),
                   "0 2 1; 0 1 3"}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    Normals, PolygonRows,
    testing::Values(
        // A: no normals; B and C: the face's normal on each of its triangles.
        PolygonRow{"NoNormals", with(kPoints, "coordIndex [ 0 1 2 3 ] "), "0 1 2; 0 2 3"},
        PolygonRow{"PerFaceInOrder",
                   with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 3 -1 0 1 2 ] "),
                   "0 1 2 P(0 0 1); 0 2 3 P(0 0 1); 0 1 2 P(0 1 0)"},
        PolygonRow{"PerFaceDroppedFaceKeepsItsNormal",
                   with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 0 1 1 -1 0 1 2 3 ] "),
                   "0 1 2 P(0 1 0); 0 2 3 P(0 1 0)", warnFaces(1, 2)},
        PolygonRow{"PerFaceIndexed",
                   with(kPoints, kNormals,
                        "normalPerVertex FALSE coordIndex [ 0 1 2 3 -1 0 1 2 ] normalIndex [ 2 -1 1 ] "),
                   "0 1 2 P(1 0 0); 0 2 3 P(1 0 0); 0 1 2 P(0 1 0)"},
        // One index per face (no -1): every triangle of the k-th face of
        // coordIndex gets entry k, whatever the order of the fields; a
        // face dropped takes its entry with it.
        PolygonRow{"PerFaceOneIndexPerFace",
                   with(kPoints, kNormals,
                        "normalPerVertex FALSE coordIndex [ 0 1 2 3 -1 0 1 2 ] normalIndex [ 2 1 ] "),
                   "0 1 2 P(1 0 0); 0 2 3 P(1 0 0); 0 1 2 P(0 1 0)"},
        PolygonRow{"PerFaceOneIndexPerFaceFlagAfterTheIndex",
                   with(kPoints, kNormals,
                        "coordIndex [ 0 1 2 3 -1 0 1 2 ] normalIndex [ 2 1 ] normalPerVertex FALSE "),
                   "0 1 2 P(1 0 0); 0 2 3 P(1 0 0); 0 1 2 P(0 1 0)"},
        PolygonRow{"PerFaceOneIndexPerFaceDroppedFaceTakesItsEntry",
                   with(kPoints, kNormals,
                        "normalPerVertex FALSE coordIndex [ 0 1 -1 0 1 2 3 ] normalIndex [ 0 2 ] "),
                   "0 1 2 P(1 0 0); 0 2 3 P(1 0 0)", warnFaces(1, 2)},
        // A short normal index, of either form, costs no triangle.
        PolygonRow{"PerFaceOneIndexPerFaceShort",
                   with(kPoints, kNormals,
                        "normalPerVertex FALSE coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 ] normalIndex [ 1 ] "),
                   "0 1 2 P(0 1 0); 0 1 2; 0 2 3; 1 2 3", warnBeyond(2, 3)},
        PolygonRow{"PerFaceIndexedShort",
                   with(kPoints, kNormals,
                        "normalPerVertex FALSE coordIndex [ 0 1 2 3 -1 0 1 2 ] normalIndex [ 2 -1 ] "),
                   "0 1 2 P(1 0 0); 0 2 3 P(1 0 0); 0 1 2", warnBeyond(1, 2)},
        // D: the corner's vertex picks; E: the corner's place in the face.
        PolygonRow{"PerCornerByVertex",
                   with(kPoints, "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0, 0 0 -1 ] } ",
                        "coordIndex [ 0 1 2 3 ] "),
                   "0 1 2 V(0 0 1|0 1 0|1 0 0); 0 2 3 V(0 0 1|1 0 0|0 0 -1)"},
        PolygonRow{"PerCornerIndexed", with(kPoints, kNormals, "coordIndex [ 0 1 2 3 ] normalIndex [ 2 1 0 0 ] "),
                   "0 1 2 V(1 0 0|0 1 0|0 0 1); 0 2 3 V(1 0 0|0 0 1|0 0 1)"},
        PolygonRow{"PerCornerIndexedRepeatedCornerKeepsThePairs",
                   with(kPoints, kNormals, "coordIndex [ 0 1 1 2 3 ] normalIndex [ 2 1 2 0 0 ] "),
                   "0 1 2 V(1 0 0|0 1 0|0 0 1); 0 2 3 V(1 0 0|0 0 1|0 0 1)"},
        PolygonRow{"PerCornerIndexedShortNormalFace",
                   with(kPoints, kNormals, "coordIndex [ 0 1 2 3 ] normalIndex [ 2 1 0 ] "),
                   "0 1 2 V(1 0 0|0 1 0|0 0 1); 0 2 3 V(1 0 0|0 0 1|-)"},
        PolygonRow{"PerCornerIndexedShort",
                   with(kPoints, kNormals, "coordIndex [ 0 1 2 3 -1 1 2 3 0 ] normalIndex [ 2 1 0 0 ] "),
                   "0 1 2 V(1 0 0|0 1 0|0 0 1); 0 2 3 V(1 0 0|0 0 1|0 0 1); 1 2 3; 1 3 0", warnBeyond(1, 2)}),
    rowName);

// Concave faces cut by ear clipping: each triangle wound as the face and
// inside it, and together as large as it.
struct ConcaveRow {
    const char* name;
    std::vector<std::pair<double, double>> corners; // counter-clockwise, in z = 0
};

double cross(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c) {
    return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

bool inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto &a = poly[i], &b = poly[j];
        if ((a.second > y) != (b.second > y) &&
            x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

class ConcaveRows : public testing::TestWithParam<ConcaveRow> {};

TEST_P(ConcaveRows, TilesTheFace) {
    const auto& poly = GetParam().corners;
    std::string points, indices;
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        points += std::to_string(poly[i].first) + " " + std::to_string(poly[i].second) + " 0, ";
        indices += std::to_string(i) + " ";
        area += cross({0, 0}, poly[i], poly[(i + 1) % poly.size()]) / 2;
    }
    const ReadResult r = readText(faceSet("convex FALSE coord Coordinate { point [ " + points +
                                          " ] } coordIndex [ " + indices + "] "),
                                  hps_VRO_Polygons);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    const hpsTriPolyMesh& mesh = *m->getMesh();
    // Corners that clipping brings into a straight line make a flat ear,
    // which is left out: at most corners less two.
    ASSERT_GT(mesh.getNumTriPolys(), 0);
    ASSERT_LE(mesh.getNumTriPolys(), static_cast<int>(poly.size() - 2));
    double sum = 0;
    for (int t = 0; t < mesh.getNumTriPolys(); ++t) {
        std::pair<double, double> c[3];
        for (int k = 0; k < 3; ++k) c[k] = {mesh.getTriPoly(t)->getVertex(k)->x, mesh.getTriPoly(t)->getVertex(k)->y};
        const double twice = cross(c[0], c[1], c[2]);
        EXPECT_GT(twice, 0) << "triangle " << t << " winds against its face";
        EXPECT_TRUE(inside(poly, (c[0].first + c[1].first + c[2].first) / 3,
                           (c[0].second + c[1].second + c[2].second) / 3))
            << "triangle " << t << " lies outside its face";
        sum += twice / 2;
    }
    EXPECT_NEAR(sum, area, 1e-9);
    EXPECT_EQ(r.err, "");
}

std::string concaveName(const testing::TestParamInfo<ConcaveRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    EarClipping, ConcaveRows,
    testing::Values(
        // Begins at a corner the fan from which leaves the face.
        ConcaveRow{"LShape", {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}}},
        ConcaveRow{"Star",
                   {{1, 0}, {0.31, 0.22}, {0.31, 0.95}, {-0.12, 0.36}, {-0.81, 0.59}, {-0.38, 0},
                    {-0.81, -0.59}, {-0.12, -0.36}, {0.31, -0.95}, {0.31, -0.22}}},
        ConcaveRow{"Comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}}),
    concaveName);

// A face turned away from the z axis is clipped in its own plane.
TEST(Polygons, ConcaveFaceInAnotherPlaneIsClippedInIt) {
    const ReadResult r = readText(faceSet("convex FALSE coord Coordinate { point [ 0 2 0, 0 2 1, 0 1 1, 0 1 2, "
                                          "0 0 2, 0 0 0 ] } coordIndex [ 0 1 2 3 4 5 ] "),
                                  hps_VRO_Polygons);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    EXPECT_EQ(m->getMesh()->getNumTriPolys(), 4);
    EXPECT_NE(describeTriangles(*m->getMesh()), "0 1 2; 0 2 3; 0 3 4; 0 4 5"); // not the fan
}

// A comb of more corners than ear clipping takes on gets the fan: every
// triangle from the face's first corner.
TEST(Polygons, ConcaveFaceBeyondTheEarClippingLimitGetsTheFan) {
    std::string points, indices;
    const int teeth = 70; // 4 corners a tooth, 280 in all
    for (int t = 0; t < teeth; ++t)
        points += std::to_string(2 * t) + " 0 0, " + std::to_string(2 * t) + " 3 0, " + std::to_string(2 * t + 1) +
                  " 3 0, " + std::to_string(2 * t + 1) + " 1 0, ";
    for (int i = 0; i < 4 * teeth; ++i) indices += std::to_string(i) + " ";
    const ReadResult r = readText(faceSet("convex FALSE coord Coordinate { point [ " + points +
                                          "] } coordIndex [ " + indices + "] "),
                                  hps_VRO_Polygons);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    const hpsTriPolyMesh& mesh = *m->getMesh();
    for (int t = 0; t < mesh.getNumTriPolys(); ++t) EXPECT_EQ(mesh.getTriPoly(t)->getVertex(0)->getId(), 0);
    EXPECT_GT(mesh.getNumTriPolys(), 0);
}

TEST(Polygons, CreaseAngleGoesToTheMeshWithoutNormals) {
    const ReadResult r =
        readText(faceSet(with(kPoints, "creaseAngle 0.5 coordIndex [ 0 1 2 3 ] ")), hps_VRO_Polygons);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    EXPECT_EQ(m->getMesh()->getCreaseAngle(), 0.5);
}

// The bit and nothing else turns the quads into triangles; a bit the library
// does not know changes nothing.
TEST(Polygons, OnlyThePolygonBitKeepsQuads) {
    const std::string text = faceSet(with(kPoints, "coordIndex [ 0 1 2 3 ] "));
    for (unsigned options : {0u, unsigned(hps_VRO_Grids), 1u << 3, 1u << 31}) {
        const ReadResult r = readText(text, options);
        ASSERT_TRUE(findMesh(r.root.get())) << r.summary;
        EXPECT_EQ(describeTriangles(*findMesh(r.root.get())->getMesh()), "") << options;
        EXPECT_EQ(r.err, warnFaces(1, 1)) << options;
    }
    const ReadResult r = readText(text, hps_VRO_Polygons);
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get())->getMesh()), "0 1 2; 0 2 3");
}

} // namespace
} // namespace hpsbuildertest
