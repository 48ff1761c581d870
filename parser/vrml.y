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

/* A value token inside one of these sends its text, as it does where a
 * field's alternative names it with the same action (see the nodes below);
 * a bare value token (TC_Bool, TC_Int32, TC_Vec2f, TC_Rotation or TC_String
 * with no action) sends nothing. */

sfFloatValue
    : TC_Int32 { fieldValue(tokenText()); }
    | TC_Float { fieldValue(tokenText()); }
    ;

sfInt32Value
    : TC_Int32 { fieldValue(tokenText()); }
    ;

sfRotationValue
    : TC_Rotation { fieldValue(tokenText()); }
    ;

sfVec3fValue
    : TC_Vec3f { fieldValue(tokenText()); }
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
    | nodeList TC_CloseBracket { switchList(0); }
    ;

/* The "[" begins the list, and switches the scanner to it, in one reduction. */
nodeList
    : TC_OpenBracket { switchList(tok::TC_MFNode); }
    | nodeList statement
    ;

/* Switch's choice and LOD's level: an MFNode value whose elements the
 * builder must tell apart, for it keeps only one of them.  Each element (a
 * node, or a TC_NodeReference: USE, NULL, a skipped PointSet) is followed
 * by its end, which only a sink that wants choice events hears of. */
choiceValue
    : choiceElement
    | choiceList TC_CloseBracket { switchList(0); }
    ;

choiceList
    : TC_OpenBracket { switchList(tok::TC_MFNode); }
    | choiceList choiceElement
    ;

choiceElement
    : statement { endChoiceElement(); }
    ;

/* ---------------------------------------------------- node-valued fields
 *
 * For the fields that wrap their value in field events.  A node-valued field
 * without them names each node it takes, and TC_NodeReference, in an
 * alternative of its own (Shape's appearance and geometry, Appearance's
 * material, Text's fontStyle): one reduction fewer per value. */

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

/* ---------------------------------------------------------------- nodes
 *
 * In the order of the VRML97 node reference.  A node is its keyword, "{",
 * any of its own fields in any order (a field may repeat), and "}".  Fields
 * with field events wrap their value's events in beginField/endField; the
 * others send only their value's events.
 *
 * Each rule is shaped for as few reductions as the events allow, since the
 * parser pays for every one: the keyword and "{" begin the field list (its
 * first item sends beginNode), the fields are alternatives of the list
 * itself, and a value of one token is named in the field's alternative with
 * its action, merged with the endField that follows it.  The events, and the
 * tokens after which they run, are those of the plainer form
 * "X { fields }" with a rule per field. */

/* Anchor */
anchorNode
    : anchorFields TC_CloseBrace { endNode(tok::Anchor); }
    ;
anchorFields
    : Anchor TC_OpenBrace { beginNode(tok::Anchor); }
    | anchorFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | anchorFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | anchorFields children mfNodeValue
    | anchorFields description TC_String { stringValue(tokenText()); }
    | anchorFields parameter mfStringValue
    | anchorFields url mfStringValue
    ;

/* Appearance: texture has field events only when given by reference, and
 * those run once the reference (a USE, performed by the scanner) is read. */
appearanceNode
    : appearanceFields TC_CloseBrace { endNode(tok::Appearance); }
    ;
appearanceFields
    : Appearance TC_OpenBrace { beginNode(tok::Appearance); }
    | appearanceFields material materialNode
    | appearanceFields material TC_NodeReference
    | appearanceFields texture TC_NodeReference { beginField(tok::texture); endField(tok::texture); }
    | appearanceFields texture imageTextureNode
    | appearanceFields texture movieTextureNode
    | appearanceFields texture pixelTextureNode
    | appearanceFields textureTransform textureTransformNode
    | appearanceFields textureTransform TC_NodeReference
    ;

/* AudioClip */
audioClipNode
    : audioClipFields TC_CloseBrace { endNode(tok::AudioClip); }
    ;
audioClipFields
    : AudioClip TC_OpenBrace { beginNode(tok::AudioClip); }
    | audioClipFields description TC_String { stringValue(tokenText()); }
    | audioClipFields loop TC_Bool { fieldValue(tokenText()); }
    | audioClipFields pitch TC_Int32 { fieldValue(tokenText()); }
    | audioClipFields pitch TC_Float { fieldValue(tokenText()); }
    | audioClipFields startTime TC_Int32 { fieldValue(tokenText()); }
    | audioClipFields startTime TC_Float { fieldValue(tokenText()); }
    | audioClipFields stopTime TC_Int32 { fieldValue(tokenText()); }
    | audioClipFields stopTime TC_Float { fieldValue(tokenText()); }
    | audioClipFields url mfStringValue
    ;

/* Background */
backgroundNode
    : backgroundFields TC_CloseBrace { endNode(tok::Background); }
    ;
