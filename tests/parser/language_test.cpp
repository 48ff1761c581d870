// Acceptance of the whole language, driven by a table of VRML97 written here
// from the node reference, apart from the grammar: every node type with every
// field of its row, the value syntax of each field, the places where each
// node type may stand, and the fields that no node has.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ParseTrace.h"

namespace {

using parsertest::join;
using parsertest::parseBody;
using parsertest::ParseRun;

// ------------------------------------------------------------ value kinds

enum class Kind {
    // A kind stands for one value syntax together with the events that syntax gives, so two fields
    // of the same VRML type can need different kinds. Each kind is a key of both validSamples()
    // and invalidSamples(). The tests look it up with at(), which throws when the key is absent,
    // so a new kind needs an entry in both maps.
    SFBool, SFFloat, SFInt32, SFTime, SFRotation, SFVec3f, SFColor, SFVec2f, SFString,
    // These take one bare value or a bracketed list, and the two forms need not give matching
    // events. A bare 7 as MFInt32 gives none, while [ 1 -2 ] gives the list switch and a value
    // event for each number. For MFVec2f and MFRotation, even the bracketed form gives only the
    // list switch.
    MFFloat, MFVec3f, MFColor, MFInt32, SFImage, MFVec2f, MFRotation, MFString, MFNode,
    // The lists of Extrusion and Inline, whose elements send their values.
    MFVec2fValues, MFRotationValues, MFStringValues,
    // It shares the node and USE texts with MFNode but needs a kind of its own: MFNode's samples
    // include NULL and a bracketed list, and here the brackets must fail.
    Statement, // Collision's proxy: one node, never a bracketed list
    // For the text TRUE, SFBool expects a value event and this kind expects nothing. Giving a
    // field the wrong one of the two therefore shows up as a trace mismatch, not as a rejected
    // text.
    BareBool, // a value token named directly: no value event
    // Each of these takes one node of a fitting type, and the first invalid sample of each is a
    // node of some other type. NULL is a valid sample for all of them but CoordinateNode, whose
    // reference form is tried with USE c.
    ColorNode, CoordinateNode, NormalNode, TexCoordNode, AppearanceNode, MaterialNode,
    FontStyleNode, GeometryNode, TextureNode, TextureTransformNode, SoundSource,
};

// One accepted text and its events. The place of a sample in its list matters: front() supplies
// the value for a foreign field and for the fixed bodies, and back() supplies it for the body that
// holds a whole row twice.
struct Sample {
    // Only the value; the tests put the field name and a space before it.
    const char* text;
    // Empty when the text is accepted without any event, as NULL is for a MaterialNode. The
    // beginField and endField of the field itself are left out here, because the same kind serves
    // fields with and without them; fieldTrace() adds them. Quotes inside a string appear
    // unescaped, so the element written b \"c\" is expected as value "b "c"".
    const char* trace; // the value's own events
};

// Valid texts for each kind with the events they give.  The bracketed forms
// show the list switch around the elements.
const std::map<Kind, std::vector<Sample>>& validSamples() {
    // Built on the first call and kept for the whole run, so the references the tests take into it
    // stay valid. When adding a sample, mind which one ends up first and which last, since some
    // tests use only those two.
    static const std::map<Kind, std::vector<Sample>> samples = {
        {Kind::SFBool, {{"TRUE", "value \"TRUE\""}, {"FALSE", "value \"FALSE\""}}},
        {Kind::SFFloat, {{"1.5", "value \"1.5\""}, {"-2", "value \"-2\""}}},
        {Kind::SFInt32, {{"-3", "value \"-3\""}, {"0x1F", "value \"0x1F\""}}},
        {Kind::SFTime, {{"0.5", "value \"0.5\""}, {"10", "value \"10\""}}},
        {Kind::SFRotation, {{"0 1 0 1.57", "value \"0 1 0 1.57\""}}},
        {Kind::SFVec3f, {{"1 2 3", "value \"1 2 3\""}}},
        {Kind::SFColor, {{"1 0 0", "value \"1 0 0\""}}},
        {Kind::SFVec2f, {{"1 2", "value \"1 2\""}}},
        {Kind::SFString, {{"\"s t\"", "value \"s t\""}}},
        {Kind::MFFloat,
         {{"2.5", "value \"2.5\""},
          {"[ 1 2.5 ]", "list TC_MFFloat; value \"1\"; value \"2.5\"; list 0"},
          {"[ ]", "list TC_MFFloat; list 0"}}},
        {Kind::MFVec3f,
         {{"1 2 3", "value \"1 2 3\""},
          {"[ 1 2 3, 4 5 6 ]", "list TC_MFVec3f; value \"1 2 3\"; value \"4 5 6\"; list 0"}}},
        {Kind::MFColor,
         {{"0 0 1", "value \"0 0 1\""},
          {"[ 0 0 1 1 1 1 ]", "list TC_MFVec3f; value \"0 0 1\"; value \"1 1 1\"; list 0"}}},
        {Kind::MFInt32,
         {{"7", ""}, {"[ 1 -2 ]", "list TC_MFInt32; value \"1\"; value \"-2\"; list 0"}}},
        // Width, height, components, then width x height pixels; and the
        // bracketed list of earlier files.
        {Kind::SFImage,
         {{"0 0 0", "list TC_MFInt32; value \"0\"; value \"0\"; value \"0\"; list 0"},
          {"1 1 1 0xFF", "list TC_MFInt32; value \"1\"; value \"1\"; value \"1\"; value \"0xFF\"; list 0"},
          {"2 2 3 0xFF0000 0x00FF00\n 0x0000FF # last\n 0xFFFFFF",
           "list TC_MFInt32; value \"2\"; value \"2\"; value \"3\"; value \"0xFF0000\"; "
           "value \"0x00FF00\"; value \"0x0000FF\"; value \"0xFFFFFF\"; list 0"},
          {"[ 1 1 1 255 ]",
           "list TC_MFInt32; value \"1\"; value \"1\"; value \"1\"; value \"255\"; list 0"}}},
        {Kind::MFVec2f, {{"1 2", ""}, {"[ 1 2, 3 4 ]", "list TC_MFVec2f; list 0"}}},
        {Kind::MFRotation, {{"0 1 0 1", ""}, {"[ 0 1 0 1 1 0 0 2 ]", "list TC_MFRotation; list 0"}}},
        {Kind::MFString, {{"\"a\"", "value \"a\""}, {"[ \"a\" \"b\" ]", "list TC_MFString; list 0"}}},
        {Kind::MFVec2fValues,
         {{"1 2", "value \"1 2\""},
          {"[ 1 2, 3 4 ]", "list TC_MFVec2f; value \"1 2\"; value \"3 4\"; list 0"},
          {"[ ]", "list TC_MFVec2f; list 0"}}},
        {Kind::MFRotationValues,
         {{"0 1 0 1", "value \"0 1 0 1\""},
          {"[ 0 1 0 1 1 0 0 2 ]", "list TC_MFRotation; value \"0 1 0 1\"; value \"1 0 0 2\"; list 0"}}},
        {Kind::MFStringValues,
         {{"\"a\"", "value \"a\""},
          {"[ \"a\" \"b \\\"c\\\"\" ]", "list TC_MFString; value \"a\"; value \"b \"c\"\"; list 0"}}},
        {Kind::MFNode,
         {{"Group { }", "beginNode Group; endNode Group"},
          {"NULL", ""},
          {"[ Group { } USE x ]", "list TC_MFNode; beginNode Group; endNode Group; use x; list 0"}}},
        {Kind::Statement, {{"Shape { }", "beginNode Shape; endNode Shape"}, {"USE x", "use x"}}},
        {Kind::BareBool, {{"TRUE", ""}}},
        {Kind::ColorNode,
         {{"Color { color 1 0 0 }", "beginNode Color; value \"1 0 0\"; endNode Color"},
          {"NULL", ""}}},
        {Kind::CoordinateNode,
         {{"Coordinate { }", "beginNode Coordinate; endNode Coordinate"},
          {"Coordinate { point [ 1 2 3 ] }",
           "beginNode Coordinate; beginField point; list TC_MFVec3f; value \"1 2 3\"; list 0; "
           "endField point; endNode Coordinate"},
          {"USE c", "use c"}}},
        {Kind::NormalNode,
         {{"Normal { vector 0 1 0 }",
           "beginNode Normal; beginField vector; value \"0 1 0\"; endField vector; endNode Normal"},
          {"NULL", ""}}},
        {Kind::TexCoordNode,
         {{"TextureCoordinate { }", "beginNode TextureCoordinate; endNode TextureCoordinate"},
          {"NULL", ""}}},
        {Kind::AppearanceNode,
         {{"Appearance { }", "beginNode Appearance; endNode Appearance"}, {"NULL", ""}}},
        {Kind::MaterialNode, {{"Material { }", "beginNode Material; endNode Material"}, {"NULL", ""}}},
        {Kind::FontStyleNode,
         {{"FontStyle { }", "beginNode FontStyle; endNode FontStyle"}, {"NULL", ""}}},
        {Kind::GeometryNode,
         {{"Box { }", "beginNode Box; endNode Box"}, {"Text { }", "beginNode Text; endNode Text"},
          {"NULL", ""}}},
        // The reference form alone has field events (Appearance's texture).
        {Kind::TextureNode,
         {{"ImageTexture { }", "beginNode ImageTexture; endNode ImageTexture"},
          {"PixelTexture { }", "beginNode PixelTexture; endNode PixelTexture"},
          {"NULL", "beginField texture; endField texture"}}},
        {Kind::TextureTransformNode,
         {{"TextureTransform { }", "beginNode TextureTransform; endNode TextureTransform"},
          {"NULL", ""}}},
        {Kind::SoundSource,
         {{"AudioClip { }", "beginNode AudioClip; endNode AudioClip"},
          {"MovieTexture { }", "beginNode MovieTexture; endNode MovieTexture"},
          {"NULL", ""}}},
    };
    return samples;
}

// Texts of the wrong shape for each kind; every one must fail.
const std::map<Kind, std::vector<const char*>>& invalidSamples() {
    // Some texts stop short and others run over. As an SFFloat, "1 2" is a full value followed by
    // a 2 where a field name or the closing brace should stand. For SFImage, "2 2 3 1 2 3"
    // announces 2 x 2 = 4 pixels and gives 3, while "1 1 1 5 6" announces 1 and gives 2.
    static const std::map<Kind, std::vector<const char*>> samples = {
        {Kind::SFBool, {"1", "\"TRUE\"", "true", "[ TRUE ]"}},
        {Kind::SFFloat, {"TRUE", "1 2", "[ 1 ]"}},
        {Kind::SFInt32, {"1.5", "TRUE", "[ 1 ]"}},
        {Kind::SFTime, {"1 2", "FALSE"}},
        {Kind::SFRotation, {"1 2 3", "[ 0 1 0 1 ]", "1"}},
        {Kind::SFVec3f, {"1 2", "1 2 3 4", "[ 1 2 3 ]"}},
        {Kind::SFColor, {"1 0", "[ 1 0 0 ]"}},
        {Kind::SFVec2f, {"1", "1 2 3", "[ 1 2 ]"}},
        {Kind::SFString, {"abc", "[ \"a\" ]", "1"}},
        {Kind::MFFloat, {"1 2", "TRUE", "[ 1 2 3 }"}},
        {Kind::MFVec3f, {"1 2", "[ 1 2 ]", "[ 1 2 3 4 ]"}},
        {Kind::MFColor, {"1 2", "[ 1 2 ]"}},
        {Kind::MFInt32, {"1.5", "[ 1.5 ]", "[ +1 ]"}},
        {Kind::SFImage,
         {"0", "1 1", "1 2 3", "2 2 3 1 2 3", "1 1 1 5 6", "-1 1 1", "1 -1 1 0", "1 1 -1 0", "1.5 1 1 0",
          "[ 1.0 ]"}},
        {Kind::MFVec2f, {"1", "[ 1 2 3 ]", "[ 1 ]"}},
        {Kind::MFRotation, {"1 2 3", "[ 1 2 3 ]"}},
        {Kind::MFString, {"1", "[ 1 ]", "[ abc ]"}},
        {Kind::MFVec2fValues, {"1", "[ 1 2 3 ]", "[ 1 ]"}},
        {Kind::MFRotationValues, {"1 2 3", "[ 1 2 3 ]"}},
        {Kind::MFStringValues, {"1", "[ 1 ]", "[ abc ]"}},
        {Kind::MFNode, {"Box { }", "[ Box { } ]", "1", "[ [ ] ]"}},
        {Kind::Statement, {"[ Group { } ]", "Box { }", "[ ]"}},
        {Kind::BareBool, {"1", "[ TRUE ]"}},
        {Kind::ColorNode, {"Group { }", "1 0 0", "[ Color { color 1 0 0 } ]"}},
        {Kind::CoordinateNode, {"Normal { }", "[ 1 2 3 ]"}},
        {Kind::NormalNode, {"Coordinate { }", "0 1 0"}},
        {Kind::TexCoordNode, {"Coordinate { }", "[ 0 0 ]"}},
        {Kind::AppearanceNode, {"Material { }", "[ Appearance { } ]"}},
        {Kind::MaterialNode, {"Appearance { }", "1"}},
        {Kind::FontStyleNode, {"Text { }", "\"SERIF\""}},
        {Kind::GeometryNode, {"Transform { }", "[ Box { } ]", "Shape { }"}},
        {Kind::TextureNode, {"TextureTransform { }", "\"a.png\"", "[ ImageTexture { } ]"}},
        {Kind::TextureTransformNode, {"ImageTexture { }", "1 2"}},
        {Kind::SoundSource, {"ImageTexture { }", "\"a.wav\""}},
    };
    return samples;
}

// ------------------------------------------------------------------ nodes

// Where a node type may stand.  Each place is a text around the node and the
// events that text adds.
struct Place {
    // Opens the enclosing nodes and, unless it is empty, ends with a space, so that the node's
    // name can follow directly.
    const char* before;
    // Closes exactly the braces and brackets that `before` opens; an unbalanced pair would make
    // every text in this place fail to parse.
    const char* after;
    // Events in the recorder's form, with no separator at the end, since join() puts the parts
    // together. Whether a beginField belongs here depends on the `events` flag of the enclosing
    // field in nodes().
    const char* traceBefore;
    // The closing events for traceBefore, innermost first.
    const char* traceAfter;
};

// The node is itself the statement, so nothing surrounds it and both traces are empty. Expected
// traces built from this place rely on join() adding no separator for an empty part.
const Place kTopLevel = {"", "", "", ""};
// There is no beginField geometry here, because the geometry field of Shape is marked N in
// nodes(). The same holds for appearance below.
const Place kInGeometry = {"Shape { geometry ", " }", "beginNode Shape", "endNode Shape"};
const Place kInAppearance = {"Shape { appearance ", " }", "beginNode Shape", "endNode Shape"};
// Material needs two levels around it: Appearance is not a statement type either, so it has to
// stand in a Shape.
const Place kInMaterial = {"Shape { appearance Appearance { material ", " } }",
                           "beginNode Shape; beginNode Appearance",
                           "endNode Appearance; endNode Shape"};
// These events fit a texture given as a node. A reference in the same spot adds beginField texture
// and endField texture, which come from the NULL sample of TextureNode or, for a skipped PointSet,
// from NodePlacement.
const Place kInTexture = {"Shape { appearance Appearance { texture ", " } }",
                          "beginNode Shape; beginNode Appearance",
                          "endNode Appearance; endNode Shape"};
// Unlike texture, the textureTransform field gives no events of its own even for NULL, so this
// place serves both forms as it stands.
const Place kInTextureTransform = {"Shape { appearance Appearance { textureTransform ", " } }",
                                   "beginNode Shape; beginNode Appearance",
                                   "endNode Appearance; endNode Shape"};
// Text is a geometry node, so it stands in a Shape, and its fontStyle field is marked N, which
// leaves only the two node pairs in the trace.
const Place kInFontStyle = {"Shape { geometry Text { fontStyle ", " } }",
                            "beginNode Shape; beginNode Text", "endNode Text; endNode Shape"};
// The field events are part of this place because color is marked E in the IndexedFaceSet row. In
// IndexedLineSet the same field is marked N. If a flag changes in the table, the places that go
// through that field must change with it.
const Place kInFaceSetColor = {"Shape { geometry IndexedFaceSet { color ", " } }",
                               "beginNode Shape; beginNode IndexedFaceSet; beginField color",
                               "endField color; endNode IndexedFaceSet; endNode Shape"};
// The normal field is marked E in its row, hence the field pair inside the two node pairs.
const Place kInFaceSetNormal = {"Shape { geometry IndexedFaceSet { normal ", " } }",
                                "beginNode Shape; beginNode IndexedFaceSet; beginField normal",
                                "endField normal; endNode IndexedFaceSet; endNode Shape"};
// The texCoord field is likewise marked E, so its events enclose those of the TextureCoordinate
// node.
const Place kInFaceSetTexCoord = {"Shape { geometry IndexedFaceSet { texCoord ", " } }",
                                  "beginNode Shape; beginNode IndexedFaceSet; beginField texCoord",
                                  "endField texCoord; endNode IndexedFaceSet; endNode Shape"};

// One field of a row. Its kind selects the texts to try, and `events` decides whether fieldTrace()
// wraps the value's events. The flag belongs to the pair of node and field, not to the name:
// children has field events in Group and none in Anchor.
struct Field {
    const char* name;
    Kind kind;
    bool events; // beginField/endField around the value
};

// One row of the table: a node type, a place where it is accepted, and its complete set of fields.
// The set has to be complete, because RejectsFieldsOfOtherNodes expects every field name missing
// from it to fail.
struct Node {
    const char* name;
    // Points at one of the constants above. They last for the whole run, so the copies of a Node
    // that GoogleTest keeps as parameters can share them.
    const Place* place;
    // For the types in kFixedBody this holds exactly one field, which TakesItsBodyAsTheRowSays
    // reads with front().
    std::vector<Field> fields;
};

// As an example, size 1 2 3 in a Box is expected as beginField size; value "1 2 3"; endField size,
// whereas color 1 0 0 in a Fog, marked N, is expected as value "1 0 0" alone.
constexpr bool E = true;  // field with field events
constexpr bool N = false; // field without field events

// Color, Coordinate, Normal and TextureCoordinate have fixed bodies: their one
// field may appear once at most (Color's exactly once).
const std::set<std::string> kFixedBody = {"Color", "Coordinate", "Normal", "TextureCoordinate"};

// The one table behind both parameterized suites: NodeRow runs once per row, and NodePlacement
// tries every row in each slot.
const std::vector<Node>& nodes() {
    using K = Kind;
    // Row order has one effect: when a field name occurs in several rows with different kinds,
    // RejectsFieldsOfOtherNodes takes the kind of the first. So height is tried as the SFFloat of
    // Cone and not as the MFFloat of ElevationGrid. Node names must be unique, since they also
    // become test names.
    static const std::vector<Node> table = {
        {"Anchor", &kTopLevel,
         {{"bboxCenter", K::SFVec3f, N}, {"bboxSize", K::SFVec3f, N}, {"children", K::MFNode, N},
          {"description", K::SFString, N}, {"parameter", K::MFString, N}, {"url", K::MFString, N}}},
        {"Appearance", &kInAppearance,
         {{"material", K::MaterialNode, N}, {"texture", K::TextureNode, N},
          {"textureTransform", K::TextureTransformNode, N}}},
        {"AudioClip", &kTopLevel,
         {{"description", K::SFString, N}, {"loop", K::SFBool, N}, {"pitch", K::SFFloat, N},
          {"startTime", K::SFTime, N}, {"stopTime", K::SFTime, N}, {"url", K::MFString, N}}},
        {"Background", &kTopLevel,
         {{"backURL", K::MFString, N}, {"bottomURL", K::MFString, N},
          {"frontURL", K::MFString, N}, {"groundAngle", K::MFFloat, N},
          {"groundColor", K::MFColor, N}, {"leftURL", K::MFString, N},
          {"rightURL", K::MFString, N}, {"skyAngle", K::MFFloat, N}, {"skyColor", K::MFColor, N},
          {"topURL", K::MFString, N}}},
        {"Billboard", &kTopLevel,
         {{"axisOfRotation", K::SFVec3f, N}, {"bboxCenter", K::SFVec3f, N},
          {"bboxSize", K::SFVec3f, N}, {"children", K::MFNode, N}}},
        {"Box", &kInGeometry, {{"size", K::SFVec3f, E}}},
        {"Collision", &kTopLevel,
         {{"bboxCenter", K::SFVec3f, N}, {"bboxSize", K::SFVec3f, N}, {"children", K::MFNode, E},
          {"collide", K::BareBool, N}, {"proxy", K::Statement, E}}},
        {"Color", &kInFaceSetColor, {{"color", K::MFColor, N}}},
        {"ColorInterpolator", &kTopLevel, {{"key", K::MFFloat, N}, {"keyValue", K::MFColor, N}}},
        {"Cone", &kInGeometry,
         {{"bottom", K::SFBool, E}, {"bottomRadius", K::SFFloat, E}, {"height", K::SFFloat, E},
          {"side", K::SFBool, E}}},
        {"Coordinate", &kTopLevel, {{"point", K::MFVec3f, E}}},
        {"CoordinateInterpolator", &kTopLevel,
         {{"key", K::MFFloat, N}, {"keyValue", K::MFVec3f, N}}},
        {"Cylinder", &kInGeometry,
         {{"bottom", K::SFBool, E}, {"height", K::SFFloat, E}, {"radius", K::SFFloat, E},
          {"side", K::SFBool, E}, {"top", K::SFBool, E}}},
        {"CylinderSensor", &kTopLevel,
         {{"autoOffset", K::SFBool, N}, {"diskAngle", K::SFFloat, N}, {"enabled", K::SFBool, N},
          {"maxAngle", K::SFFloat, N}, {"minAngle", K::SFFloat, N}, {"offset", K::SFFloat, N}}},
        {"DirectionalLight", &kTopLevel,
         {{"ambientIntensity", K::SFFloat, N}, {"color", K::SFColor, N},
          {"direction", K::SFVec3f, N}, {"intensity", K::SFFloat, N}, {"on", K::BareBool, N}}},
        {"ElevationGrid", &kInGeometry,
         {{"ccw", K::SFBool, E}, {"color", K::ColorNode, E}, {"colorPerVertex", K::SFBool, E},
          {"creaseAngle", K::SFFloat, E}, {"height", K::MFFloat, E}, {"normal", K::NormalNode, E},
          {"normalPerVertex", K::SFBool, E}, {"solid", K::SFBool, E},
          {"texCoord", K::TexCoordNode, E}, {"xDimension", K::SFInt32, E},
          {"xSpacing", K::SFFloat, E}, {"zDimension", K::SFInt32, E},
          {"zSpacing", K::SFFloat, E}}},
        {"Extrusion", &kInGeometry,
         {{"beginCap", K::SFBool, E}, {"ccw", K::SFBool, E}, {"convex", K::SFBool, E},
          {"creaseAngle", K::SFFloat, E}, {"crossSection", K::MFVec2fValues, E},
          {"endCap", K::SFBool, E}, {"orientation", K::MFRotationValues, E},
          {"scale", K::MFVec2fValues, E}, {"solid", K::SFBool, E}, {"spine", K::MFVec3f, E}}},
        {"Fog", &kTopLevel,
         {{"color", K::SFColor, N}, {"fogType", K::SFString, N},
          {"visibilityRange", K::SFFloat, N}}},
        {"FontStyle", &kInFontStyle,
         {{"family", K::SFString, N}, {"horizontal", K::BareBool, N}, {"justify", K::MFString, N},
          {"language", K::SFString, N}, {"leftToRight", K::BareBool, N}, {"size", K::SFFloat, N},
          {"spacing", K::SFFloat, N}, {"style", K::SFString, N},
          {"topToBottom", K::BareBool, N}}},
        {"Group", &kTopLevel,
         {{"bboxCenter", K::SFVec3f, N}, {"bboxSize", K::SFVec3f, N},
          {"children", K::MFNode, E}}},
        {"ImageTexture", &kInTexture,
         {{"repeatS", K::SFBool, N}, {"repeatT", K::SFBool, N}, {"url", K::MFString, N}}},
        {"IndexedFaceSet", &kInGeometry,
         {{"ccw", K::SFBool, E}, {"color", K::ColorNode, E}, {"colorIndex", K::MFInt32, E},
          {"colorPerVertex", K::SFBool, E}, {"convex", K::SFBool, E},
          {"coord", K::CoordinateNode, E}, {"coordIndex", K::MFInt32, E},
          {"creaseAngle", K::SFFloat, E}, {"normal", K::NormalNode, E},
          {"normalIndex", K::MFInt32, E}, {"normalPerVertex", K::SFBool, E},
          {"solid", K::SFBool, E}, {"texCoord", K::TexCoordNode, E},
          {"texCoordIndex", K::MFInt32, E}}},
        {"IndexedLineSet", &kInGeometry,
         {{"color", K::ColorNode, N}, {"colorIndex", K::MFInt32, N},
          {"colorPerVertex", K::BareBool, N}, {"coord", K::CoordinateNode, N},
          {"coordIndex", K::MFInt32, N}}},
        {"Inline", &kTopLevel,
         {{"bboxCenter", K::SFVec3f, N}, {"bboxSize", K::SFVec3f, N}, {"url", K::MFStringValues, E}}},
        {"LOD", &kTopLevel,
         {{"center", K::SFVec3f, N}, {"level", K::MFNode, N}, {"range", K::MFFloat, N}}},
        {"Material", &kInMaterial,
         {{"ambientIntensity", K::SFFloat, N}, {"diffuseColor", K::SFColor, N},
          {"emissiveColor", K::SFColor, N}, {"shininess", K::SFFloat, N},
          {"specularColor", K::SFColor, N}, {"transparency", K::SFFloat, N}}},
        {"MovieTexture", &kInTexture,
         {{"loop", K::SFBool, N}, {"repeatS", K::SFBool, N}, {"repeatT", K::SFBool, N},
          {"speed", K::SFFloat, N}, {"startTime", K::SFTime, N}, {"stopTime", K::SFTime, N},
          {"url", K::MFString, N}}},
        {"NavigationInfo", &kTopLevel,
         {{"avatarSize", K::MFFloat, E}, {"headlight", K::BareBool, E}, {"speed", K::SFFloat, E},
          {"type", K::MFString, E}, {"visibilityLimit", K::SFFloat, E}}},
        {"Normal", &kInFaceSetNormal, {{"vector", K::MFVec3f, E}}},
        {"NormalInterpolator", &kTopLevel, {{"key", K::MFFloat, N}, {"keyValue", K::MFVec3f, N}}},
        {"OrientationInterpolator", &kTopLevel,
         {{"key", K::MFFloat, N}, {"keyValue", K::MFRotation, N}}},
        {"PixelTexture", &kInTexture,
         {{"image", K::SFImage, N}, {"repeatS", K::SFBool, N}, {"repeatT", K::SFBool, N}}},
        {"PlaneSensor", &kTopLevel,
         {{"autoOffset", K::SFBool, N}, {"enabled", K::SFBool, N},
          {"maxPosition", K::SFVec2f, N}, {"minPosition", K::SFVec2f, N},
          {"offset", K::SFVec3f, N}}},
        {"PointLight", &kTopLevel,
         {{"ambientIntensity", K::SFFloat, N}, {"attenuation", K::SFVec3f, N},
          {"color", K::SFColor, N}, {"intensity", K::SFFloat, N}, {"location", K::SFVec3f, N},
          {"on", K::BareBool, N}, {"radius", K::SFFloat, N}}},
        {"PositionInterpolator", &kTopLevel,
         {{"key", K::MFFloat, N}, {"keyValue", K::MFVec3f, N}}},
        {"ProximitySensor", &kTopLevel,
         {{"center", K::SFVec3f, N}, {"enabled", K::SFBool, N}, {"size", K::SFVec3f, N}}},
        {"ScalarInterpolator", &kTopLevel, {{"key", K::MFFloat, N}, {"keyValue", K::MFFloat, N}}},
        {"Shape", &kTopLevel,
         {{"appearance", K::AppearanceNode, N}, {"geometry", K::GeometryNode, N}}},
        {"Sound", &kTopLevel,
         {{"direction", K::SFVec3f, N}, {"intensity", K::SFFloat, N},
          {"location", K::SFVec3f, N}, {"maxBack", K::SFFloat, N}, {"maxFront", K::SFFloat, N},
          {"minBack", K::SFFloat, N}, {"minFront", K::SFFloat, N}, {"priority", K::SFFloat, N},
          {"source", K::SoundSource, N}, {"spatialize", K::SFBool, N}}},
        {"Sphere", &kInGeometry, {{"radius", K::SFFloat, E}}},
        {"SphereSensor", &kTopLevel,
         {{"autoOffset", K::SFBool, N}, {"enabled", K::SFBool, N},
          {"offset", K::SFRotation, N}}},
        {"SpotLight", &kTopLevel,
         {{"ambientIntensity", K::SFFloat, N}, {"attenuation", K::SFVec3f, N},
          {"beamWidth", K::SFFloat, N}, {"color", K::SFColor, N}, {"cutOffAngle", K::SFFloat, N},
          {"direction", K::SFVec3f, N}, {"intensity", K::SFFloat, N},
          {"location", K::SFVec3f, N}, {"on", K::BareBool, N}, {"radius", K::SFFloat, N}}},
        {"Switch", &kTopLevel, {{"choice", K::MFNode, N}, {"whichChoice", K::SFInt32, N}}},
        {"Text", &kInGeometry,
         {{"fontStyle", K::FontStyleNode, N}, {"length", K::MFFloat, N},
          {"maxExtent", K::SFFloat, N}, {"string", K::MFString, N}}},
        {"TextureCoordinate", &kInFaceSetTexCoord, {{"point", K::MFVec2f, E}}},
        {"TextureTransform", &kInTextureTransform,
         {{"center", K::SFVec2f, N}, {"rotation", K::SFFloat, N}, {"scale", K::SFVec2f, N},
          {"translation", K::SFVec2f, E}}},
        {"TimeSensor", &kTopLevel,
         {{"cycleInterval", K::SFTime, N}, {"enabled", K::SFBool, N}, {"loop", K::SFBool, N},
          {"startTime", K::SFTime, N}, {"stopTime", K::SFTime, N}}},
        {"TouchSensor", &kTopLevel, {{"enabled", K::SFBool, N}}},
        {"Transform", &kTopLevel,
         {{"bboxCenter", K::SFVec3f, N}, {"bboxSize", K::SFVec3f, N}, {"center", K::SFVec3f, E},
          {"children", K::MFNode, E}, {"rotation", K::SFRotation, E}, {"scale", K::SFVec3f, E},
          {"scaleOrientation", K::SFRotation, E}, {"translation", K::SFVec3f, E}}},
        {"Viewpoint", &kTopLevel,
         {{"description", K::SFString, E}, {"fieldOfView", K::SFFloat, E},
          {"jump", K::BareBool, E}, {"orientation", K::SFRotation, E},
          {"position", K::SFVec3f, E}}},
        {"VisibilitySensor", &kTopLevel,
         {{"center", K::SFVec3f, N}, {"enabled", K::SFBool, N}, {"size", K::SFVec3f, N}}},
        {"WorldInfo", &kTopLevel, {{"info", K::MFString, N}, {"title", K::SFString, E}}},
    };
    return table;
}

// The smallest valid text of a node.
std::string minimalNode(const std::string& name) {
    // Color is the exception because an empty Color body is itself an error. With "Color { }", the
    // placement test would see a rejection in every slot, including those that do take a Color.
    return name == "Color" ? "Color { color 1 0 0 }" : name + " { }";
}

// Must stay in step with minimalNode(), since the placement test pairs the two. The value of Color
// stands without field events because its color field is marked N.
std::string minimalTrace(const std::string& name) {
    if (name == "Color") return "beginNode Color; value \"1 0 0\"; endNode Color";
    return "beginNode " + name + "; endNode " + name;
}

// A node of type `n` holding `body`, in its place, and the events expected.
std::string inPlace(const Node& n, const std::string& body) {
    // With Box and the body size 1 2 3 this gives "Shape { geometry Box { size 1 2 3 } }". The
    // first operand is made a std::string because two character pointers cannot be added.
    return std::string(n.place->before) + n.name + " { " + body + " }" + n.place->after;
}

// The counterpart of inPlace(), nested the same way. For the Box with size 1 2 3 the result is
// beginNode Shape; beginNode Box; beginField size; value "1 2 3"; endField size; endNode Box;
// endNode Shape. The place's events and the body's may each be empty.
std::string traceInPlace(const Node& n, const std::string& bodyTrace) {
    return join({n.place->traceBefore, std::string("beginNode ") + n.name, bodyTrace,
                 std::string("endNode ") + n.name, n.place->traceAfter});
}

// A field with events keeps its pair even when the value gives nothing: coordIndex 7 in an
// IndexedFaceSet is expected as beginField coordIndex; endField coordIndex. Without events the
// result is the value's own trace, which may be the empty string.
std::string fieldTrace(const Field& f, const std::string& valueTrace) {
    if (!f.events) return valueTrace;
    return join({std::string("beginField ") + f.name, valueTrace,
                 std::string("endField ") + f.name});
}

// Text for failure messages only. It puts the result, the whole trace and every error record
// together, so that a failed case can be understood without running it again.
std::string describe(const ParseRun& run) {
    std::string out = "result " + std::to_string(run.result) + ", trace: " + run.trace;
    for (const auto& e : run.errors)
        out += "\n  record kind " + std::to_string(e.kind) + " line " + std::to_string(e.line) +
               ": " + e.message;
    return out;
}

// Acceptance takes three things: result 0, no error record, and exactly the expected events. They
// are checked with EXPECT, so one failure does not hide the others. Every message carries the
// body, because a single test calls this for many texts from the same line.
void expectAccepted(const std::string& body, const std::string& trace) {
    ParseRun run = parseBody(body);
    EXPECT_EQ(run.result, 0) << body << "\n" << describe(run);
    EXPECT_TRUE(run.errors.empty()) << body << "\n" << describe(run);
    // The comparison covers the full trace, so a missing, extra or misplaced event fails even when
    // the text is accepted.
    EXPECT_EQ(run.trace, trace) << body;
}

// Counts a text as rejected when the result is 1 and there is exactly one record, of the syntax
// error kind. The trace is not compared, so events sent before the error was met do not matter
// here.
void expectRejected(const std::string& body) {
    ParseRun run = parseBody(body);
    EXPECT_EQ(run.result, 1) << body << "\n" << describe(run);
    // This has to be an ASSERT, since the next line reads errors[0], which does not exist in an
    // empty list. It leaves only this helper; the loop in the calling test goes on with its next
    // text.
    ASSERT_EQ(run.errors.size(), 1u) << body << "\n" << describe(run);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError) << body;
}

