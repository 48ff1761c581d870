// The host classes as the class tests see them, and the class test itself.
//
// The host tells a node's exact class by getTypeId(); a node passes the test
// of class X when its id is that of X or of one of X's ancestors, compared
// nearest first: X, its parent, ... up to hpsNode.  So each class here is a
// link of that chain: its type id and the class above it.  Class ids are
// assigned lazily by the host, so each one is made valid with
// hpsAssignUniqueId just before it is read.
//
// The builder tests the node it attached last before it gives it a field
// value; the writer picks a node's template by these tests.
#pragma once

#include <hpsHAPTOS.h>

namespace hpsvrml {

struct HostClass {
    int* typeId;             // the class's static type id, 0 until assigned
    const HostClass* parent; // null for hpsNode
};

inline constexpr HostClass kNodeClass{&hpsNode::hpsNodeClassTypeId, nullptr};
inline constexpr HostClass kTransformClass{&hpsTransform::hpsTransformClassTypeId, &kNodeClass};
inline constexpr HostClass kSeparatorClass{&hpsSeparator::hpsSeparatorClassTypeId, &kTransformClass};
inline constexpr HostClass kBoundedHapticObjClass{&hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId,
                                                  &kTransformClass};
inline constexpr HostClass kShapeClass{&hpsShape::hpsShapeClassTypeId, &kBoundedHapticObjClass};
inline constexpr HostClass kCubeClass{&hpsCube::hpsCubeClassTypeId, &kShapeClass};
inline constexpr HostClass kSphereClass{&hpsSphere::hpsSphereClassTypeId, &kShapeClass};
inline constexpr HostClass kConeClass{&hpsCone::hpsConeClassTypeId, &kShapeClass};
inline constexpr HostClass kCylinderClass{&hpsCylinder::hpsCylinderClassTypeId, &kShapeClass};
inline constexpr HostClass kTriPolyMeshHapticClass{&hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId,
                                                   &kShapeClass};
inline constexpr HostClass kPolyMeshClass{&hpsPolyMesh::hpsPolyMeshClassTypeId, &kShapeClass};

// The test of class `cls` on a node whose getTypeId() is `typeId`.  Inline:
// the builder runs it for every value of a face set or a primitive, and the
// writer for every node.
inline bool passesClassTest(int typeId, const HostClass& cls) {
    for (const HostClass* c = &cls; c; c = c->parent) {
        hpsAssignUniqueId(*c->typeId);
        if (typeId == *c->typeId) return true;
    }
    return false;
}

// The same on a node; false for a null node.
inline bool passesClassTest(const hpsNode* node, const HostClass& cls) {
    return node && passesClassTest(node->getTypeId(), cls);
}

} // namespace hpsvrml
