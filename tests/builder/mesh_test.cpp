// IndexedFaceSet nodes read into triangle meshes: face splitting at -1, the
// five ways normals are attached, dropped faces with their warnings, and
// normal indices that name no normal.
//
// The rows share five points and three normals:
//   p0 (0 0 0)  p1 (1 0 0)  p2 (1 1 0)  p3 (0 1 0)  p4 (0 0 1)
//   n0 (0 0 1)  n1 (0 1 0)  n2 (1 0 0)
#include <gtest/gtest.h>

#include <string>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";
const char kPoints[] = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] } ";
const char kNormals[] = "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] } ";

const char kWarnFaces[] = " non-triangle faces in IndexedFaceSet.\n";
const char kWarnNormals[] = " non-triangle normal faces in IndexedFaceSet.\n";

std::string faceSet(const std::string& fields) {
    return std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + fields + "} }\n";
}

struct MeshRow {
    const char* name;
    std::string fields;    // the IndexedFaceSet's fields
    const char* triangles; // describeTriangles of the mesh
    std::string err = "";  // expected standard error
};

class MeshRows : public testing::TestWithParam<MeshRow> {};

TEST_P(MeshRows, BuildsTriangles) {
    const MeshRow& row = GetParam();
    expectFirstMesh(readText(faceSet(row.fields)), row.triangles, row.err);
}

std::string rowName(const testing::TestParamInfo<MeshRow>& info) { return info.param.name; }

