// Whole files through hpsReadVRMLFile: each row is a VRML text and the scene,
// error records and console lines it must give (summary grammar in
// SceneSummary.h).  Rows are grouped by what they exercise; a row's name
// says the case.
#include <gtest/gtest.h>

#include <string>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";

// An aggregate filled by position, so the order of the fields matters. The last two strings tell
// the console streams apart: a USE of an unknown name is expected as the fifth value (standard
// output), while the warnings about ignored faces are the sixth (standard error), which is why
// those rows pass an extra "" before the warning.
struct SceneRow {
    const char* name;
    const char* body;    // follows the header line (line 2 on)
    // The outermost Sep is the root itself, so a file that builds nothing gives "Sep", while
    // "null" means that no scene came back. Transform values at their defaults are left out: a
    // scale taken as 1 shows no s(...).
    const char* summary; // expected scene summary
    // Records read Kind@line:text, joined by "; " in the order they were made. The text after the
    // colon is empty for conversion and scale problems and holds the offending input for syntax
    // and header errors.
    const char* errors;  // expected error records
    // The default asserts silence; it does not skip the check. A row that leaves out both console
    // strings fails as soon as the read prints anything on either stream.
    const char* out = ""; // expected standard output
    const char* err = ""; // expected standard error
};

// The fixture adds nothing of its own. It exists so that several INSTANTIATE_TEST_SUITE_P groups
// can share one test body, with the group name as prefix:
// Structure/SceneRows.ReadsToSceneAndRecords/EmptyFile.
class SceneRows : public testing::TestWithParam<SceneRow> {};

// The strings are compared whole, so a changed number format, an extra blank or a different order
// of siblings or records fails the row.
TEST_P(SceneRows, ReadsToSceneAndRecords) {
    const SceneRow& row = GetParam();
    // The conversion to std::string is needed because two C strings cannot be added. No options
    // are passed, so faces of four corners are ignored with a warning here, as the
    // WithNonTriangles row expects.
    const ReadResult r = readText(std::string(kHeader) + row.body);
    // EXPECT rather than ASSERT, so one run of a failing row shows all the strings that differ; a
    // wrong scene is often explained by the record or warning that came with it.
    EXPECT_EQ(r.summary, row.summary);
    EXPECT_EQ(r.errors, row.errors);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
}

// GoogleTest takes letters and digits in a parameter name and wants each name once per
// instantiation, so a new row needs a name of that form that its own group does not yet use.
std::string rowName(const testing::TestParamInfo<SceneRow>& info) { return info.param.name; }

