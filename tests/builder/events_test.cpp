// The builder driven by its events directly, for the cases that no VRML text
// reaches through the grammar: the guards on unknown node types and refused
// fields, attaching without a parent, USE after the scene is gone, values
// that no value token can carry, and a mesh node without a parent.  Most are
// rows of an event trace and the scene it gives; the few that take the tree
// apart under the builder's feet are written out.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <hpsVRML.h>

#include "EventTrace.h"
#include "SceneSummary.h"
#include "builder/SceneBuilder.h"
#include "builder/TokenGuards.h"

namespace hpsvrml {
namespace {

using hpsbuildertest::describeErrors;
using hpsbuildertest::summarize;

// A builder whose root the test owns (the builder never deletes it).
struct Fixture : testing::Test {
    Fixture() { hpsVRMLClearErrors(); }
    ~Fixture() override {
        delete b.getRoot();
        hpsVRMLClearErrors();
    }
    // Error kinds and messages without lines: no scanner runs here.
    static std::string kinds() {
        std::string all = describeErrors(), out;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t sep = all.find("; ", at);
            std::string one = all.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
            const std::size_t a = one.find('@'), c = one.find(':', a);
            out += (out.empty() ? "" : "; ") + one.substr(0, a) + one.substr(c);
            at = sep == std::string::npos ? all.size() : sep + 2;
        }
        return out;
    }
    SceneBuilder b;
};

TEST(Guards, RangesFollowTheTokenTable) {
    for (int t = -3; t < 600; ++t) {
        const bool node = t >= 262 && t <= 316;
        const bool field = t == 0 || t == 1 || (t >= 317 && t <= 354) || (t >= 356 && t <= 366) ||
                           (t >= 368 && t <= 437) || (t >= 439 && t <= 448);
        EXPECT_EQ(isNodeTypeToken(t), node ? 1 : 0) << t;
        EXPECT_EQ(isAcceptedFieldToken(t), field ? 1 : 0) << t;
    }
}

using BuilderEvents = Fixture;

TEST_F(BuilderEvents, PopParentAtRootStaysThereSilently) {
    b.beginNode(tok::Group);
    b.endNode(tok::Group);
    EXPECT_EQ(b.getCurrentParent(), b.getRoot());
    EXPECT_EQ(b.getCurrentNode(), b.getRoot());
    b.popParent();
    EXPECT_EQ(b.getCurrentParent(), b.getRoot());
    EXPECT_EQ(b.getCurrentNode(), b.getRoot());
    EXPECT_EQ(kinds(), "");
}

TEST_F(BuilderEvents, AttachingWithoutParent) {
    b.beginNode(tok::Group);
    hpsSeparator* group = b.getCurrentParent();
    ASSERT_NE(group, b.getRoot());
    b.getRoot()->removeChild(group); // the parent of the current parent is gone
    b.popParent();
    EXPECT_EQ(b.getCurrentParent(), nullptr);
    EXPECT_EQ(b.getCurrentNode(), nullptr);
    b.popParent();
    b.addNode(new hpsCube());              // released, not leaked
    EXPECT_FALSE(b.pushParent(new hpsSeparator()));
    b.addNode(nullptr);
    EXPECT_FALSE(b.pushParent(nullptr));
    EXPECT_EQ(kinds(), "CouldNotFindParentNode:; CouldNotFindParentNode:; CurrentNodeIsNull:; "
                       "CouldNotFindParentNode:; CannotAddNullNode:; AttemptToPushNullNode:");
    delete group;
}

TEST_F(BuilderEvents, UseWithoutCurrentParentGoesUnderRoot) {
    b.markDefPending();
    b.setDefName("A");
    b.beginNode(tok::Group);
    b.endNode(tok::Group);
    // Lose the current parent: open a group, detach it, and pop.
    b.beginNode(tok::Group);
    hpsSeparator* lost = b.getCurrentParent();
    b.getRoot()->removeChild(lost);
    b.popParent();
    ASSERT_EQ(b.getCurrentParent(), nullptr);
    hpsVRMLClearErrors();
    b.useNode("A");
    EXPECT_EQ(kinds(), "CouldNotFindParentNode:name");
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Sep#A Sep#A]");
    EXPECT_EQ(b.getCurrentNode(), b.getRoot()->getChild(1));
    EXPECT_EQ(b.getCurrentParent(), nullptr) << "a copy is never made the parent";
    delete lost;
}

TEST_F(BuilderEvents, DeeplyNestedSceneIsDestroyedWithoutRecursion) {
    for (int i = 0; i < 200000; ++i) b.beginNode(tok::Group);
    b.beginNode(tok::Box);
    b.destroyPartialScene(); // leak checking sees every node freed
    EXPECT_EQ(b.getRoot(), nullptr);
    EXPECT_EQ(kinds(), "");
}

// One face set's data, open: three points, two triangles, three normals.
constexpr char kFaceSetPrelude[] =
    "beginNode IndexedFaceSet; beginField coord; beginNode Coordinate; beginField point; "
    "value \"0 0 0\"; value \"1 0 0\"; value \"0 1 0\"; endField point; endNode Coordinate; endField coord; "
    "beginField normal; beginNode Normal; beginField vector; "
    "value \"0 0 1\"; value \"0 1 0\"; value \"1 0 0\"; endField vector; endNode Normal; endField normal; "
    "beginField coordIndex; value \"0\"; value \"1\"; value \"2\"; value \"-1\"; "
    "value \"2\"; value \"1\"; value \"0\"; endField coordIndex";

// Event trace in, scene out: what the builder makes of events that no VRML
// text sends through the grammar, and of the orders it must cope with.  A
// "!" marks an event the builder refuses (see replayTrace).
struct TraceRow {
    const char* name;
    std::string trace;
    const char* summary; // summarize(root), "null" after a destroy
    const char* records; // error kinds and messages, without lines
    const char* out;     // standard output
    const char* mesh;    // describeTriangles of the first mesh, or null: not looked at
};

const TraceRow kTraceRows[] = {
    {"EmptyNodeStackIsUnknownNodeType", "!value \"1\"; !endNode Transform; !endField children", "Sep",
     "UnknownNodeType:; UnknownNodeType:; UnknownNodeType:",
     "ERROR: Unknown node type. -1\nERROR: Unknown node type. -1\nERROR: Unknown node type. -1\n", nullptr},
    {"NonNodeTokenOnTopIsUnknownNodeType", "!beginNode TC_Identifier; !endNode TC_Identifier; beginNode Box",
     "Sep[Box(2 2 2)]", "UnknownNodeType:; UnknownNodeType:",
     "ERROR: Unknown node type. 449\nERROR: Unknown node type. 449\n", nullptr},
    {"RefusedFieldOnTopIsUnknownFieldType",
     "beginNode PixelTexture; !beginField image; !value \"1\"; !endField image; beginField repeatS", "Sep",
     "UnknownFieldType:; UnknownFieldType:; UnknownFieldType:",
     "ERROR: Unknown field type. 367\nERROR: Unknown field type. 367\nERROR: Unknown field type. 367\n",
     nullptr},
    {"UseAfterSceneIsDestroyed",
     "beginNode Transform; beginField children; beginNode Sphere; destroy; use A", "null",
     "RootNodeIsNull:name", "", nullptr},
    {"DefNameClearedByNodeThatAttachesNothing",
     "def; defName S; beginNode Shape; beginNode Box; endNode Box; endNode Shape; "
     "def; defName T; beginNode Transform",
     "Sep[Box(2 2 2) Sep#T]", "", "", nullptr},
    // Field values of a shape reach it only while it is the node attached last.
    {"ShapeValuesNeedTheirShapeAsCurrentNode",
     "def; defName S; beginNode Sphere; endNode Sphere; beginNode Cone; use S; "
     "beginField height; value \"5\"; endField height; beginField radius; endNode Cone",
     "Sep[Sphere#S(1 1) Cone(1 2 1.11803) Sphere#S(1 1)]", "", "", nullptr},
    // Values that no value token of the grammar can carry.
    {"ConversionFailuresOfScalars",
     "beginNode Sphere; beginField radius; !value \"abc\"; endField radius; endNode Sphere; "
     "beginNode Cylinder; beginField height; !value \".\"; endField height; endNode Cylinder; "
     "beginNode Cone; beginField bottomRadius; !value \"-\"; endField bottomRadius; endNode Cone",
     "Sep[Sphere(1 1) Cyl(1 2 1.41421) Cone(1 2 1.11803)]",
     "FieldConversionFailure:; FieldConversionFailure:; FieldConversionFailure:", "", nullptr},
    {"BadFlagKeepsPreviousValue",
     std::string(kFaceSetPrelude) +
         "; beginField normalPerVertex; value \"FALSE\"; !value \"maybe\"; endField normalPerVertex; "
         "beginField creaseAngle; !value \"wide\"; endField creaseAngle; endNode IndexedFaceSet",
     "Sep[Mesh(v3 t2)]", "FieldConversionFailure:; FieldConversionFailure:", "",
     "0 1 2 P(0 0 1); 2 1 0 P(0 1 0)"}, // still one normal per face
    {"FaceSetValueOfUnlistedFieldIsReported",
     "beginNode IndexedFaceSet; value \"1\"; beginField radius; value \"1\"; endField radius; "
     "beginField solid; value \"TRUE\"; endField solid; endNode IndexedFaceSet",
     "Sep[Mesh(v0 t0)]", "", "IndexedFaceSet FieldValue Unknown\nIndexedFaceSet FieldValue Unknown\n",
     nullptr},
    // The node attached last is no mesh node when the face set ends; a value
    // for it is dropped without a message.
    {"FaceSetEndWithoutMeshNodeIsReported",
     "beginNode IndexedFaceSet; beginNode Sphere; endNode Sphere; beginField coordIndex; value \"0\"; "
     "endField coordIndex; endNode IndexedFaceSet",
     "Sep[Mesh(v0 t0) Sphere(1 1)]", "CurrentNodeIsNull:", "", nullptr},
};

class BuilderTrace : public testing::TestWithParam<TraceRow> {};

TEST_P(BuilderTrace, GivesTheScene) {
    const TraceRow& row = GetParam();
    hpsVRMLClearErrors();
    SceneBuilder b;
    testing::internal::CaptureStdout();
    EXPECT_EQ(eventtest::replayTrace(row.trace, b), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.out);
    const std::unique_ptr<hpsSeparator> root(b.getRoot());
    EXPECT_EQ(root ? summarize(root.get()) : "null", row.summary);
    EXPECT_EQ(Fixture::kinds(), row.records);
    if (row.mesh) {
        const hpsTriPolyMeshHaptic* m = hpsbuildertest::findMesh(root.get());
        ASSERT_TRUE(m);
        EXPECT_EQ(hpsbuildertest::describeTriangles(*m->getMesh()), row.mesh);
    }
    hpsVRMLClearErrors();
}

INSTANTIATE_TEST_SUITE_P(Rows, BuilderTrace, testing::ValuesIn(kTraceRows),
                         [](const testing::TestParamInfo<TraceRow>& info) { return info.param.name; });

TEST_F(BuilderEvents, MeshNodeWithoutParentIsNotFilled) {
    ASSERT_EQ(eventtest::replayTrace(kFaceSetPrelude, b), "");
    hpsTransform* meshNode = b.getCurrentNode();
    ASSERT_TRUE(b.getRoot()->removeChild(meshNode));
    b.endNode(tok::IndexedFaceSet);
    EXPECT_EQ(static_cast<hpsTriPolyMeshHaptic*>(meshNode)->getMesh()->getNumVertices(), 0);
    EXPECT_EQ(kinds(), "");
    delete meshNode;
    // The data is gone: the next face set starts empty.
    b.beginNode(tok::IndexedFaceSet);
    b.endNode(tok::IndexedFaceSet);
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Mesh(v0 t0)]");
}