backgroundFields
    : Background TC_OpenBrace { beginNode(tok::Background); }
    | backgroundFields backURL mfStringValue
    | backgroundFields bottomURL mfStringValue
    | backgroundFields frontURL mfStringValue
    | backgroundFields groundAngle mfFloatValue
    | backgroundFields groundColor mfColorValue
    | backgroundFields leftURL mfStringValue
    | backgroundFields rightURL mfStringValue
    | backgroundFields skyAngle mfFloatValue
    | backgroundFields skyColor mfColorValue
    | backgroundFields topURL mfStringValue
    ;

/* Billboard */
billboardNode
    : billboardFields TC_CloseBrace { endNode(tok::Billboard); }
    ;
billboardFields
    : Billboard TC_OpenBrace { beginNode(tok::Billboard); }
    | billboardFields axisOfRotation TC_Vec3f { fieldValue(tokenText()); }
    | billboardFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | billboardFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | billboardFields children mfNodeValue
    ;

/* Box */
boxNode
    : boxFields TC_CloseBrace { endNode(tok::Box); }
    ;
boxFields
    : Box TC_OpenBrace { beginNode(tok::Box); }
    | boxFields size { beginField(tok::size); } TC_Vec3f { fieldValue(tokenText()); endField(tok::size); }
    ;

/* Collision: proxy takes exactly one statement, never a bracketed list. */
collisionNode
    : collisionFields TC_CloseBrace { endNode(tok::Collision); }
    ;
collisionFields
    : Collision TC_OpenBrace { beginNode(tok::Collision); }
    | collisionFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | collisionFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | collisionFields children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    | collisionFields collide TC_Bool
    | collisionFields proxy { beginField(tok::proxy); } statement { endField(tok::proxy); }
    ;

/* Color: a fixed body of exactly one color field. */
colorNode
    : Color TC_OpenBrace { beginNode(tok::Color); } color mfColorValue TC_CloseBrace { endNode(tok::Color); }
    ;

/* ColorInterpolator */
colorInterpolatorNode
    : colorInterpolatorFields TC_CloseBrace { endNode(tok::ColorInterpolator); }
    ;
colorInterpolatorFields
    : ColorInterpolator TC_OpenBrace { beginNode(tok::ColorInterpolator); }
    | colorInterpolatorFields key mfFloatValue
    | colorInterpolatorFields keyValue mfColorValue
    ;

/* Cone */
coneNode
    : coneFields TC_CloseBrace { endNode(tok::Cone); }
    ;
coneFields
    : Cone TC_OpenBrace { beginNode(tok::Cone); }
    | coneFields bottom { beginField(tok::bottom); } TC_Bool { fieldValue(tokenText()); endField(tok::bottom); }
    | coneFields bottomRadius { beginField(tok::bottomRadius); } sfFloatValue { endField(tok::bottomRadius); }
    | coneFields height { beginField(tok::height); } sfFloatValue { endField(tok::height); }
    | coneFields side { beginField(tok::side); } TC_Bool { fieldValue(tokenText()); endField(tok::side); }
    ;

/* Coordinate: empty, or exactly one point field.  Each form has its own
 * beginNode action, so the token after "{" chooses which one runs. */
coordinateNode
    : Coordinate TC_OpenBrace { beginNode(tok::Coordinate); } TC_CloseBrace { endNode(tok::Coordinate); }
    | Coordinate TC_OpenBrace { beginNode(tok::Coordinate); } point { beginField(tok::point); } mfVec3fValue { endField(tok::point); } TC_CloseBrace { endNode(tok::Coordinate); }
    ;

/* CoordinateInterpolator */
coordinateInterpolatorNode
    : coordinateInterpolatorFields TC_CloseBrace { endNode(tok::CoordinateInterpolator); }
    ;
coordinateInterpolatorFields
    : CoordinateInterpolator TC_OpenBrace { beginNode(tok::CoordinateInterpolator); }
    | coordinateInterpolatorFields key mfFloatValue
    | coordinateInterpolatorFields keyValue mfVec3fValue
    ;

/* Cylinder */
cylinderNode
    : cylinderFields TC_CloseBrace { endNode(tok::Cylinder); }
    ;
cylinderFields
    : Cylinder TC_OpenBrace { beginNode(tok::Cylinder); }
    | cylinderFields bottom { beginField(tok::bottom); } TC_Bool { fieldValue(tokenText()); endField(tok::bottom); }
    | cylinderFields height { beginField(tok::height); } sfFloatValue { endField(tok::height); }
    | cylinderFields radius { beginField(tok::radius); } sfFloatValue { endField(tok::radius); }
    | cylinderFields side { beginField(tok::side); } TC_Bool { fieldValue(tokenText()); endField(tok::side); }
    | cylinderFields top { beginField(tok::top); } TC_Bool { fieldValue(tokenText()); endField(tok::top); }
    ;

/* CylinderSensor */
cylinderSensorNode
    : cylinderSensorFields TC_CloseBrace { endNode(tok::CylinderSensor); }
    ;