// --- grouping, shapes and where they hang ------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Structure, SceneRows,
    testing::Values(
        SceneRow{"EmptyFile", "", "Sep", ""},
        SceneRow{"TransformWithSphere",
                 "Transform { translation 1 2 3 children [ Shape { geometry Sphere { radius 2 } } ] }",
                 "Sep[Sep t(1 2 3)[Sphere(2 2)]]", ""},
        SceneRow{"GroupAndCollisionAreSeparators",
                 "Group { children [ Collision { children [ Shape { geometry Box { } } ] } ] }",
                 "Sep[Sep[Sep[Box(2 2 2)]]]", ""},
        SceneRow{"GeometryHangsUnderNearestGroupingNode",
                 "Transform { children [ Shape { appearance Appearance { material Material { } } "
                 "geometry Box { } } ] }",
                 "Sep[Sep[Box(2 2 2)]]", ""},
        SceneRow{"NonGroupingNodesPassThrough",
                 "Group { children [ Anchor { children [ Billboard { children [ "
                 "Shape { geometry Cone { } } ] } ] } ] }",
                 "Sep[Sep[Cone(1 2 1.11803)]]", ""},
        SceneRow{"SwitchAttachesEveryChoice",
                 "Switch { whichChoice 0 choice [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] }",
                 "Sep[Box(2 2 2) Sphere(1 1)]", ""},
        SceneRow{"LodAttachesEveryLevel",
                 "LOD { range [ 10 ] level [ Shape { geometry Cylinder { } } Shape { geometry Cone { } } ] }",
                 "Sep[Cyl(1 2 1.41421) Cone(1 2 1.11803)]", ""},
        SceneRow{"SiblingsAfterNestedGroup",
                 "Transform { children [ Group { children [ Shape { geometry Box { } } ] } "
                 "Shape { geometry Sphere { } } ] } Shape { geometry Cone { } }",
                 "Sep[Sep[Sep[Box(2 2 2)] Sphere(1 1)] Cone(1 2 1.11803)]", ""},
        SceneRow{"WorldInfoTitleNamesRoot", "WorldInfo { info [ \"x\" ] title \"My world\" }",
                 "Sep#My world", ""},
        SceneRow{"WorldInfoTitleUnescaped", "WorldInfo { title \"say \\\"hi\\\" \\\\o/ \\x\" }",
                 "Sep#say \"hi\" \\o/ \\x", ""},
        SceneRow{"OtherNodesCreateNothing",
                 "Viewpoint { position 0 0 10 } DirectionalLight { direction 0 -1 0 } "
                 "NavigationInfo { type \"EXAMINE\" } Background { skyColor 0 0 1 }",
                 "Sep", ""},
        // VRML97 spells the image fields with "Url"; files also use "URL".
        SceneRow{"BackgroundUrlFieldsInBothSpellings",
                 "Background { frontUrl [ \"f.gif\" ] backUrl \"b.gif\" leftUrl [ ] rightUrl [ \"r.gif\" ]\n"
                 "topUrl \"t.gif\" bottomUrl [ \"u.gif\" ] frontURL \"F.gif\" backURL [ ] leftURL \"l.gif\"\n"
                 "rightURL [ ] topURL [ ] bottomURL \"U.gif\" } Shape { geometry Box { } }",
                 "Sep[Box(2 2 2)]", ""},
        SceneRow{"BackgroundUrlInAnotherCaseIsNoField", "Background { backurl [ ] }", "null",
                 "SyntaxError@2:backurl"}),
    rowName);

// --- primitive sizes and bounding radii ----------------------------------------

// Cone bound 0.5 * sqrt(r^2 + h^2), cylinder bound sqrt(r^2 + h^2 / 4), each
// taken with the other dimension as it stands when the field arrives.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SceneRows,
    testing::Values(
        SceneRow{"BoxSize", "Shape { geometry Box { size 1 2 3 } }", "Sep[Box(1 2 3)]", ""},
        SceneRow{"SphereRadiusSetsBound", "Shape { geometry Sphere { radius 2 } }", "Sep[Sphere(2 2)]", ""},
        SceneRow{"ConeRadiusThenHeight", "Shape { geometry Cone { bottomRadius 3 height 4 } }",
                 "Sep[Cone(3 4 2.5)]", ""},
        SceneRow{"ConeHeightThenRadius", "Shape { geometry Cone { height 4 bottomRadius 3 } }",
                 "Sep[Cone(3 4 2.5)]", ""},
        SceneRow{"ConeRadiusOnlyUsesDefaultHeight", "Shape { geometry Cone { bottomRadius 3 } }",
                 "Sep[Cone(3 2 1.80278)]", ""},
        SceneRow{"ConeHeightOnlyUsesDefaultRadius", "Shape { geometry Cone { height 4 } }",
                 "Sep[Cone(1 4 2.06155)]", ""},
        SceneRow{"CylinderRadiusThenHeight", "Shape { geometry Cylinder { radius 1 height 2 } }",
                 "Sep[Cyl(1 2 1.41421)]", ""},
        SceneRow{"CylinderRadiusOnlyUsesDefaultHeight", "Shape { geometry Cylinder { radius 3 } }",
                 "Sep[Cyl(3 2 3.16228)]", ""},
        SceneRow{"CylinderHeightOnlyUsesDefaultRadius", "Shape { geometry Cylinder { height 4 } }",
                 "Sep[Cyl(1 4 2.23607)]", ""},
        SceneRow{"CylinderOtherFieldsPassedOver",
                 "Shape { geometry Cylinder { bottom FALSE side TRUE top FALSE radius 2 } }",
                 "Sep[Cyl(2 2 2.23607)]", ""},
        SceneRow{"HexIntegerAsFloat", "Shape { geometry Sphere { radius 0x1F } }", "Sep[Sphere(31 31)]", ""}),
    rowName);

