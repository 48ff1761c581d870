// Class tests, the walk's child order, and scene summaries (see SceneWalk.h).
#include "SceneWalk.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hpscli {

namespace {

// Class type ids are valid only once hpsAssignUniqueId has seen them.
struct ClassIds {
    int separator, cube, sphere, cone, cylinder, triMesh, polyMesh, shape, bounded, transform;
    // Runs in two steps that must keep their order: first every class gets its id, then the ids
    // are copied into the members. A class added to kindOf needs a line in both steps.
    ClassIds() {
        hpsAssignUniqueId(hpsSeparator::hpsSeparatorClassTypeId);
        hpsAssignUniqueId(hpsCube::hpsCubeClassTypeId);
        hpsAssignUniqueId(hpsSphere::hpsSphereClassTypeId);
        hpsAssignUniqueId(hpsCone::hpsConeClassTypeId);
        hpsAssignUniqueId(hpsCylinder::hpsCylinderClassTypeId);
        hpsAssignUniqueId(hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId);
        hpsAssignUniqueId(hpsPolyMesh::hpsPolyMeshClassTypeId);
        hpsAssignUniqueId(hpsShape::hpsShapeClassTypeId);
        hpsAssignUniqueId(hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId);
        hpsAssignUniqueId(hpsTransform::hpsTransformClassTypeId);
        // Not copied into a member, because countNormals and meshInput read s_Id directly. In a
        // walk it is set in time, as walkScene calls kindOf before it calls the visitor.
        hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
        separator = hpsSeparator::hpsSeparatorClassTypeId;
        cube = hpsCube::hpsCubeClassTypeId;
        sphere = hpsSphere::hpsSphereClassTypeId;
        cone = hpsCone::hpsConeClassTypeId;
        cylinder = hpsCylinder::hpsCylinderClassTypeId;
        triMesh = hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId;
        polyMesh = hpsPolyMesh::hpsPolyMeshClassTypeId;
        shape = hpsShape::hpsShapeClassTypeId;
        bounded = hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId;
        transform = hpsTransform::hpsTransformClassTypeId;
    }
};

// The function-local static is built on the first call, so the ids are assigned once, before the
// first comparison in kindOf, and not during static initialization.
const ClassIds& ids() {
    static const ClassIds instance;
    return instance;
}

} // namespace

// Compares the exact type id first and falls back to dynamic_cast for other classes. A subclass of
// hpsCube therefore does not come out as Cube, and code that sees Cube, Sphere, TriMesh and the
// like may static_cast to that very class.
NodeKind kindOf(const hpsNode& node) {
    const ClassIds& c = ids();
    int t = node.getTypeId();
    if (t == c.separator) return NodeKind::Separator;
    if (t == c.cube) return NodeKind::Cube;
    if (t == c.sphere) return NodeKind::Sphere;
    if (t == c.cone) return NodeKind::Cone;
    if (t == c.cylinder) return NodeKind::Cylinder;
    if (t == c.triMesh) return NodeKind::TriMesh;
    if (t == c.polyMesh) return NodeKind::PolyMesh;
    if (t == c.shape || t == c.bounded) return NodeKind::Shape;
    if (t == c.transform) return NodeKind::Transform;
    // A class this program does not know (a host library with more classes).
    if (dynamic_cast<const hpsSeparator*>(&node)) return NodeKind::Separator;
    // The first cast that succeeds decides, so the order matters for an object that passes
    // several: the plain transform is tried last, when neither of the more telling kinds fits.
    if (dynamic_cast<const hpsBoundedHapticObj*>(&node)) return NodeKind::Shape;
    if (dynamic_cast<const hpsTransform*>(&node)) return NodeKind::Transform;
    return NodeKind::Node;
}

const char* kindName(NodeKind kind) {
    switch (kind) {
    case NodeKind::Separator: return "hpsSeparator";
    case NodeKind::Cube: return "hpsCube";
    case NodeKind::Sphere: return "hpsSphere";
    case NodeKind::Cone: return "hpsCone";
    case NodeKind::Cylinder: return "hpsCylinder";
    case NodeKind::TriMesh: return "hpsTriPolyMeshHaptic";
    case NodeKind::PolyMesh: return "hpsPolyMesh";
    case NodeKind::Shape: return "hpsShape";
    case NodeKind::Transform: return "hpsTransform";
    case NodeKind::Node: return "hpsNode";
    }
    // Reached only by a value outside the enumerators, which a cast from a number could produce.
    return "hpsNode";
}

void Bounds::add(const hpsPoint& p) {
    // The first point sets both corners. Starting from the default corners instead would pull them
    // into the bounds: with (5, 5, 5) and then (7, 4, 6) the result is (5, 4, 5) to (7, 5, 6).
    if (!any) {
        lo = hi = p;
        any = true;
        return;
    }
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    lo.z = std::min(lo.z, p.z);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
    hi.z = std::max(hi.z, p.z);
}

