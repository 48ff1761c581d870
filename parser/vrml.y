/* The VRML 2.0 (VRML97) grammar and its builder events.
 *
 * A file is the header token followed by node statements.  Every node type
 * has its own fixed field list and value syntax; there is no generic field
 * rule, so an unknown field, a node type out of place or a stray token is a
 * syntax error, and the first syntax error ends the read.
 *
 * Actions build no semantic values: each one calls an event entry point
 * (beginNode, endNode, beginField, endField, fieldValue) or switches the
 * scanner's list mode, and nothing passes between rules.
 *
 * Timing matters more than usual.  The scanner performs DEF and USE on its own
 * while it reads a token, and it reads a list element under the condition the
 * parser named after the "[".  So every action sits straight after a token,
 * in a state with a single reduction and no shift, which the driver reduces
 * without reading a lookahead; the action has run before the next token is
 * scanned.  Three places wait for a lookahead on purpose: the beginNode of
 * Coordinate, Normal and TextureCoordinate (the token after "{" tells the
 * empty body from the one-field body), the field events of Appearance's
 * texture given by reference (the USE is performed before the field begins),
 * and the end of the scene.
 *
 * The %token lines are not here: the build expands them from
 * base/tokens.def and puts them in front of this file, so the numbers the
 * generated tables use are the TokenCode values themselves.
 */

%code requires {
#include "parser/GrammarActions.h"
}

%code {
/* Actions name tokens and entry points as hpsvrml code does. */
using namespace hpsvrml;

/* Tokens come through the driver, which hands the elements of an open number
 * or string list to their action itself (nextParserToken in ParseDriver.cpp). */
#undef yylex
#define yylex hpsvrml::nextParserToken
}

%define api.prefix {hpsvrml_yy}
%define api.token.prefix {TK_}
/* Default reductions only where no lookahead can matter, so that a token that
 * fits nowhere is refused before any reduction runs an action on it. */
%define lr.default-reduction consistent

/* Any conflict is a fault of the grammar: fix the rules, never raise this. */
%expect 0

%start scene

%%

/* ---------------------------------------------------------------- frame */

scene
    : TC_Header { beginNode(tok::TC_Header); fieldValue(tokenText()); endNode(tok::TC_Header); switchList(0); } statements
    ;

/* Left-recursive, so a long run of nodes keeps the stack depth constant. */
statements
    : %empty
    | statements statement
    ;

/* The node types that may stand on their own; the others appear only inside
 * the fields that take them.  USE, NULL and a skipped PointSet arrive as one
 * TC_NodeReference. */
statement
    : TC_NodeReference
    | anchorNode
    | audioClipNode
    | backgroundNode
    | billboardNode
    | collisionNode
    | colorInterpolatorNode
    | coordinateNode
    | coordinateInterpolatorNode
    | cylinderSensorNode
    | directionalLightNode
    | fogNode
    | groupNode
    | inlineNode
    | lodNode
    | navigationInfoNode
    | normalInterpolatorNode
    | orientationInterpolatorNode
    | planeSensorNode
    | pointLightNode
    | positionInterpolatorNode
    | proximitySensorNode
    | scalarInterpolatorNode
    | shapeNode
    | soundNode
    | sphereSensorNode
    | spotLightNode
    | switchNode
    | timeSensorNode
    | touchSensorNode
    | transformNode
    | viewpointNode
    | visibilitySensorNode
    | worldInfoNode
    | error { YYABORT; }
    ;

/* --------------------------------------------------------------- values */

/* A value token inside one of these sends its text; a production that names
 * a value token directly (a bare TC_Bool, TC_Int32, TC_Vec2f, TC_Rotation or
 * TC_String) sends nothing. */

sfBoolValue
    : TC_Bool { fieldValue(tokenText()); }
    ;

sfFloatValue
    : TC_Int32 { fieldValue(tokenText()); }
    | TC_Float { fieldValue(tokenText()); }
    ;

sfInt32Value
    : TC_Int32 { fieldValue(tokenText()); }
    ;

sfTimeValue
    : sfFloatValue
    ;

sfRotationValue
    : TC_Rotation { fieldValue(tokenText()); }
    ;

sfVec3fValue
    : TC_Vec3f { fieldValue(tokenText()); }
    ;

sfColorValue
    : sfVec3fValue
    ;

sfVec2fValue
    : TC_Vec2f { fieldValue(tokenText()); }
    ;

sfStringValue
    : TC_String { stringValue(tokenText()); }
    ;

/* Each "[" names its list type to the scanner before the first element is
 * scanned, and each "]" switches back before the token after it. */

mfFloatValue
    : sfFloatValue
    | TC_OpenBracket { switchList(tok::TC_MFFloat); } floatList TC_CloseBracket { switchList(0); }
    ;