// ------------------------------------------------------- per-node checks

class NodeRow : public ::testing::TestWithParam<Node> {};

// Every field of the row, with every valid form of its value, alone in its
// node: accepted, with field events exactly where the row has them.
TEST_P(NodeRow, AcceptsEachFieldOfItsRow) {
    const Node& n = GetParam();
    // Each text holds a single field, so a failure points to one field and one form. For shininess
    // with 1.5 the text is "Shape { appearance Appearance { material Material { shininess 1.5 } }
    // }", and the value event is expected directly inside the Material pair.
    for (const Field& f : n.fields)
        for (const Sample& s : validSamples().at(f.kind))
            expectAccepted(inPlace(n, std::string(f.name) + " " + s.text),
                           traceInPlace(n, fieldTrace(f, s.trace)));
}

// Every field with a value of the wrong shape: rejected.
TEST_P(NodeRow, RejectsWrongValueShapes) {
    // The place and the field name are the ones that AcceptsEachFieldOfItsRow shows to work, which
    // leaves the value as the cause of the rejection, as in "Shape { geometry Box { size 1 2 } }".
    const Node& n = GetParam();
    for (const Field& f : n.fields)
        for (const char* bad : invalidSamples().at(f.kind))
            expectRejected(inPlace(n, std::string(f.name) + " " + bad));
}