std::string warnFaces(int ignored, int total) {
    return "WARNING: Ignored " + std::to_string(ignored) + "/" + std::to_string(total) + kWarnFaces;
}
std::string warnOutOfRange(int ignored, int total) {
    return "WARNING: Ignored " + std::to_string(ignored) + "/" + std::to_string(total) +
           " faces with indices out of range in IndexedFaceSet.\n";
}
std::string warnNormals(int ignored, int total) {
    return "WARNING: Ignored " + std::to_string(ignored) + "/" + std::to_string(total) + kWarnNormals;
}
std::string warnBeyond(int beyond, int kept) {
    return "WARNING: " + std::to_string(beyond) + "/" + std::to_string(kept) +
           " faces beyond the end of normalIndex have no normal in IndexedFaceSet.\n";
}
std::string with(const char* a, const char* b = "", const char* c = "") {
    return std::string(a) + b + c;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, MeshRows,
    testing::Values(
        MeshRow{"WorkedExample", with(kPoints, "coordIndex [ 0, 1, 2, -1, 0, 2, 3, 4, -1, -1, 1, 2, 3 ] "),
                "0 1 2; 1 2 3", warnFaces(1, 3)},
        MeshRow{"RepeatedMinusOneMakesNoEmptyFace", with(kPoints, "coordIndex [ 0 1 2 -1 -1 2 3 4 ] "),
                "0 1 2; 2 3 4"},
        MeshRow{"LeadingAndTrailingMinusOne", with(kPoints, "coordIndex [ -1 0 1 2 -1 ] "), "0 1 2"},
        MeshRow{"NoMinusOneIsOneFace", with(kPoints, "coordIndex [ 3 2 1 ] "), "3 2 1"},
        MeshRow{"NoMinusOneQuadIsDropped", with(kPoints, "coordIndex [ 0 1 2 3 ] "), "", warnFaces(1, 1)},
        MeshRow{"FacesOfOneTwoAndFourDropped",
                with(kPoints, "coordIndex [ 0 -1 0 1 -1 0 1 2 3 -1 0 1 2 -1 1 2 3 4 0 ] "), "0 1 2",
                warnFaces(4, 5)},
        // -2 is an index like any other; the mesh makes no triangle of it,
        // and says so.
        MeshRow{"ValueBelowMinusOneIsAnIndex", with(kPoints, "coordIndex [ 0 1 -2 -1 0 1 2 ] "), "0 1 2",
                warnOutOfRange(1, 2)},
        MeshRow{"IndexNamingNoVertexMakesNoTriangle", with(kPoints, "coordIndex [ 0 1 9 -1 2 3 4 ] "), "2 3 4",
                warnOutOfRange(1, 2)},
        // Field order is free: faces may come before the points, and a
        // second coord replaces the first (its 3 points leave the face
        // naming point 6 out of range).
        MeshRow{"FacesBeforePoints", with("coordIndex [ 0 1 2 -1 2 3 4 ] ", kPoints), "0 1 2; 2 3 4"},
        MeshRow{"SecondCoordReplacesTheFirst",
                with("coord Coordinate { point [ 5 5 5, 6 6 6, 7 7 7 ] } coordIndex [ 0 1 2 -1 4 5 6 ] ", kPoints),
                "0 1 2", warnOutOfRange(1, 2)},
        MeshRow{"IgnoredFieldsChangeNothing",
                with(kPoints,
                     "ccw FALSE solid TRUE convex TRUE colorPerVertex FALSE color Color { color [ 1 0 0 ] } "
                     "colorIndex [ 0 ] texCoord TextureCoordinate { point [ 0 0 ] } texCoordIndex [ 0 0 0 ] "
                     "coordIndex [ 0 1 2 ] "),
                "0 1 2"}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    Normals, MeshRows,
    testing::Values(
        // A: no normals.
        MeshRow{"NoNormals", with(kPoints, "coordIndex [ 0 1 2 -1 1 2 3 ] "), "0 1 2; 1 2 3"},
        MeshRow{"NoNormalsPerFaceFlagIrrelevant", with(kPoints, "normalPerVertex FALSE coordIndex [ 0 1 2 ] "),
                "0 1 2"},
        // B: per face, in order; a dropped quad takes no normal.
        MeshRow{"PerFaceInOrder",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 ] "),
                "0 1 2 P(0 0 1); 1 2 3 P(0 1 0)", warnFaces(1, 3)},
        MeshRow{"PerFaceMoreTrianglesThanNormals",
                with(kPoints, "normal Normal { vector [ 0 0 1 ] } normalPerVertex FALSE ",
                     "coordIndex [ 0 1 2 -1 1 2 3 ] "),
                "0 1 2 P(0 0 1); 1 2 3"},
        // C: per face through normalIndex; the first entry of a normal face counts.
        MeshRow{"PerFaceIndexed",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 2 -1 1 0 2 ] "),
                "0 1 2 P(1 0 0); 1 2 3 P(0 1 0)"},
        MeshRow{"PerFaceIndexedDroppedNormalFaceShiftsPairing",
                with(kPoints, kNormals,
                     "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 2 -1 0 1 -1 1 ] "),
                "0 1 2 P(1 0 0); 1 2 3 P(0 1 0)", warnNormals(1, 3)},
        // A short normal index costs no triangle: those beyond it have no normal.
        MeshRow{"PerFaceIndexedShortIndexKeepsTheTriangles",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 1 -1 ] "),
                "0 1 2 P(0 1 0); 1 2 3", warnBeyond(1, 2)},
        // VRML's per-face form: one index per face, no -1; entry k belongs to
        // the k-th face of coordIndex, a dropped quad's entry included.
        MeshRow{"PerFaceOneIndexPerFace",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 1 0 ] "),
                "0 1 2 P(0 1 0); 1 2 3 P(0 0 1)"},
        MeshRow{"PerFaceOneIndexPerFaceFlagAfterTheIndex",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 1 0 ] normalPerVertex FALSE "),
                "0 1 2 P(0 1 0); 1 2 3 P(0 0 1)"},
        MeshRow{"PerFaceOneIndexPerFaceDroppedQuadTakesItsEntry",
                with(kPoints, kNormals,
                     "normalPerVertex FALSE coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 ] normalIndex [ 2 0 1 ] "),
                "0 1 2 P(1 0 0); 1 2 3 P(0 1 0)", warnFaces(1, 3)},
        MeshRow{"PerFaceOneIndexPerFaceShort",
                with(kPoints, kNormals,
                     "normalPerVertex FALSE coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 -1 2 3 4 ] normalIndex [ 2 0 ] "),
                "0 1 2 P(1 0 0); 1 2 3; 2 3 4", warnFaces(1, 4) + warnBeyond(2, 3)},
        MeshRow{"PerFaceOneIndexPerFaceNamingNoNormal",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 3 2 ] "),
                "0 1 2; 1 2 3 P(1 0 0)"},
        // One-entry normal faces still pair over the triangles kept; a -1
        // anywhere makes normal faces of the list.
        MeshRow{"PerFaceOneEntryFacesPairOverKeptTriangles",
                with(kPoints, kNormals,
                     "normalPerVertex FALSE coordIndex [ 0 1 2 -1 0 1 2 3 -1 1 2 3 ] normalIndex [ 2 -1 0 -1 ] "),
                "0 1 2 P(1 0 0); 1 2 3 P(0 0 1)", warnFaces(1, 3)},
        MeshRow{"PerFaceTrailingMinusOneMakesANormalFace",
                with(kPoints, kNormals, "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 1 0 -1 ] "),
                "0 1 2; 1 2 3", warnNormals(1, 1) + warnBeyond(2, 2)},
        MeshRow{"PerFaceIndexNamingNoNormal",
                with(kPoints, kNormals,
                     "normalPerVertex FALSE coordIndex [ 0 1 2 -1 1 2 3 -1 2 3 4 ] normalIndex [ 3 -1 -5 -1 0 ] "),
                "0 1 2; 1 2 3; 2 3 4 P(0 0 1)"},
        // A second normal field replaces the vectors of the first, and the
        // normals may come first of all.
        MeshRow{"SecondNormalReplacesTheFirst",
                with("normal Normal { vector [ 9 9 9, 8 8 8 ] } normalPerVertex FALSE ", kPoints, kNormals) +
                    "coordIndex [ 0 1 2 -1 1 2 3 ] ",
                "0 1 2 P(0 0 1); 1 2 3 P(0 1 0)"},
        // D: per corner, by vertex index.
        MeshRow{"PerCornerByVertex",
                with(kPoints, "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0, 0 0 -1, 0 -1 0 ] } ",
                     "coordIndex [ 0 1 2 -1 2 3 4 ] "),
                "0 1 2 V(0 0 1|0 1 0|1 0 0); 2 3 4 V(1 0 0|0 0 -1|0 -1 0)"},
        MeshRow{"PerCornerVertexNamingNoNormal", with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 2 3 4 ] "),
                "0 1 2 V(0 0 1|0 1 0|1 0 0); 2 3 4 V(1 0 0|-|-)"},
        // E: per corner through normalIndex.
        MeshRow{"PerCornerIndexed",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 2 1 0 -1 0 0 0 ] "),
                "0 1 2 V(1 0 0|0 1 0|0 0 1); 1 2 3 V(0 0 1|0 0 1|0 0 1)"},
        MeshRow{"PerCornerIndexedOneEntryFaceGivesNoNormals",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 1 -1 2 1 0 ] "),
                "0 1 2; 1 2 3 V(1 0 0|0 1 0|0 0 1)"},
        MeshRow{"PerCornerIndexNamingNoNormal",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 ] normalIndex [ 0 7 -3 ] "), "0 1 2 V(0 0 1|-|-)"},
        MeshRow{"PerCornerIndexedShortIndexKeepsTheTriangles",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 1 2 3 -1 2 3 4 ] normalIndex [ 2 1 0 ] "),
                "0 1 2 V(1 0 0|0 1 0|0 0 1); 1 2 3; 2 3 4", warnBeyond(2, 3)},
        MeshRow{"PerCornerIndexedAllNormalFacesDropped",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 -1 1 2 3 ] normalIndex [ 0 1 -1 1 2 ] "), "0 1 2; 1 2 3",
                warnNormals(2, 2) + warnBeyond(2, 2)},
        // Both warnings, faces first, before any triangle is made.
        MeshRow{"BothWarningsInOrder",
                with(kPoints, kNormals, "coordIndex [ 0 1 2 3 -1 0 1 2 ] normalIndex [ 0 1 -1 0 1 2 ] "),
                "0 1 2 V(0 0 1|0 1 0|1 0 0)", warnFaces(1, 2) + warnNormals(1, 2)},
        // Without normals the normal faces are still counted.
        MeshRow{"NormalIndexWithoutNormalsStillWarns", with(kPoints, "coordIndex [ 0 1 2 ] normalIndex [ 0 1 ] "),
                "0 1 2", warnNormals(1, 1)},
        MeshRow{"PerFaceIndexWithoutNormalsIsNoNormalFace",
                with(kPoints, "normalPerVertex FALSE coordIndex [ 0 1 2 ] normalIndex [ 0 1 ] "), "0 1 2"}),
    rowName);

