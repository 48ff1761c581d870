// Extrusion read with hps_VRO_Grids: the default box, caps on and off, open
// and closed cross-sections and spines, coincident and straight spines with
// scale and orientation, the spine along -Y, a bent spine that must not
// twist, concave caps, winding, and the reads that build nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

std::string extrusion(const std::string& fields) {
    return "#VRML V2.0 utf8\nShape { geometry Extrusion { " + fields + "} }\n";
}

// Six times the volume the triangles enclose: positive when they face out.
double signedVolume6(const hpsTriPolyMesh& mesh) {
    double v = 0;
    for (int t = 0; t < mesh.getNumTriPolys(); ++t) {
        const hpsVertex *a = mesh.getTriPoly(t)->getVertex(0), *b = mesh.getTriPoly(t)->getVertex(1),
                        *c = mesh.getTriPoly(t)->getVertex(2);
        v += a->x * (b->y * c->z - b->z * c->y) - a->y * (b->x * c->z - b->z * c->x) +
             a->z * (b->x * c->y - b->y * c->x);
    }
    return v;
}

// The y component of each triangle's normal, unscaled.
std::vector<double> normalsY(const hpsTriPolyMesh& mesh) {
    std::vector<double> out;
    for (int t = 0; t < mesh.getNumTriPolys(); ++t) {
        const hpsVertex *a = mesh.getTriPoly(t)->getVertex(0), *b = mesh.getTriPoly(t)->getVertex(1),
                        *c = mesh.getTriPoly(t)->getVertex(2);
        out.push_back((b->z - a->z) * (c->x - a->x) - (b->x - a->x) * (c->z - a->z));
    }
    return out;
}

void expectVertex(const hpsTriPolyMesh& mesh, int id, double x, double y, double z) {
    const hpsVertex* v = mesh.getVertex(id);
    ASSERT_TRUE(v) << id;
    EXPECT_NEAR(v->x, x, 1e-9) << "vertex " << id;
    EXPECT_NEAR(v->y, y, 1e-9) << "vertex " << id;
    EXPECT_NEAR(v->z, z, 1e-9) << "vertex " << id;
}

struct ExtrusionRow {
    const char* name;
    std::string fields;
    int vertices;
    int triangles;
};

class ExtrusionRows : public testing::TestWithParam<ExtrusionRow> {};

TEST_P(ExtrusionRows, BuildsTriangles) {
    const ExtrusionRow& row = GetParam();
    const ReadResult r = readText(extrusion(row.fields), hps_VRO_Grids);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    EXPECT_EQ(m->getMesh()->getNumVertices(), row.vertices);
    EXPECT_EQ(m->getMesh()->getNumTriPolys(), row.triangles);
    EXPECT_TRUE(m->getMesh()->hasSpatialPartition());
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out + r.err, "");
}

std::string rowName(const testing::TestParamInfo<ExtrusionRow>& info) { return info.param.name; }

const char kLoopSpine[] = "spine [ 0 0 0, 1 0 0, 1 0 1, 0 0 1, 0 0 0 ] "
                          "crossSection [ 0.1 0.1, 0.1 -0.1, -0.1 -0.1, -0.1 0.1, 0.1 0.1 ] ";