// --- Transform fields -----------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    TransformFields, SceneRows,
    testing::Values(
        SceneRow{"CenterRotationTranslation",
                 "Transform { center 1 0 0 rotation 0 1 0 1.5 translation 0 0 5 }",
                 "Sep[Sep t(0 0 5) c(1 0 0) r(0 1 0 1.5)]", ""},
        SceneRow{"UniformScale", "Transform { scale 2 2 2 }", "Sep[Sep s(2)]", ""},
        SceneRow{"NearlyUniformScaleCountsAsUniform", "Transform { scale 1 1.0005 1 }", "Sep[Sep]", ""},
        SceneRow{"NonUniformScaleTakesMeanAndIsReported", "Transform { scale 1 2 3 }", "Sep[Sep s(2)]",
                 "NonUniformScaleOnNonLeaf@2:"},
        SceneRow{"ScaleJustOutsideTolerance", "Transform { scale 1 1.0011 1 }", "Sep[Sep s(1.00037)]",
                 "NonUniformScaleOnNonLeaf@2:"},
        SceneRow{"ScaleOrientationReportedEvenWhenIdentity", "Transform { scaleOrientation 0 0 1 0 }",
                 "Sep[Sep]", "ScaleOrientationNotSupported@2:",
                 "ERROR: cannot set scale orientation in transform.\n"},
        // Field order carries no meaning in VRML: fields after children still
        // move the Transform, not the node attached last inside it.
        SceneRow{"FieldsAfterChildrenApplyToTransform",
                 "Transform { children [ Shape { geometry Sphere { radius 1 } } ] translation 1 2 3 "
                 "scale 2 2 2 }",
                 "Sep[Sep t(1 2 3) s(2)[Sphere(1 1)]]", ""},
        SceneRow{"FieldsAfterNestedTransformApplyToOuter",
                 "Transform { children [ Transform { translation 0 1 0 } ] translation 5 0 0 }",
                 "Sep[Sep t(5 0 0)[Sep t(0 1 0)]]", ""},
        SceneRow{"FieldsAfterUseApplyToTransform",
                 "Shape { geometry DEF G Sphere { radius 3 } } "
                 "Transform { children [ Shape { geometry USE G } ] rotation 1 0 0 2 }",
                 "Sep[Sphere#G(3 3) Sep r(1 0 0 2)[Sphere#G(3 3)]]", ""}),
    rowName);