// Numbers read alike under every locale: a locale whose decimal point is a
// comma does not turn 1.5 into 1.
TEST(Locale, NumbersIgnoreTheProcessLocale) {
    // scripts/setup.sh installs de_DE.UTF-8; elsewhere a private copy is made.
    bool privateLocale = false;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        const std::string dir = testing::TempDir() + "hps_locales";
        const std::string make = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                                 "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no de_DE locale, and localedef cannot make one";
        setenv("LOCPATH", dir.c_str(), 1);
        privateLocale = true;
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE locale not loadable";
    }
    double viaScanf = 0;
    std::sscanf("1.5", "%lf", &viaScanf);
    const hpsbuildertest::ReadResult r = hpsbuildertest::readText(
        "#VRML V2.0 utf8\nTransform { translation 0.25 -1.5 2e-1 children [ Shape { geometry Sphere { radius 1.5 } } ] }\n");
    std::setlocale(LC_ALL, "C");
    if (privateLocale) unsetenv("LOCPATH");
    EXPECT_EQ(viaScanf, 1.0) << "the locale was active";
    EXPECT_EQ(r.summary, "Sep[Sep t(0.25 -1.5 0.2)[Sphere(1.5 1.5)]]");
    EXPECT_EQ(r.errors, "");
}

} // namespace
} // namespace hpsvrml