INSTANTIATE_TEST_SUITE_P(
    Extrusions, ExtrusionRows,
    testing::Values(
        // The unit box: four sides of two triangles, two caps of two.
        ExtrusionRow{"DefaultIsABox", "", 8, 12},
        ExtrusionRow{"NoCaps", "beginCap FALSE endCap FALSE ", 8, 8},
        ExtrusionRow{"BeginCapOnly", "endCap FALSE ", 8, 10},
        // An open cross-section has one side fewer; its caps close it all the same.
        ExtrusionRow{"OpenCrossSection", "crossSection [ 1 0, 0 1, -1 0, 0 -1 ] ", 8, 10},
        // The ends of a closed spine meet: no caps, and its last section is its first.
        ExtrusionRow{"ClosedSpineMakesATorus", kLoopSpine, 16, 32},
        ExtrusionRow{"ClosedSpineIgnoresCaps", std::string(kLoopSpine) + "beginCap TRUE endCap TRUE ", 16, 32},
        // Sides between coincident sections have no area and are left out.
        ExtrusionRow{"CoincidentSpinePoints", "spine [ 0 0 0, 0 1 0, 0 1 0, 0 2 0 ] ", 16, 20},
        // A section scaled to a point: one triangle per side, no end cap.
        ExtrusionRow{"ScaleZeroMakesAPyramid", "scale [ 1 1, 0 0 ] ", 8, 6},
        ExtrusionRow{"OneSpinePointIsNoSurface", "spine [ 0 0 0 ] ", 0, 0},
        ExtrusionRow{"EmptySpineIsNoSurface", "spine [ ] ", 0, 0},
        ExtrusionRow{"OneCrossSectionPointIsNoSurface", "crossSection [ 1 1 ] ", 0, 0},
        // Two points make a strip: no caps.
        ExtrusionRow{"TwoPointCrossSectionIsAStrip", "crossSection [ 1 0, -1 0 ] spine [ 0 0 0, 0 1 0, 0 2 1 ] ",
                     6, 4}),
    rowName);

TEST(Extrusions, DefaultFacesOutAndCcwFalseIn) {
    const ReadResult out = readText(extrusion(""), hps_VRO_Grids);
    const hpsTriPolyMesh& box = *findMesh(out.root.get())->getMesh();
    EXPECT_NEAR(signedVolume6(box), 6 * 4.0, 1e-9); // 2 x 1 x 2
    expectVertex(box, 0, 1, 0, 1);
    expectVertex(box, 1, 1, 0, -1);
    expectVertex(box, 6, -1, 1, -1);
    const ReadResult in = readText(extrusion("ccw FALSE "), hps_VRO_Grids);
    EXPECT_NEAR(signedVolume6(*findMesh(in.root.get())->getMesh()), -6 * 4.0, 1e-9);
}

// A straight spine along +Z: the plane's Y is +Z, and X and Z are (1 0 0) and
// (0 0 1) turned as +Y turns onto +Z, so (x, z) lies at (x, -z).  The scale
// (2, 0.5) and a quarter turn about the plane's Y then put corner (x, z) at
// (0.5 z, 2 x) across the spine; one value of each serves every point.
TEST(Extrusions, StraightSpineWithScaleAndOrientation) {
    const ReadResult r = readText(extrusion("spine [ 0 0 0, 0 0 1, 0 0 3 ] scale 2 0.5 "
                                            "orientation 0 1 0 1.5707963267948966 "),
                                  hps_VRO_Grids);
    const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
    ASSERT_EQ(mesh.getNumVertices(), 12);
    expectVertex(mesh, 0, 0.5, 2, 0);     // corner (1, 1)
    expectVertex(mesh, 1, -0.5, 2, 0);    // corner (1, -1)
    expectVertex(mesh, 6, -0.5, -2, 1);   // corner (-1, -1) of the middle section
    expectVertex(mesh, 11, 0.5, -2, 3);   // corner (-1, 1) of the last
    EXPECT_NEAR(signedVolume6(mesh), 6 * (4 * 1 * 3.0), 1e-9); // 4 x 1 across, 3 long, facing out
}

// Each point its own scale and orientation; beyond the list the last repeats.
TEST(Extrusions, ScaleAndOrientationPerPointThenTheLast) {
    const ReadResult r = readText(extrusion("spine [ 0 0 0, 0 1 0, 0 2 0 ] scale [ 1 1, 2 3 ] "
                                            "orientation [ 0 1 0 0, 0 1 0 3.141592653589793 ] "),
                                  hps_VRO_Grids);
    const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
    expectVertex(mesh, 0, 1, 0, 1);
    expectVertex(mesh, 4, -2, 1, -3); // (1, 1) scaled to (2, 3), half a turn
    expectVertex(mesh, 8, -2, 2, -3);
}

