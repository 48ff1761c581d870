// hpsVRMLGetMeshOrigin: per mesh, where the read's triangles came from and
// the faces its text lost; hpsVRMLGetMissingName: the USE names that named
// nothing.
//
// Each row writes its files into a fresh directory, reads "top.wrl" with
// its options and compares the records, in order, with the expected ones
// ("faces/polygons/grids@depth" each).  Every row also checks what holds
// for any read: one record per mesh of the scene, each naming a mesh of it,
// and the three counts adding up to that mesh's triangles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "support/SceneFiles.h"

namespace {

using File = hpstest::SceneFile;

// A fresh directory of files, removed with them; write gives a file's path.
struct Directory : hpstest::SceneDirectory {
    Directory() : SceneDirectory("origin") {}
    std::string write(const File& f) {
        SceneDirectory::write(f);
        return path() + f.path;
    }
};

void collectMeshes(const hpsSeparator* s, std::vector<const hpsTriPolyMeshHaptic*>& out) {
    for (int i = 0; i < s->getNumChildren(); ++i) {
        const hpsTransform* child = s->getChild(i);
        if (const auto* mesh = dynamic_cast<const hpsTriPolyMeshHaptic*>(child)) out.push_back(mesh);
        if (const auto* sep = dynamic_cast<const hpsSeparator*>(child)) collectMeshes(sep, out);
    }
}

std::vector<hpsVRMLMeshOrigin> origins() {
    std::vector<hpsVRMLMeshOrigin> out;
    for (int i = 0; i < hpsVRMLGetNumMeshOrigins(); ++i) out.push_back(hpsVRMLGetMeshOrigin(i));
    return out;
}

std::string originText(const std::vector<hpsVRMLMeshOrigin>& list) {
    std::string text;
    for (const hpsVRMLMeshOrigin& o : list)
        text += (text.empty() ? "" : " ") + std::to_string(o.triangleFaces) + "/" + std::to_string(o.polygons) +
                "/" + std::to_string(o.grids) + "@" + std::to_string(o.inlineDepth);
    return text;
}

// The records against the scene they describe.
void expectRecordsDescribe(const hpsSeparator* root, const std::vector<hpsVRMLMeshOrigin>& list) {
    std::vector<const hpsTriPolyMeshHaptic*> meshes;
    collectMeshes(root, meshes);
    const std::set<const hpsTriPolyMeshHaptic*> inScene(meshes.begin(), meshes.end());
    std::set<const hpsTriPolyMeshHaptic*> named;
    for (const hpsVRMLMeshOrigin& o : list) {
        ASSERT_TRUE(inScene.count(o.shape)) << "a record names a mesh that is not in the scene";
        EXPECT_TRUE(named.insert(o.shape).second) << "two records name one mesh";
        EXPECT_EQ(o.triangleFaces + o.polygons + o.grids + o.primitives, o.shape->getMesh()->getNumTriPolys());
    }
    EXPECT_EQ(named.size(), inScene.size()) << "a mesh of the scene has no record";
}

const char kQuad[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, "
                     "0.5 1.5 0 ] } coordIndex [ 0 1 2 3 ] } }\n";
// A triangle, a quad and a pentagon in one face set.
const char kMix[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, "
                    "0.5 1.5 0 ] } coordIndex [ 0 1 2 -1 0 1 2 3 -1 0 1 2 4 3 ] } }\n";
const char kTriangle[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                         "coordIndex [ 0 1 2 ] } }\n";
const char kGrid[] = "Shape { geometry ElevationGrid { xDimension 3 zDimension 3 height [ 0 1 0 1 2 1 0 1 0 ] } }\n";
// The default square along the default spine: 4 sides of 2 triangles, and
// two caps of 2.
const char kExtrusion[] = "Shape { geometry Extrusion { } }\n";

constexpr unsigned kPolygons = hps_VRO_Polygons, kGrids = hps_VRO_Grids, kInline = hps_VRO_Inline,
                   kChoices = hps_VRO_Choices;

struct OriginRow {
    const char* name;
    std::vector<File> files; // the first is top.wrl
    unsigned options;
    const char* expected; // "faces/polygons/grids@depth" per record, in order
};

class OriginRows : public testing::TestWithParam<OriginRow> {};

TEST_P(OriginRows, CountsEachMeshsTrianglesByOrigin) {
    const OriginRow& row = GetParam();
    Directory dir;
    std::string top;
    for (const File& f : row.files) {
        const std::string path = dir.write(f);
        if (top.empty()) top = path;
    }
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFileWithOptions(top.c_str(), row.options));
    ASSERT_TRUE(root);
    const std::vector<hpsVRMLMeshOrigin> list = origins();
    EXPECT_EQ(originText(list), row.expected);
    expectRecordsDescribe(root.get(), list);
}

std::string rowName(const testing::TestParamInfo<OriginRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Reads, OriginRows,
    testing::Values(
        // The default read keeps triangles only: the quad and the pentagon
        // are dropped, and what is left is all of the ordinary kind.
        OriginRow{"DefaultReadIsAllTriangleFaces", {{"top.wrl", std::string(kMix) + kTriangle + kGrid}}, 0,
                  "1/0/0@0 1/0/0@0"},
        OriginRow{"QuadCutInTwo", {{"top.wrl", kQuad}}, kPolygons, "0/2/0@0"},
        OriginRow{"TrianglesAndPolygonsInOneFaceSet", {{"top.wrl", kMix}}, kPolygons, "1/5/0@0"},
        // A face of three corners is a triangle face with or without the option.
        OriginRow{"TrianglesOnlyWithPolygons", {{"top.wrl", kTriangle}}, kPolygons, "1/0/0@0"},
        OriginRow{"ElevationGrid3x3", {{"top.wrl", kGrid}}, kGrids, "0/0/8@0"},
        // With both options a grid's triangles are still the grid's.
        OriginRow{"GridThroughThePolygonBuild", {{"top.wrl", kGrid}}, kGrids | kPolygons, "0/0/8@0"},
        OriginRow{"Extrusion", {{"top.wrl", kExtrusion}}, kGrids, "0/0/12@0"},
        OriginRow{"FlatGridMakesAnEmptyRecord",
                  {{"top.wrl", "Shape { geometry ElevationGrid { xDimension 1 zDimension 1 height [ 0 ] } }\n"}},
                  kGrids, "0/0/0@0"},
        // A USE copy is a mesh of its own, with the counts of the one it copies;
        // so are the meshes inside a copied group, in scene order.
        OriginRow{"UseCopyOfAMesh",
                  {{"top.wrl", "DEF Q Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, "
                               "1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 ] } }\nTransform { translation 2 0 0 "
                               "children USE Q }\n"}},
                  kPolygons, "0/2/0@0 0/2/0@0"},
        OriginRow{"UseCopyOfAGroup",
                  {{"top.wrl", std::string("DEF G Group { children [ ") + kGrid + kQuad + " ] }\nUSE G\n"}},
                  kGrids | kPolygons, "0/0/8@0 0/2/0@0 0/0/8@0 0/2/0@0"},
        // An inlined file's meshes come after the holding file's, one level
        // deeper per file; their own kinds are kept.
        OriginRow{"InlinedFile",
                  {{"top.wrl", std::string("Inline { url \"mid.wrl\" }\n") + kTriangle},
                   {"mid.wrl", std::string(kQuad) + "Inline { url \"leaf.wrl\" }\n"},
                   {"leaf.wrl", kGrid}},
                  kInline | kPolygons | kGrids, "1/0/0@0 0/2/0@1 0/0/8@2"},
        OriginRow{"UseCopyInsideAnInlinedFile",
                  {{"top.wrl", "Inline { url \"mid.wrl\" }\n"},
                   {"mid.wrl", std::string("DEF T ") + kTriangle + "USE T\n"}},
                  kInline, "1/0/0@1 1/0/0@1"},
        // A syntax error in an inlined file leaves none of its meshes behind.
        OriginRow{"InlinedFileWithASyntaxError",
                  {{"top.wrl", std::string("Inline { url \"bad.wrl\" }\n") + kTriangle},
                   {"bad.wrl", std::string(kTriangle) + "Shape { geometry Box { size 1 1 } }\n"}},
                  kInline, "1/0/0@0"},
        // ... nor of its USE copies, while those of the next file find theirs.
        OriginRow{"UseCopiesBesideAnInlinedFileWithASyntaxError",
                  {{"top.wrl", "Inline { url \"bad.wrl\" }\nInline { url \"good.wrl\" }\n"},
                   {"bad.wrl", std::string("DEF T ") + kQuad + "USE T\nShape { geometry Box { size 1 1 } }\n"},
                   {"good.wrl", std::string("DEF T ") + kTriangle + "USE T\n"}},
                  kInline | kPolygons, "1/0/0@1 1/0/0@1"}),
    rowName);

// The list describes the scene alone: a Switch's unchosen children, and a
// LOD's levels after the first, leave no record; a USE copy of a mesh among
// them is in the scene, with the counts of the mesh it copies.  A USE copy
// of an Inline holds copies of the inlined meshes, as deep as theirs.
INSTANTIATE_TEST_SUITE_P(
    ChoicesAndInlineCopies, OriginRows,
    testing::Values(
        OriginRow{"UnchosenMeshesLeaveNoRecord",
                  {{"top.wrl", std::string(kGrid) + "Switch { whichChoice 1 choice [ " + kQuad + kTriangle + kMix +
                               " ] }\n" + kQuad}},
                  kPolygons | kGrids | kChoices, "0/0/8@0 1/0/0@0 0/2/0@0"},
        OriginRow{"OnlyTheFirstLevelsMeshes",
                  {{"top.wrl", std::string("LOD { level [ Group { children [ ") + kQuad + kTriangle + " ] } " + kMix +
                               " ] }\n"}},
                  kPolygons | kChoices, "0/2/0@0 1/0/0@0"},
        OriginRow{"NoChoiceMakesEveryRecord",
                  {{"top.wrl", std::string("Switch { whichChoice 1 choice [ ") + kQuad + kTriangle + " ] }\n"}},
                  kPolygons, "0/2/0@0 1/0/0@0"},
        OriginRow{"UseCopyOfAnUnchosenMesh",
                  {{"top.wrl", std::string("Switch { choice [ DEF Q ") + kQuad + " ] }\nUSE Q\n"}},
                  kPolygons | kChoices, "0/2/0@0"},
        OriginRow{"UseCopyOfAnInlinedFile",
                  {{"top.wrl", std::string("DEF I Inline { url \"mid.wrl\" }\n") + kTriangle + "USE I\n"},
                   {"mid.wrl", std::string(kQuad) + "Inline { url \"leaf.wrl\" }\n"},
                   {"leaf.wrl", kGrid}},
                  kInline | kPolygons | kGrids, "1/0/0@0 0/2/0@1 0/0/8@2 0/2/0@1 0/0/8@2"},
        OriginRow{"UseCopyOfAnInlineInsideAnInlinedFile",
                  {{"top.wrl", "Inline { url \"mid.wrl\" }\n"},
                   {"mid.wrl", "DEF J Inline { url \"leaf.wrl\" }\nTransform { children USE J }\n"},
                   {"leaf.wrl", kTriangle}},
                  kInline, "1/0/0@2 1/0/0@2"},
        OriginRow{"UnchosenInlineIsNotRead",
                  {{"top.wrl", "Switch { whichChoice 1 choice [ Inline { url \"leaf.wrl\" } NULL ] }\n"},
                   {"leaf.wrl", kTriangle}},
                  kInline | kChoices, ""}),
    rowName);

TEST(MeshOrigins, EmptiedByEveryReadAndByTheRelease) {
    Directory dir;
    const std::string quad = dir.write({"quad.wrl", kQuad});
    const std::string bad = dir.write({"bad.wrl", std::string(kQuad) + "Shape { geometry Box { size 1 1 } }\n"});
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFileWithOptions(quad.c_str(), kPolygons));
    ASSERT_TRUE(root);
    ASSERT_EQ(hpsVRMLGetNumMeshOrigins(), 1);

    // A read that returns null leaves none: its meshes are gone.
    EXPECT_EQ(hpsReadVRMLFileWithOptions(bad.c_str(), kPolygons), nullptr);
    EXPECT_EQ(hpsVRMLGetNumMeshOrigins(), 0);
    EXPECT_EQ(hpsReadVRMLFile((dir.write({"gone.wrl", ""}) + ".missing").c_str()), nullptr);
    EXPECT_EQ(hpsVRMLGetNumMeshOrigins(), 0);

    std::unique_ptr<hpsSeparator> again(hpsReadVRMLFileWithOptions(quad.c_str(), kPolygons));
    ASSERT_EQ(hpsVRMLGetNumMeshOrigins(), 1);
    EXPECT_EQ(hpsReadVRMLFile(nullptr), nullptr);
    EXPECT_EQ(hpsVRMLGetNumMeshOrigins(), 0);
}

TEST(MeshOrigins, IndexOutOfRangeGivesTheZeroRecord) {
    Directory dir;
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFileWithOptions(dir.write({"q.wrl", kQuad}).c_str(), kPolygons));
    ASSERT_EQ(hpsVRMLGetNumMeshOrigins(), 1);
    for (int index : {-1, 1, 1 << 30}) {
        const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(index);
        EXPECT_EQ(o.shape, nullptr) << index;
        EXPECT_EQ(o.triangleFaces + o.polygons + o.grids + o.primitives + o.inlineDepth, 0) << index;
        EXPECT_EQ(o.nonTriangleFaces + o.outOfRangeFaces + o.degenerateFaces + o.droppedNormalFaces, 0) << index;
    }
    EXPECT_NE(hpsVRMLGetMeshOrigin(0).shape, nullptr);
}

// ---------------------------------------------------------------------------
// The faces each mesh's text lost, "nonTriangle/outOfRange/degenerate/normal"
// per record, in order.

std::string lostText(const std::vector<hpsVRMLMeshOrigin>& list) {
    std::string text;
    for (const hpsVRMLMeshOrigin& o : list)
        text += (text.empty() ? "" : " ") + std::to_string(o.nonTriangleFaces) + "/" +
                std::to_string(o.outOfRangeFaces) + "/" + std::to_string(o.degenerateFaces) + "/" +
                std::to_string(o.droppedNormalFaces);
    return text;
}

// A face of two corners, a triangle, a quad, a triangle with an index that
// names no point, and one of four corners with two distinct ones.
const char kLossy[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
                      "coordIndex [ 0 1 -1 0 1 2 -1 0 1 2 3 -1 0 1 7 -1 0 0 1 1 ] } }\n";
// Normal faces of three, two and one entries beside two triangles.
const char kNormalFaces[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                            "normal Normal { vector [ 0 0 1 ] } coordIndex [ 0 1 2 -1 0 2 1 ] "
                            "normalIndex [ 0 0 0 -1 0 0 -1 0 ] } }\n";

struct LostRow {
    const char* name;
    std::string body;
    unsigned options;
    const char* expected;
};

class LostRows : public testing::TestWithParam<LostRow> {};

TEST_P(LostRows, CountTheFacesEachMeshLost) {
    const LostRow& row = GetParam();
    Directory dir;
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFileWithOptions(dir.write({"top.wrl", row.body}).c_str(), row.options));
    ASSERT_TRUE(root);
    EXPECT_EQ(lostText(origins()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, LostRows,
    testing::Values(
        // The default read keeps the two triangles that name points.
        LostRow{"DefaultRead", kLossy, 0, "3/1/0/0"},
        // With polygons the quad is cut and the two-distinct-corner face is
        // degenerate; the face of two corners is still left out.
        LostRow{"Polygons", kLossy, kPolygons, "1/1/1/0"},
        LostRow{"NormalFaces", kNormalFaces, 0, "0/0/0/1"},
        LostRow{"NothingLost", kTriangle, 0, "0/0/0/0"},
        LostRow{"GridsLoseNothing", kGrid, kGrids, "0/0/0/0"},
        // A USE copy counts nothing of its own: its original counted the faces.
        LostRow{"UseCopyCountsNone", std::string("DEF L ") + kLossy + "USE L\n", 0, "3/1/0/0 0/0/0/0"},
        // A Switch's unchosen child leaves no record, so its faces count nowhere.
        LostRow{"UnchosenChild", std::string("Switch { whichChoice 1 choice [ ") + kLossy + kTriangle + " ] }\n",
                kChoices, "0/0/0/0"}),
    [](const testing::TestParamInfo<LostRow>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The USE names that named nothing.

std::vector<std::string> missingNames() {
    std::vector<std::string> out;
    for (int i = 0; i < hpsVRMLGetNumMissingNames(); ++i) out.push_back(hpsVRMLGetMissingName(i));
    return out;
}

TEST(MissingNames, EachOnceInTheOrderMetEmptiedByTheNextRead) {
    Directory dir;
    // B twice, A, then a name the file gave to a node that builds nothing
    // (no loss), and C inside an inlined file.
    const std::string top = dir.write(
        {"top.wrl", std::string("Transform { children [ USE B ] }\nUSE A\nUSE B\n"
                                "Shape { appearance Appearance { material DEF M Material { } } }\n"
                                "Shape { appearance Appearance { material USE M } }\nInline { url \"in.wrl\" }\n") +
                        kTriangle});
    dir.write({"in.wrl", "USE C\n"});
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFileWithOptions(top.c_str(), kInline));
    ASSERT_TRUE(root);
    EXPECT_EQ(missingNames(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(hpsVRMLGetMissingName(-1), nullptr);
    EXPECT_EQ(hpsVRMLGetMissingName(3), nullptr);

    // A read that fails keeps the names it met; the next read empties them,
    // and so does the release.
    const std::string bad = dir.write({"bad.wrl", "USE Z\nShape { geometry Box { size 1 1 } }\n"});
    EXPECT_EQ(hpsReadVRMLFile(bad.c_str()), nullptr);
    EXPECT_EQ(missingNames(), std::vector<std::string>{"Z"});
    std::unique_ptr<hpsSeparator> plain(hpsReadVRMLFile(dir.write({"plain.wrl", kTriangle}).c_str()));
    EXPECT_EQ(hpsVRMLGetNumMissingNames(), 0);
    EXPECT_EQ(hpsReadVRMLFile(bad.c_str()), nullptr);
    EXPECT_EQ(hpsReadVRMLFile(nullptr), nullptr);
    EXPECT_EQ(hpsVRMLGetNumMissingNames(), 0);
}

} // namespace
