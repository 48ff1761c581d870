// translateEvent: what each builder event means for the host scene.
//
// Transform, Group and Collision open separators; Box, Sphere, Cone and
// Cylinder become host shapes whose field values are applied as they come;
// IndexedFaceSet, Coordinate and Normal feed the face-set data
// (FaceSetMesh.cpp); WorldInfo's title names the root; the header line is
// checked.  Every other node type creates nothing, so what is nested inside
// it (the geometry of a Shape, the children of a Switch or LOD) hangs under
// the nearest enclosing separator; with hps_VRO_Choices a Switch or LOD
// then takes back the children it does not choose (Choices.cpp).
#include <cmath>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "builder/ClassTest.h"
#include "builder/Conversions.h"
#include "builder/SceneBuilder.h"
#include "builder/TokenGuards.h"
#include "base/ErrorList.h"
#include "base/Messages.h"
#include "base/Primitives.h"
#include "base/ValueText.h"

namespace hpsvrml {

namespace {

constexpr std::size_t kHeaderLength = sizeof msg::Header - 1;

// The guards' reports, kept out of line: translateEvent runs for every value.
[[gnu::cold, gnu::noinline]] int unknownNodeType(int32_t node) {
    std::cout << msg::UnknownNodeType << node << std::endl;
    recordHere(hps_VET_UnknownNodeType);
    return 0;
}

[[gnu::cold, gnu::noinline]] int unknownFieldType(int32_t field) {
    std::cout << msg::UnknownFieldType << field << std::endl;
    recordHere(hps_VET_UnknownFieldType);
    return 0;
}

} // namespace

// The dispatch table: each node type that means something to the host scene
// has its handler; every other one passes every event over.
int SceneBuilder::translateEvent(BuilderEvent event, const char* text) {
    const int32_t node = nodeTypeStack.empty() ? -1 : nodeTypeStack.back();
    if (!isNodeTypeToken(node)) return unknownNodeType(node);
    const int32_t field = fieldStack.empty() ? -1 : fieldStack.back();
    if (!fieldStack.empty() && !isAcceptedFieldToken(field)) return unknownFieldType(field);
    const TokenCode nodeType = static_cast<TokenCode>(node);
    const TokenCode fieldCode = static_cast<TokenCode>(field);

    switch (nodeType) {
    case tok::TC_Header:
        return event == BuilderEvent::FieldValue ? checkHeader(text) : 1;
    case tok::Group:
    case tok::Collision:
        return groupEvent(nodeType, event, fieldCode);
    case tok::Transform:
        return transformEvent(event, fieldCode, text);
    case tok::IndexedFaceSet:
    case tok::Coordinate:
    case tok::Normal:
        return faceSetEvent(nodeType, event, fieldCode, text);
    case tok::ElevationGrid:
        return reads(hps_VRO_Grids) ? gridEvent(event, fieldCode, text) : 1;
    case tok::Extrusion:
        return reads(hps_VRO_Grids) ? extrusionEvent(event, fieldCode, text) : 1;
    case tok::Inline:
        return reads(hps_VRO_Inline) ? inlineEvent(event, fieldCode, text) : 1;
    case tok::Switch:
    case tok::LOD:
        return reads(hps_VRO_Choices) ? choiceEvent(nodeType, event, fieldCode, text) : 1;
    case tok::WorldInfo:
        if (event == BuilderEvent::FieldValue && fieldCode == tok::title && root) {
            // Once copied, a long title's text in the scanner's buffer can go:
            // the name is then made from the copy alone.
            const hpsNodeName title(text);
            releaseValueText(text);
            root->setName(title);
        }
        return 1;
    default:
        // Box, Cone, Cylinder and Sphere are rows of the primitives table.
        if (const Primitive* primitive = findPrimitive(nodeType))
            return shapeEvent(*primitive, event, fieldCode, text);
        return 1;
    }
}

// Out of line, as the other handlers are: inlined into translateEvent, the
// frame that applying a value needs would be set up for every event.
[[gnu::noinline]] int SceneBuilder::shapeEvent(const Primitive& primitive, BuilderEvent event, TokenCode field,
                                               const char* text) {
    if (event == BuilderEvent::BeginNode) {
        addNode(primitive.create()); // records its own errors; the event still succeeds
        return 1;
    }
    return event == BuilderEvent::FieldValue ? applyShapeField(primitive, field, text) : 1;
}

// Group and Collision: a separator open from begin to end.  A Collision's
// proxy is attached like any child, and afterwards the builder is back
// where the proxy began.
int SceneBuilder::groupEvent(TokenCode node, BuilderEvent event, TokenCode field) {
    switch (event) {
    case BuilderEvent::BeginNode: pushParent(new hpsSeparator()); break;
    case BuilderEvent::EndNode: popParent(); break;
    case BuilderEvent::BeginField:
        if (node == tok::Collision && field == tok::proxy) saveState();
        break;
    case BuilderEvent::EndField:
        if (node == tok::Collision && field == tok::proxy) restoreState();
        break;
    case BuilderEvent::FieldValue: break;
    }
    return 1;
}

int SceneBuilder::transformEvent(BuilderEvent event, TokenCode field, const char* text) {
    switch (event) {
    case BuilderEvent::BeginNode: {
        hpsSeparator* separator = new hpsSeparator();
        transformStack.push_back(pushParent(separator) ? separator : nullptr);
        return 1;
    }
    case BuilderEvent::EndNode:
        popParent();
        if (!transformStack.empty()) {
            if (reads(hps_VRO_ExactTransforms)) settleExactScale(transformStack.back());
            transformStack.pop_back();
        }
        return 1;
    case BuilderEvent::FieldValue: return applyTransformField(field, text);
    default: return 1;
    }
}

// An Inline becomes a separator, open while the Inline is, whose url
// entries the reader follows after the parse (ReadEntry.cpp): a read in the
// middle of this one would share the scanner and the parser with it.
int SceneBuilder::inlineEvent(BuilderEvent event, TokenCode field, const char* text) {
    switch (event) {
    case BuilderEvent::BeginNode: {
        hpsSeparator* separator = new hpsSeparator(); // running out of memory ends the read
        const int line = currentLine();
        inlineOpen = pushParent(separator);
        if (inlineOpen) addPlace({separator, {}, line}, MetPlace::kRead);
        return 1;
    }
    case BuilderEvent::FieldValue:
        if (inlineOpen && field == tok::url) placesMet.back().in.urls.emplace_back(text);
        return 1;
    case BuilderEvent::EndNode:
        if (inlineOpen) popParent();
        inlineOpen = false;
        return 1;
    default: return 1;
    }
}

// Only the first 15 characters count: further words on the header line
// (a comment, a generator's name) are allowed.
int SceneBuilder::checkHeader(const char* text) {
    if (std::strlen(text) < kHeaderLength) {
        recordHere(hps_VET_InvalidHeader, text);
        return 0;
    }
    if (std::memcmp(text, msg::Header, kHeaderLength) == 0) return 1;
    const std::string first(text, kHeaderLength);
    recordHere(hps_VET_InvalidHeader, first.c_str());
    return 0;
}

// A Transform's own fields, applied to its separator.  A null separator (it
// could not be attached) passes every value over.
int SceneBuilder::applyTransformField(TokenCode field, const char* text) {
    hpsSeparator* target = transformStack.empty() ? nullptr : transformStack.back();
    if (!target) return 1;
    hpsPoint point;
    double angle = 0.0;
    switch (field) {
    case tok::center:
        if (!checkConversion(toVec3(&point, text))) return 0;
        target->setCenter(point);
        return 1;
    case tok::rotation:
        if (!checkConversion(toRotation(&point, &angle, text))) return 0;
        target->setRotate(point, angle);
        return 1;
    case tok::scale: {
        if (!checkConversion(toVec3(&point, text))) return 0;
        if (reads(hps_VRO_ExactTransforms)) {
            exactScales[target].scale = point; // settled at the Transform's end
            return 1;
        }
        const double x = point.x, y = point.y, z = point.z;
        if (std::fabs(x - y) < 0.001 && std::fabs(y - z) < 0.001) {
            target->setScale(x);
            return 1;
        }
        // A separator scales uniformly only: take the mean, and say so.
        recordHere(hps_VET_NonUniformScaleOnNonLeaf);
        target->setScale(((z + y) + x) * 0.3333333333333333);
        return 0;
    }
    case tok::scaleOrientation:
        if (!checkConversion(toRotation(&point, &angle, text))) return 0;
        if (reads(hps_VRO_ExactTransforms)) {
            ExactScale& exact = exactScales[target];
            exact.orientationAxis = point;
            exact.orientationAngle = angle;
            return 1;
        }
        std::cout << msg::ScaleOrientation << std::endl;
        recordHere(hps_VET_ScaleOrientationNotSupported);
        return 0;
    case tok::translation:
        if (!checkConversion(toVec3(&point, text))) return 0;
        target->setPosition(point);
        return 1;
    default:
        return 1;
    }
}

// hps_VRO_ExactTransforms, at a Transform's end: a uniform scale goes to
// its separator, where the scaleOrientation makes no difference; any other
// stays noted for the bake, the separator scaling by 1 meanwhile.
void SceneBuilder::settleExactScale(hpsSeparator* separator) {
    const auto it = separator ? exactScales.find(separator) : exactScales.end();
    if (it == exactScales.end()) return;
    const hpsPoint scale = it->second.scale;
    if (isNonUniform(scale)) {
        separator->setScale(1.0);
        return;
    }
    separator->setScale(scale.x);
    exactScales.erase(it);
}

// A primitive's field value goes to currentNode only while that is a shape
// of the primitive's class; the class is tested before the field or the
// value is looked at.
int SceneBuilder::applyShapeField(const Primitive& primitive, TokenCode field, const char* text) {
    hpsShape* shape = asShape(currentNode, primitive);
    if (!shape) return 1;
    const PrimitiveField* f = primitive.field(field);
    if (!f) return 1;
    hpsPoint value;
    const int converted = f->kind == FieldKind::Vec3f ? toVec3(&value, text) : toDouble(&value.x, text);
    if (!checkConversion(converted)) return 0;
    for (int i = 0; i < static_cast<int>(f->kind); ++i) f->numbers[i].set(*shape, value[i]);
    if (primitive.boundingRadius) {
        hpsBoundedHapticObj::setBoundingRadius(shape, primitive.boundingRadius(*shape));
        shape->invalidateCumTransf();
    }
    return 1;
}

} // namespace hpsvrml
