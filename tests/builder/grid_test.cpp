// ElevationGrid read with hps_VRO_Grids: vertices, winding, given normals per
// vertex and per cell, the crease angle, grids too small to build, a height
// count that does not match, and the default read that builds nothing.
#include <gtest/gtest.h>

#include <string>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

// Wraps ElevationGrid fields in a one-shape scene, reads it through readText and compares the
// resulting mesh with expected text. The table rows go through GridRows and expectFirstMesh and
// cover triangle order, normals and recorded errors. The separate tests look at the mesh itself
// for positions, facing, naming and crease angle. Reads that should build a grid pass
// hps_VRO_Grids, and the last test leaves that bit out.
std::string grid(const std::string& fields) {
    return "#VRML V2.0 utf8\nShape { geometry ElevationGrid { " + fields + "} }\n";
}

// Rows are filled by position, so the field order matters. A row that leaves out errors expects
// none to be recorded.
struct GridRow {
    const char* name;
    std::string fields;
    const char* triangles; // describeTriangles
    const char* errors = "";
};

class GridRows : public testing::TestWithParam<GridRow> {};

TEST_P(GridRows, BuildsTriangles) {
    const GridRow& row = GetParam();
    // The empty third argument expects nothing on standard error; a bad height count shows up in
    // the recorded errors instead.
    expectFirstMesh(readText(grid(row.fields), hps_VRO_Grids), row.triangles, "", row.errors);
}

std::string rowName(const testing::TestParamInfo<GridRow>& info) { return info.param.name; }

// The trailing space lets a row append further fields directly.
const char kTwoByTwo[] = "xDimension 2 zDimension 2 height [ 0 0 0 0 ] ";
const char kThreeByTwo[] = "xDimension 3 zDimension 2 height [ 0 0 0 0 0 0 ] ";

// Vertices count along x first, so in the 3 x 2 grid vertex 1 has vertex 4 across the cell in z.
// Each cell gives two triangles that share the diagonal from its first corner: cell 1 has corners
// 1, 2, 4, 5 and gives 1 4 5 and 1 5 2. With ccw FALSE the last two corners swap and the first
// stays. The 1 x 5 row has the right number of heights but no cell, so it expects neither
// triangles nor an error. The @2 in the errors is the line of the grid, after the header line.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridRows,
    testing::Values(
        GridRow{"TwoByTwo", kTwoByTwo, "0 2 3; 0 3 1"},
        GridRow{"ClockwiseReversesEachTriangle", std::string(kTwoByTwo) + "ccw FALSE ", "0 3 2; 0 1 3"},
        GridRow{"ThreeByTwoRowMajor", kThreeByTwo, "0 3 4; 0 4 1; 1 4 5; 1 5 2"},
        GridRow{"OneByFiveIsNoGrid", "xDimension 1 zDimension 5 height [ 0 1 2 3 4 ] ", ""},
        GridRow{"NoHeightsNoGrid", "", ""},
        GridRow{"PerVertexNormals",
                std::string(kTwoByTwo) + "normal Normal { vector [ 0 1 0, 1 0 0, 0 0 1, 0 -1 0 ] } ",
                "0 2 3 V(0 1 0|0 0 1|0 -1 0); 0 3 1 V(0 1 0|0 -1 0|1 0 0)"},
        GridRow{"PerCellNormals",
                std::string(kThreeByTwo) + "normalPerVertex FALSE normal Normal { vector [ 0 1 0, 1 0 0 ] } ",
                "0 3 4 P(0 1 0); 0 4 1 P(0 1 0); 1 4 5 P(1 0 0); 1 5 2 P(1 0 0)"},
        GridRow{"TooFewHeightsRecordedAndNotBuilt", "xDimension 3 zDimension 2 height [ 0 0 0 0 0 ] ", "",
                "FieldConversionFailure@2:ElevationGrid height: 5 values for 3 x 2"},
        GridRow{"TooManyHeightsRecordedAndNotBuilt", "xDimension 2 zDimension 2 height [ 0 0 0 0 0 ] ", "",
                "FieldConversionFailure@2:ElevationGrid height: 5 values for 2 x 2"}),
    rowName);

