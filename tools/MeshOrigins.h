// Where each mesh's triangles came from, as the library's origin list
// (hpsVRMLGetMeshOrigin) gives it for the latest read: from faces of four or
// more corners (--polygons), from grids (--grids), from primitives that an
// exact non-uniform scale distorts (--exact-transforms) or from inlined
// files (--inline, all of such a mesh's triangles).  A mesh of triangle faces read
// in the file itself is the ordinary case, which the outputs leave unsaid.
#pragma once

#include <hpsVRML.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace hpscli {

struct TriangleOrigins {
    std::int64_t triangles = 0;     // all of them
    std::int64_t triangleFaces = 0; // of faces of three corners
    std::int64_t polygons = 0;
    std::int64_t grids = 0;
    std::int64_t primitives = 0;
    std::int64_t inlined = 0; // all of a mesh read from an inlined file
    bool extended() const { return polygons || grids || primitives || inlined; }
    void add(const TriangleOrigins& o);
};

// The library's records of the latest read, by mesh node; call it before the
// next read, and use it while that read's scene lives.
using OriginTable = std::unordered_map<const hpsNode*, TriangleOrigins>;
OriginTable latestOrigins();

// A mesh with triangles of an extended read.
struct MeshOriginFinding {
    std::string name;    // as check --mesh names it (SceneMeshes.h)
    std::int64_t index;  // among the scene's meshes in walk order: its place in the JSON "meshes"
    TriangleOrigins origins;
};

// Those meshes of the scene, in walk order.
std::vector<MeshOriginFinding> extendedMeshes(const hpsSeparator* root, const OriginTable& table);

// "from polygons 2, grids 8, inlined files 10" (the parts that are not 0);
// "" for an ordinary mesh.
std::string originText(const TriangleOrigins& o);

} // namespace hpscli