// --- DEF and USE ----------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    DefUse, SceneRows,
    testing::Values(
        SceneRow{"DefNamesTransform", "DEF A Transform { }", "Sep[Sep#A]", ""},
        SceneRow{"DefNamesPrimitive", "Shape { geometry DEF Ball Sphere { } }", "Sep[Sphere#Ball(1 1)]", ""},
        // Shape attaches nothing, so its name goes to no host node; a USE of
        // it attaches a copy of what its geometry built.
        SceneRow{"UseOfADefdShapeCopiesItsGeometry",
                 "DEF S Shape { geometry Box { size 1 2 3 } } Transform { children [ USE S ] }",
                 "Sep[Box(1 2 3) Sep[Box(1 2 3)]]", ""},
        SceneRow{"UseOfADefdShapeKeepsItsGeometrysName",
                 "DEF S Shape { geometry DEF B Sphere { } } Group { children USE S }",
                 "Sep[Sphere#B(1 1) Sep[Sphere#B(1 1)]]", ""},
        SceneRow{"UseOfAShapeWithoutGeometryBuildsNothing", "DEF S Shape { } Group { children [ USE S ] }",
                 "Sep[Sep]", ""},
        // A name given to a node that builds no host node is no loss when used.
        SceneRow{"UseOfAMaterialIsSilent",
                 "Shape { appearance Appearance { material DEF M Material { } } geometry Box { } } "
                 "Shape { appearance Appearance { material USE M } geometry Sphere { } }",
                 "Sep[Box(2 2 2) Sphere(1 1)]", ""},
        // Exporters share a mesh's Coordinate or Normal through DEF and USE.
        SceneRow{"CoordUseAcrossTwoFaceSets",
                 "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                 "coordIndex [ 0 1 2 ] } } "
                 "Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 2 1 0 -1 0 1 2 ] } }",
                 "Sep[Mesh(v3 t1) Mesh(v3 t2)]", ""},
        SceneRow{"CoordDefinedInALineSet",
                 "Shape { geometry IndexedLineSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                 "coordIndex [ 0 1 ] } } Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 ] } }",
                 "Sep[Mesh(v3 t1)]", ""},
        // A PointSet builds nothing, but the Coordinate DEF'd in its coord
        // field is kept as one in a line set is.
        SceneRow{"CoordDefinedInAPointSet",
                 "Shape { geometry PointSet { coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } } "
                 "Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 0 1 2 ] } }",
                 "Sep[Mesh(v3 t1)]", ""},
        SceneRow{"CoordDefinedInAPointSetAmongJunk",
                 "Shape { geometry PointSet { junk [ { x } ] \"}\" 1 2 color DEF K Color { color [ 1 0 0 ] }\n"
                 "coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } more } } "
                 "Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 0 1 2 ] } }",
                 "Sep[Mesh(v3 t1)]", ""},
        // Junk inside its list ends it: the points before are kept, and
        // the rest of the PointSet is skipped as before.
        SceneRow{"CoordDefinedInAPointSetEndsAtJunk",
                 "Shape { geometry PointSet { coord DEF P Coordinate { point [ 0 0 0, 1 0 0 x 0 1 0 ] } } } "
                 "Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 0 1 2 -1 1 0 1 ] } }",
                 "Sep[Mesh(v2 t1)]", "", "",
                 "WARNING: Ignored 1/2 faces with indices out of range in IndexedFaceSet.\n"},
        // The PointSet's own name goes on to the next node as it always has.
        SceneRow{"DefdPointSetNameGoesOnAsBefore",
                 "Shape { geometry DEF PS PointSet { coord DEF P Coordinate { point [ 0 0 0 ] } } }\n"
                 "Transform { } Group { children USE PS }",
                 "Sep[Sep#PS Sep[Sep#PS]]", ""},
        SceneRow{"PointSetConversionFailureAndLaterRecordsKeepTheirLines",
                 "Shape { geometry PointSet {\n coord DEF P Coordinate {\n point [\n 0 0 0,\n 1e400 0 0\n"
                 " ] }\n} }\nTransform { scale 1 2 3 }",
                 "Sep[Sep s(2)]", "FieldConversionFailure@6:; NonUniformScaleOnNonLeaf@9:"},
        SceneRow{"CoordUseInsideAUsedGroup",
                 "DEF G Group { children [ "
                 "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                 "coordIndex [ 0 1 2 ] } } "
                 "Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 2 1 0 ] } } ] } USE G",
                 "Sep[Sep#G[Mesh(v3 t1) Mesh(v3 t1)] Sep#G[Mesh(v3 t1) Mesh(v3 t1)]]", ""},
        // The latest DEF of a name is what a USE of it stands for.
        SceneRow{"LaterDefOfTheNameWins",
                 "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } } "
                 "Shape { appearance Appearance { material DEF C Material { } } } "
                 "Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 ] } }",
                 "Sep[Mesh(v3 t0) Mesh(v0 t0)]", "", "",
                 "WARNING: Ignored 1/1 faces with indices out of range in IndexedFaceSet.\n"},
        SceneRow{"UseAttachesCopyUnderCurrentParent",
                 "DEF A Transform { translation 1 0 0 children [ Shape { geometry Box { } } ] } "
                 "Group { children [ USE A ] }",
                 "Sep[Sep#A t(1 0 0)[Box(2 2 2)] Sep[Sep#A t(1 0 0)[Box(2 2 2)]]]", ""},
        // The copy is made when USE is read; A changes afterwards, the copy not.
        SceneRow{"UseCopyIsIndependentOfLaterChanges",
                 "DEF A Transform { children [ USE A ] translation 1 2 3 }", "Sep[Sep#A t(1 2 3)[Sep#A]]", ""},
        // A used separator is never made the current parent.
        SceneRow{"UsedSeparatorIsNotAParent",
                 "DEF A Transform { } Group { children [ USE A Shape { geometry Cone { } } ] }",
                 "Sep[Sep#A Sep[Sep#A Cone(1 2 1.11803)]]", ""},
        SceneRow{"UseOfMissingNameWarns", "Transform { children [ Shape { geometry USE Nope } ] }", "Sep[Sep]",
                 "", "WARNING: did not find node name = Nope\n"},
        SceneRow{"UseBeforeDefWarns", "Group { children [ USE Later ] } DEF Later Group { }", "Sep[Sep Sep#Later]",
                 "", "WARNING: did not find node name = Later\n"},
        SceneRow{"DefOnUseNamesCopy", "DEF A Group { } Group { children [ DEF B USE A ] }",
                 "Sep[Sep#A Sep[Sep#B]]", ""}),
    rowName);