// Along -Y the plane takes a half turn about X: Z becomes -Z, and the box
// still faces out.
TEST(Extrusions, SpineAlongMinusY) {
    const ReadResult r = readText(extrusion("spine [ 0 0 0, 0 -1 0 ] "), hps_VRO_Grids);
    const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
    expectVertex(mesh, 0, 1, 0, -1);
    expectVertex(mesh, 4, 1, -1, -1);
    EXPECT_NEAR(signedVolume6(mesh), 6 * 4.0, 1e-9);
}

// The bends of an S turn opposite ways, so the plane's Z comes out
// reversed at the second: it is flipped back, and every section keeps
// corner (1, 1) on the same side of the spine's plane.
TEST(Extrusions, BentSpineDoesNotTwist) {
    const ReadResult r = readText(extrusion("spine [ 0 0 0, 1 0 0, 1 1 0, 2 1 0 ] "
                                            "crossSection [ 0.1 0.1, 0.1 -0.1, -0.1 -0.1, -0.1 0.1, 0.1 0.1 ] "),
                                  hps_VRO_Grids);
    const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
    ASSERT_EQ(mesh.getNumVertices(), 16);
    for (int section = 0; section < 4; ++section)
        EXPECT_NEAR(mesh.getVertex(4 * section)->z, 0.1, 1e-9) << "section " << section;
    EXPECT_GT(signedVolume6(mesh), 0);
    EXPECT_EQ(mesh.getNumTriPolys(), 3 * 8 + 4);
}

// An L-shaped cross-section, begun at a corner that does not see the whole
// L: with convex FALSE the cap is ear-clipped, every triangle facing the
// cap's way; the fan that convex TRUE promises folds over the notch.
TEST(Extrusions, ConcaveCapsAreEarClippedWhenNotConvex) {
    const std::string fields = "crossSection [ 2 1, 2 0, 0 0, 0 2, 1 2, 1 1, 2 1 ] beginCap FALSE ";
    const std::size_t sides = 2 * 6;
    for (const bool convex : {false, true}) {
        const ReadResult r = readText(extrusion(fields + (convex ? "" : "convex FALSE ")), hps_VRO_Grids);
        const std::vector<double> y = normalsY(*findMesh(r.root.get())->getMesh());
        ASSERT_EQ(y.size(), sides + 4) << convex;
        int facingDown = 0;
        for (std::size_t t = sides; t < y.size(); ++t) facingDown += y[t] < 0;
        EXPECT_EQ(facingDown > 0, convex) << "convex " << convex;
    }
}

// Placed as a face set is: under the Transform that holds it, named by its
// DEF, with its crease angle.
TEST(Extrusions, DefNamesTheMeshAndCreaseAngleIsKept) {
    const ReadResult r = readText("#VRML V2.0 utf8\nTransform { translation 1 0 0 children Shape { geometry "
                                  "DEF pipe Extrusion { creaseAngle 0.5 solid FALSE } } }\n",
                                  hps_VRO_Grids);
    EXPECT_EQ(r.summary, "Sep[Sep t(1 0 0)[Mesh#pipe(v8 t12)]]");
    EXPECT_EQ(findMesh(r.root.get())->getMesh()->getCreaseAngle(), 0.5);
}

TEST(Extrusions, DefaultReadBuildsNothing) {
    for (unsigned options : {0u, unsigned(hps_VRO_Polygons)}) {
        const ReadResult r = readText(extrusion("crossSection [ 0 0, 1 0, 1 1 ] orientation [ 0 1 0 1 ] "), options);
        EXPECT_EQ(r.summary, "Sep") << options;
        EXPECT_EQ(r.errors + r.out + r.err, "") << options;
    }
}

} // namespace
} // namespace hpsbuildertest