floatList
    : %empty
    | floatList sfFloatValue
    ;

mfVec3fValue
    : sfVec3fValue
    | TC_OpenBracket { switchList(tok::TC_MFVec3f); } vec3fList TC_CloseBracket { switchList(0); }
    ;

vec3fList
    : %empty
    | vec3fList sfVec3fValue
    ;

mfColorValue
    : mfVec3fValue
    ;

mfInt32Value
    : TC_Int32
    | TC_OpenBracket { switchList(tok::TC_MFInt32); } int32List TC_CloseBracket { switchList(0); }
    ;

int32List
    : %empty
    | int32List sfInt32Value
    ;

/* An SFImage is its width, height and number of components, then width x
 * height pixels, with no brackets: how many integers belong to it only their
 * values tell.  So the driver reads the whole value (imageValue in
 * ParseDriver.cpp) as soon as the field's keyword is shifted, and reports a
 * malformed one as the syntax error it is.  The bracketed integer list that
 * earlier files hold is read there too. */
sfImageValue
    : %empty { if (!imageValue()) YYABORT; }
    ;

mfVec2fValue
    : TC_Vec2f
    | TC_OpenBracket { switchList(tok::TC_MFVec2f); } vec2fList TC_CloseBracket { switchList(0); }
    ;

vec2fList
    : %empty
    | vec2fList TC_Vec2f
    ;

mfRotationValue
    : TC_Rotation
    | TC_OpenBracket { switchList(tok::TC_MFRotation); } rotationList TC_CloseBracket { switchList(0); }
    ;

rotationList
    : %empty
    | rotationList TC_Rotation
    ;

/* The lists of Extrusion and Inline, whose builders need their elements:
 * each element sends its value, the list opened by switchValueList so that
 * the driver knows (the same list types elsewhere send nothing). */
mfVec2fValues
    : sfVec2fValue
    | TC_OpenBracket { switchValueList(tok::TC_MFVec2f); } vec2fValueList TC_CloseBracket { switchList(0); }
    ;

vec2fValueList
    : %empty
    | vec2fValueList sfVec2fValue
    ;

mfRotationValues
    : sfRotationValue
    | TC_OpenBracket { switchValueList(tok::TC_MFRotation); } rotationValueList TC_CloseBracket { switchList(0); }
    ;

rotationValueList
    : %empty
    | rotationValueList sfRotationValue
    ;

mfStringValues
    : sfStringValue
    | TC_OpenBracket { switchValueList(tok::TC_MFString); } stringValueList TC_CloseBracket { switchList(0); }
    ;

stringValueList
    : %empty
    | stringValueList sfStringValue
    ;

mfStringValue
    : sfStringValue
    | TC_OpenBracket { switchList(tok::TC_MFString); } stringList TC_CloseBracket { switchList(0); }
    ;

stringList
    : %empty
    | stringList TC_String
    ;

/* A single node needs no brackets. */
mfNodeValue
    : statement
    | TC_OpenBracket { switchList(tok::TC_MFNode); } statements TC_CloseBracket { switchList(0); }
    ;

/* ---------------------------------------------------- node-valued fields */

colorNodeValue
    : colorNode
    | TC_NodeReference
    ;

coordinateNodeValue
    : coordinateNode
    | TC_NodeReference
    ;

normalNodeValue
    : normalNode
    | TC_NodeReference
    ;

textureCoordinateNodeValue
    : textureCoordinateNode
    | TC_NodeReference
    ;

appearanceNodeValue
    : appearanceNode
    | TC_NodeReference
    ;

materialNodeValue
    : materialNode
    | TC_NodeReference
    ;

fontStyleNodeValue
    : fontStyleNode
    | TC_NodeReference
    ;

geometryNodeValue
    : boxNode
    | coneNode
    | cylinderNode
    | elevationGridNode
    | extrusionNode
    | indexedFaceSetNode
    | indexedLineSetNode
    | sphereNode
    | textNode
    | TC_NodeReference
    ;

/* ---------------------------------------------------------------- nodes
 *
 * In the order of the VRML97 node reference.  A node is its keyword, "{",
 * any of its own fields in any order (a field may repeat), and "}".  Fields
 * with field events wrap their value's events in beginField/endField; the
 * others send only their value's events. */

/* Anchor */
anchorNode
    : Anchor TC_OpenBrace { beginNode(tok::Anchor); } anchorFields TC_CloseBrace { endNode(tok::Anchor); }
    ;
anchorFields
    : %empty
    | anchorFields anchorField
    ;
anchorField
    : bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | children mfNodeValue
    | description sfStringValue
    | parameter mfStringValue
    | url mfStringValue
    ;

/* Appearance: texture has field events only when given by reference, and
 * those run once the reference (a USE, performed by the scanner) is read. */