// --- Collision proxy --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Proxy, SceneRows,
    testing::Values(
        SceneRow{"ProxyNodesAttachThenPositionReturns",
                 "Collision { proxy Shape { geometry Box { } } children [ Shape { geometry Sphere { } } ] }",
                 "Sep[Sep[Box(2 2 2) Sphere(1 1)]]", ""},
        SceneRow{"ProxyInsideTransformKeepsParent",
                 "Transform { children [ Collision { proxy Transform { } } Shape { geometry Cone { } } ] }",
                 "Sep[Sep[Sep[Sep] Cone(1 2 1.11803)]]", ""},
        // The inner save does nothing; the inner restore returns to the outer
        // save (the outer Collision), so the inner Collision's children hang
        // there and its end leaves for the root; the outer restore finds
        // nothing saved.
        SceneRow{"NestedProxyRestoresOuterSave",
                 "Collision { proxy Collision { proxy Shape { geometry Box { } } "
                 "children [ Shape { geometry Sphere { } } ] } "
                 "children [ Shape { geometry Cone { } } ] }",
                 "Sep[Sep[Sep[Box(2 2 2)] Sphere(1 1)] Cone(1 2 1.11803)]", ""}),
    rowName);

// --- recorded problems ------------------------------------------------------------

// In VRML a comma is white space, and a comment runs to the end of its
// line: both may stand between the numbers of one value.
INSTANTIATE_TEST_SUITE_P(
    Gaps, SceneRows,
    testing::Values(
        SceneRow{"BoxSizeWithCommas", "Shape { geometry Box { size 1, 2, 3 } }", "Sep[Box(1 2 3)]", ""},
        SceneRow{"TranslationWithCommas", "Transform { translation 1, 2, 3 }", "Sep[Sep t(1 2 3)]", ""},
        SceneRow{"CenterWithCommas", "Transform { center 1, 2, 3 }", "Sep[Sep c(1 2 3)]", ""},
        SceneRow{"ScaleWithCommas", "Transform { scale 2, 2, 2 }", "Sep[Sep s(2)]", ""},
        SceneRow{"RotationWithCommas", "Transform { rotation 0, 1, 0, 1 }", "Sep[Sep r(0 1 0 1)]", ""},
        SceneRow{"ScaleOrientationWithCommas", "Transform { scaleOrientation 0, 0, 1, 0 }", "Sep[Sep]",
                 "ScaleOrientationNotSupported@2:", "ERROR: cannot set scale orientation in transform.\n"},
        SceneRow{"PointWithCommasOutsideList",
                 "Shape { geometry IndexedFaceSet { coord Coordinate { point 0, 0, 0 } coordIndex [ ] } }",
                 "Sep[Mesh(v1 t0)]", ""},
        SceneRow{"CommentInsideATranslation", "Transform { translation 1 #2 3\n4 5 }", "Sep[Sep t(1 4 5)]", ""},
        SceneRow{"CommentEndsAField",
                 "Shape { appearance Appearance { material Material { ambientIntensity .2\n"
                 "# transparency .2\n} } geometry Sphere { radius 2 # 3 4\n} }",
                 "Sep[Sphere(2 2)]", ""},
        SceneRow{"CommentAndCommasInAList",
                 "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0, 0, 0, # 9 9 9\n"
                 "1,#\n0, 0, 0 1 0, ] } coordIndex [ 0, 1, 2, -1, ] } }",
                 "Sep[Mesh(v3 t1)]", ""}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    ConversionFailures, SceneRows,
    testing::Values(
        SceneRow{"IndexOutsideIntRange",
                 "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                 "coordIndex [ 0 1 2 -1 0 1 4294967296 ] } }",
                 "Sep[Mesh(v3 t1)]", "FieldConversionFailure@2:", "",
                 "WARNING: Ignored 1/2 non-triangle faces in IndexedFaceSet.\n"},
        // Beyond the range of double, as beyond int: no value, and a record.
        SceneRow{"TranslationBeyondDouble", "Transform { translation 1e400 0 0 }", "Sep[Sep]",
                 "FieldConversionFailure@2:"},
        SceneRow{"RadiusBelowMinusDouble", "Shape { geometry Sphere { radius -1e400 } }", "Sep[Sphere(1 1)]",
                 "FieldConversionFailure@2:"},
        SceneRow{"PointBeyondDouble",
                 "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1e400 0 0, 0 1 0 ] } } }",
                 "Sep[Mesh(v2 t0)]", "FieldConversionFailure@2:"},
        SceneRow{"ErrorsCarryTheirLine",
                 "Transform {\n  translation 1 2 3\n  scale 1, 2,\n 3\n}\nTransform { scale 1 2 3 }",
                 "Sep[Sep t(1 2 3) s(2) Sep s(2)]", "NonUniformScaleOnNonLeaf@4:; NonUniformScaleOnNonLeaf@7:"}),
    rowName);