cylinderSensorFields
    : CylinderSensor TC_OpenBrace { beginNode(tok::CylinderSensor); }
    | cylinderSensorFields autoOffset TC_Bool { fieldValue(tokenText()); }
    | cylinderSensorFields diskAngle TC_Int32 { fieldValue(tokenText()); }
    | cylinderSensorFields diskAngle TC_Float { fieldValue(tokenText()); }
    | cylinderSensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | cylinderSensorFields maxAngle TC_Int32 { fieldValue(tokenText()); }
    | cylinderSensorFields maxAngle TC_Float { fieldValue(tokenText()); }
    | cylinderSensorFields minAngle TC_Int32 { fieldValue(tokenText()); }
    | cylinderSensorFields minAngle TC_Float { fieldValue(tokenText()); }
    | cylinderSensorFields offset TC_Int32 { fieldValue(tokenText()); }
    | cylinderSensorFields offset TC_Float { fieldValue(tokenText()); }
    ;

/* DirectionalLight */
directionalLightNode
    : directionalLightFields TC_CloseBrace { endNode(tok::DirectionalLight); }
    ;
directionalLightFields
    : DirectionalLight TC_OpenBrace { beginNode(tok::DirectionalLight); }
    | directionalLightFields ambientIntensity TC_Int32 { fieldValue(tokenText()); }
    | directionalLightFields ambientIntensity TC_Float { fieldValue(tokenText()); }
    | directionalLightFields color TC_Vec3f { fieldValue(tokenText()); }
    | directionalLightFields direction TC_Vec3f { fieldValue(tokenText()); }
    | directionalLightFields intensity TC_Int32 { fieldValue(tokenText()); }
    | directionalLightFields intensity TC_Float { fieldValue(tokenText()); }
    | directionalLightFields on TC_Bool
    ;

/* ElevationGrid: field events and values like IndexedFaceSet's, for the
 * builder that turns the grid into a mesh when asked to. */
elevationGridNode
    : elevationGridFields TC_CloseBrace { endNode(tok::ElevationGrid); }
    ;
elevationGridFields
    : ElevationGrid TC_OpenBrace { beginNode(tok::ElevationGrid); }
    | elevationGridFields ccw { beginField(tok::ccw); } TC_Bool { fieldValue(tokenText()); endField(tok::ccw); }
    | elevationGridFields color { beginField(tok::color); } colorNodeValue { endField(tok::color); }
    | elevationGridFields colorPerVertex { beginField(tok::colorPerVertex); } TC_Bool { fieldValue(tokenText()); endField(tok::colorPerVertex); }
    | elevationGridFields creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | elevationGridFields height { beginField(tok::height); } mfFloatValue { endField(tok::height); }
    | elevationGridFields normal { beginField(tok::normal); } normalNodeValue { endField(tok::normal); }
    | elevationGridFields normalPerVertex { beginField(tok::normalPerVertex); } TC_Bool { fieldValue(tokenText()); endField(tok::normalPerVertex); }
    | elevationGridFields solid { beginField(tok::solid); } TC_Bool { fieldValue(tokenText()); endField(tok::solid); }
    | elevationGridFields texCoord { beginField(tok::texCoord); } textureCoordinateNodeValue { endField(tok::texCoord); }
    | elevationGridFields xDimension { beginField(tok::xDimension); } TC_Int32 { fieldValue(tokenText()); endField(tok::xDimension); }
    | elevationGridFields xSpacing { beginField(tok::xSpacing); } sfFloatValue { endField(tok::xSpacing); }
    | elevationGridFields zDimension { beginField(tok::zDimension); } TC_Int32 { fieldValue(tokenText()); endField(tok::zDimension); }
    | elevationGridFields zSpacing { beginField(tok::zSpacing); } sfFloatValue { endField(tok::zSpacing); }
    ;

/* Extrusion: field events and values, for the builder that turns it into a
 * mesh when asked to (see ElevationGrid). */
extrusionNode
    : extrusionFields TC_CloseBrace { endNode(tok::Extrusion); }
    ;
extrusionFields
    : Extrusion TC_OpenBrace { beginNode(tok::Extrusion); }
    | extrusionFields beginCap { beginField(tok::beginCap); } TC_Bool { fieldValue(tokenText()); endField(tok::beginCap); }
    | extrusionFields ccw { beginField(tok::ccw); } TC_Bool { fieldValue(tokenText()); endField(tok::ccw); }
    | extrusionFields convex { beginField(tok::convex); } TC_Bool { fieldValue(tokenText()); endField(tok::convex); }
    | extrusionFields creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | extrusionFields crossSection { beginField(tok::crossSection); } mfVec2fValues { endField(tok::crossSection); }
    | extrusionFields endCap { beginField(tok::endCap); } TC_Bool { fieldValue(tokenText()); endField(tok::endCap); }
    | extrusionFields orientation { beginField(tok::orientation); } mfRotationValues { endField(tok::orientation); }
    | extrusionFields scale { beginField(tok::scale); } mfVec2fValues { endField(tok::scale); }
    | extrusionFields solid { beginField(tok::solid); } TC_Bool { fieldValue(tokenText()); endField(tok::solid); }
    | extrusionFields spine { beginField(tok::spine); } mfVec3fValue { endField(tok::spine); }
    ;