// Every field keyword that is not in the row (with a value that would suit it
// elsewhere), and the two Script-only field names: rejected.
TEST_P(NodeRow, RejectsFieldsOfOtherNodes) {
    const Node& n = GetParam();
    // Holds std::string and not const char*, so that names are compared by their characters and
    // not by address.
    std::set<std::string> own;
    for (const Field& f : n.fields) own.insert(f.name);
    // The foreign names already used. Many names recur across rows, bboxCenter for instance, and
    // one attempt per node type is enough.
    std::set<std::string> tried;
    for (const Node& other : nodes())
        for (const Field& f : other.fields) {
            // The order of the two tests matters: a name of this row stops at the first and never
            // enters `tried`, so the count checked below covers foreign names only. insert()
            // reports false in `second` when the name was already there.
            if (own.count(f.name) || !tried.insert(f.name).second) continue;
            // The value is valid for the field where it belongs, so only the field name can be at
            // fault. For Box, one of these texts is "Shape { geometry Box { height 1.5 } }".
            expectRejected(inPlace(n, std::string(f.name) + " " +
                                          validSamples().at(f.kind).front().text));
        }
    // The table has 127 distinct field names and its longest row, IndexedFaceSet, has 14, so at
    // least 113 remain for any node type. A count of 100 or less would mean that the loop had
    // skipped names or that rows had been lost.
    EXPECT_GT(tried.size(), 100u); // the table covers the field vocabulary
    // No row contains these two names, so the loop above never tries them.
    expectRejected(inPlace(n, "directOutput TRUE"));
    expectRejected(inPlace(n, "mustEvaluate TRUE"));
    // Field names are case-sensitive: this must fail even for Group, which does have a children
    // field.
    expectRejected(inPlace(n, "Children [ ]"));
}

