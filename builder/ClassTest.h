// Class tests on host nodes: does a node belong to a shape class.
//
// The host tells a node's exact class by getTypeId(); a node passes the test
// of class X when its id is that of X or of one of X's ancestors, compared
// nearest first.  Class ids are assigned lazily by the host, so each one is
// made valid with hpsAssignUniqueId just before it is read.
#pragma once

#include <hpsHAPTOS.h>

namespace hpsvrml {

// The part of the test above X: hpsShape, hpsBoundedHapticObj, hpsTransform,
// hpsNode, in this order.
bool passesShapeAncestorTest(int typeId);

// Test of a shape class X (hpsCube, hpsSphere, hpsCone, hpsCylinder,
// hpsTriPolyMeshHaptic): X, then its ancestors.  False for a null node.
// Every face-set value runs it, and the comparison with X nearly always
// decides, so that one is inline.
inline bool passesShapeClassTest(const hpsNode* node, int& classTypeId) {
    if (!node) return false;
    const int id = node->getTypeId();
    hpsAssignUniqueId(classTypeId);
    if (id == classTypeId) return true;
    return passesShapeAncestorTest(id);
}

// A node whose exact class is X (its id is X's) is cast directly.  The
// builder creates no node whose class is one of the ancestors alone, so any
// other node that passes is unexpected, and there the cast checks, so that a
// node of some other host class never gets reinterpreted.  (A checked cast
// down this hierarchy across the library boundary compares type names level
// by level: it cost more than the rest of applying a shape's field.)
template <class X>
X* asShape(hpsTransform* node, int& classTypeId) {
    if (!node) return nullptr;
    hpsAssignUniqueId(classTypeId);
    if (node->getTypeId() == classTypeId) return static_cast<X*>(node);
    return passesShapeClassTest(node, classTypeId) ? dynamic_cast<X*>(node) : nullptr;
}

} // namespace hpsvrml
