// The rows of the primitives table (see Primitives.h).
//
// The writer's text is fixed: "geometry Box " + " {" really has two blanks
// before the brace, and a cylinder writes its height before its radius.
// Files written by earlier releases look the same, and tools that read them
// rely on it.
#include "base/Primitives.h"

#include <cmath>
#include <new>

namespace hpsvrml {

namespace {

// The shape as its row's class; a row only ever hands over shapes of it.
template <class X>
X& as(hpsShape& shape) {
    return static_cast<X&>(shape);
}

template <class X>
const X& as(const hpsShape& shape) {
    return static_cast<const X&>(shape);
}

template <class X>
hpsShape* create() {
    return new X(); // running out of memory throws, and ends the read
}

template <class X>
const hpsShape* ofClass(const hpsNode* node) {
    return dynamic_cast<const X*>(node);
}

// A number that is a public member of the host class.
template <class X, double X::*member>
constexpr ShapeNumber memberNumber() {
    return {[](hpsShape& s, double v) { as<X>(s).*member = v; },
            [](const hpsShape& s) { return as<X>(s).*member; }};
}

// Bounding spheres of the round shapes about their centres.
double sphereBound(const hpsShape& s) { return as<hpsSphere>(s).radius; }
double coneBound(const hpsShape& s) {
    const hpsCone& c = as<hpsCone>(s);
    return 0.5 * std::sqrt(c.radius * c.radius + c.height * c.height);
}
double cylinderBound(const hpsShape& s) {
    const hpsCylinder& c = as<hpsCylinder>(s);
    return std::sqrt(c.radius * c.radius + 0.25 * c.height * c.height);
}

// A Box's size is its width, height and length: its x, y and z extents.
constexpr ShapeNumber kBoxWidth{[](hpsShape& s, double v) { as<hpsCube>(s).setWidth(v); },
                                [](const hpsShape& s) { return as<hpsCube>(s).getWidth(); }};
constexpr ShapeNumber kBoxHeight{[](hpsShape& s, double v) { as<hpsCube>(s).setHeight(v); },
                                 [](const hpsShape& s) { return as<hpsCube>(s).getHeight(); }};
constexpr ShapeNumber kBoxLength{[](hpsShape& s, double v) { as<hpsCube>(s).setLength(v); },
                                 [](const hpsShape& s) { return as<hpsCube>(s).getLength(); }};

} // namespace

constexpr Primitive kPrimitives[kPrimitiveCount] = {
    {tok::Box, kCubeClass, create<hpsCube>, ofClass<hpsCube>, nullptr, "geometry Box ",
     {{tok::size, FieldKind::Vec3f, "size ", {kBoxWidth, kBoxHeight, kBoxLength}}},
     1, true},
    {tok::Cone, kConeClass, create<hpsCone>, ofClass<hpsCone>, coneBound, "geometry Cone ",
     {{tok::bottomRadius, FieldKind::Float, "bottomRadius ", {memberNumber<hpsCone, &hpsCone::radius>()}},
      {tok::height, FieldKind::Float, "height ", {memberNumber<hpsCone, &hpsCone::height>()}}},
     2, false},
    {tok::Cylinder, kCylinderClass, create<hpsCylinder>, ofClass<hpsCylinder>, cylinderBound,
     "geometry Cylinder ",
     {{tok::height, FieldKind::Float, "height ", {memberNumber<hpsCylinder, &hpsCylinder::height>()}},
      {tok::radius, FieldKind::Float, "radius ", {memberNumber<hpsCylinder, &hpsCylinder::radius>()}}},
     2, false},
    {tok::Sphere, kSphereClass, create<hpsSphere>, ofClass<hpsSphere>, sphereBound, "geometry Sphere ",
     {{tok::radius, FieldKind::Float, "radius ", {memberNumber<hpsSphere, &hpsSphere::radius>()}}},
     1, false},
};

namespace {

constexpr PrimitiveOfNodeType indexNodeTypes() {
    PrimitiveOfNodeType index{};
    for (const Primitive& p : kPrimitives) index[p.node - kFirstNodeType] = &p;
    return index;
}

} // namespace

constexpr PrimitiveOfNodeType kPrimitiveOfNodeType = indexNodeTypes();

} // namespace hpsvrml
