// The builder driven by its events directly, for the cases that no VRML text
// reaches through the grammar: the guards on unknown node types and refused
// fields, attaching without a parent, USE after the scene is gone, values
// that no value token can carry, and a mesh node without a parent.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <hpsVRML.h>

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

TEST_F(BuilderEvents, EmptyNodeStackIsUnknownNodeType) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(b.fieldValue("1"), 0);
    EXPECT_EQ(b.endNode(tok::Transform), 0) << "an empty stack pops nothing";
    EXPECT_EQ(b.endField(tok::children), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Unknown node type. -1\nERROR: Unknown node type. -1\nERROR: Unknown node type. -1\n");
    EXPECT_EQ(kinds(), "UnknownNodeType:; UnknownNodeType:; UnknownNodeType:");
}

TEST_F(BuilderEvents, NonNodeTokenOnTopIsUnknownNodeType) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(b.beginNode(tok::TC_Identifier), 0);
    EXPECT_EQ(b.endNode(tok::TC_Identifier), 0);
    EXPECT_EQ(b.beginNode(tok::Box), 1) << "the stack was popped";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Unknown node type. 449\nERROR: Unknown node type. 449\n");
    EXPECT_EQ(kinds(), "UnknownNodeType:; UnknownNodeType:");
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Box(2 2 2)]");
}

TEST_F(BuilderEvents, RefusedFieldOnTopIsUnknownFieldType) {
    testing::internal::CaptureStdout();
    b.beginNode(tok::PixelTexture);
    EXPECT_EQ(b.beginField(tok::image), 0);
    EXPECT_EQ(b.fieldValue("1"), 0);
    EXPECT_EQ(b.endField(tok::image), 0);
    EXPECT_EQ(b.beginField(tok::repeatS), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Unknown field type. 367\nERROR: Unknown field type. 367\nERROR: Unknown field type. 367\n");
    EXPECT_EQ(kinds(), "UnknownFieldType:; UnknownFieldType:; UnknownFieldType:");
}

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

TEST_F(BuilderEvents, UseAfterSceneIsDestroyed) {
    b.beginNode(tok::Transform);
    b.beginField(tok::children);
    b.beginNode(tok::Sphere);
    b.destroyPartialScene();
    EXPECT_EQ(b.getRoot(), nullptr);
    b.useNode("A");
    EXPECT_EQ(kinds(), "RootNodeIsNull:name");
}

TEST_F(BuilderEvents, DeeplyNestedSceneIsDestroyedWithoutRecursion) {
    for (int i = 0; i < 200000; ++i) b.beginNode(tok::Group);
    b.beginNode(tok::Box);
    b.destroyPartialScene(); // leak checking sees every node freed
    EXPECT_EQ(b.getRoot(), nullptr);
    EXPECT_EQ(kinds(), "");
}

TEST_F(BuilderEvents, DefNameClearedByNodeThatAttachesNothing) {
    b.markDefPending();
    b.setDefName("S");
    b.beginNode(tok::Shape);
    b.beginNode(tok::Box);
    b.endNode(tok::Box);
    b.endNode(tok::Shape);
    b.markDefPending();
    b.setDefName("T");
    b.beginNode(tok::Transform);
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Box(2 2 2) Sep#T]");
}

// Field values of a shape reach it only while it is the node attached last.
TEST_F(BuilderEvents, ShapeValuesNeedTheirShapeAsCurrentNode) {
    b.markDefPending();
    b.setDefName("S");
    b.beginNode(tok::Sphere);
    b.endNode(tok::Sphere);
    b.beginNode(tok::Cone);
    b.useNode("S");
    b.beginField(tok::height);
    EXPECT_EQ(b.fieldValue("5"), 1);
    b.endField(tok::height);
    b.beginField(tok::radius);
    b.endNode(tok::Cone);
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Sphere#S(1 1) Cone(1 2 1.11803) Sphere#S(1 1)]");
    EXPECT_EQ(kinds(), "");
}

// Values that no value token of the grammar can carry.
TEST_F(BuilderEvents, ConversionFailuresOfScalars) {
    b.beginNode(tok::Sphere);
    b.beginField(tok::radius);
    EXPECT_EQ(b.fieldValue("abc"), 0);
    b.endField(tok::radius);
    b.endNode(tok::Sphere);
    b.beginNode(tok::Cylinder);
    b.beginField(tok::height);
    EXPECT_EQ(b.fieldValue("."), 0);
    b.endField(tok::height);
    b.endNode(tok::Cylinder);
    b.beginNode(tok::Cone);
    b.beginField(tok::bottomRadius);
    EXPECT_EQ(b.fieldValue("-"), 0);
    b.endField(tok::bottomRadius);
    b.endNode(tok::Cone);
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Sphere(1 1) Cyl(1 2 1.41421) Cone(1 2 1.11803)]");
    EXPECT_EQ(kinds(), "FieldConversionFailure:; FieldConversionFailure:; FieldConversionFailure:");
}

