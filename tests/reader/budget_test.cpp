// The read's output budget: each way a few bytes can ask for much more
// (an Extrusion's product of two lists, a primitive that exact transforms
// turn into a mesh, PROTO defaults copied into every instance, the same file
// inlined again and again) ends the read past its budget with one record
// that names the node and the figure, and no scene.  The figures are
// lowered through the test hook so that small files show each one; honest
// files fit on the factor alone, and hps_VRO_LargeBudget raises them.
//
// Each row writes its files into a fresh directory and reads "top.wrl";
// "$D/" in the expected records stands for that directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "support/SceneFiles.h"

#include "base/ReadBudget.h"
#include "builder/SceneSummary.h"

namespace {

using hpsbuildertest::readPath;
using hpsbuildertest::ReadResult;
using hpsvrml::BudgetFigure;
using hpsvrml::Budgeted;


using File = hpstest::SceneFile;

// A fresh directory with a sub directory "sub", removed with its files.
struct Directory : hpstest::SceneDirectory {
    Directory() : SceneDirectory("budget") {}
};

struct Figure {
    Budgeted what;
    BudgetFigure figure;
};

// The figures of a test, the defaults again when it ends.
class LoweredBudget {
public:
    explicit LoweredBudget(const std::vector<Figure>& figures) {
        for (const Figure& f : figures) hpsvrml::setBudgetFigure(f.what, f.figure);
    }
    ~LoweredBudget() { hpsvrml::restoreBudgetFigures(); }
    LoweredBudget(const LoweredBudget&) = delete;
    LoweredBudget& operator=(const LoweredBudget&) = delete;
};

std::string repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// An Extrusion of `sections` spine points and `corners` cross-section points
// (an open cross-section with no caps: 2 (sections-1)(corners-1) triangles).
std::string extrusion(int sections, int corners) {
    std::string text = "Shape { geometry Extrusion { beginCap FALSE endCap FALSE crossSection [ ";
    for (int i = 0; i < corners; ++i) text += std::to_string(i) + " " + std::to_string(i % 2) + ", ";
    text += "] spine [ ";
    for (int i = 0; i < sections; ++i) text += "0 " + std::to_string(i) + " 0, ";
    return text + "] } }\n";
}

// An ElevationGrid of n x n heights: 2 (n-1)^2 triangles.
std::string grid(int n) {
    return "Shape { geometry ElevationGrid { xDimension " + std::to_string(n) + " zDimension " +
           std::to_string(n) + " height [ " + repeat("0 ", n * n) + "] } }\n";
}

// A PROTO whose string default, `bytes` long, each instance copies in.
std::string stringDefault(int bytes, int instances) {
    return "PROTO Note [ field MFString text \"" + std::string(static_cast<std::size_t>(bytes), 'x') +
           "\" ] { WorldInfo { info IS text } }\n" + repeat("Note { }\n", instances);
}

const char kSquashedSpheres[] = "DEF S Transform { scale 1 2 1 children Shape { geometry Sphere { } } }\nUSE S\nUSE S\n";
const char kFan[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, "
                    "0 1 0, -1 1 0, -1 0 0 ] } coordIndex [ 0 1 2 3 4 5 -1 ] } }\n";
const char kTriangles[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                          "coordIndex [ 0 1 2 -1 0 2 1 -1 1 2 0 -1 ] } }\n";

struct BudgetRow {
    const char* name;
    std::vector<File> files; // the first is top.wrl
    unsigned options;
    std::vector<Figure> figures;
    const char* summary;
    const char* errors;
};

class BudgetRows : public testing::TestWithParam<BudgetRow> {};

TEST_P(BudgetRows, EndsTheReadPastTheBudget) {
    const BudgetRow& row = GetParam();
    Directory dir;
    for (const File& f : row.files) dir.write(f);
    const LoweredBudget lowered(row.figures);
    const ReadResult r = readPath(dir.path() + "top.wrl", row.options);
    EXPECT_EQ(r.summary, row.summary);
    EXPECT_EQ(r.errors, dir.expand(row.errors));
    if (!r.root) {
        EXPECT_EQ(hpsVRMLGetNumMeshOrigins(), 0); // nothing is left of a scene half built
    }
}

std::string rowName(const testing::TestParamInfo<BudgetRow>& info) { return info.param.name; }

constexpr unsigned kGrids = hps_VRO_Grids;
constexpr unsigned kLarge = hps_VRO_LargeBudget;
const Figure k100Triangles{Budgeted::Triangles, {100, 0}};

INSTANTIATE_TEST_SUITE_P(
    Amplifications, BudgetRows,
    testing::Values(
        // 2 x 10 x 5 = 100 triangles, with 2 x 12 as the caps' room: 124
        // are checked before any point is placed.
        BudgetRow{"ExtrusionRefusedBeforeItIsMade", {{"top.wrl", extrusion(6, 11)}}, kGrids, {k100Triangles},
                  "null", "SyntaxError@2:Extrusion: past the read's budget of 100 triangles"},
        BudgetRow{"ExtrusionWithinTheBudget", {{"top.wrl", extrusion(6, 11)}}, kGrids,
                  {{Budgeted::Triangles, {124, 0}}}, "Sep[Mesh(v66 t100)]", ""},
        BudgetRow{"LargeBudgetRaisesItSixteenTimes", {{"top.wrl", extrusion(6, 11)}}, kGrids | kLarge,
                  {{Budgeted::Triangles, {8, 0}}}, "Sep[Mesh(v66 t100)]", ""},
        BudgetRow{"LargeBudgetIsStillABudget", {{"top.wrl", extrusion(6, 11)}}, kGrids | kLarge,
                  {{Budgeted::Triangles, {7, 0}}}, "null",
                  "SyntaxError@2:Extrusion: past the read's budget of 112 triangles"},
        // 11 x 11 heights, 200 triangles.
        BudgetRow{"ElevationGrid", {{"top.wrl", grid(11)}}, kGrids, {{Budgeted::Triangles, {199, 0}}}, "null",
                  "SyntaxError@2:ElevationGrid: past the read's budget of 199 triangles"},
        BudgetRow{"ElevationGridWithinTheBudget", {{"top.wrl", grid(11)}}, kGrids,
                  {{Budgeted::Triangles, {200, 0}}}, "Sep[Mesh(v121 t200)]", ""},
        // The triangles of every mesh of the read count together, the
        // default read's face sets too.
        BudgetRow{"FaceSetsTogether", {{"top.wrl", std::string(kTriangles) + kTriangles}}, 0,
                  {{Budgeted::Triangles, {5, 0}}}, "null",
                  "SyntaxError@3:IndexedFaceSet: past the read's budget of 5 triangles"},
        BudgetRow{"PolygonCutIntoTriangles", {{"top.wrl", kFan}}, hps_VRO_Polygons, {{Budgeted::Triangles, {3, 0}}},
                  "null", "SyntaxError@2:IndexedFaceSet: past the read's budget of 3 triangles"},
        // Each USE copy of a squashed Sphere becomes a mesh of 224
        // triangles once the scene is whole: there is no line to give.
        BudgetRow{"PrimitivesThatExactTransformsMesh", {{"top.wrl", kSquashedSpheres}}, hps_VRO_ExactTransforms,
                  {{Budgeted::Triangles, {3 * 224 - 1, 0}}}, "null",
                  "SyntaxError@-1:Sphere: past the read's budget of 671 triangles"},
        BudgetRow{"PrimitivesThatExactTransformsMeshWithinTheBudget", {{"top.wrl", kSquashedSpheres}},
                  hps_VRO_ExactTransforms, {{Budgeted::Triangles, {3 * 224, 0}}},
                  "Sep[Sep#S[Mesh(v114 t224)] Sep#S[Mesh(v114 t224)] Sep#S[Mesh(v114 t224)]]", ""},
        // Each instance writes `WorldInfo { info "x..." }`, 117 bytes: the
        // fifth passes 500, on its own line.
        BudgetRow{"PrototypeStringDefault", {{"top.wrl", stringDefault(100, 10)}}, hps_VRO_Protos,
                  {{Budgeted::PrototypeText, {500, 0}}}, "null",
                  "SyntaxError@7:PROTO Note: past the read's budget of 500 bytes of prototype text"},
        BudgetRow{"PrototypeStringDefaultWithinTheBudget", {{"top.wrl", stringDefault(100, 10)}}, hps_VRO_Protos,
                  {{Budgeted::PrototypeText, {1170, 0}}}, "Sep", ""},
        // Past the budget inside an inlined file ends the whole read, with
        // the record of that file, named as its records are.
        BudgetRow{"InsideAnInlinedFile",
                  {{"top.wrl", "Shape { geometry Box { } }\nInline { url \"sub/x.wrl\" }\n"},
                   {"sub/x.wrl", "Group { children [\n" + extrusion(6, 11) + "] }\n"}},
                  kGrids | hps_VRO_Inline, {k100Triangles}, "null",
                  "SyntaxError@3:$D/sub/x.wrl: Extrusion: past the read's budget of 100 triangles"},
        BudgetRow{"InsideAnInlinedFilesPrototypes",
                  {{"top.wrl", "Inline { url \"sub/p.wrl\" }\n"}, {"sub/p.wrl", stringDefault(100, 10)}},
                  hps_VRO_Protos | hps_VRO_Inline, {{Budgeted::PrototypeText, {500, 0}}}, "null",
                  "SyntaxError@7:$D/sub/p.wrl: PROTO Note: past the read's budget of 500 bytes of prototype text"}),
    rowName);

// 1 000 Inlines of one file must not read it 1 000 times over: each read of
// it costs its size, the first one grows the budget by as much.
TEST(InlinedBytes, TheSameFileInlinedAgainAndAgain) {
    Directory dir;
    const std::size_t tree = dir.write({"sub/tree.wrl", repeat("Shape { geometry Cone { } }\n", 40)});
    const std::size_t top = dir.write({"top.wrl", repeat("Inline { url \"sub/tree.wrl\" }\n", 10)});
    // Room for four reads of it beyond the floor of 0 and 1 per byte.
    const LoweredBudget lowered({{Budgeted::InlinedBytes, {3 * tree - top, 1}}});
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    EXPECT_EQ(r.summary, "null");
    EXPECT_EQ(r.errors, "SyntaxError@6:Inline \"sub/tree.wrl\": past the read's budget of " +
                            std::to_string(4 * tree) + " inlined bytes");
    const ReadResult large = readPath(dir.path() + "top.wrl", hps_VRO_Inline | hps_VRO_LargeBudget);
    ASSERT_TRUE(large.root) << large.errors;
    EXPECT_EQ(large.root->getNumChildren(), 10);
}

// A world of files each read once stays within one byte per byte read.
TEST(InlinedBytes, DistinctFilesFitOnTheFactorAlone) {
    Directory dir;
    std::string top;
    for (int i = 0; i < 5; ++i) {
        dir.write({"sub/part" + std::to_string(i) + ".wrl", repeat("Shape { geometry Box { } }\n", 10 + i)});
        top += "Inline { url \"sub/part" + std::to_string(i) + ".wrl\" }\n";
    }
    dir.write({"top.wrl", top});
    const LoweredBudget lowered({{Budgeted::InlinedBytes, {0, 1}}});
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    ASSERT_TRUE(r.root) << r.errors;
    EXPECT_EQ(r.root->getNumChildren(), 5);
    EXPECT_EQ(r.errors, "");
}

// Honest meshes, as text makes them, fit on the default factor with no
// floor at all: a face set, a polygon mesh and an ElevationGrid with the
// shortest numbers their text can have, all at once.
TEST(Triangles, TextOfAnyKindFitsOnTheFactorAlone) {
    Directory dir;
    std::string faces = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                        "coordIndex [ " + repeat("0 1 2 -1 ", 5000) + "] } }\n";
    std::string polygons = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, "
                           "0 1 0, -1 1 0, -1 0 0 ] } coordIndex [ " + repeat("0 1 2 3 4 5 -1 ", 3000) + "] } }\n";
    dir.write({"top.wrl", faces + polygons + grid(100)});
    const LoweredBudget lowered({{Budgeted::Triangles, {0, hpsvrml::kBudgetFigures[0].perInputByte}}});
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Polygons | hps_VRO_Grids);
    EXPECT_EQ(r.summary, "Sep[Mesh(v3 t5000) Mesh(v6 t12000) Mesh(v10000 t19602)]");
}

// The Extrusion of 20 000 by 20 000 points, a file of about 311 KB, would ask
// for 800 million triangles and gigabytes: the default budget refuses it
// before any of that is allocated, at once.
TEST(Triangles, AHugeExtrusionIsRefusedAtOnce) {
    Directory dir;
    const std::size_t size = dir.write({"top.wrl", extrusion(20000, 20000)});
    const auto start = std::chrono::steady_clock::now();
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Grids);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.summary, "null");
    const hpsvrml::BudgetFigure f = hpsvrml::kBudgetFigures[0];
    EXPECT_EQ(r.errors, "SyntaxError@2:Extrusion: past the read's budget of " +
                            std::to_string(f.floor + f.perInputByte * size) + " triangles");
    EXPECT_LT(seconds, 5.0);
}

} // namespace
