// From host meshes to the figures of MeshSoundness (see SceneMeshes.h).
#include "SceneMeshes.h"

#include "SceneWalk.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace hpscli {

namespace {

// Turns the triangle meshes of a scene into index-and-position data in world coordinates and has
// analyzeMesh judge them. checkSceneMeshes drives the work: for each node that walkScene visits it
// counts a primitive, or builds a MeshInput with meshInput and a name with pathThrough, and stores
// the finding. One ChildPlaces lives for the whole walk, so a parent's children are scanned once
// however many meshes sit below it. The totals of SceneSoundness are worked out from the stored
// findings on each call.
Vec3 toVec(const hpsPoint& p) { return {p.x, p.y, p.z}; }

// Normals go through the inverse transpose of the linear part; only their
// direction matters here, so the cofactor matrix, with the determinant's
// sign, does without a division.
struct NormalMap {
    double c[3][3];
    // The cyclic indices give each cofactor its sign without a separate sign table. Scaling by 2
    // along x gives c = diag(1, 2, 2), which is the inverse transpose diag(0.5, 1, 1) times the
    // determinant 2.
    explicit NormalMap(const hpsTransformMatrix& w) {
        const auto& m = w.m;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
                c[r][k] = m[r1][k1] * m[r2][k2] - m[r1][k2] * m[r2][k1];
            }
        double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
        // With a mirroring matrix the cofactors point opposite to the inverse transpose. For
        // diag(-1, 1, 1) they are diag(1, -1, -1), and the flip turns them into the wanted
        // diag(-1, 1, 1).
        if (det < 0)
            for (auto& row : c)
                for (double& x : row) x = -x;
    }
    Vec3 apply(const hpsPoint& n) const {
        return {c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z, c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z,
                c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z};
    }
};

// A missing property, or one that yields no point, adds no entry, so each entry carries its
// triangle's index instead of relying on its position in the list. The mapped normal is not
// brought to unit length.
void addNormal(std::vector<GivenNormal>& out, const hpsPolyProperty* p, std::uint32_t triangle,
               const NormalMap& map) {
    hpsPoint n;
    if (p && p->getPoint3DValue(n)) out.push_back({triangle, map.apply(n)});
}

// Where each child sits among its parent's children, worked out once per
// parent: with a separator of thousands of meshes, looking each one up
// by a scan of its siblings made the paths cost more than the meshes.
class ChildPlaces {
public:
    // Every index at which `child` appears under `parent`, lowest first.
    const std::vector<int>& of(const hpsSeparator* parent, const hpsNode* child) {
        auto found = places_.find(parent);
        if (found == places_.end()) {
            found = places_.emplace(parent, std::unordered_map<const hpsNode*, std::vector<int>>{}).first;
            for (int i = 0; i < parent->getNumChildren(); ++i)
                found->second[parent->getChild(i)].push_back(i);
        }
        const auto at = found->second.find(child);
        // none_ gives a miss something to refer to. The returned reference survives later lookups,
        // because unordered_map does not move its elements when it grows.
        return at == found->second.end() ? none_ : at->second;
    }

private:
    std::unordered_map<const hpsSeparator*, std::unordered_map<const hpsNode*, std::vector<int>>> places_;
    const std::vector<int> none_ = {};
};

// nodePath, with the places of the children looked up in `places`.
std::string pathThrough(const hpsNode* node, ChildPlaces& places) {
    std::vector<int> indices;
    std::string base;
    // The climb stops at the first named node, so a node with a name of its own gets just that
    // name and no indices.
    for (const hpsNode* n = node; n; n = n->getParent()) {
        if (!n->getName().empty()) {
            base = n->getName().c_str();
            break;
        }
        const hpsSeparator* parent = n->getParent();
        if (!parent) break;
        const std::vector<int>& at = places.of(parent, n);
        indices.insert(indices.end(), at.begin(), at.end());
    }
    std::string path = base;
    // Indices were gathered from the node upwards, so they are written in reverse: 0 and then 1 on
    // the way up become "/1/0".
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) path += "/" + std::to_string(*it);
    return path.empty() ? "/" : path;
}

} // namespace

