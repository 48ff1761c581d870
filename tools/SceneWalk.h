// Walking a host scene with the world transform of every node.
//
// The walk is iterative (scenes from files can nest deeper than the C++
// stack would like), visits nodes in depth-first pre-order, and composes
// each node's own getTransformMatrix() onto its parent's world matrix, so
// what a node's visitor sees is where that node ends up in the world.
#pragma once

#include <hpsHAPTOS.h>

#include <cstdint>
#include <functional>

namespace hpscli {

// The host classes the program tells apart, by exact class.
enum class NodeKind {
    Separator,
    Cube,
    Sphere,
    Cone,
    Cylinder,
    TriMesh,   // hpsTriPolyMeshHaptic
    PolyMesh,  // hpsPolyMesh
    Shape,     // any other hpsShape or bounded object
    Transform, // a plain hpsTransform
    Node,      // anything else
};
constexpr int kNodeKindCount = 10;

NodeKind kindOf(const hpsNode& node);
const char* kindName(NodeKind kind); // the host class name, "hpsSphere"

struct Visit {
    const hpsNode* node;
    NodeKind kind;
    int depth; // 0 for the root
    const hpsTransformMatrix* world;
};

// Calls visit for every node under and including `root`.
void walkScene(const hpsSeparator* root, const std::function<void(const Visit&)>& visit);

// Axis-aligned bounds in world coordinates.
struct Bounds {
    bool any = false;
    hpsPoint lo, hi;
    void add(const hpsPoint& p);
};

// Counts over a whole scene.
struct SceneSummary {
    std::int64_t nodes = 0; // the root included
    std::int64_t perKind[kNodeKindCount] = {};
    std::int64_t triangles = 0;     // of triangle meshes and polygon meshes
    std::int64_t meshVertices = 0;
    Bounds bounds; // of primitives' boxes and of mesh triangles
};

SceneSummary summarize(const hpsSeparator* root);

// The local bounding-box corners of a primitive, in the VRML geometry
// conventions (centred, cylinder and cone along Y); false for other kinds.
bool primitiveBox(const hpsNode& node, NodeKind kind, hpsPoint& lo, hpsPoint& hi);

// Normals a triangle mesh carries: per-corner and per-triangle properties.
struct NormalCounts {
    std::int64_t corner = 0;
    std::int64_t face = 0;
};
NormalCounts countNormals(const hpsTriPolyMesh& mesh);

} // namespace hpscli
