// translateEvent: what each builder event means for the host scene.
//
// Transform, Group and Collision open separators; Box, Sphere, Cone and
// Cylinder become host shapes whose field values are applied as they come;
// IndexedFaceSet, Coordinate and Normal feed the face-set data
// (FaceSetMesh.cpp); WorldInfo's title names the root; the header line is
// checked.  Every other node type creates nothing, so what is nested inside
// it (the geometry of a Shape, the children of a Switch or LOD) hangs under
// the nearest enclosing separator.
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
#include "base/ValueText.h"

namespace hpsvrml {

namespace {

constexpr char kHeader[] = "#VRML V2.0 utf8";
constexpr std::size_t kHeaderLength = sizeof kHeader - 1;

// Bounding spheres of the round shapes about their centres.
double coneBound(const hpsCone& c) { return 0.5 * std::sqrt(c.radius * c.radius + c.height * c.height); }
double cylinderBound(const hpsCylinder& c) {
    return std::sqrt(c.radius * c.radius + 0.25 * c.height * c.height);
}

// The guards' reports, kept out of line: translateEvent runs for every value.
[[gnu::cold, gnu::noinline]] int unknownNodeType(int32_t node) {
    std::cout << "ERROR: Unknown node type. " << node << std::endl;
    recordHere(hps_VET_UnknownNodeType);
    return 0;
}

[[gnu::cold, gnu::noinline]] int unknownFieldType(int32_t field) {
    std::cout << "ERROR: Unknown field type. " << field << std::endl;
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
    case tok::Box:
    case tok::Sphere:
    case tok::Cone:
    case tok::Cylinder:
        return shapeEvent(nodeType, event, fieldCode, text);
    case tok::Group:
    case tok::Collision:
        return groupEvent(nodeType, event, fieldCode);
    case tok::Transform:
        return transformEvent(event, fieldCode, text);
    case tok::IndexedFaceSet:
    case tok::Coordinate:
    case tok::Normal:
        return faceSetEvent(nodeType, event, fieldCode, text);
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
        return 1;
    }
}

int SceneBuilder::shapeEvent(TokenCode node, BuilderEvent event, TokenCode field, const char* text) {
    if (event == BuilderEvent::BeginNode) {
        hpsTransform* shape = nullptr;
        switch (node) {
        case tok::Box: shape = new hpsCube(); break;
        case tok::Sphere: shape = new hpsSphere(); break;
        case tok::Cone: shape = new hpsCone(); break;
        default: shape = new hpsCylinder(); break;
        }
        addNode(shape); // records its own errors; the event still succeeds
        return 1;
    }
    return event == BuilderEvent::FieldValue ? applyShapeField(node, field, text) : 1;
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
        if (!transformStack.empty()) transformStack.pop_back();
        return 1;
    case BuilderEvent::FieldValue: return applyTransformField(field, text);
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
    if (std::memcmp(text, kHeader, kHeaderLength) == 0) return 1;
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
        std::cout << "ERROR: cannot set scale orientation in transform." << std::endl;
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

// A primitive's field value goes to currentNode only while that is a shape
// of the primitive's class; the class is tested before the field or the
// value is looked at.
int SceneBuilder::applyShapeField(TokenCode node, TokenCode field, const char* text) {
    switch (node) {
    case tok::Box: {
        hpsCube* cube = asShape<hpsCube>(currentNode, hpsCube::hpsCubeClassTypeId);
        if (!cube || field != tok::size) return 1;
        hpsPoint size;
        if (!checkConversion(toVec3(&size, text))) return 0;
        cube->setWidth(size.x);
        cube->setHeight(size.y);
        cube->setLength(size.z);
        return 1;
    }
    case tok::Sphere: {
        hpsSphere* sphere = asShape<hpsSphere>(currentNode, hpsSphere::hpsSphereClassTypeId);
        if (!sphere || field != tok::radius) return 1;
        double r;
        if (!checkConversion(toDouble(&r, text))) return 0;
        sphere->radius = r;
        hpsBoundedHapticObj::setBoundingRadius(sphere, r);
        sphere->invalidateCumTransf();
        return 1;
    }
    case tok::Cone: {
        hpsCone* cone = asShape<hpsCone>(currentNode, hpsCone::hpsConeClassTypeId);
        if (!cone || (field != tok::bottomRadius && field != tok::height)) return 1;
        double v;
        if (!checkConversion(toDouble(&v, text))) return 0;
        (field == tok::bottomRadius ? cone->radius : cone->height) = v;
        hpsBoundedHapticObj::setBoundingRadius(cone, coneBound(*cone));
        cone->invalidateCumTransf();
        return 1;
    }
    case tok::Cylinder: {
        hpsCylinder* cylinder = asShape<hpsCylinder>(currentNode, hpsCylinder::hpsCylinderClassTypeId);
        if (!cylinder || (field != tok::radius && field != tok::height)) return 1;
        double v;
        if (!checkConversion(toDouble(&v, text))) return 0;
        (field == tok::radius ? cylinder->radius : cylinder->height) = v;
        hpsBoundedHapticObj::setBoundingRadius(cylinder, cylinderBound(*cylinder));
        cylinder->invalidateCumTransf();
        return 1;
    }
    default:
        return 1;
    }
}

} // namespace hpsvrml
