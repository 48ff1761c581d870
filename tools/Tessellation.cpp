// Primitive shapes as polygons (see Tessellation.h for the counts).
#include "Tessellation.h"

#include <cmath>

namespace hpscli {

namespace {

// Builds polygons for the four primitive kinds, centred on the local origin with the axis of cones
// and cylinders along y. tessellate picks the shape's builder, and the builders append to a
// PolygonSoup through addFace or disc. Points are not shared: each face writes its own corners,
// and counts tells how many belong to it.
constexpr double kPi = 3.14159265358979323846;

// Points and counts must grow together, since a face's first point is found by adding up the
// counts before it.
void addFace(PolygonSoup& out, std::initializer_list<hpsPoint> corners) {
    for (const hpsPoint& p : corners) out.points.push_back(p);
    out.counts.push_back(static_cast<std::uint32_t>(corners.size()));
}

// Point on a ring of radius r at height y, slice i of kSlices.
hpsPoint ring(double r, double y, int i) {
    // The remainder makes slice kSlices the same as slice 0, so the seam closes on exactly equal
    // coordinates. Slice 0 lies on +z and the angle grows towards +x.
    double a = 2.0 * kPi * (i % kSlices) / kSlices;
    return hpsPoint(r * std::sin(a), y, r * std::cos(a));
}

void box(double w, double h, double l, PolygonSoup& out) {
    double x = w / 2, y = h / 2, z = l / 2;
    hpsPoint c[8];
    // The bits of k choose the signs of x, y and z, so c[5] is (x, -y, z).
    for (int k = 0; k < 8; ++k) c[k] = hpsPoint((k & 1) ? x : -x, (k & 2) ? y : -y, (k & 4) ? z : -z);
    addFace(out, {c[0], c[1], c[3], c[2]}); // z-
    addFace(out, {c[4], c[6], c[7], c[5]}); // z+
    addFace(out, {c[0], c[4], c[5], c[1]}); // y-
    addFace(out, {c[2], c[3], c[7], c[6]}); // y+
    addFace(out, {c[0], c[2], c[6], c[4]}); // x-
    addFace(out, {c[1], c[5], c[7], c[3]}); // x+
}

void sphere(double r, PolygonSoup& out) {
    for (int s = 0; s < kStacks; ++s) {
        // The angle runs from the +y pole down, so stack 0 starts at y = r.
        double a0 = kPi * s / kStacks, a1 = kPi * (s + 1) / kStacks;
        double y0 = r * std::cos(a0), y1 = r * std::cos(a1);
        double r0 = r * std::sin(a0), r1 = r * std::sin(a1);
        for (int i = 0; i < kSlices; ++i) {
            // At a pole the ring shrinks to a point, so the first and last stacks are triangles
            // ending in the exact pole, and those between are quads.
            if (s == 0)
                addFace(out, {hpsPoint(0, r, 0), ring(r1, y1, i), ring(r1, y1, i + 1)});
            else if (s == kStacks - 1)
                addFace(out, {ring(r0, y0, i), hpsPoint(0, -r, 0), ring(r0, y0, i + 1)});
            else
                addFace(out, {ring(r0, y0, i), ring(r1, y1, i), ring(r1, y1, i + 1), ring(r0, y0, i + 1)});
        }
    }
}

// One polygon with kSlices corners; the first is not repeated at the end.
void disc(double r, double y, PolygonSoup& out) {
    for (int i = 0; i < kSlices; ++i) out.points.push_back(ring(r, y, i));
    out.counts.push_back(kSlices);
}

void cone(double r, double h, PolygonSoup& out) {
    hpsPoint apex(0, h / 2, 0);
    for (int i = 0; i < kSlices; ++i) addFace(out, {ring(r, -h / 2, i), ring(r, -h / 2, i + 1), apex});
    disc(r, -h / 2, out);
}

void cylinder(double r, double h, PolygonSoup& out) {
    for (int i = 0; i < kSlices; ++i)
        addFace(out, {ring(r, -h / 2, i), ring(r, -h / 2, i + 1), ring(r, h / 2, i + 1), ring(r, h / 2, i)});
    disc(r, h / 2, out);
    disc(r, -h / 2, out);
}

} // namespace

// Must agree with what tessellate appends: a cone has one face per slice and its base, a cylinder
// one per slice and two caps.
int primitiveFaceCount(NodeKind kind) {
    switch (kind) {
    case NodeKind::Cube: return 6;
    case NodeKind::Sphere: return kSlices * kStacks;
    case NodeKind::Cone: return kSlices + 1;
    case NodeKind::Cylinder: return kSlices + 2;
    default: return 0;
    }
}

// Appends without clearing out, so several shapes can be gathered in one soup. Points stay in the
// node's local coordinates, and other kinds add nothing.
void tessellate(const hpsNode& node, NodeKind kind, PolygonSoup& out) {
    switch (kind) {
    case NodeKind::Cube: {
        const auto& c = static_cast<const hpsCube&>(node);
        box(c.getWidth(), c.getHeight(), c.getLength(), out);
        break;
    }
    case NodeKind::Sphere: sphere(static_cast<const hpsSphere&>(node).radius, out); break;
    case NodeKind::Cone: {
        const auto& c = static_cast<const hpsCone&>(node);
        cone(c.radius, c.height, out);
        break;
    }
    case NodeKind::Cylinder: {
        const auto& c = static_cast<const hpsCylinder&>(node);
        cylinder(c.radius, c.height, out);
        break;
    }
    default: break;
    }
}

} // namespace hpscli
