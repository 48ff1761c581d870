// The builder's view of a node as one of its shape classes.
//
// The class test itself is base/HostClasses.h: the node's type id against
// the class and its ancestors, nearest first.
#pragma once

#include <hpsHAPTOS.h>

#include "base/HostClasses.h"
#include "base/Primitives.h"

namespace hpsvrml {

// A node whose exact class is that of `cls` (its id is the class's) is cast
// directly.  The builder creates no node whose class is one of the ancestors
// alone, so any other node that passes is unexpected, and there the cast
// checks, so that a node of some other host class never gets reinterpreted.
// (A checked cast down this hierarchy across the library boundary compares
// type names level by level: it cost more than the rest of applying a
// shape's field.)
template <class X, class CheckedCast>
X* asClass(hpsTransform* node, const HostClass& cls, CheckedCast checked) {
    if (!node) return nullptr;
    hpsAssignUniqueId(*cls.typeId);
    if (node->getTypeId() == *cls.typeId) return static_cast<X*>(node);
    return passesClassTest(node, cls) ? checked(node) : nullptr;
}

// The node as X, whose class is `cls`, or null.
template <class X>
X* asShape(hpsTransform* node, const HostClass& cls) {
    return asClass<X>(node, cls, [](hpsTransform* n) { return dynamic_cast<X*>(n); });
}

// The node as the host shape of a primitive's row, or null.
inline hpsShape* asShape(hpsTransform* node, const Primitive& primitive) {
    // The builder's own node: the row's cast only looks at it.
    return asClass<hpsShape>(node, primitive.hostClass, [&primitive](hpsTransform* n) {
        return const_cast<hpsShape*>(primitive.ofClass(n));
    });
}

} // namespace hpsvrml
