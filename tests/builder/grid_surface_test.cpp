// gridSurface on its own: the points of the heights, two triangles per cell
// in either winding, each triangle's cell for normals per cell, and the
// grids that make nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "builder/GridMesh.h"

namespace hpsbuildertest {
namespace {

using Outcome = hpsvrml::GridSurface::Outcome;

// Joins with single spaces and gives "" for an empty list, so a row expects "" where no triangles
// or cells come out.
std::string listText(const std::vector<int>& values) {
    std::string text;
    for (int v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

// tellp() is 0 until something is written, which keeps the comma off the first point. Default
// stream formatting prints 1.0 as "1" and 0.5 as "0.5", as the rows spell them.
std::string pointsText(const std::vector<hpsPoint>& points) {
    std::ostringstream text;
    for (const hpsPoint& p : points) text << (text.tellp() > 0 ? ", " : "") << p.x << " " << p.y << " " << p.z;
    return text.str();
}

struct GridRow {
    const char* name;
    hpsvrml::GridData grid;
    bool perCell;
    Outcome outcome;
    const char* points;
    const char* triangles;
    const char* cells;
};

// Heights run along x first, then z: with x = 2, entry 3 is the point at x 1, z 1. Their number is
// not checked against x * z here, so a row can pass a wrong count.
hpsvrml::GridData grid(int x, int z, std::vector<double> heights, double xSpacing = 1, double zSpacing = 1,
                       int ccw = 1) {
    hpsvrml::GridData g;
    g.heights = std::move(heights);
    g.xDimension = x, g.zDimension = z;
    g.xSpacing = xSpacing, g.zSpacing = zSpacing;
    g.ccw = ccw;
    return g;
}

class Grids : public testing::TestWithParam<GridRow> {};

// The lists are compared for failing outcomes too, so a refused grid must leave all three empty.
TEST_P(Grids, MakesPointsAndTrianglesOfTheHeights) {
    const GridRow& row = GetParam();
    const hpsvrml::GridSurface s = hpsvrml::gridSurface(row.grid, row.perCell);
    EXPECT_EQ(s.outcome, row.outcome);
    EXPECT_EQ(pointsText(s.points), row.points);
    EXPECT_EQ(listText(s.triangles), row.triangles);
    EXPECT_EQ(listText(s.cells), row.cells);
}

// A cell with corner a splits into a, a+x, a+x+1 and a, a+x+1, a+1: 0 2 3 and 0 3 1 when x is 2.
// With ccw 0 the last two corners of each swap. Per cell, the cells list has one entry per
// triangle, hence 0 0 1 1 for two cells.
const GridRow kRows[] = {
    {"TwoByTwo", grid(2, 2, {0, 1, 2, 3}), false, Outcome::Built, "0 0 0, 1 1 0, 0 2 1, 1 3 1", "0 2 3 0 3 1", ""},
    {"Clockwise", grid(2, 2, {0, 1, 2, 3}, 1, 1, 0), false, Outcome::Built, "0 0 0, 1 1 0, 0 2 1, 1 3 1",
     "0 3 2 0 1 3", ""},
    {"Spacing", grid(2, 2, {0, 0, 0, 0}, 0.5, 2), false, Outcome::Built, "0 0 0, 0.5 0 0, 0 0 2, 0.5 0 2",
     "0 2 3 0 3 1", ""},
    {"NormalsPerCell", grid(3, 2, {0, 0, 0, 0, 0, 0}), true, Outcome::Built, "0 0 0, 1 0 0, 2 0 0, 0 0 1, 1 0 1, 2 0 1",
     "0 3 4 0 4 1 1 4 5 1 5 2", "0 0 1 1"},
    {"OneColumnMakesNothing", grid(1, 3, {0, 0, 0}), false, Outcome::TooSmall, "", "", ""},
    {"WrongHeightCount", grid(2, 2, {0, 0, 0}), false, Outcome::WrongHeightCount, "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Heights, Grids, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<GridRow>& i) { return std::string(i.param.name); });

} // namespace
} // namespace hpsbuildertest