std::string nodePath(const hpsNode* node) {
    ChildPlaces places;
    return pathThrough(node, places);
}

MeshInput meshInput(const hpsTriPolyMesh& mesh, const hpsTransformMatrix& world) {
    MeshInput in;
    const int vertexCount = mesh.getNumVertices();
    in.positions.reserve(static_cast<std::size_t>(vertexCount));
    std::unordered_map<const hpsVertex*, std::uint32_t> index;
    index.reserve(static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const hpsVertex* v = mesh.getVertex(i);
        // emplace keeps the first index if the same vertex pointer turns up again. positions still
        // grows by one each time, so entry i stays vertex i of the mesh.
        index.emplace(v, static_cast<std::uint32_t>(in.positions.size()));
        // A null vertex keeps its place with a default position; leaving it out would shift the
        // indices after it.
        in.positions.push_back(v ? toVec(world.transformPoint(*v)) : Vec3{});
    }
    const NormalMap normals(world);
    const int id = hpsNormalPolyProperty::s_Id;
    const int triCount = mesh.getNumTriPolys();
    in.triangles.reserve(static_cast<std::size_t>(triCount));
    for (int i = 0; i < triCount; ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        std::array<std::uint32_t, 3> corners{};
        for (int k = 0; k < 3; ++k) {
            auto found = t ? index.find(t->getVertex(k)) : index.end();
            // UINT32_MAX marks a corner whose vertex is not in the mesh's own list; a null
            // triangle gets it at all three corners.
            corners[static_cast<std::size_t>(k)] = found == index.end() ? UINT32_MAX : found->second;
        }
        const auto tri = static_cast<std::uint32_t>(in.triangles.size());
        in.triangles.push_back(corners);
        // Skipped only after its corners were stored, so that triangle numbers still match those
        // of the mesh.
        if (!t) continue;
        const hpsPolyPropertyContainer& c = t->getPropertyContainer();
        addNormal(in.cornerNormals, c.getPropertyV1(id), tri, normals);
        addNormal(in.cornerNormals, c.getPropertyV2(id), tri, normals);
        addNormal(in.cornerNormals, c.getPropertyV3(id), tri, normals);
        addNormal(in.faceNormals, c.getPropertyPoly(id), tri, normals);
    }
    return in;
}

SceneSoundness checkSceneMeshes(const hpsSeparator* root) {
    SceneSoundness s;
    ChildPlaces places;
    walkScene(root, [&s, &places](const Visit& v) {
        hpsPoint lo, hi;
        // Only the answer matters here: true means the node is one of the four primitive kinds,
        // and the box is dropped.
        if (primitiveBox(*v.node, v.kind, lo, hi)) {
            ++s.primitives;
        } else if (v.kind == NodeKind::TriMesh) {
            const hpsTriPolyMesh* mesh = static_cast<const hpsTriPolyMeshHaptic*>(v.node)->getMesh();
            if (mesh) s.meshes.push_back({pathThrough(v.node, places), analyzeMesh(meshInput(*mesh, *v.world))});
        }
    });
    return s;
}

std::int64_t SceneSoundness::closed() const {
    return std::count_if(meshes.begin(), meshes.end(), [](const MeshFinding& m) { return m.figures.closed(); });
}
std::int64_t SceneSoundness::oriented() const {
    return std::count_if(meshes.begin(), meshes.end(), [](const MeshFinding& m) { return m.figures.oriented(); });
}
std::int64_t SceneSoundness::clean() const {
    return std::count_if(meshes.begin(), meshes.end(), [](const MeshFinding& m) { return m.figures.clean(); });
}
// True for a scene without meshes, since all_of holds on an empty range.
bool SceneSoundness::allSound() const {
    return std::all_of(meshes.begin(), meshes.end(), [](const MeshFinding& m) { return m.figures.sound(); });
}

} // namespace hpscli
