// Numbers that end in their point ("1.", "-1.", "1.e2", "1.E-3") read as the
// numbers they are, in single values and in lists, whichever way the scanner
// takes them: the mapped file's fast paths, block reads, the rules alone and
// the list threads.  A point alone, or two points in a row, stay a syntax
// error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hpsVRML.h>

#include "builder/SceneSummary.h"
#include "scanner/ScannerTesting.h"

namespace {

using hpsbuildertest::ReadResult;

// The ways a file's text reaches the scanner's matchers.
enum class Way { Mapped, SmallBlocks, RulesOnly, ListThreads };
const Way kWays[] = {Way::Mapped, Way::SmallBlocks, Way::RulesOnly, Way::ListThreads};

const char* nameOf(Way w) {
    switch (w) {
    case Way::Mapped: return "mapped";
    case Way::SmallBlocks: return "small blocks";
    case Way::RulesOnly: return "rules only";
    case Way::ListThreads: return "list threads";
    }
    return "?";
}

// Sets the scanner's knobs for one way and puts them back however a test ends.
struct WayKnobs {
    explicit WayKnobs(Way w) {
        if (w == Way::SmallBlocks) hpsvrml::setScannerReadLimit(3);
        if (w == Way::RulesOnly) hpsvrml::setScannerFastPaths(false);
        if (w == Way::ListThreads) hpsvrml::setScannerListSplit(5);
    }
    ~WayKnobs() {
        hpsvrml::setScannerReadLimit(0);
        hpsvrml::setScannerFastPaths(true);
        hpsvrml::setScannerListSplit(0);
    }
};

ReadResult readWay(const std::string& body, Way w) {
    const WayKnobs knobs(w);
    return hpsbuildertest::readText("#VRML V2.0 utf8\n" + body);
}

struct Row {
    const char* name;
    const char* body;    // from line 2 on
    const char* summary; // scene summary (SceneSummary.h), "null" after a syntax error
    const char* errors;  // error records
};

class NumberForms : public testing::TestWithParam<Row> {};

TEST_P(NumberForms, ReadTheSameEveryWay) {
    const Row& row = GetParam();
    for (const Way w : kWays) {
        const ReadResult r = readWay(row.body, w);
        EXPECT_EQ(r.summary, row.summary) << nameOf(w);
        EXPECT_EQ(r.errors, row.errors) << nameOf(w);
    }
}

#define HPS_TRIANGLE_WITH(points) \
    "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " points " ] } coordIndex [ 0 1 2 ] } }"

INSTANTIATE_TEST_SUITE_P(
    TrailingPoint, NumberForms,
    testing::Values(
        Row{"SphereRadius", "Shape { geometry Sphere { radius 2. } }", "Sep[Sphere(2 2)]", ""},
        Row{"SphereRadiusWithExponent", "Shape { geometry Sphere { radius 1.E-3 } }", "Sep[Sphere(0.001 0.001)]", ""},
        Row{"SphereRadiusBeforeBrace", "Shape { geometry Sphere { radius 3.}}", "Sep[Sphere(3 3)]", ""},
        Row{"Translation", "Transform { translation 1. -1. 1.e2 }", "Sep[Sep t(1 -1 100)]", ""},
        Row{"TranslationWithCommas", "Transform { translation 1.,2.,-3. }", "Sep[Sep t(1 2 -3)]", ""},
        Row{"Scale", "Transform { scale 2. 2. 2. }", "Sep[Sep s(2)]", ""},
        Row{"Rotation", "Transform { rotation 0 1. 0 1.E1 }", "Sep[Sep r(0 1 0 10)]", ""},
        Row{"BoxSize", "Shape { geometry Box { size 1.e0 2. +3. } }", "Sep[Box(1 2 3)]", ""},
        Row{"CoordinatePoints", HPS_TRIANGLE_WITH("0. 0. 0., 1. 0 0, 0 1.e0 0"), "Sep[Mesh(v3 t1)]", ""},
        Row{"PointsBeforeTheBracket",
            "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0 1 0 0 0 1 1.] } "
            "coordIndex [ 0 1 2 ] } }",
            "Sep[Mesh(v3 t1)]", ""},
        // An index list takes integers only, as before.
        Row{"IndexListTakesNoTrailingPoint",
            "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
            "coordIndex [ 0 1. 2 ] } }",
            "null", "SyntaxError@2:."},
        // What VRML does not allow stays refused, at the token it was
        // refused at before: a second point right after the first, a point
        // with no digit.
        Row{"TwoPointsInASingleValue", "Shape { geometry Sphere { radius 1..2 } }", "null", "SyntaxError@2:."},
        Row{"TwoPointsInAGroup", "Transform { translation 0 0 1..2 }", "null", "SyntaxError@2:."},
        Row{"TwoPointsInAList", HPS_TRIANGLE_WITH("0 0 0, 1 0 0, 0 1..2 0"), "null", "SyntaxError@2:0"},
        Row{"PointAloneInAGroup", "Transform { translation 1 2 . }", "null", "SyntaxError@2:1 2"},
        Row{"PointAloneInAList", HPS_TRIANGLE_WITH("0 0 0, 1 0 0, 0 1 ."), "null", "SyntaxError@2:0"}),
    [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

#undef HPS_TRIANGLE_WITH

// A point list long enough to go to the list threads in small chunks, every
// number written with its point last: each vertex has the values written.
TEST(NumberForms, LongPointListReadsItsValuesEveryWay) {
    const int n = 300;
    std::string body = "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    for (int i = 0; i < n; ++i)
        body += std::to_string(i) + ". -" + std::to_string(i % 7) + ".e-1 " + std::to_string(i % 3) + ".E1,\n";
    body += "] } coordIndex [ 0 1 2 -1 ] } }\n";
    for (const Way w : kWays) {
        const ReadResult r = readWay(body, w);
        ASSERT_EQ(r.errors, "") << nameOf(w);
        const hpsTriPolyMeshHaptic* m = hpsbuildertest::findMesh(r.root.get());
        ASSERT_TRUE(m) << nameOf(w) << ": " << r.summary;
        ASSERT_EQ(m->getMesh()->getNumVertices(), n) << nameOf(w);
        for (int i = 0; i < n; ++i) {
            const hpsPoint& p = *m->getMesh()->getVertex(i);
            EXPECT_EQ(p, hpsPoint(i, -(i % 7) / 10.0, (i % 3) * 10.0)) << nameOf(w) << ", point " << i;
        }
        if (w == Way::ListThreads) {
            EXPECT_GT(hpsvrml::scannerThreadedLists(), 0u);
        }
    }
}

} // namespace