/* Fog */
fogNode
    : fogFields TC_CloseBrace { endNode(tok::Fog); }
    ;
fogFields
    : Fog TC_OpenBrace { beginNode(tok::Fog); }
    | fogFields color TC_Vec3f { fieldValue(tokenText()); }
    | fogFields fogType TC_String { stringValue(tokenText()); }
    | fogFields visibilityRange TC_Int32 { fieldValue(tokenText()); }
    | fogFields visibilityRange TC_Float { fieldValue(tokenText()); }
    ;

/* FontStyle */
fontStyleNode
    : fontStyleFields TC_CloseBrace { endNode(tok::FontStyle); }
    ;
fontStyleFields
    : FontStyle TC_OpenBrace { beginNode(tok::FontStyle); }
    | fontStyleFields family TC_String { stringValue(tokenText()); }
    | fontStyleFields horizontal TC_Bool
    | fontStyleFields justify mfStringValue
    | fontStyleFields language TC_String { stringValue(tokenText()); }
    | fontStyleFields leftToRight TC_Bool
    | fontStyleFields size TC_Int32 { fieldValue(tokenText()); }
    | fontStyleFields size TC_Float { fieldValue(tokenText()); }
    | fontStyleFields spacing TC_Int32 { fieldValue(tokenText()); }
    | fontStyleFields spacing TC_Float { fieldValue(tokenText()); }
    | fontStyleFields style TC_String { stringValue(tokenText()); }
    | fontStyleFields topToBottom TC_Bool
    ;

/* Group */
groupNode
    : groupFields TC_CloseBrace { endNode(tok::Group); }
    ;
groupFields
    : Group TC_OpenBrace { beginNode(tok::Group); }
    | groupFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | groupFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | groupFields children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    ;

/* ImageTexture */
imageTextureNode
    : imageTextureFields TC_CloseBrace { endNode(tok::ImageTexture); }
    ;
imageTextureFields
    : ImageTexture TC_OpenBrace { beginNode(tok::ImageTexture); }
    | imageTextureFields repeatS TC_Bool { fieldValue(tokenText()); }
    | imageTextureFields repeatT TC_Bool { fieldValue(tokenText()); }
    | imageTextureFields url mfStringValue
    ;

/* IndexedFaceSet */
indexedFaceSetNode
    : indexedFaceSetFields TC_CloseBrace { endNode(tok::IndexedFaceSet); }
    ;
indexedFaceSetFields
    : IndexedFaceSet TC_OpenBrace { beginNode(tok::IndexedFaceSet); }
    | indexedFaceSetFields ccw { beginField(tok::ccw); } TC_Bool { fieldValue(tokenText()); endField(tok::ccw); }
    | indexedFaceSetFields color { beginField(tok::color); } colorNodeValue { endField(tok::color); }
    | indexedFaceSetFields colorIndex { beginField(tok::colorIndex); } mfInt32Value { endField(tok::colorIndex); }
    | indexedFaceSetFields colorPerVertex { beginField(tok::colorPerVertex); } TC_Bool { fieldValue(tokenText()); endField(tok::colorPerVertex); }
    | indexedFaceSetFields convex { beginField(tok::convex); } TC_Bool { fieldValue(tokenText()); endField(tok::convex); }
    | indexedFaceSetFields coord { beginField(tok::coord); } coordinateNodeValue { endField(tok::coord); }
    | indexedFaceSetFields coordIndex { beginField(tok::coordIndex); } mfInt32Value { endField(tok::coordIndex); }
    | indexedFaceSetFields creaseAngle { beginField(tok::creaseAngle); } sfFloatValue { endField(tok::creaseAngle); }
    | indexedFaceSetFields normal { beginField(tok::normal); } normalNodeValue { endField(tok::normal); }
    | indexedFaceSetFields normalIndex { beginField(tok::normalIndex); } mfInt32Value { endField(tok::normalIndex); }
    | indexedFaceSetFields normalPerVertex { beginField(tok::normalPerVertex); } TC_Bool { fieldValue(tokenText()); endField(tok::normalPerVertex); }
    | indexedFaceSetFields solid { beginField(tok::solid); } TC_Bool { fieldValue(tokenText()); endField(tok::solid); }
    | indexedFaceSetFields texCoord { beginField(tok::texCoord); } textureCoordinateNodeValue { endField(tok::texCoord); }
    | indexedFaceSetFields texCoordIndex { beginField(tok::texCoordIndex); } mfInt32Value { endField(tok::texCoordIndex); }
    ;

/* IndexedLineSet */
indexedLineSetNode
    : indexedLineSetFields TC_CloseBrace { endNode(tok::IndexedLineSet); }
    ;