// Triangles with an index that names no point are dropped and counted in one
// warning, after the non-triangle one; the rest of the mesh is built.
#define HPS_SQUARE "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
// The square has points 0 to 3. Only -1 closes a face, so -2 and -2147483648 count as corners that
// name no point, and each costs its face. A last face without a closing -1 still counts, which
// makes three faces in NegativeAndIntMin. Both warnings are out of all faces of the set: in
// WithNonTriangles the quad is 1/3 and the face with index 7 is also 1/3, not 1/2. The macro
// leaves the Shape and the IndexedFaceSet open, so each row ends with "} }".
INSTANTIATE_TEST_SUITE_P(
    FacesOutOfRange, SceneRows,
    testing::Values(
        SceneRow{"BeyondTheLastPoint", HPS_SQUARE "coordIndex [ 0 1 99999999 -1, 0 1 2 -1 ] } }",
                 "Sep[Mesh(v4 t1)]", "", "",
                 "WARNING: Ignored 1/2 faces with indices out of range in IndexedFaceSet.\n"},
        SceneRow{"NegativeAndIntMin", HPS_SQUARE "coordIndex [ -2 0 1 -1 -2147483648 1 2 -1 0 2 3 ] } }",
                 "Sep[Mesh(v4 t1)]", "", "",
                 "WARNING: Ignored 2/3 faces with indices out of range in IndexedFaceSet.\n"},
        SceneRow{"WithNonTriangles", HPS_SQUARE "coordIndex [ 0 1 2 3 -1 0 1 7 -1 0 1 2 ] } }",
                 "Sep[Mesh(v4 t1)]", "", "",
                 "WARNING: Ignored 1/3 non-triangle faces in IndexedFaceSet.\n"
                 "WARNING: Ignored 1/3 faces with indices out of range in IndexedFaceSet.\n"},
        SceneRow{"NoPointsAtAll", "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] } }", "Sep[Mesh(v0 t0)]",
                 "", "", "WARNING: Ignored 1/1 faces with indices out of range in IndexedFaceSet.\n"}),
    rowName);
#undef HPS_SQUARE