appearanceNode
    : Appearance TC_OpenBrace { beginNode(tok::Appearance); } appearanceFields TC_CloseBrace { endNode(tok::Appearance); }
    ;
appearanceFields
    : %empty
    | appearanceFields appearanceField
    ;
appearanceField
    : material materialNodeValue
    | texture TC_NodeReference { beginField(tok::texture); endField(tok::texture); }
    | texture imageTextureNode
    | texture movieTextureNode
    | texture pixelTextureNode
    | textureTransform textureTransformNode
    | textureTransform TC_NodeReference
    ;

/* AudioClip */
audioClipNode
    : AudioClip TC_OpenBrace { beginNode(tok::AudioClip); } audioClipFields TC_CloseBrace { endNode(tok::AudioClip); }
    ;
audioClipFields
    : %empty
    | audioClipFields audioClipField
    ;
audioClipField
    : description sfStringValue
    | loop sfBoolValue
    | pitch sfFloatValue
    | startTime sfTimeValue
    | stopTime sfTimeValue
    | url mfStringValue
    ;

/* Background */
backgroundNode
    : Background TC_OpenBrace { beginNode(tok::Background); } backgroundFields TC_CloseBrace { endNode(tok::Background); }
    ;
backgroundFields
    : %empty
    | backgroundFields backgroundField
    ;
backgroundField
    : backURL mfStringValue
    | bottomURL mfStringValue
    | frontURL mfStringValue
    | groundAngle mfFloatValue
    | groundColor mfColorValue
    | leftURL mfStringValue
    | rightURL mfStringValue
    | skyAngle mfFloatValue
    | skyColor mfColorValue
    | topURL mfStringValue
    ;

/* Billboard */
billboardNode
    : Billboard TC_OpenBrace { beginNode(tok::Billboard); } billboardFields TC_CloseBrace { endNode(tok::Billboard); }
    ;
billboardFields
    : %empty
    | billboardFields billboardField
    ;
billboardField
    : axisOfRotation sfVec3fValue
    | bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | children mfNodeValue
    ;

/* Box */
boxNode
    : Box TC_OpenBrace { beginNode(tok::Box); } boxFields TC_CloseBrace { endNode(tok::Box); }
    ;
boxFields
    : %empty
    | boxFields boxField
    ;
boxField
    : size { beginField(tok::size); } sfVec3fValue { endField(tok::size); }
    ;

/* Collision: proxy takes exactly one statement, never a bracketed list. */
collisionNode
    : Collision TC_OpenBrace { beginNode(tok::Collision); } collisionFields TC_CloseBrace { endNode(tok::Collision); }
    ;
collisionFields
    : %empty
    | collisionFields collisionField
    ;
collisionField
    : bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    | collide TC_Bool
    | proxy { beginField(tok::proxy); } statement { endField(tok::proxy); }
    ;

/* Color: a fixed body of exactly one color field. */
colorNode
    : Color TC_OpenBrace { beginNode(tok::Color); } color mfColorValue TC_CloseBrace { endNode(tok::Color); }
    ;

/* ColorInterpolator */
colorInterpolatorNode
    : ColorInterpolator TC_OpenBrace { beginNode(tok::ColorInterpolator); } colorInterpolatorFields TC_CloseBrace { endNode(tok::ColorInterpolator); }
    ;
colorInterpolatorFields
    : %empty
    | colorInterpolatorFields colorInterpolatorField
    ;
colorInterpolatorField
    : key mfFloatValue
    | keyValue mfColorValue
    ;

/* Cone */
coneNode
    : Cone TC_OpenBrace { beginNode(tok::Cone); } coneFields TC_CloseBrace { endNode(tok::Cone); }
    ;
coneFields
    : %empty
    | coneFields coneField
    ;
coneField
    : bottom { beginField(tok::bottom); } sfBoolValue { endField(tok::bottom); }
    | bottomRadius { beginField(tok::bottomRadius); } sfFloatValue { endField(tok::bottomRadius); }
    | height { beginField(tok::height); } sfFloatValue { endField(tok::height); }
    | side { beginField(tok::side); } sfBoolValue { endField(tok::side); }
    ;

/* Coordinate: empty, or exactly one point field.  Each form has its own
 * beginNode action, so the token after "{" chooses which one runs. */
coordinateNode
    : Coordinate TC_OpenBrace { beginNode(tok::Coordinate); } TC_CloseBrace { endNode(tok::Coordinate); }
    | Coordinate TC_OpenBrace { beginNode(tok::Coordinate); } point { beginField(tok::point); } mfVec3fValue { endField(tok::point); } TC_CloseBrace { endNode(tok::Coordinate); }
    ;

/* CoordinateInterpolator */
coordinateInterpolatorNode
    : CoordinateInterpolator TC_OpenBrace { beginNode(tok::CoordinateInterpolator); } coordinateInterpolatorFields TC_CloseBrace { endNode(tok::CoordinateInterpolator); }
    ;