indexedLineSetFields
    : IndexedLineSet TC_OpenBrace { beginNode(tok::IndexedLineSet); }
    | indexedLineSetFields color colorNode
    | indexedLineSetFields color TC_NodeReference
    | indexedLineSetFields colorIndex mfInt32Value
    | indexedLineSetFields colorPerVertex TC_Bool
    | indexedLineSetFields coord coordinateNode
    | indexedLineSetFields coord TC_NodeReference
    | indexedLineSetFields coordIndex mfInt32Value
    ;

/* Inline: url has field events and its strings send values, for the
 * builder that reads the file it names when asked to. */
inlineNode
    : inlineFields TC_CloseBrace { endNode(tok::Inline); }
    ;
inlineFields
    : Inline TC_OpenBrace { beginNode(tok::Inline); }
    | inlineFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | inlineFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | inlineFields url { beginField(tok::url); } mfStringValues { endField(tok::url); }
    ;

/* LOD */
lodNode
    : lodFields TC_CloseBrace { endNode(tok::LOD); }
    ;
lodFields
    : LOD TC_OpenBrace { beginNode(tok::LOD); }
    | lodFields center TC_Vec3f { fieldValue(tokenText()); }
    | lodFields level { beginChoiceField(tok::level); } choiceValue { endChoiceField(tok::level); }
    | lodFields range mfFloatValue
    ;

/* Material */
materialNode
    : materialFields TC_CloseBrace { endNode(tok::Material); }
    ;
materialFields
    : Material TC_OpenBrace { beginNode(tok::Material); }
    | materialFields ambientIntensity TC_Int32 { fieldValue(tokenText()); }
    | materialFields ambientIntensity TC_Float { fieldValue(tokenText()); }
    | materialFields diffuseColor TC_Vec3f { fieldValue(tokenText()); }
    | materialFields emissiveColor TC_Vec3f { fieldValue(tokenText()); }
    | materialFields shininess TC_Int32 { fieldValue(tokenText()); }
    | materialFields shininess TC_Float { fieldValue(tokenText()); }
    | materialFields specularColor TC_Vec3f { fieldValue(tokenText()); }
    | materialFields transparency TC_Int32 { fieldValue(tokenText()); }
    | materialFields transparency TC_Float { fieldValue(tokenText()); }
    ;

/* MovieTexture */
movieTextureNode
    : movieTextureFields TC_CloseBrace { endNode(tok::MovieTexture); }
    ;
movieTextureFields
    : MovieTexture TC_OpenBrace { beginNode(tok::MovieTexture); }
    | movieTextureFields loop TC_Bool { fieldValue(tokenText()); }
    | movieTextureFields repeatS TC_Bool { fieldValue(tokenText()); }
    | movieTextureFields repeatT TC_Bool { fieldValue(tokenText()); }
    | movieTextureFields speed TC_Int32 { fieldValue(tokenText()); }
    | movieTextureFields speed TC_Float { fieldValue(tokenText()); }
    | movieTextureFields startTime TC_Int32 { fieldValue(tokenText()); }
    | movieTextureFields startTime TC_Float { fieldValue(tokenText()); }
    | movieTextureFields stopTime TC_Int32 { fieldValue(tokenText()); }
    | movieTextureFields stopTime TC_Float { fieldValue(tokenText()); }
    | movieTextureFields url mfStringValue
    ;

/* NavigationInfo */
navigationInfoNode
    : navigationInfoFields TC_CloseBrace { endNode(tok::NavigationInfo); }
    ;
navigationInfoFields
    : NavigationInfo TC_OpenBrace { beginNode(tok::NavigationInfo); }
    | navigationInfoFields avatarSize { beginField(tok::avatarSize); } mfFloatValue { endField(tok::avatarSize); }
    | navigationInfoFields headlight { beginField(tok::headlight); } TC_Bool { endField(tok::headlight); }
    | navigationInfoFields speed { beginField(tok::speed); } sfFloatValue { endField(tok::speed); }
    | navigationInfoFields type { beginField(tok::type); } mfStringValue { endField(tok::type); }
    | navigationInfoFields visibilityLimit { beginField(tok::visibilityLimit); } sfFloatValue { endField(tok::visibilityLimit); }
    ;

/* Normal: empty, or exactly one vector field (see Coordinate). */
normalNode
    : Normal TC_OpenBrace { beginNode(tok::Normal); } TC_CloseBrace { endNode(tok::Normal); }
    | Normal TC_OpenBrace { beginNode(tok::Normal); } vector { beginField(tok::vector); } mfVec3fValue { endField(tok::vector); } TC_CloseBrace { endNode(tok::Normal); }
    ;

/* NormalInterpolator */
normalInterpolatorNode
    : normalInterpolatorFields TC_CloseBrace { endNode(tok::NormalInterpolator); }
    ;
normalInterpolatorFields
    : NormalInterpolator TC_OpenBrace { beginNode(tok::NormalInterpolator); }
    | normalInterpolatorFields key mfFloatValue
    | normalInterpolatorFields keyValue mfVec3fValue
    ;

/* OrientationInterpolator */
orientationInterpolatorNode
    : orientationInterpolatorFields TC_CloseBrace { endNode(tok::OrientationInterpolator); }
    ;