// Fields in any order, each twice, in one body; the fixed bodies instead take
// their field once (Color exactly once) and an empty body where allowed.
TEST_P(NodeRow, TakesItsBodyAsTheRowSays) {
    const Node& n = GetParam();
    // The types with a fixed body go their own way and return early, because the general part
    // repeats every field, which they do not allow.
    if (kFixedBody.count(n.name)) {
        const Field& f = n.fields.front();
        // The first sample is a bare value, so the doubled text for a Coordinate is "point 1 2 3
        // point 1 2 3". Each half is accepted alone in AcceptsEachFieldOfItsRow, so the repetition
        // is what must fail.
        const Sample& s = validSamples().at(f.kind).front();
        const std::string one = std::string(f.name) + " " + s.text;
        expectRejected(inPlace(n, one + " " + one));
        // The name is made a std::string because comparing a character pointer with a literal
        // would compare addresses.
        if (std::string(n.name) == "Color")
            expectRejected(inPlace(n, ""));
        else
            expectAccepted(inPlace(n, ""), traceInPlace(n, ""));
        return;
    }
    // An empty body is valid for every other type, and only the node's own pair is expected inside
    // its place.
    expectAccepted(inPlace(n, ""), traceInPlace(n, ""));
    std::vector<std::string> texts, traces;
    // With the fields key and keyValue, the two rounds give the order key, keyValue, keyValue,
    // key. So the last field of a row is followed directly by its own repetition, and every other
    // field comes back after different ones.
    for (int round = 0; round < 2; ++round) {
        // The second round runs the row backwards.
        std::vector<Field> order = n.fields;
        // Reverses the local copy; the row itself is const and shared by all tests.
        if (round) std::reverse(order.begin(), order.end());
        for (const Field& f : order) {
            // The last sample is often a list or a reference, so this body also shows that the
            // next field name is recognized after a closing bracket, NULL or USE c.
            const Sample& s = validSamples().at(f.kind).back();
            texts.push_back(std::string(f.name) + " " + s.text);
            // Added in step with `texts`: the events have to come in the order of the body, and a
            // repeated field sends its events again.
            traces.push_back(fieldTrace(f, s.trace));
        }
    }
    std::string body;
    // Puts a space between the fields and none before the first.
    for (const std::string& t : texts) body += (body.empty() ? "" : " ") + t;
    // Some entries of `traces` are empty, such as that of a BareBool field without field events,
    // so this too relies on join() skipping empty parts.
    expectAccepted(inPlace(n, body), traceInPlace(n, join(traces)));
}

