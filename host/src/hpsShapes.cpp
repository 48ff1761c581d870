// The touchable leaves of the scene graph: bounded objects, the primitive
// shapes with VRML's default sizes, and the two mesh nodes.
//
// Each primitive starts with the bounding radius of its default size, so a
// shape read without size fields can be touched at once; the reader sets the
// radius again whenever it changes a dimension.
#include "hpsHAPTOS.h"

#include <cmath>

// ---------------------------------------------------------------------------
// hpsBoundedHapticObj, hpsShape

int hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId = 0;

hpsBoundedHapticObj::hpsBoundedHapticObj() = default;

int hpsBoundedHapticObj::getTypeId() const {
    hpsAssignUniqueId(hpsBoundedHapticObjClassTypeId);
    return hpsBoundedHapticObjClassTypeId;
}

hpsNode* hpsBoundedHapticObj::Clone() const { return new hpsBoundedHapticObj(*this); }

void hpsBoundedHapticObj::setBoundingRadius(hpsBoundedHapticObj* obj, double radius) {
    if (obj) obj->boundingRadius_ = radius;
}

int hpsShape::hpsShapeClassTypeId = 0;

hpsShape::hpsShape() = default;

int hpsShape::getTypeId() const {
    hpsAssignUniqueId(hpsShapeClassTypeId);
    return hpsShapeClassTypeId;
}

hpsNode* hpsShape::Clone() const { return new hpsShape(*this); }

// ---------------------------------------------------------------------------
// Primitives

int hpsSphere::hpsSphereClassTypeId = 0;

hpsSphere::hpsSphere() { boundingRadius_ = radius; }

int hpsSphere::getTypeId() const {
    hpsAssignUniqueId(hpsSphereClassTypeId);
    return hpsSphereClassTypeId;
}

hpsNode* hpsSphere::Clone() const { return new hpsSphere(*this); }

int hpsCube::hpsCubeClassTypeId = 0;

// Half the box's diagonal: sqrt(3) for the default 2 x 2 x 2.
hpsCube::hpsCube() { boundingRadius_ = 0.5 * std::sqrt(width * width + height * height + length * length); }

int hpsCube::getTypeId() const {
    hpsAssignUniqueId(hpsCubeClassTypeId);
    return hpsCubeClassTypeId;
}

hpsNode* hpsCube::Clone() const { return new hpsCube(*this); }

int hpsCone::hpsConeClassTypeId = 0;

// The radius the reader gives a cone: 0.5 * sqrt(r^2 + h^2).
hpsCone::hpsCone() { boundingRadius_ = 0.5 * std::sqrt(radius * radius + height * height); }

int hpsCone::getTypeId() const {
    hpsAssignUniqueId(hpsConeClassTypeId);
    return hpsConeClassTypeId;
}

hpsNode* hpsCone::Clone() const { return new hpsCone(*this); }

int hpsCylinder::hpsCylinderClassTypeId = 0;

// From the axis to a rim: sqrt(r^2 + (h/2)^2).
hpsCylinder::hpsCylinder() { boundingRadius_ = std::sqrt(radius * radius + 0.25 * height * height); }

int hpsCylinder::getTypeId() const {
    hpsAssignUniqueId(hpsCylinderClassTypeId);
    return hpsCylinderClassTypeId;
}

hpsNode* hpsCylinder::Clone() const { return new hpsCylinder(*this); }

// ---------------------------------------------------------------------------
// Mesh nodes

int hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId = 0;

hpsTriPolyMeshHaptic::hpsTriPolyMeshHaptic(hpsTriPolyMesh* mesh)
    : mesh_(mesh ? mesh : new hpsTriPolyMesh) {}

hpsTriPolyMeshHaptic::hpsTriPolyMeshHaptic(const hpsTriPolyMeshHaptic& other)
    : hpsShape(other), mesh_(new hpsTriPolyMesh(*other.mesh_)) {}

hpsTriPolyMeshHaptic::~hpsTriPolyMeshHaptic() { delete mesh_; }

int hpsTriPolyMeshHaptic::getTypeId() const {
    hpsAssignUniqueId(hpsTriPolyMeshHapticClassTypeId);
    return hpsTriPolyMeshHapticClassTypeId;
}

hpsNode* hpsTriPolyMeshHaptic::Clone() const { return new hpsTriPolyMeshHaptic(*this); }

int hpsPolyMesh::hpsPolyMeshClassTypeId = 0;

hpsPolyMesh::hpsPolyMesh() = default;

int hpsPolyMesh::getTypeId() const {
    hpsAssignUniqueId(hpsPolyMeshClassTypeId);
    return hpsPolyMeshClassTypeId;
}

hpsNode* hpsPolyMesh::Clone() const { return new hpsPolyMesh(*this); }