TEST(Mesh, EveryPointBecomesVertexInOrder) {
    const ReadResult r = readText(faceSet(with(kPoints, "coordIndex [ 4 3 2 ] ")));
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(describeVertices(*m->getMesh()), "0=(0 0 0) 1=(1 0 0) 2=(1 1 0) 3=(0 1 0) 4=(0 0 1)");
    EXPECT_EQ(describeTriangles(*m->getMesh()), "4 3 2");
}

TEST(Mesh, CreaseAngleOnlyWithoutNormals) {
    const ReadResult a = readText(faceSet(with(kPoints, "creaseAngle 0.5 coordIndex [ 0 1 2 ] ")));
    const ReadResult b = readText(faceSet(with(kPoints, kNormals, "creaseAngle 0.5 coordIndex [ 0 1 2 ] ")));
    ASSERT_TRUE(findMesh(a.root.get()) && findMesh(b.root.get()));
    EXPECT_EQ(findMesh(a.root.get())->getMesh()->getCreaseAngle(), 0.5);
    EXPECT_EQ(findMesh(b.root.get())->getMesh()->getCreaseAngle(), hpsTriPolyMesh().getCreaseAngle())
        << "with normals the mesh keeps its own crease angle";
}

// Each face set starts with normalPerVertex TRUE and creaseAngle 0, and with
// the lists its own fields fill.
TEST(Mesh, FaceSetsInARowAreIndependent) {
    const ReadResult r = readText(
        std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + kPoints + kNormals +
        "normalPerVertex FALSE creaseAngle 0.7 coordIndex [ 0 1 2 ] } }\n"
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 0 0 1, 0 1 1 ] } " +
        kNormals + "coordIndex [ 0 1 2 ] } }\n"
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 5 5 5, 6 6 6, 7 7 7 ] } "
        "coordIndex [ 2 1 0 ] } }\n");
    EXPECT_EQ(r.summary, "Sep[Mesh(v5 t1) Mesh(v3 t1) Mesh(v3 t1)]");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 0)->getMesh()), "0 1 2 P(0 0 1)");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 1)->getMesh()), "0 1 2 V(0 0 1|0 1 0|1 0 0)");
    const hpsTriPolyMesh& third = *findMesh(r.root.get(), 2)->getMesh();
    EXPECT_EQ(describeTriangles(third), "2 1 0");
    EXPECT_EQ(describeVertices(third), "0=(5 5 5) 1=(6 6 6) 2=(7 7 7)");
    EXPECT_EQ(third.getCreaseAngle(), 0.0);
    EXPECT_EQ(r.errors, "");
}