// Works out half extents about the local origin, so a cube of width 4, height 2 and length 6 gives
// (-2, -1, -3) and (2, 1, 3). The kind must be the one kindOf gives for this node, since the casts
// rely on it. On false, lo and hi are left as they were.
bool primitiveBox(const hpsNode& node, NodeKind kind, hpsPoint& lo, hpsPoint& hi) {
    double hx, hy, hz;
    switch (kind) {
    case NodeKind::Cube: {
        const auto& c = static_cast<const hpsCube&>(node);
        hx = c.getWidth() / 2;
        hy = c.getHeight() / 2;
        hz = c.getLength() / 2;
        break;
    }
    case NodeKind::Sphere: {
        double r = static_cast<const hpsSphere&>(node).radius;
        hx = hy = hz = r;
        break;
    }
    case NodeKind::Cone: {
        const auto& c = static_cast<const hpsCone&>(node);
        hx = hz = c.radius;
        hy = c.height / 2;
        break;
    }
    case NodeKind::Cylinder: {
        const auto& c = static_cast<const hpsCylinder&>(node);
        hx = hz = c.radius;
        hy = c.height / 2;
        break;
    }
    default:
        return false;
    }
    // A negative dimension would otherwise swap the corners; this keeps lo at or below hi on each
    // axis.
    hx = std::abs(hx);
    hy = std::abs(hy);
    hz = std::abs(hz);
    lo = hpsPoint(-hx, -hy, -hz);
    hi = hpsPoint(hx, hy, hz);
    return true;
}

NormalCounts countNormals(const hpsTriPolyMesh& mesh) {
    NormalCounts n;
    const int id = hpsNormalPolyProperty::s_Id;
    const int count = mesh.getNumTriPolys();
    for (int i = 0; i < count; ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        if (!t) continue;
        const hpsPolyPropertyContainer& c = t->getPropertyContainer();
        // Each comparison adds 0 or 1, so one triangle adds at most 3 to corner and at most 1 to
        // face.
        n.corner += (c.getPropertyV1(id) != nullptr) + (c.getPropertyV2(id) != nullptr) +
                    (c.getPropertyV3(id) != nullptr);
        n.face += c.getPropertyPoly(id) != nullptr;
    }
    return n;
}

SceneSummary summarize(const hpsSeparator* root) {
    SceneSummary s;
    walkScene(root, [&s](const Visit& v) {
        ++s.nodes;
        // The kind is the index, so kNodeKindCount has to grow along with NodeKind.
        ++s.perKind[static_cast<int>(v.kind)];
        hpsPoint lo, hi;
        if (primitiveBox(*v.node, v.kind, lo, hi)) {
            // Bits 0, 1 and 2 of corner choose hi or lo for x, y and z; corner 5 is (hi.x, lo.y,
            // hi.z). All eight are transformed because under a rotation lo and hi may no longer be
            // the extremes. The box is what gets bounded, so a unit sphere turned 45 degrees about
            // z reaches 1.414 in x.
            for (int corner = 0; corner < 8; ++corner) {
                hpsPoint p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                           (corner & 4) ? hi.z : lo.z);
                s.bounds.add(v.world->transformPoint(p));
            }
        } else if (v.kind == NodeKind::TriMesh) {
            const hpsTriPolyMesh* mesh = static_cast<const hpsTriPolyMeshHaptic*>(v.node)->getMesh();
            // Leaves only this node's visit; the node itself has already been counted.
            if (!mesh) return;
            s.triangles += mesh->getNumTriPolys();
            s.meshVertices += mesh->getNumVertices();
            const int count = mesh->getNumTriPolys();
            for (int i = 0; i < count; ++i) {
                const hpsTriPoly* t = mesh->getTriPoly(i);
                if (!t) continue;
                // Bounds are taken through the triangles, so a vertex that no triangle uses counts
                // in meshVertices but does not stretch them.
                for (int k = 0; k < 3; ++k)
                    if (const hpsVertex* vx = t->getVertex(k)) s.bounds.add(v.world->transformPoint(*vx));
            }
        } else if (v.kind == NodeKind::PolyMesh) {
            const auto* mesh = static_cast<const hpsPolyMesh*>(v.node);
            s.triangles += mesh->getNumPolygons();
            s.meshVertices += mesh->getNumVertices();
            for (const hpsPolyMesh::Polygon& poly : mesh->polygons)
                for (int k : poly.v)
                    if (k >= 0 && k < mesh->getNumVertices())
                        s.bounds.add(v.world->transformPoint(mesh->vertices[static_cast<std::size_t>(k)]));
        }
    });
    return s;
}

// Keeps an explicit stack of nodes still to visit, each with its parent's world matrix, so
// siblings do not see each other's transforms. If the root holds A and B, and A holds C, the order
// is root, A, C, B. A null root means no visits.
void walkScene(const hpsSeparator* root, const std::function<void(const Visit&)>& visit) {
    struct Pending {
        const hpsNode* node;
        int depth;
        hpsTransformMatrix parentWorld;
    };
    if (!root) return;
    std::vector<Pending> stack;
    stack.push_back({root, 0, hpsTransformMatrix()});
    while (!stack.empty()) {
        // Copied out before the pop, which destroys the stack's own element.
        Pending p = stack.back();
        stack.pop_back();
        const auto* transform = dynamic_cast<const hpsTransform*>(p.node);
        const hpsTransformMatrix world =
            transform ? p.parentWorld * transform->getTransformMatrix() : p.parentWorld;
        // The matrix is a local of this pass through the loop, so a visitor that wants it later
        // must copy it, not keep the pointer.
        visit(Visit{p.node, kindOf(*p.node), p.depth, &world});
        // Tested by cast and not by kind, so any class derived from hpsSeparator is descended into
        // as well.
        if (const auto* sep = dynamic_cast<const hpsSeparator*>(p.node)) {
            // Pushed last to first so that the first child is visited first.
            for (int i = sep->getNumChildren() - 1; i >= 0; --i)
                if (const hpsTransform* child = sep->getChild(i))
                    stack.push_back({child, p.depth + 1, world});
        }
    }
}

} // namespace hpscli
