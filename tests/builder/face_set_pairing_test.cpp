// pairTriangleFaces on plain lists: the five ways of normals, the faces it
// leaves out and counts, the pairing that dropped faces shift, and the
// winding swap.  Each row gives coordIndex and normalIndex, how many points
// and normals there are and the flags; then the triangles and the counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TriangleText.h"
#include "builder/FaceSetPairing.h"

namespace hpsbuildertest {
namespace {

struct PairingRow {
    const char* name;
    std::vector<int> coordIndex;
    std::vector<int> normalIndex;
    std::size_t points, normals;
    bool perVertex, reversed;
    const char* triangles;
    const char* counts;
};

class Pairing : public testing::TestWithParam<PairingRow> {};

TEST_P(Pairing, GivesTrianglesWithTheirNormalsAndCounts) {
    const PairingRow& row = GetParam();
    hpsvrml::FaceList faces, normalFaces;
    fillFaces(faces, row.coordIndex);
    fillFaces(normalFaces, row.normalIndex);
    TriangleText out;
    const hpsvrml::FaceCounts counts = hpsvrml::pairTriangleFaces(
        {faces, normalFaces, row.points, row.normals, row.perVertex, row.reversed}, out);
    EXPECT_EQ(out.text, row.triangles);
    EXPECT_EQ(countsText(counts), row.counts);
    EXPECT_EQ(counts.nonTriangle() + counts.kept, counts.faces);
}

const PairingRow kRows[] = {
    // A: no normals.  The quad is left out, and so are the faces with an
    // index that names no point (negative or beyond the last).
    {"NoNormalsKeepsTriangles", {0, 1, 2, -1, 0, 2, 3, -1, 0, 1, 2, 3}, {}, 4, 0, true, false, "0 1 2; 0 2 3",
     "faces 3 kept 2 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 2"},
    {"IndexOutOfRange", {0, 1, 9, -1, 0, -5, 2, -1, 0, 1, 2}, {}, 3, 0, true, false, "0 1 2",
     "faces 3 kept 3 degenerate 0 outOfRange 2 normalFaces 0/0 beyond 0 cut 0 triangles 1"},
    {"ReversedSwapsTheLastTwoCorners", {0, 1, 2, -1, 1, 2, 3}, {}, 4, 0, true, true, "0 2 1; 1 3 2",
     "faces 2 kept 2 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 2"},
    // B: per face in order over the kept faces: the quad shifts nothing, a
    // triangle beyond the normals gets none.
    {"PerFaceInOrder", {0, 1, 2, -1, 0, 1, 2, 3, -1, 0, 2, 3, -1, 1, 2, 3}, {}, 4, 2, false, false,
     "0 1 2 f0; 0 2 3 f1; 1 2 3",
     "faces 4 kept 3 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 3"},
    // C, one index per face and no -1: by the face's place in coordIndex.
    {"PerFaceIndexByPlace", {0, 1, 2, 3, -1, 0, 1, 2, -1, 1, 2, 3}, {1, 0}, 4, 2, false, false, "0 1 2 f0; 1 2 3",
     "faces 3 kept 2 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 1 cut 0 triangles 2"},
    // C, normal faces: those of two entries are dropped and shift the pairing.
    {"PerFaceNormalFaces", {0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3}, {1, -1, 0, 0, -1, 0}, 4, 2, false, false,
     "0 1 2 f1; 0 2 3 f0; 1 2 3",
     "faces 3 kept 3 degenerate 0 outOfRange 0 normalFaces 2/3 beyond 1 cut 0 triangles 3"},
    // D: by vertex, when any corner's vertex names a normal.
    {"PerCornerByVertex", {0, 1, 2, -1, 2, 3, 4}, {}, 5, 2, true, false, "0 1 2 v; 2 3 4",
     "faces 2 kept 2 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 2"},
    // E: the k-th normal face gives the corners; one of one entry names
    // none; swapped with their corners.
    {"PerCornerIndexedReversed", {0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3}, {0, 1, 2, -1, 5, -1, 2, 1, 0}, 4, 3, true,
     true, "0 2 1 c0,2,1; 0 3 2; 1 3 2 c2,0,1",
     "faces 3 kept 3 degenerate 0 outOfRange 0 normalFaces 3/3 beyond 0 cut 0 triangles 3"},
    {"PerCornerBeyondTheNormalIndex", {0, 1, 2, -1, 0, 2, 3}, {0, 1, 2}, 4, 3, true, false, "0 1 2 c0,1,2; 0 2 3",
     "faces 2 kept 2 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 1 cut 0 triangles 2"},
    {"PerCornerDroppedNormalFace", {0, 1, 2}, {0, 1, -1, 0, 1, 2}, 3, 3, true, false, "0 1 2 c0,1,2",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 1/2 beyond 0 cut 0 triangles 1"},
    {"PerCornerNamingNoNormal", {0, 1, 2}, {7, 8, 9}, 3, 3, true, false, "0 1 2",
     "faces 1 kept 1 degenerate 0 outOfRange 0 normalFaces 1/1 beyond 0 cut 0 triangles 1"},
    // A face that makes no triangle still takes its normal face.
    {"OutOfRangeKeepsItsPlaceInThePairing", {0, 1, 9, -1, 0, 1, 2}, {0, -1, 1}, 3, 2, false, false, "0 1 2 f1",
     "faces 2 kept 2 degenerate 0 outOfRange 1 normalFaces 2/2 beyond 0 cut 0 triangles 1"},
    {"Empty", {}, {}, 0, 0, true, false, "",
     "faces 0 kept 0 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 0"},
};

INSTANTIATE_TEST_SUITE_P(Ways, Pairing, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<PairingRow>& i) { return std::string(i.param.name); });

} // namespace
} // namespace hpsbuildertest