// Names each test after its node type, so that a failure or a filter shows Box and not an index.
// GoogleTest needs these names to be unique and made of letters and digits, which the names in the
// table are.
INSTANTIATE_TEST_SUITE_P(VRML97, NodeRow, ::testing::ValuesIn(nodes()),
                         [](const auto& info) { return std::string(info.param.name); });

// The other tests walk the rows that exist and would not notice one that had been dropped; this
// count does.
TEST(NodeTable, HoldsEveryNodeTypeButPointSet) {
    // 53 VRML97 node types; PointSet never reaches the grammar (the scanner
    // skips it and returns a node reference).
    EXPECT_EQ(nodes().size(), 52u);
}

// ------------------------------------------------------------- placement

// The node types that may stand as statements, and those allowed only in
// fields, each in every place that takes a node.
const std::set<std::string> kStatementTypes = {
    "Anchor", "AudioClip", "Background", "Billboard", "Collision", "ColorInterpolator",
    "Coordinate", "CoordinateInterpolator", "CylinderSensor", "DirectionalLight", "Fog", "Group",
    "Inline", "LOD", "NavigationInfo", "NormalInterpolator", "OrientationInterpolator",
    "PlaneSensor", "PointLight", "PositionInterpolator", "ProximitySensor", "ScalarInterpolator",
    "Shape", "Sound", "SphereSensor", "SpotLight", "Switch", "TimeSensor", "TouchSensor",
    "Transform", "Viewpoint", "VisibilitySensor", "WorldInfo"};