// "#VRML V2.0 utf8" is exactly 15 characters long, and what follows it on the line is free. The
// comparison minds case, so UTF8 is refused. The record quotes at most the first 15 characters of
// the file, newlines included: "#VRML V1.0 ascii" loses its last letter, "#VRML\n" is quoted
// whole, and a leading newline takes one of the 15 places.
TEST(Header, ChecksFirstFifteenCharacters) {
    // These cases bring their own first line, which the shared rows cannot do because SceneRows
    // puts the valid header before every body.
    struct Case {
        const char* text;
        const char* errors;
    } cases[] = {
        {"#VRML V2.0 utf8\n", ""},
        {"#VRML V2.0 utf8 written by hand\n", ""},
        {"#VRML V2.0 utf8\n# more comment\n\n", ""},
        {"#VRML V1.0 ascii\n", "InvalidHeader@1:#VRML V1.0 asci"},
        {"#VRML V2.0 UTF8\n", "InvalidHeader@1:#VRML V2.0 UTF8"},
        {"#VRML\n", "InvalidHeader@1:#VRML\n"},
        {"\n#VRML V2.0 utf8\n", "InvalidHeader@1:\n#VRML V2.0 utf"},
    };
    // The cases have no names, so each check prints the text it was reading; without that a
    // failure in the loop would not tell which header caused it.
    for (const Case& c : cases) {
        const ReadResult r = readText(c.text);
        EXPECT_EQ(r.errors, c.errors) << c.text;
        // The refused headers are held to the same summary as the good ones: a bad header leaves a
        // record, yet the read still returns a root. No text here has anything but comments after
        // its first line, so that root is empty.
        EXPECT_EQ(r.summary, "Sep") << c.text;
    }
}

// The counterpart with content: nodes after a refused header are built as usual, and the record
// stays beside the scene. This sets a bad header apart from a syntax error, after which there is
// no scene at all.
TEST(Header, BadHeaderStillBuildsScene) {
    const ReadResult r = readText("#VRML V1.0 ascii\nTransform { children [ Shape { geometry Box { } } ] }\n");
    EXPECT_EQ(r.summary, "Sep[Sep[Box(2 2 2)]]");
    EXPECT_EQ(r.errors, "InvalidHeader@1:#VRML V1.0 asci");
}

// The grammar sends no field events for an SFImage, so its values reach the
// builder under the enclosing field and are passed over like any texture's.
TEST(Values, PixelTextureImageIsPassedOver) {
    // The pixel 0xFF also puts a hexadecimal integer among the passed-over values. The Box comes
    // after the texture in the same Shape, so a value kept by mistake could reach it.
    const ReadResult r = readText(std::string(kHeader) +
                                  "Shape { appearance Appearance { texture PixelTexture { image [ 1 1 1 0xFF ] } } "
                                  "geometry Box { } }");
    // The Box has no size field and must come out with the default 2 2 2; a size holding any of
    // the image's numbers would mean they were taken for field values.
    EXPECT_EQ(r.summary, "Sep[Box(2 2 2)]");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out, "");
}

TEST(SyntaxError, DestroysPartialSceneAndKeepsEarlierRecords) {
    const ReadResult r = readText(std::string(kHeader) +
                                  "Transform { scale 1 2 3 children [ Group { children [\n"
                                  "  Shape { geometry Sphere { radius 2 } }\n"
                                  "  Transform { translation 1 2 } ] } ] }\n");
    // The summary is "null", not "Sep": the caller gets no root, rather than an empty one or the
    // part read so far.
    EXPECT_EQ(r.summary, "null");
    // The scale record was made before the parse failed and must survive it, in first place. The
    // syntax error quotes "1 2", the two numbers found where a translation needs three.
    EXPECT_EQ(r.errors, "NonUniformScaleOnNonLeaf@2:; SyntaxError@4:1 2");
}

TEST(SyntaxError, DeeplyNestedPartialSceneIsTakenApart) {
    // The teardown walks the tree without recursion: 20000 open groups.
    std::string text = kHeader;
    // Each turn opens one more level that nothing closes, so the tree becomes a single chain 20000
    // separators deep. A teardown that called itself once per level would need as many stack
    // frames.
    for (int i = 0; i < 20000; ++i) text += "Group { children [\n";
    // The first two closing braces end the Box and the Shape. The third comes while the innermost
    // children list still waits for its "]", and that is the syntax error.
    text += "Shape { geometry Box { } } }";
    const ReadResult r = readText(text);
    EXPECT_EQ(r.summary, "null");
    // Just the kind of record is looked for. Its line and quoted text are left open, since they
    // depend on the number of groups and not on what is tested; the records are printed if the
    // kind is absent.
    EXPECT_NE(r.errors.find("SyntaxError@"), std::string::npos) << r.errors;
}

