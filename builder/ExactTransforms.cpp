// Exact transforms: the notes a read keeps of non-uniform scales, and the
// pass that bakes them into the finished tree (ExactTransforms.h).
#include "builder/ExactTransforms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <hpsVRML.h>

#include "builder/CopyPairs.h"
#include "base/MeshOrigins.h"
#include "base/Primitives.h"
#include "base/ReadBudget.h"
#include "base/TokenCode.h"

namespace hpsvrml {

namespace {

// A linear map of 3-D space; points are columns.
struct Linear {
    double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    bool isIdentity() const {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a[r][c] != (r == c ? 1.0 : 0.0)) return false;
        return true;
    }
    Linear operator*(const Linear& o) const {
        Linear out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out.a[r][c] = a[r][0] * o.a[0][c] + a[r][1] * o.a[1][c] + a[r][2] * o.a[2][c];
        return out;
    }
    hpsPoint operator()(const hpsPoint& p) const {
        return hpsPoint(a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z, a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z,
                        a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z);
    }
    Linear transposed() const {
        Linear out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out.a[r][c] = a[c][r];
        return out;
    }
    double determinant() const {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    }
    // The matrix of cofactors: det * (inverse transpose) where the inverse
    // exists, and still the map of normals where it does not.
    Linear cofactors() const {
        Linear out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                out.a[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
            }
        return out;
    }
};

Linear rotation(const hpsVector& axis, double angle) {
    const hpsTransformMatrix m = hpsTransformMatrix::rotation(axis, angle);
    Linear out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.a[r][c] = m.m[r][c];
    return out;
}

Linear scaling(const hpsPoint& s) {
    Linear out;
    out.a[0][0] = s.x;
    out.a[1][1] = s.y;
    out.a[2][2] = s.z;
    return out;
}

hpsPoint plus(const hpsPoint& a, const hpsPoint& b) { return hpsPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
hpsPoint minus(const hpsPoint& a, const hpsPoint& b) { return hpsPoint(a.x - b.x, a.y - b.y, a.z - b.z); }

// The map of normals that goes with the map of points `l`: the inverse
// transpose, up to a positive factor (normals are normalised after it).
Linear normalMap(const Linear& l) {
    const Linear c = l.cofactors();
    if (l.determinant() >= 0.0) return c;
    Linear flipped = c;
    for (auto& row : flipped.a)
        for (double& v : row) v = -v;
    return flipped;
}

hpsPoint mappedNormal(const Linear& n, const hpsPoint& v) {
    const hpsPoint m = n(v);
    const double length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    if (!(length > 0.0) || !std::isfinite(length)) return v; // flattened away: the given one is all there is
    return hpsPoint(m.x / length, m.y / length, m.z / length);
}

// ---------------------------------------------------------------------------
// Meshes

// Every slot of a triangle's properties, as its getter and setter.
using SlotGetter = hpsPolyProperty* (hpsPolyPropertyContainer::*)(int) const;
using SlotSetter = void (hpsPolyPropertyContainer::*)(hpsPolyProperty*);
constexpr std::pair<SlotGetter, SlotSetter> kSlots[4] = {
    {&hpsPolyPropertyContainer::getPropertyV1, &hpsPolyPropertyContainer::setPropertyV1},
    {&hpsPolyPropertyContainer::getPropertyV2, &hpsPolyPropertyContainer::setPropertyV2},
    {&hpsPolyPropertyContainer::getPropertyV3, &hpsPolyPropertyContainer::setPropertyV3},
    {&hpsPolyPropertyContainer::getPropertyPoly, &hpsPolyPropertyContainer::setPropertyPoly},
};

// Normals that triangles hold of their own (not entries of the mesh's
// table, which are mapped once each below).
void mapOwnNormals(hpsTriPolyMesh& mesh, const Linear& normals) {
    std::unordered_set<const hpsPolyProperty*> table;
    table.reserve(static_cast<std::size_t>(mesh.getNumNormals()));
    for (int i = 0; i < mesh.getNumNormals(); ++i) table.insert(mesh.getNormal(i));
    const int kind = hpsNormalPolyProperty::s_Id;
    for (int t = 0; t < mesh.getNumTriPolys(); ++t) {
        hpsPolyPropertyContainer& props = mesh.getTriPoly(t)->getPropertyContainer();
        for (const auto& slot : kSlots) {
            const hpsPolyProperty* p = (props.*slot.first)(kind);
            hpsPoint v;
            if (!p || table.count(p) || !p->getPoint3DValue(v)) continue;
            (props.*slot.second)(new hpsNormalPolyProperty(mappedNormal(normals, v)));
        }
    }
}

// The table is refilled in its order, so the triangles that refer to its
// entries by index find the mapped ones.
void mapNormalTable(hpsTriPolyMesh& mesh, const Linear& normals) {
    std::vector<hpsPoint> mapped;
    mapped.reserve(static_cast<std::size_t>(mesh.getNumNormals()));
    for (int i = 0; i < mesh.getNumNormals(); ++i) {
        hpsPoint v;
        mesh.getNormal(i)->getPoint3DValue(v);
        mapped.push_back(mappedNormal(normals, v));
    }
    mesh.clearNormals();
    for (const hpsPoint& v : mapped) mesh.addNormal(v);
}

void bakeMesh(hpsTriPolyMesh& mesh, const Linear& l) {
    for (int i = 0; i < mesh.getNumVertices(); ++i) {
        hpsPoint& v = *mesh.getVertex(i);
        v = l(v);
    }
    const Linear normals = normalMap(l);
    mapOwnNormals(mesh, normals);
    mapNormalTable(mesh, normals);
}

// ---------------------------------------------------------------------------
// Primitives

// Whether two factors are the same, up to the rounding of the products
// that made them.
bool sameFactor(double a, double b) { return std::fabs(std::fabs(a) - std::fabs(b)) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// The three factors of `l` along the axes, when it maps each axis onto
// itself (up to rounding); false when it turns or shears them.
bool axisFactors(const Linear& l, hpsPoint& factors) {
    double largest = 0.0;
    for (const auto& row : l.a)
        for (double v : row) largest = std::max(largest, std::fabs(v));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && std::fabs(l.a[r][c]) > 1e-12 * largest) return false;
    factors = hpsPoint(std::fabs(l.a[0][0]), std::fabs(l.a[1][1]), std::fabs(l.a[2][2]));
    return true;
}

// Gives the primitive the sizes that `l` makes of it; false when `l`
// distorts it into something no primitive is.
bool resizePrimitive(hpsShape& shape, const Linear& l) {
    hpsPoint f;
    if (!axisFactors(l, f)) return false;
    if (auto* box = dynamic_cast<hpsCube*>(&shape)) {
        box->width *= f.x;
        box->height *= f.y;
        box->length *= f.z;
        return true;
    }
    if (auto* cylinder = dynamic_cast<hpsCylinder*>(&shape)) {
        if (!sameFactor(f.x, f.z)) return false;
        cylinder->radius *= f.x;
        cylinder->height *= f.y;
    } else if (auto* cone = dynamic_cast<hpsCone*>(&shape)) {
        if (!sameFactor(f.x, f.z)) return false;
        cone->radius *= f.x;
        cone->height *= f.y;
    } else if (auto* sphere = dynamic_cast<hpsSphere*>(&shape)) {
        if (!sameFactor(f.x, f.y) || !sameFactor(f.y, f.z)) return false;
        sphere->radius *= f.x;
    } else {
        return false;
    }
    for (const Primitive& p : kPrimitives)
        if (p.boundingRadius && p.ofClass(&shape)) hpsBoundedHapticObj::setBoundingRadius(&shape, p.boundingRadius(shape));
    shape.invalidateCumTransf();
    return true;
}

// The VRML node a primitive was read from, for a record.
const char* primitiveName(const hpsShape& shape) {
    for (const Primitive& p : kPrimitives)
        if (p.ofClass(&shape)) return tokenName(p.node);
    return "";
}

constexpr int kSlices = 16;
constexpr int kStacks = 8;
constexpr double kPi = 3.14159265358979323846;

void addTriangle(hpsTriPolyMesh& mesh, int a, int b, int c) { mesh.createTriPoly(a, b, c, hpsTriPolyMesh::kAutoId); }

// A ring of kSlices points about Y at height y; the first one's index.
// Seen from +Y the ring runs clockwise (angle from +Z towards +X).
int addRing(hpsTriPolyMesh& mesh, double radius, double y) {
    const int first = mesh.getNumVertices();
    for (int i = 0; i < kSlices; ++i) {
        const double a = 2.0 * kPi * i / kSlices;
        mesh.createVertex(hpsPoint(radius * std::sin(a), y, radius * std::cos(a)), hpsTriPolyMesh::kAutoId);
    }
    return first;
}

int ringAt(int first, int i) { return first + (i % kSlices); }

// A cap over the ring, a fan from its first point; `up` when it faces +Y.
void addCap(hpsTriPolyMesh& mesh, int ring, bool up) {
    for (int i = 1; i + 1 < kSlices; ++i) {
        if (up) addTriangle(mesh, ring, ringAt(ring, i), ringAt(ring, i + 1));
        else addTriangle(mesh, ring, ringAt(ring, i + 1), ringAt(ring, i));
    }
}

// The band of quads between a lower and an upper ring, facing outwards.
void addBand(hpsTriPolyMesh& mesh, int lower, int upper) {
    for (int i = 0; i < kSlices; ++i) {
        const int a = ringAt(lower, i), b = ringAt(lower, i + 1), c = ringAt(upper, i + 1), d = ringAt(upper, i);
        addTriangle(mesh, a, b, c);
        addTriangle(mesh, a, c, d);
    }
}

void tessellateBox(hpsTriPolyMesh& mesh, const hpsCube& box) {
    const double x = box.width / 2, y = box.height / 2, z = box.length / 2;
    for (int i = 0; i < 8; ++i)
        mesh.createVertex(hpsPoint(i & 1 ? x : -x, i & 2 ? y : -y, i & 4 ? z : -z), hpsTriPolyMesh::kAutoId);
    // Each face as a quad of corner numbers (bit 0: +x, bit 1: +y, bit 2: +z),
    // counter-clockwise seen from outside.
    static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : faces) {
        addTriangle(mesh, f[0], f[1], f[2]);
        addTriangle(mesh, f[0], f[2], f[3]);
    }
}

void tessellateSphere(hpsTriPolyMesh& mesh, double r) {
    const int top = mesh.getNumVertices();
    mesh.createVertex(hpsPoint(0, r, 0), hpsTriPolyMesh::kAutoId);
    int upper = -1;
    for (int j = 1; j < kStacks; ++j) {
        const double a = kPi * j / kStacks;
        const int ring = addRing(mesh, r * std::sin(a), r * std::cos(a));
        if (j == 1) {
            for (int i = 0; i < kSlices; ++i) addTriangle(mesh, top, ringAt(ring, i), ringAt(ring, i + 1));
        } else {
            addBand(mesh, ring, upper);
        }
        upper = ring;
    }
    const int bottom = mesh.createVertex(hpsPoint(0, -r, 0), hpsTriPolyMesh::kAutoId)->getId();
    for (int i = 0; i < kSlices; ++i) addTriangle(mesh, bottom, ringAt(upper, i + 1), ringAt(upper, i));
}

void tessellateCylinder(hpsTriPolyMesh& mesh, double r, double h) {
    const int lower = addRing(mesh, r, -h / 2), upper = addRing(mesh, r, h / 2);
    addBand(mesh, lower, upper);
    addCap(mesh, upper, true);
    addCap(mesh, lower, false);
}

void tessellateCone(hpsTriPolyMesh& mesh, double r, double h) {
    const int base = addRing(mesh, r, -h / 2);
    const int apex = mesh.createVertex(hpsPoint(0, h / 2, 0), hpsTriPolyMesh::kAutoId)->getId();
    for (int i = 0; i < kSlices; ++i) addTriangle(mesh, ringAt(base, i), ringAt(base, i + 1), apex);
    addCap(mesh, base, false);
}

// The mesh node that takes the place of a primitive `l` distorts: the
// primitive's triangles mapped by `l`, with its name; recorded as a mesh of
// the read.
// Its triangles count against the read's budget: each USE copy of a
// distorted primitive becomes a mesh of its own.
hpsTriPolyMeshHaptic* meshOfPrimitive(const hpsShape& shape, const Linear& l, int inlineDepth) {
    std::unique_ptr<hpsTriPolyMesh> mesh(tessellatePrimitive(shape));
    if (!mesh) return nullptr;
    chargeBudget(Budgeted::Triangles, static_cast<std::size_t>(mesh->getNumTriPolys()), primitiveName(shape), -1);
    bakeMesh(*mesh, l);
    mesh->deferSpatialPartition();
    auto node = std::make_unique<hpsTriPolyMeshHaptic>(mesh.get());
    mesh.release();
    node->setName(shape.getName());
    hpsVRMLMeshOrigin origin{};
    origin.shape = node.get();
    origin.inlineDepth = inlineDepth;
    origin.primitives = node->getMesh()->getNumTriPolys();
    recordMeshOrigin(origin);
    return node.release();
}

// ---------------------------------------------------------------------------
// The walk

// A separator still to visit, with the residual of the separator it hangs
// under, and the number of Inline places above it.
struct Visit {
    hpsSeparator* separator;
    Linear residual;
    int inlineDepth;
};

// Gives `s` the transform it keeps under the residual `l`, and returns the
// residual below it.
Linear settleSeparator(hpsSeparator& s, const Linear& l, const ExactScale* exact) {
    hpsVector axis;
    double angle = 0.0;
    s.getRotate(axis, angle);
    const Linear r = rotation(axis, angle);
    Linear own = r; // the linear part of the Transform, but for a uniform scale
    if (exact) {
        const Linear o = rotation(exact->orientationAxis, exact->orientationAngle);
        own = r * o * scaling(exact->scale) * o.transposed();
    }
    const double uniform = exact ? 1.0 : s.getScale();
    Linear linear = own; // with the uniform scale, for the translation
    if (!exact)
        for (auto& row : linear.a)
            for (double& v : row) v *= uniform;
    // Where the Transform puts its origin: T + C - M C, as the residual above maps it.
    const hpsPoint& c = s.getCenter();
    const hpsPoint origin = l(minus(plus(s.getTranslation(), c), linear(c)));
    s.setCenter(hpsPoint());
    s.setScale(uniform);
    s.setPosition(origin);
    return r.transposed() * l * own;
}

// The children of `s` that the residual `l` replaces (primitives that become
// meshes), in their order; the meshes and the other primitives are baked
// in place, and the separators queued.
void visitChildren(hpsSeparator& s, const Linear& l, int inlineDepth, std::vector<Visit>& pending) {
    std::vector<std::pair<int, hpsTransform*>> replaced;
    const bool identity = l.isIdentity();
    try {
        for (int i = 0; i < s.getNumChildren(); ++i) {
            hpsTransform* child = s.getChild(i);
            if (auto* sep = dynamic_cast<hpsSeparator*>(child)) {
                pending.push_back({sep, l, inlineDepth});
            } else if (identity) {
                continue;
            } else if (auto* mesh = dynamic_cast<hpsTriPolyMeshHaptic*>(child)) {
                if (mesh->getMesh()) bakeMesh(*mesh->getMesh(), l);
                mesh->invalidateCumTransf();
            } else if (auto* shape = dynamic_cast<hpsShape*>(child)) {
                if (resizePrimitive(*shape, l)) continue;
                std::unique_ptr<hpsTransform> made(meshOfPrimitive(*shape, l, inlineDepth));
                if (!made) continue;
                replaced.emplace_back(i, made.get());
                made.release();
            }
        }
    } catch (...) {
        for (auto& r : replaced) delete r.second;
        throw;
    }
    if (replaced.empty()) return;
    // Detach every child and attach them again in order, each replaced one
    // by its mesh: a separator appends only.  The list's room is all there
    // already; should memory still run out, whatever is not attached again
    // is freed here, so nothing leaks.
    std::vector<hpsTransform*> children;
    try {
        children.reserve(static_cast<std::size_t>(s.getNumChildren()));
    } catch (...) {
        for (auto& r : replaced) delete r.second;
        throw;
    }
    for (int i = 0; i < s.getNumChildren(); ++i) children.push_back(s.getChild(i));
    for (std::size_t k = children.size(); k-- > 0;) s.removeChild(children[k]);
    std::size_t next = 0, attached = 0;
    try {
        for (std::size_t i = 0; i < children.size(); ++i, ++attached) {
            if (next < replaced.size() && replaced[next].first == static_cast<int>(i)) {
                delete children[i];
                children[i] = replaced[next++].second;
            }
            s.addChild(children[i]);
        }
    } catch (...) {
        for (std::size_t i = attached; i < children.size(); ++i) delete children[i];
        for (std::size_t k = next; k < replaced.size(); ++k) delete replaced[k].second;
        throw;
    }
}

} // namespace