// A spot that takes a node, with the complete set of types it accepts. Every type not in the set
// is expected to be rejected there, so a type left out by mistake fails as well as one added by
// mistake.
struct Slot {
    const char* name;
    // Held by value and not by pointer as in Node, since several slots write their place directly
    // in the table.
    Place place;
    // The names must be spelled as in nodes(). NodePlacement looks up only names from that table,
    // so an entry unknown to it would have no effect.
    std::set<std::string> accepts;
};

// Covers more spots than the places used by nodes(). The same field name can appear under
// different nodes, since its events differ: coord has a field pair in IndexedFaceSet and none in
// IndexedLineSet.
const std::vector<Slot>& slots() {
    // The first six slots all take the statement types: alone, after another node, as a single
    // child, in a child list, as a LOD level and as a proxy. The events around them still differ,
    // because level is marked N in nodes() while children of Group and proxy are marked E.
    static const std::vector<Slot> table = {
        {"TopLevel", kTopLevel, kStatementTypes},
        {"TopLevelAfterAnother", {"Group { } ", "", "beginNode Group; endNode Group", ""},
         kStatementTypes},
        {"GroupChild",
         {"Group { children ", " }", "beginNode Group; beginField children",
          "endField children; endNode Group"},
         kStatementTypes},
        {"GroupChildList",
         {"Group { children [ ", " ] }", "beginNode Group; beginField children; list TC_MFNode",
          "list 0; endField children; endNode Group"},
         kStatementTypes},
        {"LodLevel", {"LOD { level ", " }", "beginNode LOD", "endNode LOD"}, kStatementTypes},
        {"CollisionProxy",
         {"Collision { proxy ", " }", "beginNode Collision; beginField proxy",
          "endField proxy; endNode Collision"},
         kStatementTypes},
        {"Geometry", kInGeometry,
         {"Box", "Cone", "Cylinder", "ElevationGrid", "Extrusion", "IndexedFaceSet",
          "IndexedLineSet", "Sphere", "Text"}},
        {"Appearance", kInAppearance, {"Appearance"}},
        {"Material", kInMaterial, {"Material"}},
        {"Texture", kInTexture, {"ImageTexture", "MovieTexture", "PixelTexture"}},
        {"TextureTransform", kInTextureTransform, {"TextureTransform"}},
        {"FontStyle", kInFontStyle, {"FontStyle"}},
        {"FaceSetColor", kInFaceSetColor, {"Color"}},
        {"FaceSetCoord",
         {"Shape { geometry IndexedFaceSet { coord ", " } }",
          "beginNode Shape; beginNode IndexedFaceSet; beginField coord",
          "endField coord; endNode IndexedFaceSet; endNode Shape"},
         {"Coordinate"}},
        {"LineSetCoord",
         {"Shape { geometry IndexedLineSet { coord ", " } }",
          "beginNode Shape; beginNode IndexedLineSet", "endNode IndexedLineSet; endNode Shape"},
         {"Coordinate"}},
        {"FaceSetNormal", kInFaceSetNormal, {"Normal"}},
        {"ElevationGridNormal",
         {"Shape { geometry ElevationGrid { normal ", " } }",
          "beginNode Shape; beginNode ElevationGrid; beginField normal",
          "endField normal; endNode ElevationGrid; endNode Shape"},
         {"Normal"}},
        {"FaceSetTexCoord", kInFaceSetTexCoord, {"TextureCoordinate"}},
        {"SoundSource", {"Sound { source ", " }", "beginNode Sound", "endNode Sound"},
         {"AudioClip", "MovieTexture"}},
    };
    return table;
}

