// Box, Cone, Cylinder and Sphere: the four VRML primitives, one row each.
//
// A row says everything the library knows about one primitive: the node
// type, the host class it becomes and how one is made, its fields with
// their value kinds and the host members they set, the bounding radius that
// follows from them, and the fixed text the writer gives it back as.  The
// builder reads the rows as nodes and values arrive; the writer reads them
// to pick a node's template and to write it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <hpsHAPTOS.h>

#include "base/HostClasses.h"
#include "base/TokenCode.h"

namespace hpsvrml {

// A field's value: an SFFloat is one number, an SFVec3f three (x, y, z).
enum class FieldKind : unsigned char { Float = 1, Vec3f = 3 };

// One number of a field's value, as the host shape keeps it.  The shape
// passed in is always of the row's host class.
struct ShapeNumber {
    void (*set)(hpsShape& shape, double value);
    double (*get)(const hpsShape& shape);
};

struct PrimitiveField {
    TokenCode code;
    FieldKind kind;
    // The writer's line: this text, then the numbers separated by blanks.
    std::string_view line;
    ShapeNumber numbers[3]; // the first static_cast<int>(kind) of them
};

struct Primitive {
    TokenCode node;
    const HostClass& hostClass;
    // A new host shape with the host's defaults; throws std::bad_alloc when
    // memory runs out.
    hpsShape* (*create)();
    // The node as the host class when it really is one (a checked cast),
    // else null.
    const hpsShape* (*ofClass)(const hpsNode* node);
    // The bounding radius that the shape's numbers give; every field value
    // sets it and invalidates the shape's cumulative transform.  Null for
    // the box: its values change neither.
    double (*boundingRadius)(const hpsShape& shape);

    // The writer's template: "Shape {", geometry + " {", one line per field
    // in this order, then the two closing braces.
    std::string_view geometry;
    PrimitiveField fields[2];
    int fieldCount;
    // A node that passes the class test but is not of the class is written
    // with the host's defaults (true for the box, which a plain hpsShape or
    // hpsBoundedHapticObj passes first); otherwise it writes nothing.
    bool writesOthersAsDefaults;

    // The field with this code, or null when the primitive has none.
    const PrimitiveField* field(TokenCode code) const {
        for (int i = 0; i < fieldCount; ++i)
            if (fields[i].code == code) return &fields[i];
        return nullptr;
    }
};

// In the writer's order of class tests: box, cone, cylinder, sphere.
constexpr std::size_t kPrimitiveCount = 4;
extern const Primitive kPrimitives[kPrimitiveCount];

// The row of each node type from kFirstNodeType on, null for the others:
// the builder looks up the node type of every event that no other node
// type takes.
using PrimitiveOfNodeType = std::array<const Primitive*, kLastNodeType - kFirstNodeType + 1>;
extern const PrimitiveOfNodeType kPrimitiveOfNodeType;

// The row of a node type, or null when it is no primitive.
inline const Primitive* findPrimitive(int32_t nodeType) {
    if (nodeType < kFirstNodeType || nodeType > kLastNodeType) return nullptr;
    return kPrimitiveOfNodeType[nodeType - kFirstNodeType];
}

} // namespace hpsvrml