void copyExactScales(const hpsNode& original, const hpsNode& copy, ExactScales& scales) {
    walkCopyPairs(original, copy, [&scales](const hpsNode& from, const hpsNode& to) {
        const auto* a = dynamic_cast<const hpsSeparator*>(&from);
        const auto* b = dynamic_cast<const hpsSeparator*>(&to);
        if (!a || !b) return false;
        const auto it = scales.find(a);
        if (it != scales.end()) scales.emplace(b, ExactScale(it->second));
        return true;
    });
}

void keepExactScalesOf(const hpsSeparator& root, ExactScales& from, ExactScales& into) {
    if (from.empty()) return;
    std::vector<const hpsSeparator*> pending{&root};
    while (!pending.empty()) {
        const hpsSeparator* s = pending.back();
        pending.pop_back();
        const auto it = from.find(s);
        if (it != from.end()) into.emplace(s, it->second);
        for (int i = 0; i < s->getNumChildren(); ++i)
            if (const auto* child = dynamic_cast<const hpsSeparator*>(s->getChild(i))) pending.push_back(child);
    }
    from.clear();
}

void bakeExactTransforms(hpsSeparator& root, const ExactScales& scales, const InlinePlaces& places) {
    if (scales.empty()) return;
    std::vector<Visit> pending{{&root, Linear(), 0}};
    while (!pending.empty()) {
        Visit v = pending.back();
        pending.pop_back();
        hpsSeparator& s = *v.separator;
        if (places.count(&s)) ++v.inlineDepth;
        const auto it = scales.find(&s);
        const ExactScale* exact = it == scales.end() ? nullptr : &it->second;
        const Linear below = exact || !v.residual.isIdentity() ? settleSeparator(s, v.residual, exact) : Linear();
        visitChildren(s, below, v.inlineDepth, pending);
    }
}

hpsTriPolyMesh* tessellatePrimitive(const hpsShape& shape) {
    auto mesh = std::make_unique<hpsTriPolyMesh>();
    if (const auto* box = dynamic_cast<const hpsCube*>(&shape)) tessellateBox(*mesh, *box);
    else if (const auto* sphere = dynamic_cast<const hpsSphere*>(&shape)) tessellateSphere(*mesh, sphere->radius);
    else if (const auto* cylinder = dynamic_cast<const hpsCylinder*>(&shape))
        tessellateCylinder(*mesh, cylinder->radius, cylinder->height);
    else if (const auto* cone = dynamic_cast<const hpsCone*>(&shape)) tessellateCone(*mesh, cone->radius, cone->height);
    else return nullptr;
    return mesh.release();
}

} // namespace hpsvrml