// A summary prints a shared node and a copied one alike, so the rows cannot tell them apart. This
// test compares the nodes' addresses and then changes one to see whether the other follows.
TEST(UseCopies, AreDistinctObjects) {
    const ReadResult r = readText(std::string(kHeader) +
                                  "DEF A Transform { children [ Shape { geometry Box { size 1 1 1 } } ] } USE A");
    // ASSERT stops the test here if the read gave no root; the next lines go through that pointer.
    ASSERT_TRUE(r.root);
    // One child for the DEF and one for the USE. The count is settled before children 0 and 1 are
    // fetched.
    ASSERT_EQ(r.root->getNumChildren(), 2);
    auto* original = dynamic_cast<hpsSeparator*>(r.root->getChild(0));
    auto* copy = dynamic_cast<hpsSeparator*>(r.root->getChild(1));
    // dynamic_cast yields null for a node of another class, so this line checks the type of both
    // children as well as their presence, before either is used.
    ASSERT_TRUE(original && copy);
    EXPECT_NE(original, copy);
    // Different separators could still hold the same Box. This checks that the copy goes down to
    // the children.
    EXPECT_NE(original->getChild(0), copy->getChild(0));
    // The copy must point back to the root it was attached to, since a node is linked to its
    // parent as well as from it.
    EXPECT_EQ(copy->getParent(), r.root.get());
    // Changes the original's width from 1 to 9 after the read. If the two shared any size data,
    // the copy's summary below would show the 9.
    dynamic_cast<hpsCube*>(original->getChild(0))->setWidth(9);
    // The copy is still 1 1 1 and bears the name A, because a USE without a DEF of its own keeps
    // the name of what it copies; DefOnUseNamesCopy covers the other case.
    EXPECT_EQ(summarize(copy), "Sep#A[Box(1 1 1)]");
}

// Both results are kept alive together, so a root or parser state carried over from the first read
// would show up in one of the two scenes.
TEST(Reads, TwoReadsGiveIndependentRoots) {
    const ReadResult a = readText(std::string(kHeader) + "Shape { geometry Box { } }");
    const ReadResult b = readText(std::string(kHeader) + "Shape { geometry Sphere { } }");
    EXPECT_EQ(a.summary, "Sep[Box(2 2 2)]");
    // a.summary was made during the first read and would not notice later damage. Summarizing
    // again walks the first tree as it stands after the second read.
    EXPECT_EQ(summarize(a.root.get()), "Sep[Box(2 2 2)]") << "the first root outlives the second read";
    EXPECT_EQ(b.summary, "Sep[Sphere(1 1)]");
}

// One file on disk brings together what the rows test singly: a title naming the root, nested
// transforms, names on primitives and several shapes under one parent.
TEST(Fixture, SmallWorld) {
    const ReadResult r = readFixture("small_world.wrl");
    // The pieces are joined into one string, so the blank that ends a piece is the separator
    // between siblings and must stay. The last number of a cylinder or cone is its derived bound:
    // for the legs sqrt(0.05^2 + 0.7^2 / 4) = 0.353553, for the cone 0.5 * sqrt(0.1^2 + 0.3^2) =
    // 0.158114.
    EXPECT_EQ(r.summary,
              "Sep#Small world[Sep#Table t(0 0.75 0)[Box#Top(2 0.1 1) "
              "Sep t(0.9 -0.4 0.4)[Cyl(0.05 0.7 0.353553)] Sep t(-0.9 -0.4 0.4)[Cyl#Leg(0.05 0.7 0.353553)] "
              "Sep t(0.9 -0.4 -0.4)[Cyl#Leg(0.05 0.7 0.353553)]] "
              "Sep t(0 1 0)[Sphere(0.2 0.2) Cone(0.1 0.3 0.158114)]]");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out, "");
}

} // namespace
} // namespace hpsbuildertest