coordinateInterpolatorFields
    : %empty
    | coordinateInterpolatorFields coordinateInterpolatorField
    ;
coordinateInterpolatorField
    : key mfFloatValue
    | keyValue mfVec3fValue
    ;

/* Cylinder */
cylinderNode
    : Cylinder TC_OpenBrace { beginNode(tok::Cylinder); } cylinderFields TC_CloseBrace { endNode(tok::Cylinder); }
    ;
cylinderFields
    : %empty
    | cylinderFields cylinderField
    ;
cylinderField
    : bottom { beginField(tok::bottom); } sfBoolValue { endField(tok::bottom); }
    | height { beginField(tok::height); } sfFloatValue { endField(tok::height); }
    | radius { beginField(tok::radius); } sfFloatValue { endField(tok::radius); }
    | side { beginField(tok::side); } sfBoolValue { endField(tok::side); }
    | top { beginField(tok::top); } sfBoolValue { endField(tok::top); }
    ;

/* CylinderSensor */
cylinderSensorNode
    : CylinderSensor TC_OpenBrace { beginNode(tok::CylinderSensor); } cylinderSensorFields TC_CloseBrace { endNode(tok::CylinderSensor); }
    ;
cylinderSensorFields
    : %empty
    | cylinderSensorFields cylinderSensorField
    ;
cylinderSensorField
    : autoOffset sfBoolValue
    | diskAngle sfFloatValue
    | enabled sfBoolValue
    | maxAngle sfFloatValue
    | minAngle sfFloatValue
    | offset sfFloatValue
    ;

/* DirectionalLight */
directionalLightNode
    : DirectionalLight TC_OpenBrace { beginNode(tok::DirectionalLight); } directionalLightFields TC_CloseBrace { endNode(tok::DirectionalLight); }
    ;
directionalLightFields
    : %empty
    | directionalLightFields directionalLightField
    ;
directionalLightField
    : ambientIntensity sfFloatValue
    | color sfColorValue
    | direction sfVec3fValue
    | intensity sfFloatValue
    | on TC_Bool
    ;

/* ElevationGrid: field events and values like IndexedFaceSet's, for the
 * builder that turns the grid into a mesh when asked to. */
elevationGridNode
    : ElevationGrid TC_OpenBrace { beginNode(tok::ElevationGrid); } elevationGridFields TC_CloseBrace { endNode(tok::ElevationGrid); }
    ;
elevationGridFields
    : %empty
    | elevationGridFields elevationGridField
    ;
elevationGridField
    : ccw { beginField(tok::ccw); } sfBoolValue { endField(tok::ccw); }
    | color { beginField(tok::color); } colorNodeValue { endField(tok::color); }
    | colorPerVertex { beginField(tok::colorPerVertex); } sfBoolValue { endField(tok::colorPerVertex); }
    | creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | height { beginField(tok::height); } mfFloatValue { endField(tok::height); }
    | normal { beginField(tok::normal); } normalNodeValue { endField(tok::normal); }
    | normalPerVertex { beginField(tok::normalPerVertex); } sfBoolValue { endField(tok::normalPerVertex); }
    | solid { beginField(tok::solid); } sfBoolValue { endField(tok::solid); }
    | texCoord { beginField(tok::texCoord); } textureCoordinateNodeValue { endField(tok::texCoord); }
    | xDimension { beginField(tok::xDimension); } sfInt32Value { endField(tok::xDimension); }
    | xSpacing { beginField(tok::xSpacing); } sfFloatValue { endField(tok::xSpacing); }
    | zDimension { beginField(tok::zDimension); } sfInt32Value { endField(tok::zDimension); }
    | zSpacing { beginField(tok::zSpacing); } sfFloatValue { endField(tok::zSpacing); }
    ;

/* Extrusion: field events and values, for the builder that turns it into a
 * mesh when asked to (see ElevationGrid). */
extrusionNode
    : Extrusion TC_OpenBrace { beginNode(tok::Extrusion); } extrusionFields TC_CloseBrace { endNode(tok::Extrusion); }
    ;
extrusionFields
    : %empty
    | extrusionFields extrusionField
    ;
extrusionField
    : beginCap { beginField(tok::beginCap); } sfBoolValue { endField(tok::beginCap); }
    | ccw { beginField(tok::ccw); } sfBoolValue { endField(tok::ccw); }
    | convex { beginField(tok::convex); } sfBoolValue { endField(tok::convex); }
    | creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | crossSection { beginField(tok::crossSection); } mfVec2fValues { endField(tok::crossSection); }
    | endCap { beginField(tok::endCap); } sfBoolValue { endField(tok::endCap); }
    | orientation { beginField(tok::orientation); } mfRotationValues { endField(tok::orientation); }
    | scale { beginField(tok::scale); } mfVec2fValues { endField(tok::scale); }
    | solid { beginField(tok::solid); } sfBoolValue { endField(tok::solid); }
    | spine { beginField(tok::spine); } mfVec3fValue { endField(tok::spine); }
    ;

