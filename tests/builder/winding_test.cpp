// The winding of IndexedFaceSet meshes: with hps_VRO_Ccw a face set whose
// ccw is FALSE is wound the other way, triangles and cut polygons alike, its
// corner normals staying with their corners; without the bit nothing changes.
//
// A closed cube tells the winding by the sign of its volume: the sum over its
// triangles of a . (b x c) / 6 is +1 when every triangle runs
// counter-clockwise seen from outside, -1 when every one runs the other way.
#include <gtest/gtest.h>

#include <string>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";
// The unit cube, and its six sides as quads and as triangles, each running
// counter-clockwise seen from outside.
const char kCube[] = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] } ";
const char kQuadsOut[] = "0 3 2 1 -1 4 5 6 7 -1 0 1 5 4 -1 2 3 7 6 -1 1 2 6 5 -1 0 4 7 3";
const char kTrianglesOut[] = "0 3 2 -1 0 2 1 -1 4 5 6 -1 4 6 7 -1 0 1 5 -1 0 5 4 -1 "
                             "2 3 7 -1 2 7 6 -1 1 2 6 -1 1 6 5 -1 0 4 7 -1 0 7 3";
// The same sides listed the other way round, as files with ccw FALSE do.
const char kQuadsIn[] = "0 1 2 3 -1 7 6 5 4 -1 4 5 1 0 -1 6 7 3 2 -1 5 6 2 1 -1 3 7 4 0";
const char kTrianglesIn[] = "2 3 0 -1 1 2 0 -1 6 5 4 -1 7 6 4 -1 5 1 0 -1 4 5 0 -1 "
                            "7 3 2 -1 6 7 2 -1 6 2 1 -1 5 6 1 -1 7 4 0 -1 3 7 0";

std::string faceSet(const std::string& fields) {
    return std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + fields + "} }\n";
}

double signedVolume(const hpsTriPolyMesh& mesh) {
    double six = 0;
    for (int i = 0; i < mesh.getNumTriPolys(); ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        const hpsVertex &a = *t->getVertex(0), &b = *t->getVertex(1), &c = *t->getVertex(2);
        six += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
    }
    return six / 6;
}

struct CubeRow {
    const char* name;
    std::string fields;
    unsigned options;
    double volume; // +1 wound outward, -1 inward
};

class CubeRows : public testing::TestWithParam<CubeRow> {};

TEST_P(CubeRows, VolumeSignShowsTheWinding) {
    const CubeRow& row = GetParam();
    const ReadResult r = readText(faceSet(std::string(kCube) + row.fields), row.options);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    EXPECT_EQ(m->getMesh()->getNumTriPolys(), 12);
    EXPECT_NEAR(signedVolume(*m->getMesh()), row.volume, 1e-12);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.errors, "");
}

std::string rowName(const testing::TestParamInfo<CubeRow>& info) { return info.param.name; }

std::string faces(const char* list) { return std::string("coordIndex [ ") + list + " ] "; }

constexpr unsigned kCcw = hps_VRO_Ccw;
constexpr unsigned kPolygons = hps_VRO_Polygons;

INSTANTIATE_TEST_SUITE_P(
    Cube, CubeRows,
    testing::Values(
        CubeRow{"TrianglesDefault", faces(kTrianglesOut), kCcw, 1},
        CubeRow{"TrianglesCcwTrue", "ccw TRUE " + faces(kTrianglesOut), kCcw, 1},
        CubeRow{"TrianglesCcwFalse", "ccw FALSE " + faces(kTrianglesIn), kCcw, 1},
        CubeRow{"TrianglesCcwFalseAfterTheFaces", faces(kTrianglesIn) + "ccw FALSE ", kCcw, 1},
        CubeRow{"TrianglesCcwFalseWithoutTheBit", "ccw FALSE " + faces(kTrianglesIn), 0, -1},
        CubeRow{"TrianglesCcwFalseWithOtherBits", "ccw FALSE " + faces(kTrianglesIn),
                unsigned(hps_VRO_Grids | hps_VRO_Polygons), -1},
        CubeRow{"TrianglesCcwFalseReadWithPolygons", "ccw FALSE " + faces(kTrianglesIn), kPolygons | kCcw, 1},
        CubeRow{"QuadsDefault", faces(kQuadsOut), kPolygons | kCcw, 1},
        CubeRow{"QuadsCcwTrue", faces(kQuadsOut) + "ccw TRUE ", kPolygons | kCcw, 1},
        CubeRow{"QuadsCcwFalse", "ccw FALSE " + faces(kQuadsIn), kPolygons | kCcw, 1},
        CubeRow{"QuadsCcwFalseAfterTheFaces", faces(kQuadsIn) + "ccw FALSE ", kPolygons | kCcw, 1},
        CubeRow{"QuadsCcwFalseWithoutTheBit", "ccw FALSE " + faces(kQuadsIn), kPolygons, -1},
        // Faces that are not promised convex go through ear clipping.
        CubeRow{"QuadsCcwFalseClipped", "convex FALSE ccw FALSE " + faces(kQuadsIn), kPolygons | kCcw, 1},
        CubeRow{"QuadsCcwTrueClipped", "convex FALSE " + faces(kQuadsOut), kPolygons | kCcw, 1}),
    rowName);

