// cutPolygonFaces on plain lists: the fan and ear clipping, faces too small
// or left with too few distinct corners, indices that name no point, the
// five ways of normals face for face, and the winding swap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <hpsHAPTOS.h>

#include "TriangleText.h"
#include "builder/PolygonMesh.h"

namespace hpsbuildertest {
namespace {

// A unit square, and a dart whose corner 1 points in: (0 0) (2 1) (4 0) (2 3).
const std::vector<hpsPoint> kSquare{hpsPoint(0, 0, 0), hpsPoint(1, 0, 0), hpsPoint(1, 1, 0), hpsPoint(0, 1, 0)};
const std::vector<hpsPoint> kDart{hpsPoint(0, 0, 0), hpsPoint(2, 1, 0), hpsPoint(4, 0, 0), hpsPoint(2, 3, 0)};

struct PolygonRow {
    const char* name;
    const std::vector<hpsPoint>* points;
    std::vector<int> coordIndex;
    std::vector<int> normalIndex;
    std::size_t normals;
    bool perVertex, convex, reversed;
    const char* triangles;
    const char* counts;
};

class Polygons : public testing::TestWithParam<PolygonRow> {};

TEST_P(Polygons, CutsFacesAndPairsTheirNormals) {
    const PolygonRow& row = GetParam();
    hpsvrml::FaceList faces, normalFaces;
    fillFaces(faces, row.coordIndex);
    fillFaces(normalFaces, row.normalIndex);
    const std::size_t atMost = hpsvrml::fanTriangles(faces);
    TriangleText out;
    const hpsvrml::FaceCounts counts = hpsvrml::cutPolygonFaces({row.points->data(), row.points->size(), faces,
                                                                 normalFaces, row.normals, row.perVertex, row.convex,
                                                                 row.reversed},
                                                                out);
    EXPECT_EQ(out.text, row.triangles);
    EXPECT_EQ(countsText(counts), row.counts);
    EXPECT_LE(counts.triangles, atMost);
}

const PolygonRow kRows[] = {
    {"QuadFan", &kSquare, {0, 1, 2, 3}, {}, 0, true, true, false, "0 1 2; 0 2 3",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    {"QuadReversed", &kSquare, {0, 1, 2, 3}, {}, 0, true, true, true, "0 2 1; 0 3 2",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    // The fan would cut across the dart's inner corner; ear clipping does not.
    {"DartConvexIsAFan", &kDart, {0, 1, 2, 3}, {}, 0, true, true, false, "0 1 2; 0 2 3",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    {"DartConcaveClipsEars", &kDart, {0, 1, 2, 3}, {}, 0, true, false, false, "3 0 1; 1 2 3",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    // A face of two corners is left out; one of four with two distinct
    // corners is degenerate; a triangle stays the triangle it is.
    {"SmallAndDegenerateFaces", &kSquare, {0, 1, -1, 0, 1, 2, -1, 0, 0, 1, 1}, {}, 0, true, true, false, "0 1 2",
     "faces 3 kept 1 degenerate 1 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 1"},
    {"QuadWithAnIndexOutOfRange", &kSquare, {0, 1, 2, 9}, {}, 0, true, true, false, "0 1 2",
     "faces 1 kept 1 degenerate 0 outOfRange 1 normalFaces 0/0 beyond 0 cut 1 triangles 1"},
    // B: a degenerate face keeps its place, so the quad takes normal 1.
    {"PerFaceInOrder", &kSquare, {0, 0, 1, 1, -1, 0, 1, 2, 3}, {}, 2, false, true, false, "0 1 2 f1; 0 2 3 f1",
     "faces 2 kept 1 degenerate 1 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    // C: the first entry of the normal face; past its end, none.
    {"PerFaceIndexed", &kSquare, {0, 1, 2, 3, -1, 0, 1, 2}, {1, -1}, 2, false, true, false,
     "0 1 2 f1; 0 2 3 f1; 0 1 2",
     "faces 2 kept 2 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 1 cut 2 triangles 3"},
    // D: each corner's vertex names its normal, or none.
    {"PerCornerByVertex", &kSquare, {0, 1, 2, 3}, {}, 3, true, true, false, "0 1 2 c0,1,2; 0 2 3 c0,2,-1",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 2 triangles 2"},
    // E: the normal face's entry at each corner's place in the face.
    {"PerCornerIndexed", &kSquare, {0, 1, 2, 3}, {4, 3, 2, 1}, 5, true, true, false, "0 1 2 c4,3,2; 0 2 3 c4,2,1",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 0 cut 2 triangles 2"},
    {"PerCornerIndexedReversed", &kSquare, {0, 1, 2, 3}, {4, 3, 2, 1}, 5, true, true, true,
     "0 2 1 c4,2,3; 0 3 2 c4,1,2",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 0 cut 2 triangles 2"},
};

INSTANTIATE_TEST_SUITE_P(Faces, Polygons, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<PolygonRow>& i) { return std::string(i.param.name); });

} // namespace
} // namespace hpsbuildertest