/* Fog */
fogNode
    : Fog TC_OpenBrace { beginNode(tok::Fog); } fogFields TC_CloseBrace { endNode(tok::Fog); }
    ;
fogFields
    : %empty
    | fogFields fogField
    ;
fogField
    : color sfColorValue
    | fogType sfStringValue
    | visibilityRange sfFloatValue
    ;

/* FontStyle */
fontStyleNode
    : FontStyle TC_OpenBrace { beginNode(tok::FontStyle); } fontStyleFields TC_CloseBrace { endNode(tok::FontStyle); }
    ;
fontStyleFields
    : %empty
    | fontStyleFields fontStyleField
    ;
fontStyleField
    : family sfStringValue
    | horizontal TC_Bool
    | justify mfStringValue
    | language sfStringValue
    | leftToRight TC_Bool
    | size sfFloatValue
    | spacing sfFloatValue
    | style sfStringValue
    | topToBottom TC_Bool
    ;

/* Group */
groupNode
    : Group TC_OpenBrace { beginNode(tok::Group); } groupFields TC_CloseBrace { endNode(tok::Group); }
    ;
groupFields
    : %empty
    | groupFields groupField
    ;
groupField
    : bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    ;

/* ImageTexture */
imageTextureNode
    : ImageTexture TC_OpenBrace { beginNode(tok::ImageTexture); } imageTextureFields TC_CloseBrace { endNode(tok::ImageTexture); }
    ;
imageTextureFields
    : %empty
    | imageTextureFields imageTextureField
    ;
imageTextureField
    : repeatS sfBoolValue
    | repeatT sfBoolValue
    | url mfStringValue
    ;

/* IndexedFaceSet */
indexedFaceSetNode
    : IndexedFaceSet TC_OpenBrace { beginNode(tok::IndexedFaceSet); } indexedFaceSetFields TC_CloseBrace { endNode(tok::IndexedFaceSet); }
    ;
indexedFaceSetFields
    : %empty
    | indexedFaceSetFields indexedFaceSetField
    ;
indexedFaceSetField
    : ccw { beginField(tok::ccw); } sfBoolValue { endField(tok::ccw); }
    | color { beginField(tok::color); } colorNodeValue { endField(tok::color); }
    | colorIndex { beginField(tok::colorIndex); } mfInt32Value { endField(tok::colorIndex); }
    | colorPerVertex { beginField(tok::colorPerVertex); } sfBoolValue { endField(tok::colorPerVertex); }
    | convex { beginField(tok::convex); } sfBoolValue { endField(tok::convex); }
    | coord { beginField(tok::coord); } coordinateNodeValue { endField(tok::coord); }
    | coordIndex { beginField(tok::coordIndex); } mfInt32Value { endField(tok::coordIndex); }
    | creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | normal { beginField(tok::normal); } normalNodeValue { endField(tok::normal); }
    | normalIndex { beginField(tok::normalIndex); } mfInt32Value { endField(tok::normalIndex); }
    | normalPerVertex { beginField(tok::normalPerVertex); } sfBoolValue { endField(tok::normalPerVertex); }
    | solid { beginField(tok::solid); } sfBoolValue { endField(tok::solid); }
    | texCoord { beginField(tok::texCoord); } textureCoordinateNodeValue { endField(tok::texCoord); }
    | texCoordIndex { beginField(tok::texCoordIndex); } mfInt32Value { endField(tok::texCoordIndex); }
    ;

/* IndexedLineSet */
indexedLineSetNode
    : IndexedLineSet TC_OpenBrace { beginNode(tok::IndexedLineSet); } indexedLineSetFields TC_CloseBrace { endNode(tok::IndexedLineSet); }
    ;
indexedLineSetFields
    : %empty
    | indexedLineSetFields indexedLineSetField
    ;
indexedLineSetField
    : color colorNodeValue
    | colorIndex mfInt32Value
    | colorPerVertex TC_Bool
    | coord coordinateNodeValue
    | coordIndex mfInt32Value
    ;

/* Inline: url has field events and its strings send values, for the
 * builder that reads the file it names when asked to. */
inlineNode
    : Inline TC_OpenBrace { beginNode(tok::Inline); } inlineFields TC_CloseBrace { endNode(tok::Inline); }
    ;
inlineFields
    : %empty
    | inlineFields inlineField
    ;
inlineField
    : bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | url { beginField(tok::url); } mfStringValues { endField(tok::url); }
    ;