// Corner normals follow their corners when a triangle is turned round.
//   p0 (0 0 0)  p1 (1 0 0)  p2 (1 1 0)  p3 (0 1 0)
//   n0 (0 0 1)  n1 (0 1 0)  n2 (1 0 0)  n3 (0 0 -1)
const char kSquare[] = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
                       "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0, 0 0 -1 ] } ";

struct NormalRow {
    const char* name;
    std::string fields;
    unsigned options;
    const char* triangles; // describeTriangles of the mesh
};

class ReversedNormalRows : public testing::TestWithParam<NormalRow> {};

TEST_P(ReversedNormalRows, NormalsStayWithTheirCorners) {
    const NormalRow& row = GetParam();
    expectFirstMesh(readText(faceSet(std::string(kSquare) + row.fields), row.options), row.triangles, "");
}

std::string normalRowName(const testing::TestParamInfo<NormalRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Normals, ReversedNormalRows,
    testing::Values(
        NormalRow{"PerCornerIndexed", "ccw FALSE coordIndex [ 0 1 2 ] normalIndex [ 2 1 0 ] ", kCcw,
                  "0 2 1 V(1 0 0|0 0 1|0 1 0)"},
        NormalRow{"PerCornerIndexedWithoutTheBit", "ccw FALSE coordIndex [ 0 1 2 ] normalIndex [ 2 1 0 ] ", 0,
                  "0 1 2 V(1 0 0|0 1 0|0 0 1)"},
        NormalRow{"PerCornerByVertex", "ccw FALSE coordIndex [ 0 1 2 ] ", kCcw, "0 2 1 V(0 0 1|1 0 0|0 1 0)"},
        NormalRow{"PerFace", "ccw FALSE normalPerVertex FALSE coordIndex [ 0 1 2 ] normalIndex [ 3 ] ", kCcw,
                  "0 2 1 P(0 0 -1)"},
        NormalRow{"QuadPerCornerIndexed", "ccw FALSE coordIndex [ 0 1 2 3 ] normalIndex [ 3 2 1 0 ] ",
                  kPolygons | kCcw, "0 2 1 V(0 0 -1|0 1 0|1 0 0); 0 3 2 V(0 0 -1|0 0 1|0 1 0)"},
        NormalRow{"QuadPerCornerByVertex", "ccw FALSE coordIndex [ 0 1 2 3 ] ", kPolygons | kCcw,
                  "0 2 1 V(0 0 1|1 0 0|0 1 0); 0 3 2 V(0 0 1|0 0 -1|1 0 0)"},
        NormalRow{"QuadPerFace", "normalPerVertex FALSE ccw FALSE coordIndex [ 0 1 2 3 ] normalIndex [ 1 ] ",
                  kPolygons | kCcw, "0 2 1 P(0 1 0); 0 3 2 P(0 1 0)"}),
    normalRowName);

// The winding is each face set's own: ccw FALSE turns neither an
// ElevationGrid right after it, whose own ccw decides, nor the next face set.
TEST(Winding, CcwFalseStaysWithItsFaceSet) {
    const std::string triangle = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 ] ";
    const ReadResult r = readText(std::string(kHeader) + "Shape { geometry IndexedFaceSet { ccw FALSE " + triangle +
                                      "} }\nShape { geometry ElevationGrid { xDimension 2 zDimension 2 "
                                      "height [ 0 0 0 0 ] } }\nShape { geometry IndexedFaceSet { " +
                                      triangle + "} }\n",
                                  hps_VRO_Ccw | hps_VRO_Grids);
    ASSERT_TRUE(findMesh(r.root.get(), 2)) << r.summary;
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 0)->getMesh()), "0 2 1");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 1)->getMesh()), "0 2 3; 0 3 1");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 2)->getMesh()), "0 1 2");
}

} // namespace
} // namespace hpsbuildertest
