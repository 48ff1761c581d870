// The origins of a scene's triangles (see MeshOrigins.h).
#include "MeshOrigins.h"

#include "SceneMeshes.h"
#include "SceneWalk.h"

namespace hpscli {

void TriangleOrigins::add(const TriangleOrigins& o) {
    triangles += o.triangles;
    triangleFaces += o.triangleFaces;
    polygons += o.polygons;
    grids += o.grids;
    primitives += o.primitives;
    inlined += o.inlined;
}

OriginTable latestOrigins() {
    OriginTable table;
    const int count = hpsVRMLGetNumMeshOrigins();
    for (int i = 0; i < count; ++i) {
        const hpsVRMLMeshOrigin r = hpsVRMLGetMeshOrigin(i);
        TriangleOrigins o;
        o.triangleFaces = r.triangleFaces;
        o.polygons = r.polygons;
        o.grids = r.grids;
        o.primitives = r.primitives;
        // Summed from the four kinds, which do not overlap. `inlined` stays out of the sum because
        // it counts the same triangles again: 4 from triangle faces and 6 from polygons at
        // inlineDepth 1 give triangles 10 and inlined 10.
        o.triangles = o.triangleFaces + o.polygons + o.grids + o.primitives;
        o.inlined = r.inlineDepth > 0 ? o.triangles : 0;
        // A record without a shape has no key to be found by and is dropped; a later record for
        // the same shape replaces the earlier one.
        if (r.shape) table[r.shape] = o;
    }
    return table;
}

std::vector<MeshOriginFinding> extendedMeshes(const hpsSeparator* root, const OriginTable& table) {
    std::vector<MeshOriginFinding> found;
    std::int64_t index = 0;
    walkScene(root, [&](const Visit& v) {
        // Returning here leaves `index` as it is, so a node whose getMesh() is null takes up no
        // place in the numbering.
        if (v.kind != NodeKind::TriMesh || !static_cast<const hpsTriPolyMeshHaptic*>(v.node)->getMesh()) return;
        const auto it = table.find(v.node);
        if (it != table.end() && it->second.extended()) found.push_back({nodePath(v.node), index, it->second});
        // Ordinary meshes advance the index too, so the findings' indices may have gaps.
        ++index;
    });
    return found;
}

std::string originText(const TriangleOrigins& o) {
    std::string text;
    auto add = [&text](std::int64_t n, const char* what) {
        // Only the first part written finds `text` empty and gets "from "; later ones get a comma.
        if (n) text += (text.empty() ? "from " : ", ") + std::string(what) + " " + std::to_string(n);
    };
    add(o.polygons, "polygons");
    add(o.grids, "grids");
    add(o.primitives, "primitives");
    add(o.inlined, "inlined files");
    return text;
}

} // namespace hpscli
