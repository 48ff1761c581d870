// Event traces: what the grammar's actions send, and when.
//
// Each row is a scene body (after the header line) and the trace it must give
// with the real scanner.  The scanner performs DEF and USE itself while it
// reads a token, so where "def" or "use" falls in a trace shows whether an
// action ran before or after the next token was scanned; a list switch made
// too late shows up as a different tokenisation and a failed parse.
#include <gtest/gtest.h>

#include "ParseTrace.h"

namespace {

using parsertest::parseBody;
using parsertest::parseText;

// One row of the table. It holds only pointers to string literals, which live for the whole
// program, so gtest can copy rows freely and the table needs no set-up at run time. A body with a
// NUL inside would be cut off there, and text built at run time does not fit a row; such input
// needs a TEST of its own, as the long string below has.
struct TraceCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and hold only
    // letters, digits and underscores. gtest stops at registration on a duplicate or a name with
    // other characters.
    const char* name;
    // Written with two layers of escaping, C++ first and VRML second. In StringEscapedBackslash
    // the source has four backslashes between a and b, the parser sees two, and the value sent has
    // one.
    const char* body;
    // The events in order, joined by "; " with nothing after the last. The header's own events are
    // left out here; the tests that call parseText expect them. Values stand between quotes with
    // inner quotes left as they are, so the text say "hi" gives value "say "hi"". A real line
    // break in a value is shown as a backslash and an n, which looks the same as those two
    // characters typed in the body: compare StringOverTwoLines with StringOtherBackslashStays.
    const char* trace;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the same namespace as TraceCase. Without it gtest would dump the raw bytes of the struct, which
// are pointer values and tell the reader nothing about the row that failed.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own. gtest builds a new fixture object for each row, and TestWithParam
// supplies the GetParam that hands the row over.
class ParserTrace : public ::testing::TestWithParam<TraceCase> {};

// One parse feeds three checks: the result, the error list and the trace. They are EXPECTs, not
// ASSERTs, so a row that fails to parse still shows its first error and how far its trace got,
// which usually tells whether a list switch came too late.
TEST_P(ParserTrace, GivesTheExpectedEvents) {
    // Refers to gtest's own copy of the row, which outlives the test body, so no further copy is
    // needed.
    const TraceCase& c = GetParam();
    // parseBody is given the body alone and puts the header line before it; a row that brought its
    // own header would have two.
    parsertest::ParseRun run = parseBody(c.body);
    // Zero means the scene was accepted. Each row here must therefore be valid input, even the
    // ones with odd placement such as a DEF directly before a closing brace; a scene that ought to
    // be refused does not belong in this table.
    EXPECT_EQ(run.result, 0) << c.body;
    // Checked apart from the result, so that an accepted parse which still recorded an error fails
    // too. The streamed front() is evaluated only when the expectation fails, which is when the
    // list has at least one entry; moving it out into a variable before the check would call
    // front() on an empty list for each passing row.
    EXPECT_TRUE(run.errors.empty()) << run.errors.front().message;
    // The whole trace is compared as one text, so an extra event, a missing one or two in the
    // wrong order all fail the row. This is what lets a row assert silence: an event that should
    // not be sent has no place in the expected text.
    EXPECT_EQ(run.trace, c.trace) << c.body;
}

// To read a row, follow coordIndex [ 0 1 2 -1 ]: beginField, the switch to TC_MFInt32, four
// values, list 0, endField. Written as coordIndex 5 it gives beginField and endField with neither
// switch nor value. The closing switch is list 0 even when an outer list is still open: in
// NestedListsSwitchBackInTurn the inner list ends with list 0, not with TC_MFNode, and the outer
// one later sends list 0 again. When an action gains or loses an event, look for both the
// bracketed and the single form here, since they often differ.
const TraceCase kTraceCases[] = {
    // Fields with and without field events.
    {"FieldWithEvents", "Transform { translation 1 2 3 }",
     "beginNode Transform; beginField translation; value \"1 2 3\"; endField translation; "
     "endNode Transform"},
    {"FieldWithoutEvents", "Transform { bboxCenter 0 0 0 }",
     "beginNode Transform; value \"0 0 0\"; endNode Transform"},
    {"SameKeywordDiffersByNode",
     "Shape { appearance Appearance { textureTransform TextureTransform { "
     "translation 1 2 rotation 0.5 scale 2 2 center 0 0 } } }",
     "beginNode Shape; beginNode Appearance; beginNode TextureTransform; "
     "beginField translation; value \"1 2\"; endField translation; value \"0.5\"; "
     "value \"2 2\"; value \"0 0\"; endNode TextureTransform; endNode Appearance; endNode Shape"},
    {"FieldRepeatsAndKeepsOrder", "Transform { scale 2 2 2 bboxSize 1 1 1 scale 3 3 3 }",
     "beginNode Transform; beginField scale; value \"2 2 2\"; endField scale; value \"1 1 1\"; "
     "beginField scale; value \"3 3 3\"; endField scale; endNode Transform"},
    {"IntegerWhereAFloatStands", "Shape { geometry Sphere { radius 2 } }",
     "beginNode Shape; beginNode Sphere; beginField radius; value \"2\"; endField radius; "
     "endNode Sphere; endNode Shape"},

    // Value tokens named directly send no value, with or without field events.
    {"BareBoolWithFieldEvents", "NavigationInfo { headlight FALSE }",
     "beginNode NavigationInfo; beginField headlight; endField headlight; endNode NavigationInfo"},
    {"BareBoolWithoutFieldEvents", "DirectionalLight { on FALSE }",
     "beginNode DirectionalLight; endNode DirectionalLight"},
    // ElevationGrid's fields have their events, as a face set's do: the grid
    // can become a mesh.
    {"ElevationGridFieldEvents", "Shape { geometry ElevationGrid { xDimension 2 solid TRUE } }",
     "beginNode Shape; beginNode ElevationGrid; beginField xDimension; value \"2\"; endField xDimension; "
     "beginField solid; value \"TRUE\"; endField solid; endNode ElevationGrid; endNode Shape"},
    {"BareBoolInCollision", "Collision { collide FALSE }",
     "beginNode Collision; endNode Collision"},

    // Each list: the single form and the bracketed form.
    {"Int32ListBracketed", "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField coordIndex; list TC_MFInt32; "
     "value \"0\"; value \"1\"; value \"2\"; value \"-1\"; list 0; endField coordIndex; "
     "endNode IndexedFaceSet; endNode Shape"},
    {"Int32ListSingleSendsNoValue", "Shape { geometry IndexedFaceSet { coordIndex 5 } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField coordIndex; endField coordIndex; "
     "endNode IndexedFaceSet; endNode Shape"},
    {"Int32ListEmpty", "Shape { geometry IndexedFaceSet { colorIndex [ ] } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField colorIndex; list TC_MFInt32; "
     "list 0; endField colorIndex; endNode IndexedFaceSet; endNode Shape"},
    {"ListSwitchBackBeforeNextField",
     "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] creaseAngle 1.5 } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField coordIndex; list TC_MFInt32; "
     "value \"0\"; value \"1\"; value \"2\"; list 0; endField coordIndex; "
     "beginField creaseAngle; value \"1.5\"; endField creaseAngle; endNode IndexedFaceSet; "
     "endNode Shape"},
    {"FloatListBracketed", "ScalarInterpolator { key [ 0 0.5 1 ] keyValue [ 1e2 -2 ] }",
     "beginNode ScalarInterpolator; list TC_MFFloat; value \"0\"; value \"0.5\"; value \"1\"; "
     "list 0; list TC_MFFloat; value \"1e2\"; value \"-2\"; list 0; endNode ScalarInterpolator"},
    {"FloatListSingle", "ScalarInterpolator { key 0.25 keyValue 7 }",
     "beginNode ScalarInterpolator; value \"0.25\"; value \"7\"; endNode ScalarInterpolator"},
    {"Vec3fListBracketed", "Coordinate { point [ 1 2 3, 4 5 6 ] }",
     "beginNode Coordinate; beginField point; list TC_MFVec3f; value \"1 2 3\"; "
     "value \"4 5 6\"; list 0; endField point; endNode Coordinate"},
    {"Vec3fListSingle", "Coordinate { point 1 2 3 }",
     "beginNode Coordinate; beginField point; value \"1 2 3\"; endField point; "
     "endNode Coordinate"},
    {"ColorListIsAVec3fList", "Background { skyColor [ 0 0 1, 1 1 1 ] groundColor 0 1 0 }",
     "beginNode Background; list TC_MFVec3f; value \"0 0 1\"; value \"1 1 1\"; list 0; "
     "value \"0 1 0\"; endNode Background"},
    {"Vec2fListSendsOnlySwitchesAfterExtrusion",
     "Shape { geometry Extrusion { crossSection [ 0 0 ] } } "
     "Shape { geometry IndexedFaceSet { texCoord TextureCoordinate { point [ 0 0, 1 1 ] } } }",
     "beginNode Shape; beginNode Extrusion; beginField crossSection; list TC_MFVec2f; value \"0 0\"; list 0; "
     "endField crossSection; endNode Extrusion; endNode Shape; beginNode Shape; beginNode IndexedFaceSet; "
     "beginField texCoord; beginNode TextureCoordinate; beginField point; list TC_MFVec2f; list 0; "
     "endField point; endNode TextureCoordinate; endField texCoord; endNode IndexedFaceSet; endNode Shape"},
    {"Vec2fListSingleSendsNothing",
     "Shape { geometry IndexedFaceSet { texCoord TextureCoordinate { point 1 1 } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField texCoord; beginNode TextureCoordinate; "
     "beginField point; endField point; endNode TextureCoordinate; endField texCoord; "
     "endNode IndexedFaceSet; endNode Shape"},
    // Extrusion's lists send their values, and so do the fields around them
    // their events: it can become a mesh.  The same list types elsewhere
    // stay silent, before and after it.
    {"ExtrusionListsSendValues",
     "Shape { geometry Extrusion { crossSection [ 0 0, 1 1 ] orientation [ 0 1 0 1 ] scale 2 2 beginCap FALSE } } "
     "OrientationInterpolator { keyValue [ 0 1 0 0 ] }",
     "beginNode Shape; beginNode Extrusion; beginField crossSection; list TC_MFVec2f; value \"0 0\"; "
     "value \"1 1\"; list 0; endField crossSection; beginField orientation; list TC_MFRotation; "
     "value \"0 1 0 1\"; list 0; endField orientation; beginField scale; value \"2 2\"; endField scale; "
     "beginField beginCap; value \"FALSE\"; endField beginCap; endNode Extrusion; endNode Shape; "
     "beginNode OrientationInterpolator; list TC_MFRotation; list 0; endNode OrientationInterpolator"},
    {"InlineUrlsSendValues", "Inline { url [ \"a.wrl\" \"b.wrl\" ] } WorldInfo { info [ \"c\" ] }",
     "beginNode Inline; beginField url; list TC_MFString; value \"a.wrl\"; value \"b.wrl\"; list 0; "
     "endField url; endNode Inline; beginNode WorldInfo; list TC_MFString; list 0; endNode WorldInfo"},
    {"Vec2fListInTextureCoordinate",
     "Shape { geometry IndexedFaceSet { texCoord TextureCoordinate { point [ 0 0, 1 0 ] } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField texCoord; "
     "beginNode TextureCoordinate; beginField point; list TC_MFVec2f; list 0; endField point; "
     "endNode TextureCoordinate; endField texCoord; endNode IndexedFaceSet; endNode Shape"},
    {"RotationListSendsOnlySwitches",
     "OrientationInterpolator { keyValue [ 0 1 0 0, 0 1 0 3.14 ] }",
     "beginNode OrientationInterpolator; list TC_MFRotation; list 0; "
     "endNode OrientationInterpolator"},
    {"RotationListSingleSendsNothing", "OrientationInterpolator { keyValue 0 1 0 1.57 }",
     "beginNode OrientationInterpolator; endNode OrientationInterpolator"},
    {"StringListSendsOnlySwitches", "WorldInfo { info [ \"a\" \"b c\" ] }",
     "beginNode WorldInfo; list TC_MFString; list 0; endNode WorldInfo"},
    {"StringListSingleSendsItsText", "WorldInfo { info \"a b\" }",
     "beginNode WorldInfo; value \"a b\"; endNode WorldInfo"},
    {"ImageIsAnInt32List",
     "Shape { appearance Appearance { texture PixelTexture { image [ 1 1 1 0xFF ] } } }",
     "beginNode Shape; beginNode Appearance; beginNode PixelTexture; list TC_MFInt32; "
     "value \"1\"; value \"1\"; value \"1\"; value \"0xFF\"; list 0; endNode PixelTexture; "
     "endNode Appearance; endNode Shape"},

    // The string action: the text between the quotes.
    {"StringValue", "WorldInfo { title \"My world\" }",
     "beginNode WorldInfo; beginField title; value \"My world\"; endField title; "
     "endNode WorldInfo"},
    {"EmptyString", "WorldInfo { title \"\" }",
     "beginNode WorldInfo; beginField title; value \"\"; endField title; endNode WorldInfo"},
    {"StringOverTwoLines", "Viewpoint { description \"one\ntwo\" }",
     "beginNode Viewpoint; beginField description; value \"one\\ntwo\"; "
     "endField description; endNode Viewpoint"},
    {"StringKeepsBraces", "Anchor { description \"a {b}\" }",
     "beginNode Anchor; value \"a {b}\"; endNode Anchor"},
    // VRML's two escapes, \" and \\, are undone; any other backslash stays.
    {"StringEscapedQuote", "WorldInfo { title \"say \\\"hi\\\"\" }",
     "beginNode WorldInfo; beginField title; value \"say \"hi\"\"; endField title; endNode WorldInfo"},
    {"StringEscapedBackslash", "Anchor { description \"a\\\\b\" }",
     "beginNode Anchor; value \"a\\b\"; endNode Anchor"},
    {"StringOtherBackslashStays", "Anchor { description \"a\\x\\n\" }",
     "beginNode Anchor; value \"a\\x\\n\"; endNode Anchor"},
    {"StringEscapedBackslashBeforeTheQuote", "Anchor { description \"a\\\\\" }",
     "beginNode Anchor; value \"a\\\"; endNode Anchor"},

    // Node lists.
    {"ChildrenBracketed", "Group { children [ Shape { } Transform { } ] }",
     "beginNode Group; beginField children; list TC_MFNode; beginNode Shape; endNode Shape; "
     "beginNode Transform; endNode Transform; list 0; endField children; endNode Group"},
    {"GroupWithOneUnbracketedChild", "Group { children Shape { } }",
     "beginNode Group; beginField children; beginNode Shape; endNode Shape; "
     "endField children; endNode Group"},
    {"ChildrenWithoutFieldEvents", "Switch { choice [ Group { } ] whichChoice 0 }",
     "beginNode Switch; list TC_MFNode; beginNode Group; endNode Group; list 0; "
     "value \"0\"; endNode Switch"},
    {"NestedListsSwitchBackInTurn",
     "Transform { children [ Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] } } ] "
     "translation 1 2 3 }",
     "beginNode Transform; beginField children; list TC_MFNode; beginNode Shape; "
     "beginNode IndexedFaceSet; beginField coordIndex; list TC_MFInt32; value \"0\"; "
     "value \"1\"; value \"2\"; list 0; endField coordIndex; endNode IndexedFaceSet; "
     "endNode Shape; list 0; endField children; beginField translation; value \"1 2 3\"; "
     "endField translation; endNode Transform"},

    // Appearance's texture: field events only for the reference form, and
    // only once the reference has been read.
    {"TextureByNull", "Shape { appearance Appearance { texture NULL } }",
     "beginNode Shape; beginNode Appearance; beginField texture; endField texture; "
     "endNode Appearance; endNode Shape"},
    {"TextureByUseIsPerformedFirst", "Shape { appearance Appearance { texture USE wood } }",
     "beginNode Shape; beginNode Appearance; use wood; beginField texture; endField texture; "
     "endNode Appearance; endNode Shape"},
    {"TextureAsNodeHasNoFieldEvents",
     "Shape { appearance Appearance { texture ImageTexture { url \"a.png\" } } }",
     "beginNode Shape; beginNode Appearance; beginNode ImageTexture; value \"a.png\"; "
     "endNode ImageTexture; endNode Appearance; endNode Shape"},
    {"TextureMovieAndMaterial",
     "Shape { appearance Appearance { material Material { shininess 0.5 } "
     "texture MovieTexture { loop TRUE } } }",
     "beginNode Shape; beginNode Appearance; beginNode Material; value \"0.5\"; "
     "endNode Material; beginNode MovieTexture; value \"TRUE\"; endNode MovieTexture; "
     "endNode Appearance; endNode Shape"},

    // Collision's proxy: one statement inside field events.
    {"CollisionProxy", "Collision { proxy Shape { } children [ ] }",
     "beginNode Collision; beginField proxy; beginNode Shape; endNode Shape; endField proxy; "
     "beginField children; list TC_MFNode; list 0; endField children; endNode Collision"},
    {"CollisionProxyByUse", "Collision { proxy USE box }",
     "beginNode Collision; beginField proxy; use box; endField proxy; endNode Collision"},

    // Sound's source.
    {"SoundSourceNode", "Sound { source AudioClip { pitch 2 } }",
     "beginNode Sound; beginNode AudioClip; value \"2\"; endNode AudioClip; endNode Sound"},
    {"SoundSourceReference", "Sound { source NULL spatialize FALSE }",
     "beginNode Sound; value \"FALSE\"; endNode Sound"},

    // Node-valued fields of IndexedFaceSet: field events around the node.
    {"ColorNodeInFaceSet", "Shape { geometry IndexedFaceSet { color Color { color [ 1 0 0 ] } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField color; beginNode Color; "
     "list TC_MFVec3f; value \"1 0 0\"; list 0; endNode Color; endField color; "
     "endNode IndexedFaceSet; endNode Shape"},
    {"NormalNodeInFaceSet", "Shape { geometry IndexedFaceSet { normal Normal { vector 0 1 0 } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField normal; beginNode Normal; "
     "beginField vector; value \"0 1 0\"; endField vector; endNode Normal; endField normal; "
     "endNode IndexedFaceSet; endNode Shape"},
    {"EmptyCoordinate", "Coordinate { }", "beginNode Coordinate; endNode Coordinate"},

    // DEF and USE relative to beginNode and endNode.
    {"DefBeforeNodeIsPendingAtBeginNode", "DEF a Transform { }",
     "def; defName a; beginNode Transform; endNode Transform"},
    {"DefAfterCloseBraceFollowsEndNode", "Transform { } DEF b Group { }",
     "beginNode Transform; endNode Transform; def; defName b; beginNode Group; endNode Group"},
    {"UseAfterCloseBraceFollowsEndNode", "Group { children [ Transform { } USE a ] }",
     "beginNode Group; beginField children; list TC_MFNode; beginNode Transform; "
     "endNode Transform; use a; list 0; endField children; endNode Group"},
    {"UseAfterListFollowsItsSwitch",
     "Group { children [ ] } USE a",
     "beginNode Group; beginField children; list TC_MFNode; list 0; endField children; "
     "endNode Group; use a"},
    {"DefInsideNodeFollowsBeginNode", "Group { children DEF c Shape { } }",
     "beginNode Group; beginField children; def; defName c; beginNode Shape; endNode Shape; "
     "endField children; endNode Group"},
    {"UseAsSingleChild", "Group { children USE a }",
     "beginNode Group; beginField children; use a; endField children; endNode Group"},
    {"UseAsTopLevelStatement", "USE a Group { }", "use a; beginNode Group; endNode Group"},
    // The exception: Coordinate, Normal and TextureCoordinate begin only once
    // the token after their brace has been read, so a DEF there comes first.
    {"CoordinateBeginsAfterNextToken", "Coordinate { DEF d }",
     "def; defName d; beginNode Coordinate; endNode Coordinate"},
    {"NormalBeginsAfterNextToken",
     "Shape { geometry IndexedFaceSet { normal Normal { DEF n vector 0 0 1 } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField normal; def; defName n; "
     "beginNode Normal; beginField vector; value \"0 0 1\"; endField vector; endNode Normal; "
     "endField normal; endNode IndexedFaceSet; endNode Shape"},
    {"TextureCoordinateBeginsAfterNextToken",
     "Shape { geometry IndexedFaceSet { texCoord TextureCoordinate { DEF t } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField texCoord; def; defName t; "
     "beginNode TextureCoordinate; endNode TextureCoordinate; endField texCoord; "
     "endNode IndexedFaceSet; endNode Shape"},
    // ... while every other node, Color included, begins at once.
    {"GroupBeginsAtOnce", "Group { DEF g }", "beginNode Group; def; defName g; endNode Group"},
    {"ColorBeginsAtOnce",
     "Shape { geometry IndexedFaceSet { color Color { DEF k color 1 1 1 } } }",
     "beginNode Shape; beginNode IndexedFaceSet; beginField color; beginNode Color; def; "
     "defName k; value \"1 1 1\"; endNode Color; endField color; endNode IndexedFaceSet; "
     "endNode Shape"},
    {"FieldBeginsBeforeItsValueIsScanned", "Transform { children DEF e Group { } }",
     "beginNode Transform; beginField children; def; defName e; beginNode Group; "
     "endNode Group; endField children; endNode Transform"},

    // What the scanner hides never reaches the grammar.
    {"SkippedConstructsSendNothing",
     "PROTO P [ ] { Group { } } Script { url \"s.js\" } ROUTE a.b TO c.d "
     "Shape { geometry PointSet { coord Coordinate { point [ 0 0 0 ] } } }",
     "beginNode Shape; endNode Shape"},
    // An escaped quote does not end a string in skipped text either, so the
    // braces and brackets after it are still the string's.
    {"EscapedQuotesInSkippedStrings",
     "Script { url \"javascript: s = \\\"}\\\"; t = '\\\\'\" } "
     "PROTO P [ field SFString s \"\\\"}\" ] { Group { } } "
     "EXTERNPROTO E [ ] [ \"a\\\"]b\" ] Shape { }",
     "beginNode Shape; endNode Shape"},
};

// Runs the test once per row, under names such as
// Rows/ParserTrace.GivesTheExpectedEvents/FieldWithEvents. Without the name function gtest would
// number the rows, and a row added in the middle would shift the names of those after it,
// upsetting filters. The explicit std::string is needed because the field is a char pointer and
// gtest expects a string from the function.
INSTANTIATE_TEST_SUITE_P(Rows, ParserTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink that wants choice events (a builder that keeps one child) hears
// Switch's choice and LOD's level as fields, each element followed by an
// empty value, and whichChoice inside its field events; the other sinks
// hear what ChildrenWithoutFieldEvents shows.  Each element's end comes
// before the next element is scanned, so a USE there falls after it.
class ChoiceTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ChoiceTrace, GivesTheExpectedEvents) {
    const TraceCase& c = GetParam();
    parsertest::ParseRun run = parseBody(c.body, true);
    EXPECT_EQ(run.result, 0) << c.body;
    EXPECT_TRUE(run.errors.empty()) << run.errors.front().message;
    EXPECT_EQ(run.trace, c.trace) << c.body;
}

const TraceCase kChoiceCases[] = {
    {"ElementsEndApart",
     "Switch { choice [ Group { } USE a NULL Shape { geometry PointSet { } } ] whichChoice 0x1 }",
     "beginNode Switch; beginField choice; list TC_MFNode; beginNode Group; endNode Group; value \"\"; "
     "use a; value \"\"; value \"\"; beginNode Shape; endNode Shape; value \"\"; list 0; endField choice; "
     "beginField whichChoice; value \"0x1\"; endField whichChoice; endNode Switch"},
    {"SingleElementWithoutBrackets", "Switch { choice USE a }",
     "beginNode Switch; beginField choice; use a; value \"\"; endField choice; endNode Switch"},
    {"EmptyList", "Switch { choice [ ] }",
     "beginNode Switch; beginField choice; list TC_MFNode; list 0; endField choice; endNode Switch"},
    {"LodLevelsAndCenter", "LOD { center 1 2 3 level [ Group { } ] range [ 5 ] }",
     "beginNode LOD; value \"1 2 3\"; beginField level; list TC_MFNode; beginNode Group; endNode Group; "
     "value \"\"; list 0; endField level; list TC_MFFloat; value \"5\"; list 0; endNode LOD"},
    {"NestedChoices", "Switch { choice Switch { choice [ USE a ] } }",
     "beginNode Switch; beginField choice; beginNode Switch; beginField choice; list TC_MFNode; use a; "
     "value \"\"; list 0; endField choice; endNode Switch; value \"\"; endField choice; endNode Switch"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ChoiceTrace, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The header's events carry the first 15 characters of the leading run of
// the file (what the header check reads; the rest is skipped, so a long
// licence comment costs nothing), and come before anything after it is
// scanned.
TEST(ParserHeader, SendsTheHeaderTextBeforeTheFirstStatement) {
    // Uses parseText because the header line itself is under test. "#VRML V2.0 utf8" is exactly 15
    // characters, so " extra", the comment line and the blank line must all be missing from the
    // value. The DEF is there as a marker: the scanner performs it on reading that token, so its
    // place in the trace shows when scanning went on.
    parsertest::ParseRun run =
        parseText("#VRML V2.0 utf8 extra\n# a comment\n\nDEF a Group { }");
    // Further text on the header line must not make the parser refuse the scene, nor leave an
    // error behind.
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.errors.empty());
    // The header is sent in the shape of a node, between a switch to -1 and a switch back to 0.
    // What matters is that "def" comes after "list 0": if the parser asked for the next token
    // before finishing the header's actions, "def" would move forward into the header's events.
    EXPECT_EQ(run.trace,
              "list -1; beginNode TC_Header; value \"#VRML V2.0 utf8\"; "
              "endNode TC_Header; list 0; def; defName a; beginNode Group; endNode Group");
}

// The lower limit of valid input: no statement at all after the header must count as an empty
// scene, not as an unexpected end of input.
TEST(ParserHeader, HeaderAloneIsAScene) {
    // Goes through parseText, not parseBody with an empty body, so that the header's events stay
    // in the trace and can be checked.
    parsertest::ParseRun run = parseText(parsertest::kHeader);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.errors.empty());
    // kHeader and headerTrace describe the same line, one as input and one as events, so a change
    // to either has to be matched in the other.
    EXPECT_EQ(run.trace, parsertest::headerTrace());
}

// A long string goes past the driver's fixed copy buffer and still arrives
// whole.
TEST(ParserStrings, LongStringArrivesWhole) {
    // The length has to stay above the size of the driver's copy buffer, or the test no longer
    // reaches the path for long strings. The filler has no quote, backslash or line break, so
    // nothing is unescaped or rewritten on the way and the value must equal the input character
    // for character.
    const std::string text(6000, 'x');
    parsertest::ParseRun run = parseBody("WorldInfo { title \"" + text + "\" }");
    // This alone would not catch a shortened string, since the scene parses just as well with one;
    // the trace comparison after it does that work.
    EXPECT_EQ(run.result, 0);
    // Spells out the complete value, so text cut off at the buffer's end, a lost or doubled
    // character where the buffer is outgrown, or the string arriving as two value events would
    // each make the comparison fail. The title field has field events, hence beginField and
    // endField around the value.
    EXPECT_EQ(run.trace, "beginNode WorldInfo; beginField title; value \"" + text +
                             "\"; endField title; endNode WorldInfo");
}

} // namespace