// Points are collected while the node attached last is a mesh node, so the
// Coordinate of a line set after a face set fills the lists, and a face set
// without coord of its own builds from them.
TEST(Mesh, LaterCoordinateFeedsFaceSetWithoutCoord) {
    const ReadResult r = readText(std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + kPoints +
                                  "coordIndex [ 0 1 2 ] } }\n"
                                  "Shape { geometry IndexedLineSet { coord Coordinate { point [ 5 5 5, 6 6 6, "
                                  "7 7 7 ] } coordIndex [ 0 1 ] } }\n"
                                  "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] } }\n");
    EXPECT_EQ(r.summary, "Sep[Mesh(v5 t1) Mesh(v3 t1)]");
    EXPECT_EQ(describeVertices(*findMesh(r.root.get(), 1)->getMesh()), "0=(5 5 5) 1=(6 6 6) 2=(7 7 7)");
}

TEST(Mesh, HangsUnderNearestGroupAndTakesDefAndUse) {
    const ReadResult r = readText(std::string(kHeader) + "Transform { children [ Shape { geometry DEF M IndexedFaceSet { " +
                                  kPoints + "coordIndex [ 0 1 2 -1 2 3 4 ] } } ] }\n"
                                  "Group { children [ Shape { geometry USE M } ] }\n");
    EXPECT_EQ(r.summary, "Sep[Sep[Mesh#M(v5 t2)] Sep[Mesh#M(v5 t2)]]");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 1)->getMesh()), "0 1 2; 2 3 4");
    EXPECT_EQ(r.errors, "");
}

// "coord USE" and "normal USE" of DEF'd nodes give the second face set the
// very points and vectors of the first, as if their text stood there.
TEST(Mesh, SharedCoordinateAndNormalFillTheSecondFaceSet) {
    const ReadResult r = readText(
        std::string(kHeader) +
        "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
        "normal DEF N Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] } coordIndex [ 0 1 2 ] } }\n"
        "Shape { geometry IndexedFaceSet { coord USE C normal USE N coordIndex [ 2 1 0 ] } }\n");
    EXPECT_EQ(r.summary, "Sep[Mesh(v3 t1) Mesh(v3 t1)]");
    const hpsTriPolyMesh& second = *findMesh(r.root.get(), 1)->getMesh();
    EXPECT_EQ(describeVertices(second), "0=(0 0 0) 1=(1 0 0) 2=(0 1 0)");
    EXPECT_EQ(describeTriangles(second), "2 1 0 V(1 0 0|0 1 0|0 0 1)");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out, "") << "no warning for names the file defines";
}