orientationInterpolatorFields
    : OrientationInterpolator TC_OpenBrace { beginNode(tok::OrientationInterpolator); }
    | orientationInterpolatorFields key mfFloatValue
    | orientationInterpolatorFields keyValue mfRotationValue
    ;

/* PixelTexture */
pixelTextureNode
    : pixelTextureFields TC_CloseBrace { endNode(tok::PixelTexture); }
    ;
pixelTextureFields
    : PixelTexture TC_OpenBrace { beginNode(tok::PixelTexture); }
    | pixelTextureFields image sfImageValue
    | pixelTextureFields repeatS TC_Bool { fieldValue(tokenText()); }
    | pixelTextureFields repeatT TC_Bool { fieldValue(tokenText()); }
    ;

/* PlaneSensor */
planeSensorNode
    : planeSensorFields TC_CloseBrace { endNode(tok::PlaneSensor); }
    ;
planeSensorFields
    : PlaneSensor TC_OpenBrace { beginNode(tok::PlaneSensor); }
    | planeSensorFields autoOffset TC_Bool { fieldValue(tokenText()); }
    | planeSensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | planeSensorFields maxPosition TC_Vec2f { fieldValue(tokenText()); }
    | planeSensorFields minPosition TC_Vec2f { fieldValue(tokenText()); }
    | planeSensorFields offset TC_Vec3f { fieldValue(tokenText()); }
    ;

/* PointLight */
pointLightNode
    : pointLightFields TC_CloseBrace { endNode(tok::PointLight); }
    ;
pointLightFields
    : PointLight TC_OpenBrace { beginNode(tok::PointLight); }
    | pointLightFields ambientIntensity TC_Int32 { fieldValue(tokenText()); }
    | pointLightFields ambientIntensity TC_Float { fieldValue(tokenText()); }
    | pointLightFields attenuation TC_Vec3f { fieldValue(tokenText()); }
    | pointLightFields color TC_Vec3f { fieldValue(tokenText()); }
    | pointLightFields intensity TC_Int32 { fieldValue(tokenText()); }
    | pointLightFields intensity TC_Float { fieldValue(tokenText()); }
    | pointLightFields location TC_Vec3f { fieldValue(tokenText()); }
    | pointLightFields on TC_Bool
    | pointLightFields radius TC_Int32 { fieldValue(tokenText()); }
    | pointLightFields radius TC_Float { fieldValue(tokenText()); }
    ;

/* PointSet never reaches the grammar: the scanner skips the whole node and
 * returns one TC_NodeReference in its place. */

/* PositionInterpolator */
positionInterpolatorNode
    : positionInterpolatorFields TC_CloseBrace { endNode(tok::PositionInterpolator); }
    ;
positionInterpolatorFields
    : PositionInterpolator TC_OpenBrace { beginNode(tok::PositionInterpolator); }
    | positionInterpolatorFields key mfFloatValue
    | positionInterpolatorFields keyValue mfVec3fValue
    ;

/* ProximitySensor */
proximitySensorNode
    : proximitySensorFields TC_CloseBrace { endNode(tok::ProximitySensor); }
    ;
proximitySensorFields
    : ProximitySensor TC_OpenBrace { beginNode(tok::ProximitySensor); }
    | proximitySensorFields center TC_Vec3f { fieldValue(tokenText()); }
    | proximitySensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | proximitySensorFields size TC_Vec3f { fieldValue(tokenText()); }
    ;

/* ScalarInterpolator */
scalarInterpolatorNode
    : scalarInterpolatorFields TC_CloseBrace { endNode(tok::ScalarInterpolator); }
    ;
scalarInterpolatorFields
    : ScalarInterpolator TC_OpenBrace { beginNode(tok::ScalarInterpolator); }
    | scalarInterpolatorFields key mfFloatValue
    | scalarInterpolatorFields keyValue mfFloatValue
    ;

/* Script never reaches the grammar either: the scanner skips it. */

/* Shape */
shapeNode
    : shapeFields TC_CloseBrace { endNode(tok::Shape); }
    ;
shapeFields
    : Shape TC_OpenBrace { beginNode(tok::Shape); }
    | shapeFields appearance appearanceNode
    | shapeFields appearance TC_NodeReference
    | shapeFields geometry boxNode
    | shapeFields geometry coneNode
    | shapeFields geometry cylinderNode
    | shapeFields geometry elevationGridNode
    | shapeFields geometry extrusionNode
    | shapeFields geometry indexedFaceSetNode
    | shapeFields geometry indexedLineSetNode
    | shapeFields geometry sphereNode
    | shapeFields geometry textNode
    | shapeFields geometry TC_NodeReference
    ;

/* Sound: the source is a reference, an AudioClip or a MovieTexture. */
soundNode
    : soundFields TC_CloseBrace { endNode(tok::Sound); }
    ;