/* LOD */
lodNode
    : LOD TC_OpenBrace { beginNode(tok::LOD); } lodFields TC_CloseBrace { endNode(tok::LOD); }
    ;
lodFields
    : %empty
    | lodFields lodField
    ;
lodField
    : center sfVec3fValue
    | level mfNodeValue
    | range mfFloatValue
    ;

/* Material */
materialNode
    : Material TC_OpenBrace { beginNode(tok::Material); } materialFields TC_CloseBrace { endNode(tok::Material); }
    ;
materialFields
    : %empty
    | materialFields materialField
    ;
materialField
    : ambientIntensity sfFloatValue
    | diffuseColor sfColorValue
    | emissiveColor sfColorValue
    | shininess sfFloatValue
    | specularColor sfColorValue
    | transparency sfFloatValue
    ;

/* MovieTexture */
movieTextureNode
    : MovieTexture TC_OpenBrace { beginNode(tok::MovieTexture); } movieTextureFields TC_CloseBrace { endNode(tok::MovieTexture); }
    ;
movieTextureFields
    : %empty
    | movieTextureFields movieTextureField
    ;
movieTextureField
    : loop sfBoolValue
    | repeatS sfBoolValue
    | repeatT sfBoolValue
    | speed sfFloatValue
    | startTime sfTimeValue
    | stopTime sfTimeValue
    | url mfStringValue
    ;

/* NavigationInfo */
navigationInfoNode
    : NavigationInfo TC_OpenBrace { beginNode(tok::NavigationInfo); } navigationInfoFields TC_CloseBrace { endNode(tok::NavigationInfo); }
    ;
navigationInfoFields
    : %empty
    | navigationInfoFields navigationInfoField
    ;
navigationInfoField
    : avatarSize { beginField(tok::avatarSize); } mfFloatValue { endField(tok::avatarSize); }
    | headlight { beginField(tok::headlight); } TC_Bool { endField(tok::headlight); }
    | speed { beginField(tok::speed); } sfFloatValue { endField(tok::speed); }
    | type { beginField(tok::type); } mfStringValue { endField(tok::type); }
    | visibilityLimit { beginField(tok::visibilityLimit); } sfFloatValue { endField(tok::visibilityLimit); }
    ;

/* Normal: empty, or exactly one vector field (see Coordinate). */
normalNode
    : Normal TC_OpenBrace { beginNode(tok::Normal); } TC_CloseBrace { endNode(tok::Normal); }
    | Normal TC_OpenBrace { beginNode(tok::Normal); } vector { beginField(tok::vector); } mfVec3fValue { endField(tok::vector); } TC_CloseBrace { endNode(tok::Normal); }
    ;

/* NormalInterpolator */
normalInterpolatorNode
    : NormalInterpolator TC_OpenBrace { beginNode(tok::NormalInterpolator); } normalInterpolatorFields TC_CloseBrace { endNode(tok::NormalInterpolator); }
    ;
normalInterpolatorFields
    : %empty
    | normalInterpolatorFields normalInterpolatorField
    ;
normalInterpolatorField
    : key mfFloatValue
    | keyValue mfVec3fValue
    ;

/* OrientationInterpolator */
orientationInterpolatorNode
    : OrientationInterpolator TC_OpenBrace { beginNode(tok::OrientationInterpolator); } orientationInterpolatorFields TC_CloseBrace { endNode(tok::OrientationInterpolator); }
    ;
orientationInterpolatorFields
    : %empty
    | orientationInterpolatorFields orientationInterpolatorField
    ;
orientationInterpolatorField
    : key mfFloatValue
    | keyValue mfRotationValue
    ;

/* PixelTexture */
pixelTextureNode
    : PixelTexture TC_OpenBrace { beginNode(tok::PixelTexture); } pixelTextureFields TC_CloseBrace { endNode(tok::PixelTexture); }
    ;
pixelTextureFields
    : %empty
    | pixelTextureFields pixelTextureField
    ;
pixelTextureField
    : image sfImageValue
    | repeatS sfBoolValue
    | repeatT sfBoolValue
    ;

/* PlaneSensor */
planeSensorNode
    : PlaneSensor TC_OpenBrace { beginNode(tok::PlaneSensor); } planeSensorFields TC_CloseBrace { endNode(tok::PlaneSensor); }
    ;
planeSensorFields
    : %empty
    | planeSensorFields planeSensorField
    ;
planeSensorField
    : autoOffset sfBoolValue
    | enabled sfBoolValue
    | maxPosition sfVec2fValue
    | minPosition sfVec2fValue
    | offset sfVec3fValue
    ;

/* PointLight */
pointLightNode
    : PointLight TC_OpenBrace { beginNode(tok::PointLight); } pointLightFields TC_CloseBrace { endNode(tok::PointLight); }
    ;
pointLightFields
    : %empty
    | pointLightFields pointLightField
    ;