// Runs once per slot, and each run tries the whole node table in that slot, so one failing test
// can report several node types.
class NodePlacement : public ::testing::TestWithParam<Slot> {};

// Each slot against every node type: accepted exactly when the slot takes it.
TEST_P(NodePlacement, AcceptsExactlyItsNodeTypes) {
    // The slot's name is more than a label: the PointSet check at the end compares it with
    // "Texture" to expect the field pair that a texture reference gives. Renaming that slot means
    // changing the comparison too.
    const Slot& slot = GetParam();
    for (const Node& n : nodes()) {
        // The node has the smallest body that is valid for it, so acceptance depends on the place
        // alone.
        const std::string body =
            std::string(slot.place.before) + minimalNode(n.name) + slot.place.after;
        // A type can be accepted in several slots. AudioClip is a statement and also a sound
        // source; there the text is "Sound { source AudioClip { } }", expected as the AudioClip
        // pair inside the Sound pair.
        if (slot.accepts.count(n.name)) {
            expectAccepted(body, join({slot.place.traceBefore, minimalTrace(n.name),
                                       slot.place.traceAfter}));
        } else {
            // For Material in the Texture slot the text is "Shape { appearance Appearance {
            // texture Material { } } }": a well-formed node, but of a type that the field does not
            // take.
            expectRejected(body);
        }
    }
    // A skipped PointSet is a node reference, which every slot takes.
    expectAccepted(std::string(slot.place.before) + "PointSet { coord Coordinate { } }" +
                       slot.place.after,
                   std::string(slot.name) == "Texture"
                       ? join({slot.place.traceBefore, "beginField texture; endField texture",
                               slot.place.traceAfter})
                       : join({slot.place.traceBefore, slot.place.traceAfter}));
}

// The slot names become test names, so they too must be unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Slots, NodePlacement, ::testing::ValuesIn(slots()),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the tables against each other and parses nothing. Of the 52 node types, 33 are
// statements, and the other 19 must each be accepted by at least one slot; otherwise NodePlacement
// would only ever expect them to fail.
TEST(NodePlacementTable, StatementTypesAndFieldOnlyTypesSplitTheNodes) {
    std::set<std::string> all;
    for (const Node& n : nodes()) all.insert(n.name);
    // The count catches a type dropped from the set, and the loop after it catches a name that is
    // not in nodes().
    EXPECT_EQ(kStatementTypes.size(), 33u);
    for (const std::string& s : kStatementTypes) EXPECT_TRUE(all.count(s)) << s;
    // Every other node type is taken by some field slot.
    for (const std::string& name : all) {
        // Statement types need no search, since the slots that use kStatementTypes accept them
        // all.
        if (kStatementTypes.count(name)) continue;
        bool somewhere = false;
        // Collects over all slots, so one that accepts the type is enough, and being accepted by
        // several, as MovieTexture is, does no harm.
        for (const Slot& slot : slots()) somewhere |= slot.accepts.count(name) > 0;
        EXPECT_TRUE(somewhere) << name;
    }
}

} // namespace
