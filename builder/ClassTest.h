// Class tests on host nodes: does a node belong to a shape class.
//
// The host tells a node's exact class by getTypeId(); a node passes the test
// of class X when its id is that of X or of one of X's ancestors, compared
// nearest first.  Class ids are assigned lazily by the host, so each one is
// made valid with hpsAssignUniqueId just before it is read.
#pragma once

#include <hpsHAPTOS.h>

namespace hpsvrml {

// Test of a shape class X (hpsCube, hpsSphere, hpsCone, hpsCylinder,
// hpsTriPolyMeshHaptic): X, hpsShape, hpsBoundedHapticObj, hpsTransform,
// hpsNode.  False for a null node.
inline bool passesShapeClassTest(const hpsNode* node, int& classTypeId) {
    if (!node) return false;
    const int id = node->getTypeId();
    int* const chain[] = {&classTypeId, &hpsShape::hpsShapeClassTypeId,
                          &hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId,
                          &hpsTransform::hpsTransformClassTypeId, &hpsNode::hpsNodeClassTypeId};
    for (int* classId : chain) {
        hpsAssignUniqueId(*classId);
        if (id == *classId) return true;
    }
    return false;
}

// The builder creates no node whose class is one of the ancestors alone, so
// a node that passes is of class X; the cast still checks, so that a node of
// some other host class never gets reinterpreted.
template <class X>
X* asShape(hpsTransform* node, int& classTypeId) {
    return passesShapeClassTest(node, classTypeId) ? dynamic_cast<X*>(node) : nullptr;
}

} // namespace hpsvrml