pointLightField
    : ambientIntensity sfFloatValue
    | attenuation sfVec3fValue
    | color sfColorValue
    | intensity sfFloatValue
    | location sfVec3fValue
    | on TC_Bool
    | radius sfFloatValue
    ;

/* PointSet never reaches the grammar: the scanner skips the whole node and
 * returns one TC_NodeReference in its place. */

/* PositionInterpolator */
positionInterpolatorNode
    : PositionInterpolator TC_OpenBrace { beginNode(tok::PositionInterpolator); } positionInterpolatorFields TC_CloseBrace { endNode(tok::PositionInterpolator); }
    ;
positionInterpolatorFields
    : %empty
    | positionInterpolatorFields positionInterpolatorField
    ;
positionInterpolatorField
    : key mfFloatValue
    | keyValue mfVec3fValue
    ;

/* ProximitySensor */
proximitySensorNode
    : ProximitySensor TC_OpenBrace { beginNode(tok::ProximitySensor); } proximitySensorFields TC_CloseBrace { endNode(tok::ProximitySensor); }
    ;
proximitySensorFields
    : %empty
    | proximitySensorFields proximitySensorField
    ;
proximitySensorField
    : center sfVec3fValue
    | enabled sfBoolValue
    | size sfVec3fValue
    ;

/* ScalarInterpolator */
scalarInterpolatorNode
    : ScalarInterpolator TC_OpenBrace { beginNode(tok::ScalarInterpolator); } scalarInterpolatorFields TC_CloseBrace { endNode(tok::ScalarInterpolator); }
    ;
scalarInterpolatorFields
    : %empty
    | scalarInterpolatorFields scalarInterpolatorField
    ;
scalarInterpolatorField
    : key mfFloatValue
    | keyValue mfFloatValue
    ;

/* Script never reaches the grammar either: the scanner skips it. */

/* Shape */
shapeNode
    : Shape TC_OpenBrace { beginNode(tok::Shape); } shapeFields TC_CloseBrace { endNode(tok::Shape); }
    ;
shapeFields
    : %empty
    | shapeFields shapeField
    ;
shapeField
    : appearance appearanceNodeValue
    | geometry geometryNodeValue
    ;

/* Sound: the source is a reference, an AudioClip or a MovieTexture. */
soundNode
    : Sound TC_OpenBrace { beginNode(tok::Sound); } soundFields TC_CloseBrace { endNode(tok::Sound); }
    ;
soundFields
    : %empty
    | soundFields soundField
    ;
soundField
    : direction sfVec3fValue
    | intensity sfFloatValue
    | location sfVec3fValue
    | maxBack sfFloatValue
    | maxFront sfFloatValue
    | minBack sfFloatValue
    | minFront sfFloatValue
    | priority sfFloatValue
    | source TC_NodeReference
    | source audioClipNode
    | source movieTextureNode
    | spatialize sfBoolValue
    ;

/* Sphere */
sphereNode
    : Sphere TC_OpenBrace { beginNode(tok::Sphere); } sphereFields TC_CloseBrace { endNode(tok::Sphere); }
    ;
sphereFields
    : %empty
    | sphereFields sphereField
    ;
sphereField
    : radius { beginField(tok::radius); } sfFloatValue { endField(tok::radius); }
    ;

/* SphereSensor */
sphereSensorNode
    : SphereSensor TC_OpenBrace { beginNode(tok::SphereSensor); } sphereSensorFields TC_CloseBrace { endNode(tok::SphereSensor); }
    ;
sphereSensorFields
    : %empty
    | sphereSensorFields sphereSensorField
    ;
sphereSensorField
    : autoOffset sfBoolValue
    | enabled sfBoolValue
    | offset sfRotationValue
    ;

/* SpotLight */
spotLightNode
    : SpotLight TC_OpenBrace { beginNode(tok::SpotLight); } spotLightFields TC_CloseBrace { endNode(tok::SpotLight); }
    ;
spotLightFields
    : %empty
    | spotLightFields spotLightField
    ;
spotLightField
    : ambientIntensity sfFloatValue
    | attenuation sfVec3fValue
    | beamWidth sfFloatValue
    | color sfColorValue
    | cutOffAngle sfFloatValue
    | direction sfVec3fValue
    | intensity sfFloatValue
    | location sfVec3fValue
    | on TC_Bool
    | radius sfFloatValue
    ;

/* Switch */
switchNode
    : Switch TC_OpenBrace { beginNode(tok::Switch); } switchFields TC_CloseBrace { endNode(tok::Switch); }
    ;
switchFields
    : %empty
    | switchFields switchField
    ;
switchField
    : choice mfNodeValue
    | whichChoice sfInt32Value
    ;

/* Text */
textNode
    : Text TC_OpenBrace { beginNode(tok::Text); } textFields TC_CloseBrace { endNode(tok::Text); }
    ;