soundFields
    : Sound TC_OpenBrace { beginNode(tok::Sound); }
    | soundFields direction TC_Vec3f { fieldValue(tokenText()); }
    | soundFields intensity TC_Int32 { fieldValue(tokenText()); }
    | soundFields intensity TC_Float { fieldValue(tokenText()); }
    | soundFields location TC_Vec3f { fieldValue(tokenText()); }
    | soundFields maxBack TC_Int32 { fieldValue(tokenText()); }
    | soundFields maxBack TC_Float { fieldValue(tokenText()); }
    | soundFields maxFront TC_Int32 { fieldValue(tokenText()); }
    | soundFields maxFront TC_Float { fieldValue(tokenText()); }
    | soundFields minBack TC_Int32 { fieldValue(tokenText()); }
    | soundFields minBack TC_Float { fieldValue(tokenText()); }
    | soundFields minFront TC_Int32 { fieldValue(tokenText()); }
    | soundFields minFront TC_Float { fieldValue(tokenText()); }
    | soundFields priority TC_Int32 { fieldValue(tokenText()); }
    | soundFields priority TC_Float { fieldValue(tokenText()); }
    | soundFields source TC_NodeReference
    | soundFields source audioClipNode
    | soundFields source movieTextureNode
    | soundFields spatialize TC_Bool { fieldValue(tokenText()); }
    ;

/* Sphere */
sphereNode
    : sphereFields TC_CloseBrace { endNode(tok::Sphere); }
    ;
sphereFields
    : Sphere TC_OpenBrace { beginNode(tok::Sphere); }
    | sphereFields radius { beginField(tok::radius); } sfFloatValue { endField(tok::radius); }
    ;

/* SphereSensor */
sphereSensorNode
    : sphereSensorFields TC_CloseBrace { endNode(tok::SphereSensor); }
    ;
sphereSensorFields
    : SphereSensor TC_OpenBrace { beginNode(tok::SphereSensor); }
    | sphereSensorFields autoOffset TC_Bool { fieldValue(tokenText()); }
    | sphereSensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | sphereSensorFields offset TC_Rotation { fieldValue(tokenText()); }
    ;

/* SpotLight */
spotLightNode
    : spotLightFields TC_CloseBrace { endNode(tok::SpotLight); }
    ;
spotLightFields
    : SpotLight TC_OpenBrace { beginNode(tok::SpotLight); }
    | spotLightFields ambientIntensity TC_Int32 { fieldValue(tokenText()); }
    | spotLightFields ambientIntensity TC_Float { fieldValue(tokenText()); }
    | spotLightFields attenuation TC_Vec3f { fieldValue(tokenText()); }
    | spotLightFields beamWidth TC_Int32 { fieldValue(tokenText()); }
    | spotLightFields beamWidth TC_Float { fieldValue(tokenText()); }
    | spotLightFields color TC_Vec3f { fieldValue(tokenText()); }
    | spotLightFields cutOffAngle TC_Int32 { fieldValue(tokenText()); }
    | spotLightFields cutOffAngle TC_Float { fieldValue(tokenText()); }
    | spotLightFields direction TC_Vec3f { fieldValue(tokenText()); }
    | spotLightFields intensity TC_Int32 { fieldValue(tokenText()); }
    | spotLightFields intensity TC_Float { fieldValue(tokenText()); }
    | spotLightFields location TC_Vec3f { fieldValue(tokenText()); }
    | spotLightFields on TC_Bool
    | spotLightFields radius TC_Int32 { fieldValue(tokenText()); }
    | spotLightFields radius TC_Float { fieldValue(tokenText()); }
    ;

/* Switch */
switchNode
    : switchFields TC_CloseBrace { endNode(tok::Switch); }
    ;
switchFields
    : Switch TC_OpenBrace { beginNode(tok::Switch); }
    | switchFields choice { beginChoiceField(tok::choice); } choiceValue { endChoiceField(tok::choice); }
    | switchFields whichChoice TC_Int32 { choiceIndexValue(tokenText()); }
    ;

/* Text */
textNode
    : textFields TC_CloseBrace { endNode(tok::Text); }
    ;
textFields
    : Text TC_OpenBrace { beginNode(tok::Text); }
    | textFields fontStyle fontStyleNode
    | textFields fontStyle TC_NodeReference
    | textFields length mfFloatValue
    | textFields maxExtent TC_Int32 { fieldValue(tokenText()); }
    | textFields maxExtent TC_Float { fieldValue(tokenText()); }
    | textFields string mfStringValue
    ;

/* TextureCoordinate: empty, or exactly one point field (see Coordinate). */
textureCoordinateNode
    : TextureCoordinate TC_OpenBrace { beginNode(tok::TextureCoordinate); } TC_CloseBrace { endNode(tok::TextureCoordinate); }
    | TextureCoordinate TC_OpenBrace { beginNode(tok::TextureCoordinate); } point { beginField(tok::point); } mfVec2fValue { endField(tok::point); } TC_CloseBrace { endNode(tok::TextureCoordinate); }
    ;

