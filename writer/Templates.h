// The fixed VRML text written for each host node class the writer knows.
//
// Every template is written at the current indentLevel and leaves the level
// as it found it, except the group template, which is split in two around
// its children: openGroup raises the level by two steps (one for the
// "children [" block, one for the children) and closeGroup lowers it again.
// This split lets the tree walk keep its own explicit stack instead of
// recursing once per nesting level.
#pragma once

#include <hpsHAPTOS.h>

#include "base/Primitives.h"
#include "writer/LineWriter.h"

namespace hpsvrml {

// Which template a node gets, decided by the class tests in writing order.
enum class TemplateKind { None, Group, Primitive, PolygonMesh, TriangleMesh };

struct NodeTemplate {
    TemplateKind kind;
    const Primitive* primitive; // the row of a Primitive; null otherwise
};

// Runs the class tests of separator, the primitives in their table's order
// (cube, cone, cylinder, sphere), polygon mesh and triangle mesh; the first
// that passes decides.  A class test passes when the node's type id is that
// of the class or of one of its ancestors up to hpsNode, so a plain
// hpsTransform is a group and a plain hpsShape a box.
NodeTemplate classifyNode(const hpsNode& node);

// "Transform  {", translation, rotation (if any), scale and "children [".
void openGroup(LineWriter& out, const hpsTransform& node);
// "]" and "}" of a group opened by openGroup.
void closeGroup(LineWriter& out);
// The rotation line of a group.  Single-axis rotations keep their fixed
// axis text; a rotation about several axes is written as its unit axis and
// angle so that it is not lost.
void writeRotation(LineWriter& out, const hpsTransform& node);

// Templates of the leaf classes.  A primitive's comes from its row; a node
// that is not really of the class its type id claims writes nothing (for a
// box: the host's default box).
void writePrimitive(LineWriter& out, const Primitive& primitive, const hpsTransform& node);
void writePolygonMesh(LineWriter& out, const hpsTransform& node);
void writeTriangleMesh(LineWriter& out, const hpsTransform& node);

} // namespace hpsvrml
