// PROTO instances read with hps_VRO_Protos: each case is a file with
// prototypes and the same scene written out by hand, which the default read
// must turn into the same summary and the same records.
#include <gtest/gtest.h>

#include <string>

#include "ExpandFixtures.h"
#include "builder/SceneBuilder.h"

namespace {

using hpsexpandtest::readText;
using hpsexpandtest::vrml;

// One scene told twice, with prototypes and written out by hand. A new case needs only a row in
// the table below, since SameSceneTest does the same work for each row.
struct SameScene {
    // Becomes part of the GoogleTest case name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // The test puts kBoxProto and kBallProto in front of this text, so it may use ColorBox and
    // Ball without declaring them.
    const char* protos; // read with hps_VRO_Protos
    // Gets no prototypes in front of it, so it must be complete as it stands.
    const char* flat;   // read by default
};

// Prototypes most cases share.
const std::string kBoxProto =
    "PROTO ColorBox [ field SFVec3f size 1 2 3\n"
    "                 exposedField SFColor color 1 0 0 ] {\n"
    "  Shape { appearance Appearance { material Material { diffuseColor IS color } }\n"
    "          geometry Box { size IS size } }\n"
    "}\n";
// The body is a bare Sphere, so Ball goes where a geometry node goes, as in "geometry Ball { r 3
// }", while ColorBox is a whole Shape. It takes up exactly one line, and
// DefaultReadStillStopsAtTheInstance counts on that for its line number.
const std::string kBallProto = "PROTO Ball [ field SFFloat r 0.5 ] { Sphere { radius IS r } }\n";

// Names DEF'd in a body come out with a suffix for each instance: two Twice instances give S~1 and
// S~2, and the flat texts must spell these names. Only the first node of a body builds anything,
// so P in otherBodyNodesBuildNothing yields its Transform but not the Sphere. The flat scenes
// leave out ColorBox's colour, even where override sets 0 1 0, so the rows rely on a summary that
// does not show it.
const SameScene kCases[] = {
    {"defaults", "ColorBox { }", "Shape { geometry Box { size 1 2 3 } }"},
    {"override", "ColorBox { size 4 5 6 color 0 1 0 }", "Shape { geometry Box { size 4 5 6 } }"},
    {"exposedFieldIs",
     "PROTO Place [ exposedField SFVec3f at 0 0 0 exposedField SFVec3f zoom 1 1 1 ] {\n"
     "  Transform { translation IS at scale IS zoom children Shape { geometry Cone { } } } }\n"
     "Place { at 1 2 3 } Place { zoom 2 2 2 }",
     "Transform { translation 1 2 3 children Shape { geometry Cone { } } }\n"
     "Transform { scale 2 2 2 children Shape { geometry Cone { } } }"},
    {"childrenIs",
     "PROTO Holder [ exposedField MFNode kids [ ] ] { Transform { translation 0 1 0 children IS kids } }\n"
     "Holder { kids [ ColorBox { } Shape { geometry Cylinder { } } ] } Holder { }",
     "Transform { translation 0 1 0 children [ Shape { geometry Box { size 1 2 3 } }"
     " Shape { geometry Cylinder { } } ] } Transform { translation 0 1 0 }"},
    {"singleValueForMFNode",
     "PROTO Holder [ exposedField MFNode kids [ ] ] { Group { children IS kids } }\n"
     "Holder { kids Shape { geometry Sphere { } } }",
     "Group { children Shape { geometry Sphere { } } }"},
    // Values that end in their point pass through the expansion whole.
    {"trailingPoints",
     "PROTO Dot [ field SFFloat r 1. field SFVec3f at 1. 2.e0 -3. ] {\n"
     "  Transform { translation IS at children Shape { geometry Sphere { radius IS r } } } }\n"
     "Dot { } Dot { r 2.E-1 at 0.,0,1.}",
     "Transform { translation 1 2 -3 children Shape { geometry Sphere { radius 1 } } }\n"
     "Transform { translation 0 0 1 children Shape { geometry Sphere { radius 0.2 } } }"},
    // A PointSet in a body keeps the Coordinate DEF'd in it for the body's USE.
    {"pointSetCoordinateInBody",
     "PROTO Dots [ ] { Group { children [\n"
     "  Shape { geometry PointSet { coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } }\n"
     "  Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 0 1 2 ] } } ] } }\n"
     "Dots { }",
     "Group { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
     " coordIndex [ 0 1 2 ] } } ] }"},
    {"geometryBody", "Shape { geometry Ball { r 3 } } Shape { geometry Ball { } }",
     "Shape { geometry Sphere { radius 3 } } Shape { geometry Sphere { radius 0.5 } }"},
    {"protoInsideBody",
     "PROTO Pair [ field SFFloat r 1 ] {\n"
     "  PROTO Inner [ field SFFloat rad 2 ] { Shape { geometry Sphere { radius IS rad } } }\n"
     "  Group { children [ Inner { rad IS r } Inner { } ] } }\n"
     "Pair { r 7 }",
     "Group { children [ Shape { geometry Sphere { radius 7 } } Shape { geometry Sphere { radius 2 } } ] }"},
    {"instanceInDefault",
     "PROTO Holder [ field SFNode g Ball { r 4 } ] { Shape { geometry IS g } }\n"
     "Holder { } Holder { g Box { } }",
     "Shape { geometry Sphere { radius 4 } } Shape { geometry Box { } }"},
    {"defUseAcrossInstances",
     "PROTO Twice [ field SFFloat r 1 ] {\n"
     "  Group { children [ DEF S Shape { geometry Sphere { radius IS r } } USE S ] } }\n"
     "Twice { r 2 } Twice { r 3 }",
     "Group { children [ DEF S~1 Shape { geometry Sphere { radius 2 } } USE S~1 ] }\n"
     "Group { children [ DEF S~2 Shape { geometry Sphere { radius 3 } } USE S~2 ] }"},
    {"defOnInstance", "DEF A Transform { children ColorBox { size 2 2 2 } } USE A",
     "DEF A Transform { children Shape { geometry Box { size 2 2 2 } } } USE A"},
    {"defNamesApartFromOutside",
     "DEF S Transform { translation 5 0 0 }\n"
     "PROTO P [ ] { Group { children DEF S Shape { geometry Box { } } } }\n"
     "P { } Transform { children USE S }",
     "DEF S Transform { translation 5 0 0 } Group { children DEF S~1 Shape { geometry Box { } } }\n"
     "Transform { children USE S }"},
    {"laterDefinitionReplaces",
     "PROTO P [ ] { Shape { geometry Box { } } } P { }\n"
     "PROTO P [ ] { Shape { geometry Cone { } } } P { }",
     "Shape { geometry Box { } } Shape { geometry Cone { } }"},
    {"otherBodyNodesBuildNothing",
     "PROTO P [ exposedField SFVec3f t 0 0 0 ] {\n"
     "  DEF T Transform { translation IS t children Shape { geometry Box { } } }\n"
     "  Shape { geometry Sphere { } } ROUTE T.translation_changed TO T.set_translation }\n"
     "P { t 1 1 1 }",
     "DEF T~1 Transform { translation 1 1 1 children Shape { geometry Box { } } }"},
    {"eventsCarryNoValue",
     "PROTO P [ eventIn SFVec3f moveTo eventOut SFVec3f moved exposedField SFVec3f t 1 0 0 ] {\n"
     "  Transform { set_translation IS moveTo translation_changed IS moved translation IS t } }\n"
     "P { } P { t 2 0 0 }",
     "Transform { translation 1 0 0 } Transform { translation 2 0 0 }"},
    {"valueExtentsByType",
     "PROTO P [ field SFImage img 0 0 0 field MFString names [ ] field SFBool on TRUE\n"
     "          field MFVec3f pts [ ] field SFRotation rot 0 0 1 0 field SFFloat r 1 ] {\n"
     "  Transform { rotation IS rot children Shape { geometry Sphere { radius IS r } } } }\n"
     "P { img 2 1 3 0xFF0000 0x00FF00 names \"a b\" on FALSE pts 1 2 3 rot 0 1 0 1.5 r 9 }",
     "Transform { rotation 0 1 0 1.5 children Shape { geometry Sphere { radius 9 } } }"},
    {"nestedInstancesPassIs",
     "PROTO Outer [ field SFFloat size 1 ] {\n"
     "  Transform { children [ Shape { geometry Ball { r IS size } } ColorBox { size 1 1 1 } ] } }\n"
     "Outer { size 6 }",
     "Transform { children [ Shape { geometry Sphere { radius 6 } } Shape { geometry Box { size 1 1 1 } } ] }"},
    {"scriptDeclarationsKeepTheirNames",
     "PROTO P [ eventIn SFTime go field SFFloat k 2 ] {\n"
     "  Group { children [ Shape { geometry Sphere { radius IS k } }\n"
     "    Script { eventIn SFTime start IS go field SFFloat gain IS k url \"x.js\" } ] } }\n"
     "P { }",
     "Group { children [ Shape { geometry Sphere { radius 2 } }\n"
     "  Script { eventIn SFTime start field SFFloat gain 2 url \"x.js\" } ] }"},
    {"multilineStringInBody",
     "PROTO P [ ] { Group { children [ WorldInfo { info \"two\nlines\" } Shape { geometry Box { } } ] } }\n"
     "P { }",
     "Group { children [ WorldInfo { info \"two\nlines\" } Shape { geometry Box { } } ] }"},
};

class SameSceneTest : public ::testing::TestWithParam<SameScene> {};

// Reads both texts of a row and compares their one-line summaries. For "defaults", ColorBox { }
// takes its size from the interface and must summarise as the plain Box of 1 2 3 does.
TEST_P(SameSceneTest, ExpandedReadsAsWrittenOut) {
    const SameScene& c = GetParam();
    // No option is named because readText reads with hps_VRO_Protos unless told otherwise. The
    // shared prototypes stand before the case's text, so that an instance in it finds them already
    // defined.
    const auto expanded = readText(vrml(kBoxProto + kBallProto + c.protos));
    const auto flat = readText(vrml(c.flat), hps_VRO_Default);
    // Two failed reads would both summarise as "null" and pass the comparison below, so the flat
    // scene has to be shown to read first.
    ASSERT_NE(flat.summary, "null") << flat.errors; // the written-out scene must itself read
    EXPECT_EQ(expanded.summary, flat.summary);
    // Both error texts are compared with the empty string rather than with each other, as the same
    // record on both sides would otherwise count as agreement.
    EXPECT_EQ(expanded.errors, "");
    EXPECT_EQ(flat.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Protos, SameSceneTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What ends a read: the record, and no scene.
struct Failure {
    const char* name;
    const char* text;
    const char* errors; // describeErrors
};

const Failure kFailures[] = {
    {"undeclaredField", "PROTO P [ field SFFloat x 1 ] { Sphere { radius IS x } }\nShape { geometry P { y 2 } }",
     "SyntaxError@3:y"},
    {"valueForAnEvent", "PROTO P [ eventIn SFFloat x ] { Sphere { } }\nShape { geometry P { x 2 } }",
     "SyntaxError@3:x"},
    {"isOfUndeclaredField", "PROTO P [ field SFFloat x 1 ] {\n Sphere { radius IS nothing } }\nShape { geometry P { } }",
     "SyntaxError@3:nothing"},
    {"selfRecursion", "PROTO R [ ] { Group { children [\n R { } ] } }\nR { }",
     "SyntaxError@3:PROTO R nested deeper than 64 instances"},
    {"mutualRecursion", "PROTO A [ ] { Group { children B { } } }\nPROTO B [ ] { Group { children A { } } }\nA { }",
     "SyntaxError@3:PROTO A nested deeper than 64 instances"},
    {"protoOfABodyIsNotSeenOutside",
     "PROTO Out [ ] { PROTO In [ ] { Box { } } Shape { geometry In { } } }\nOut { }\nShape { geometry In { } }",
     "SyntaxError@4:In"},
    {"badInterfaceType", "PROTO P [ field SFWhatever x 1 ] { Box { } }", "SyntaxError@2:SFWhatever"},
    {"unbalancedBody", "PROTO P [ ] { Group { children [ ] }\n", "SyntaxError@2:"},
    // A record inside expanded text carries the line of the text it came from:
    // the body's line for a body field, the instance's for its value.
    {"errorInBodyOnItsLine", "PROTO P [ ] {\n  Transform {\n    bogus 1 } }\n\nP { }", "SyntaxError@4:bogus"},
    {"errorInValueOnInstanceLine", "PROTO P [ field SFFloat s 1 ] {\n  Transform {\n    scale IS s } }\n\nP { s 2 }",
     "SyntaxError@6:2"},
};

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, EndsTheReadWithItsRecord) {
    const Failure& c = GetParam();
    // Putting kBoxProto and kBallProto in front, as SameSceneTest does, would move each expected
    // line number down by six.
    const auto r = readText(vrml(c.text));
    EXPECT_EQ(r.summary, "null");
    EXPECT_EQ(r.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Protos, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the option a PROTO declaration is still read past, and the read fails only where the
// prototype's name is used as a node.
TEST(ProtoOption, DefaultReadStillStopsAtTheInstance) {
    const std::string text = vrml(kBallProto + "Shape { geometry Ball { } }");
    const auto r = readText(text, hps_VRO_Default);
    EXPECT_EQ(r.summary, "null");
    EXPECT_EQ(r.errors, "SyntaxError@3:Ball");
    // Bits this library does not know are ignored.
    EXPECT_EQ(readText(text, hps_VRO_Protos | 0x80000000u).summary, readText(text).summary);
}

// Files without prototypes read with the option exactly as without it:
// the scene, the records and the console lines.
TEST(ProtoOption, PlainFilesReadAsByDefault) {
    // These files are read where they lie in the source tree. Each is compared with its own
    // default read and not with a stored summary, so editing an example needs no change here.
    for (const char* name : {"table.wrl", "def_use.wrl", "collision.wrl", "primitives.wrl"}) {
        const std::string path = std::string(HPS_SOURCE_DIR) + "/examples/" + name;
        const auto plain = hpsexpandtest::readWith(path, hps_VRO_Default);
        const auto expanded = hpsexpandtest::readWith(path, hps_VRO_Protos);
        EXPECT_EQ(expanded.summary, plain.summary) << name;
        EXPECT_EQ(expanded.errors, plain.errors) << name;
        // The captured standard output must match as well, so the option may not add a console
        // line of its own for a file without prototypes.
        EXPECT_EQ(expanded.out, plain.out) << name;
    }
    // Nor does the word in a comment or a string change a scene.
    const std::string text = vrml("# no PROTO here\nWorldInfo { info \"PROTO\" }\nShape { geometry Box { } }\n");
    // Taking either word for a declaration would make the expansion look for a name and an
    // interface after it, and the two summaries would part.
    EXPECT_EQ(readText(text).summary, readText(text, hps_VRO_Default).summary);
}

// Shows that text made by expanding prototypes is charged to the limit set with setUseCopyLimit,
// though this file holds no USE. The same text is read twice, first under the library's own limit
// and then under a small one.
TEST(ProtoOption, ExpansionCountsAgainstTheCopyLimit) {
    std::string text = kBallProto + "PROTO Many [ ] { Group { children [";
    // A hundred instances in one body, and the twenty Many below expand it each time: 2000 Balls
    // of some ten tokens each, about 20000 tokens against a limit of 5000.
    for (int i = 0; i < 100; ++i) text += " Shape { geometry Ball { } }";
    text += " ] } }\n";
    for (int i = 0; i < 20; ++i) text += "Many { }\n";
    // Proves that the text itself is valid, so that the later failure can only come from the
    // limit. It also stands before the limit is changed, because a failed ASSERT leaves the test
    // at once and would skip the reset.
    ASSERT_NE(readText(vrml(text)).summary, "null"); // about 20 x 100 x 10 tokens
    hpsvrml::setUseCopyLimit(5000);
    const auto r = readText(vrml(text));
    // The limit outlives the read, so it is reset before the checks; otherwise later tests in the
    // same process would read under 5000.
    hpsvrml::setUseCopyLimit(0);
    EXPECT_EQ(r.summary, "null");
    // Where the limit is reached depends on how the expansion counts, so the line number is left
    // open and only the kind and the reason are checked.
    EXPECT_NE(r.errors.find("SyntaxError@"), std::string::npos);
    EXPECT_NE(r.errors.find(":out of memory"), std::string::npos);
}

// The nesting is only 41 instances deep, L40 down to L0, which stays below the 64 at which the
// recursion cases fail. What ends this read is therefore the amount of text and not its depth.
TEST(ProtoOption, DoublingPrototypesEndAsOutOfMemory) {
    // Each level holds two of the one below: 2^40 boxes from a few lines.
    std::string text = "PROTO L0 [ ] { Shape { geometry Box { } } }\n";
    // Starts at 1 because L0 is the single box. L1 then holds 2 boxes, L2 holds 4, and L40 about
    // 1.1 million million.
    for (int i = 1; i <= 40; ++i) {
        const std::string below = "L" + std::to_string(i - 1) + " { }";
        text += "PROTO L" + std::to_string(i) + " [ ] { Group { children [ " + below + " " + below + " ] } }\n";
    }
    text += "L40 { }\n";
    // No limit is set here, so the library's own must stop the expansion before memory or time
    // runs out.
    const auto r = readText(vrml(text));
    EXPECT_EQ(r.summary, "null");
    // Cuts off the kind and line before the first colon and compares all the rest, so nothing may
    // follow the reason. With no record at all, find gives npos and substr throws, which
    // GoogleTest reports as a failure.
    EXPECT_EQ(r.errors.substr(r.errors.find(':')), ":out of memory");
}

} // namespace