/* TextureTransform: rotation is one number and scale two, unlike Transform. */
textureTransformNode
    : textureTransformFields TC_CloseBrace { endNode(tok::TextureTransform); }
    ;
textureTransformFields
    : TextureTransform TC_OpenBrace { beginNode(tok::TextureTransform); }
    | textureTransformFields center TC_Vec2f { fieldValue(tokenText()); }
    | textureTransformFields rotation TC_Int32 { fieldValue(tokenText()); }
    | textureTransformFields rotation TC_Float { fieldValue(tokenText()); }
    | textureTransformFields scale TC_Vec2f { fieldValue(tokenText()); }
    | textureTransformFields translation { beginField(tok::translation); } TC_Vec2f { fieldValue(tokenText()); endField(tok::translation); }
    ;

/* TimeSensor */
timeSensorNode
    : timeSensorFields TC_CloseBrace { endNode(tok::TimeSensor); }
    ;
timeSensorFields
    : TimeSensor TC_OpenBrace { beginNode(tok::TimeSensor); }
    | timeSensorFields cycleInterval TC_Int32 { fieldValue(tokenText()); }
    | timeSensorFields cycleInterval TC_Float { fieldValue(tokenText()); }
    | timeSensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | timeSensorFields loop TC_Bool { fieldValue(tokenText()); }
    | timeSensorFields startTime TC_Int32 { fieldValue(tokenText()); }
    | timeSensorFields startTime TC_Float { fieldValue(tokenText()); }
    | timeSensorFields stopTime TC_Int32 { fieldValue(tokenText()); }
    | timeSensorFields stopTime TC_Float { fieldValue(tokenText()); }
    ;

/* TouchSensor */
touchSensorNode
    : touchSensorFields TC_CloseBrace { endNode(tok::TouchSensor); }
    ;
touchSensorFields
    : TouchSensor TC_OpenBrace { beginNode(tok::TouchSensor); }
    | touchSensorFields enabled TC_Bool { fieldValue(tokenText()); }
    ;

/* Transform */
transformNode
    : transformFields TC_CloseBrace { endNode(tok::Transform); }
    ;
transformFields
    : Transform TC_OpenBrace { beginNode(tok::Transform); }
    | transformFields bboxCenter TC_Vec3f { fieldValue(tokenText()); }
    | transformFields bboxSize TC_Vec3f { fieldValue(tokenText()); }
    | transformFields center { beginField(tok::center); } TC_Vec3f { fieldValue(tokenText()); endField(tok::center); }
    | transformFields children { beginField(tok::children); } mfNodeValue { endField(tok::children); }
    | transformFields rotation { beginField(tok::rotation); } TC_Rotation { fieldValue(tokenText()); endField(tok::rotation); }
    | transformFields scale { beginField(tok::scale); } TC_Vec3f { fieldValue(tokenText()); endField(tok::scale); }
    | transformFields scaleOrientation { beginField(tok::scaleOrientation); } TC_Rotation { fieldValue(tokenText()); endField(tok::scaleOrientation); }
    | transformFields translation { beginField(tok::translation); } TC_Vec3f { fieldValue(tokenText()); endField(tok::translation); }
    ;

/* Viewpoint */
viewpointNode
    : viewpointFields TC_CloseBrace { endNode(tok::Viewpoint); }
    ;
viewpointFields
    : Viewpoint TC_OpenBrace { beginNode(tok::Viewpoint); }
    | viewpointFields description { beginField(tok::description); } TC_String { stringValue(tokenText()); endField(tok::description); }
    | viewpointFields fieldOfView { beginField(tok::fieldOfView); } sfFloatValue { endField(tok::fieldOfView); }
    | viewpointFields jump { beginField(tok::jump); } TC_Bool { endField(tok::jump); }
    | viewpointFields orientation { beginField(tok::orientation); } TC_Rotation { fieldValue(tokenText()); endField(tok::orientation); }
    | viewpointFields position { beginField(tok::position); } TC_Vec3f { fieldValue(tokenText()); endField(tok::position); }
    ;

/* VisibilitySensor */
visibilitySensorNode
    : visibilitySensorFields TC_CloseBrace { endNode(tok::VisibilitySensor); }
    ;
visibilitySensorFields
    : VisibilitySensor TC_OpenBrace { beginNode(tok::VisibilitySensor); }
    | visibilitySensorFields center TC_Vec3f { fieldValue(tokenText()); }
    | visibilitySensorFields enabled TC_Bool { fieldValue(tokenText()); }
    | visibilitySensorFields size TC_Vec3f { fieldValue(tokenText()); }
    ;

/* WorldInfo */
worldInfoNode
    : worldInfoFields TC_CloseBrace { endNode(tok::WorldInfo); }
    ;
worldInfoFields
    : WorldInfo TC_OpenBrace { beginNode(tok::WorldInfo); }
    | worldInfoFields info mfStringValue
    | worldInfoFields title { beginField(tok::title); } TC_String { stringValue(tokenText()); endField(tok::title); }
    ;