// The same with the faces first, and the Coordinate DEF'd outside any face
// set: the second face set's vertices are the shared points.
TEST(Mesh, SharedCoordinateAfterTheFaces) {
    const ReadResult r = readText(
        std::string(kHeader) +
        "Shape { geometry IndexedLineSet { coord DEF L Coordinate { point [ 3 0 0, 0 3 0, 0 0 3 ] } } }\n"
        "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } }\n"
        "Shape { geometry IndexedFaceSet { coordIndex [ 2 1 0 ] coord USE C } }\n"
        "Shape { geometry IndexedFaceSet { coordIndex [ 1 2 0 ] coord USE L } }\n");
    EXPECT_EQ(describeVertices(*findMesh(r.root.get(), 1)->getMesh()), "0=(0 0 0) 1=(1 0 0) 2=(0 1 0)");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 1)->getMesh()), "2 1 0");
    EXPECT_EQ(describeVertices(*findMesh(r.root.get(), 2)->getMesh()), "0=(3 0 0) 1=(0 3 0) 2=(0 0 3)");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get(), 2)->getMesh()), "1 2 0");
    EXPECT_EQ(r.errors, "");
}

// A USE inside the face set makes the copy the node attached last; the face
// set then ends without a mesh node to fill.
TEST(Mesh, UseInsideFaceSetLeavesNoMeshNodeToFill) {
    const ReadResult r = readText(std::string(kHeader) + "Shape { geometry DEF S Sphere { } }\n"
                                  "Shape { geometry IndexedFaceSet { coord USE S coordIndex [ 0 1 2 ] } }\n");
    EXPECT_EQ(r.summary, "Sep[Sphere#S(1 1) Mesh(v0 t0) Sphere#S(1 1)]");
    EXPECT_EQ(r.errors, "CurrentNodeIsNull@3:");
}

TEST(Mesh, ExporterStyleFixture) {
    const ReadResult r = readFixture("tetra_per_face.wrl");
    EXPECT_EQ(r.summary, "Sep[Sep#Tetra r(0 0 1 0.5)[Mesh#TetraMesh(v4 t4)]]");
    const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
    EXPECT_EQ(describeTriangles(mesh),
              "0 2 1 P(0 0 -1); 0 1 3 P(0 -1 0); 0 3 2 P(-1 0 0); 1 2 3 P(0.57735 0.57735 0.57735)");
    EXPECT_EQ(r.err, warnFaces(1, 5));
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(mesh.getCreaseAngle(), hpsTriPolyMesh().getCreaseAngle()) << "normals given: crease angle unused";
}

TEST(Mesh, LargeGridWithCornerNormals) {
    // 300 x 300 quads, each given as two triangles, normals per vertex: the
    // index list is large enough to be given back page by page while the
    // mesh is built, and every triangle must still have its own corners.
    const int n = 301;
    std::string points, normals, index;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            points += std::to_string(i) + " " + std::to_string(j) + " 0,\n";
            normals += "0 0 1,\n";
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            index += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " -1 " +
                     std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + " -1\n";
        }
    const ReadResult r = readText(faceSet("coord Coordinate { point [ " + points + " ] } normal Normal { vector [ " +
                                          normals + " ] } coordIndex [ " + index + " ] "));
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m);
    const hpsTriPolyMesh& mesh = *m->getMesh();
    ASSERT_EQ(mesh.getNumVertices(), n * n);
    ASSERT_EQ(mesh.getNumTriPolys(), 2 * (n - 1) * (n - 1));
    int wrong = 0;
    for (int j = 0, t = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i, t += 2) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            const hpsTriPoly* first = mesh.getTriPoly(t);
            const hpsTriPoly* second = mesh.getTriPoly(t + 1);
            wrong += first->getVertex(0)->getId() != a || first->getVertex(1)->getId() != b ||
                     first->getVertex(2)->getId() != d || second->getVertex(0)->getId() != a ||
                     second->getVertex(1)->getId() != d || second->getVertex(2)->getId() != c;
        }
    EXPECT_EQ(wrong, 0);
    const hpsTriPoly* last = mesh.getTriPoly(mesh.getNumTriPolys() - 1);
    hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
    EXPECT_NE(last->getPropertyContainer().getPropertyV3(hpsNormalPolyProperty::s_Id), nullptr);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace hpsbuildertest