textFields
    : %empty
    | textFields textField
    ;
textField
    : fontStyle fontStyleNodeValue
    | length mfFloatValue
    | maxExtent sfFloatValue
    | string mfStringValue
    ;

/* TextureCoordinate: empty, or exactly one point field (see Coordinate). */
textureCoordinateNode
    : TextureCoordinate TC_OpenBrace { beginNode(tok::TextureCoordinate); } TC_CloseBrace { endNode(tok::TextureCoordinate); }
    | TextureCoordinate TC_OpenBrace { beginNode(tok::TextureCoordinate); } point { beginField(tok::point); } mfVec2fValue { endField(tok::point); } TC_CloseBrace { endNode(tok::TextureCoordinate); }
    ;

/* TextureTransform: rotation is one number and scale two, unlike Transform. */
textureTransformNode
    : TextureTransform TC_OpenBrace { beginNode(tok::TextureTransform); } textureTransformFields TC_CloseBrace { endNode(tok::TextureTransform); }
    ;
textureTransformFields
    : %empty
    | textureTransformFields textureTransformField
    ;
textureTransformField
    : center sfVec2fValue
    | rotation sfFloatValue
    | scale sfVec2fValue
    | translation { beginField(tok::translation); } sfVec2fValue { endField(tok::translation); }
    ;

/* TimeSensor */
timeSensorNode
    : TimeSensor TC_OpenBrace { beginNode(tok::TimeSensor); } timeSensorFields TC_CloseBrace { endNode(tok::TimeSensor); }
    ;
timeSensorFields
    : %empty
    | timeSensorFields timeSensorField
    ;
timeSensorField
    : cycleInterval sfTimeValue
    | enabled sfBoolValue
    | loop sfBoolValue
    | startTime sfTimeValue
    | stopTime sfTimeValue
    ;

/* TouchSensor */
touchSensorNode
    : TouchSensor TC_OpenBrace { beginNode(tok::TouchSensor); } touchSensorFields TC_CloseBrace { endNode(tok::TouchSensor); }
    ;
touchSensorFields
    : %empty
    | touchSensorFields touchSensorField
    ;
touchSensorField
    : enabled sfBoolValue
    ;

/* Transform */
transformNode
    : Transform TC_OpenBrace { beginNode(tok::Transform); } transformFields TC_CloseBrace { endNode(tok::Transform); }
    ;
transformFields
    : %empty
    | transformFields transformField
    ;
transformField
    : bboxCenter sfVec3fValue
    | bboxSize sfVec3fValue
    | center { beginField(tok::center); } sfVec3fValue { endField(tok::center); }
    | children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    | rotation { beginField(tok::rotation); } sfRotationValue { endField(tok::rotation); }
    | scale { beginField(tok::scale); } sfVec3fValue { endField(tok::scale); }
    | scaleOrientation { beginField(tok::scaleOrientation); } sfRotationValue { endField(tok::scaleOrientation); }
    | translation { beginField(tok::translation); } sfVec3fValue { endField(tok::translation); }
    ;

/* Viewpoint */
viewpointNode
    : Viewpoint TC_OpenBrace { beginNode(tok::Viewpoint); } viewpointFields TC_CloseBrace { endNode(tok::Viewpoint); }
    ;
viewpointFields
    : %empty
    | viewpointFields viewpointField
    ;
viewpointField
    : description { beginField(tok::description); } sfStringValue { endField(tok::description); }
    | fieldOfView { beginField(tok::fieldOfView); } sfFloatValue { endField(tok::fieldOfView); }
    | jump { beginField(tok::jump); } TC_Bool { endField(tok::jump); }
    | orientation { beginField(tok::orientation); } sfRotationValue { endField(tok::orientation); }
    | position { beginField(tok::position); } sfVec3fValue { endField(tok::position); }
    ;

/* VisibilitySensor */
visibilitySensorNode
    : VisibilitySensor TC_OpenBrace { beginNode(tok::VisibilitySensor); } visibilitySensorFields TC_CloseBrace { endNode(tok::VisibilitySensor); }
    ;
visibilitySensorFields
    : %empty
    | visibilitySensorFields visibilitySensorField
    ;
visibilitySensorField
    : center sfVec3fValue
    | enabled sfBoolValue
    | size sfVec3fValue
    ;

/* WorldInfo */
worldInfoNode
    : WorldInfo TC_OpenBrace { beginNode(tok::WorldInfo); } worldInfoFields TC_CloseBrace { endNode(tok::WorldInfo); }
    ;
worldInfoFields
    : %empty
    | worldInfoFields worldInfoField
    ;
worldInfoField
    : info mfStringValue
    | title { beginField(tok::title); } sfStringValue { endField(tok::title); }
    ;
