// What an extended read builds, written out, reads back the same with the
// default read: polygons and grids become plain triangle meshes (what
// `hpsvrml convert -x` does), extrusions among them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kScene[] =
    "#VRML V2.0 utf8\n"
    "Transform { translation 0 1 0 children [\n"
    "  Shape { geometry IndexedFaceSet { convex FALSE\n"
    "    coord Coordinate { point [ 2 0 0, 2 1 0, 1 1 0, 1 2 0, 0 2 0, 0 0 0, 3 3 3 ] }\n"
    "    normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] } normalPerVertex FALSE\n"
    "    coordIndex [ 0 1 2 3 4 5 -1 0 1 6 -1 1 2 6 5 ] } }\n"
    "  Shape { geometry ElevationGrid { xDimension 3 zDimension 2 xSpacing 0.5\n"
    "    height [ 0 1 0 1 0 1 ] creaseAngle 0.5 } }\n"
    "  Shape { geometry Extrusion { spine [ 0 0 0, 0 1 0, 1 2 0 ] scale [ 1 1, 0.5 0.5 ]\n"
    "    orientation 0 1 0 0.3 crossSection [ 1 0, 0 1, -1 0, 0 -1, 1 0 ] } }\n"
    "] }\n";

std::string meshes(const hpsSeparator* root) {
    std::string out;
    for (int i = 0; const hpsTriPolyMeshHaptic* m = findMesh(root, i); ++i)
        out += describeVertices(*m->getMesh()) + " / " + describeTriangles(*m->getMesh()) + "\n";
    return out;
}

TEST(ExtendedRoundTrip, WrittenMeshesReadBackByDefault) {
    const ReadResult wide = readText(kScene, hps_VRO_Polygons | hps_VRO_Grids);
    ASSERT_TRUE(wide.root) << wide.errors;
    // The L of six corners, the triangle and the quad: 4 + 1 + 2.
    ASSERT_EQ(findMesh(wide.root.get(), 0)->getMesh()->getNumTriPolys(), 7);
    ASSERT_EQ(findMesh(wide.root.get(), 1)->getMesh()->getNumTriPolys(), 4);
    // Two rings of four sides, two caps of two.
    ASSERT_EQ(findMesh(wide.root.get(), 2)->getMesh()->getNumTriPolys(), 20);
    const std::string path = testing::TempDir() + "hps_extended_" + std::to_string(getpid()) + ".wrl";
    ASSERT_EQ(hpsWriteBogusVRMLFile(path.c_str(), wide.root.get()), 1);
    const ReadResult back = readPath(path);
    std::remove(path.c_str());
    ASSERT_TRUE(back.root) << back.errors;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(back.summary, wide.summary);
    EXPECT_EQ(meshes(back.root.get()), meshes(wide.root.get()));
}

} // namespace
} // namespace hpsbuildertest