// Feeds one face set: three points, two triangles, three normals.
void faceSetPrelude(SceneBuilder& b) {
    b.beginNode(tok::IndexedFaceSet);
    b.beginField(tok::coord);
    b.beginNode(tok::Coordinate);
    b.beginField(tok::point);
    for (const char* p : {"0 0 0", "1 0 0", "0 1 0"}) b.fieldValue(p);
    b.endField(tok::point);
    b.endNode(tok::Coordinate);
    b.endField(tok::coord);
    b.beginField(tok::normal);
    b.beginNode(tok::Normal);
    b.beginField(tok::vector);
    for (const char* v : {"0 0 1", "0 1 0", "1 0 0"}) b.fieldValue(v);
    b.endField(tok::vector);
    b.endNode(tok::Normal);
    b.endField(tok::normal);
    b.beginField(tok::coordIndex);
    for (const char* i : {"0", "1", "2", "-1", "2", "1", "0"}) b.fieldValue(i);
    b.endField(tok::coordIndex);
}

TEST_F(BuilderEvents, BadFlagKeepsPreviousValue) {
    faceSetPrelude(b);
    b.beginField(tok::normalPerVertex);
    EXPECT_EQ(b.fieldValue("FALSE"), 1);
    EXPECT_EQ(b.fieldValue("maybe"), 0);
    b.endField(tok::normalPerVertex);
    b.beginField(tok::creaseAngle);
    EXPECT_EQ(b.fieldValue("wide"), 0);
    b.endField(tok::creaseAngle);
    b.endNode(tok::IndexedFaceSet);
    const hpsTriPolyMeshHaptic* m = hpsbuildertest::findMesh(b.getRoot());
    ASSERT_TRUE(m);
    EXPECT_EQ(hpsbuildertest::describeTriangles(*m->getMesh()), "0 1 2 P(0 0 1); 2 1 0 P(0 1 0)")
        << "still one normal per face";
    EXPECT_EQ(kinds(), "FieldConversionFailure:; FieldConversionFailure:");
}

TEST_F(BuilderEvents, FaceSetValueOfUnlistedFieldIsReported) {
    testing::internal::CaptureStdout();
    b.beginNode(tok::IndexedFaceSet);
    EXPECT_EQ(b.fieldValue("1"), 1);
    b.beginField(tok::radius);
    EXPECT_EQ(b.fieldValue("1"), 1);
    b.endField(tok::radius);
    b.beginField(tok::solid);
    EXPECT_EQ(b.fieldValue("TRUE"), 1);
    b.endField(tok::solid);
    b.endNode(tok::IndexedFaceSet);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "IndexedFaceSet FieldValue Unknown\nIndexedFaceSet FieldValue Unknown\n");
    EXPECT_EQ(kinds(), "");
}

TEST_F(BuilderEvents, MeshNodeWithoutParentIsNotFilled) {
    faceSetPrelude(b);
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

TEST_F(BuilderEvents, FaceSetEndWithoutMeshNodeIsReported) {
    b.beginNode(tok::IndexedFaceSet);
    b.beginNode(tok::Sphere); // the node attached last is no mesh node now
    b.endNode(tok::Sphere);
    b.beginField(tok::coordIndex);
    EXPECT_EQ(b.fieldValue("0"), 1) << "dropped without a message";
    b.endField(tok::coordIndex);
    b.endNode(tok::IndexedFaceSet);
    EXPECT_EQ(kinds(), "CurrentNodeIsNull:");
    EXPECT_EQ(summarize(b.getRoot()), "Sep[Mesh(v0 t0) Sphere(1 1)]");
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