// The vertex at column i, row j of a 3 x 4 grid, with its spacing: twelve
// vertices, twelve triangles, each facing +Y when the grid is flat.
TEST(Grids, ThreeByFourPlacesEveryVertex) {
    std::string heights;
    // Each height equals its vertex index, so a misplaced vertex shows in y. Vertex 7 is column 1,
    // row 2, hence (0.5 7 4).
    for (int k = 0; k < 12; ++k) heights += std::to_string(k) + " ";
    const ReadResult r = readText(
        grid("creaseAngle 0.7 xDimension 3 zDimension 4 xSpacing 0.5 zSpacing 2 height [ " + heights + "] "),
        hps_VRO_Grids);
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    const hpsTriPolyMesh& mesh = *m->getMesh();
    EXPECT_EQ(describeVertices(mesh),
              "0=(0 0 0) 1=(0.5 1 0) 2=(1 2 0) 3=(0 3 2) 4=(0.5 4 2) 5=(1 5 2) 6=(0 6 4) 7=(0.5 7 4) "
              "8=(1 8 4) 9=(0 9 6) 10=(0.5 10 6) 11=(1 11 6)");
    EXPECT_EQ(mesh.getNumTriPolys(), 12);
    EXPECT_EQ(mesh.getCreaseAngle(), 0.7);
}

TEST(Grids, FlatGridFacesUpOrDownAsCcwSays) {
    for (const char* ccw : {"TRUE", "FALSE"}) {
        const ReadResult r = readText(
            grid(std::string("ccw ") + ccw + " xDimension 4 zDimension 3 height [ 0 0 0 0 0 0 0 0 0 0 0 0 ] "),
            hps_VRO_Grids);
        const hpsTriPolyMesh& mesh = *findMesh(r.root.get())->getMesh();
        // Without this count an empty mesh would pass, as the loop would check nothing.
        ASSERT_EQ(mesh.getNumTriPolys(), 12);
        for (int t = 0; t < mesh.getNumTriPolys(); ++t) {
            const hpsVertex *a = mesh.getTriPoly(t)->getVertex(0), *b = mesh.getTriPoly(t)->getVertex(1),
                            *c = mesh.getTriPoly(t)->getVertex(2);
            // The y part of (b - a) x (c - a). For corners (0 0 0), (0 0 1), (1 0 1) it is 1 * 1 -
            // 0 * 1 = 1, facing up.
            const double ny = (b->z - a->z) * (c->x - a->x) - (b->x - a->x) * (c->z - a->z);
            EXPECT_EQ(ny > 0, std::string(ccw) == "TRUE") << "triangle " << t;
        }
    }
}

// A DEF'd grid is named like a face set, under the Transform that holds it;
// a DEF'd Normal inside it still gives the grid its normals.
TEST(Grids, DefNamesTheMeshAndNamedNormalsCount) {
    const ReadResult r = readText("#VRML V2.0 utf8\nTransform { translation 1 0 0 children Shape { geometry "
                                  "DEF land ElevationGrid { xDimension 2 zDimension 2 height [ 0 0 0 0 ] "
                                  "normal DEF up Normal { vector [ 0 1 0, 0 1 0, 0 1 0, 0 1 0 ] } } } }\n",
                                  hps_VRO_Grids);
    EXPECT_EQ(r.summary, "Sep[Sep t(1 0 0)[Mesh#land(v4 t2)]]");
    EXPECT_EQ(describeTriangles(*findMesh(r.root.get())->getMesh()),
              "0 2 3 V(0 1 0|0 1 0|0 1 0); 0 3 1 V(0 1 0|0 1 0|0 1 0)");
}

TEST(Grids, DefaultReadBuildsNothing) {
    const std::string text = grid(kTwoByTwo);
    // The polygon bit alone must not switch grids on.
    for (unsigned options : {0u, unsigned(hps_VRO_Polygons)}) {
        const ReadResult r = readText(text, options);
        EXPECT_EQ(r.summary, "Sep") << options;
        EXPECT_EQ(r.errors, "") << options;
    }
}

} // namespace
} // namespace hpsbuildertest
