// The two mesh templates: IndexedFaceSet text for hpsPolyMesh and for the
// triangle mesh wrapped by hpsTriPolyMeshHaptic.
//
// A triangle mesh names its vertices by id, and ids may start anywhere and
// have gaps; the point list is written densely, so each mesh keeps a map from
// vertex id to written position for its coordIndex.  Normals are written the
// way the mesh carries them: per corner (with a normalIndex), per face
// (normalPerVertex FALSE), or not at all, so that reading the file back gives
// the same normals and none that were never there.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "writer/Templates.h"

namespace hpsvrml {

namespace {

// "Shape {", "geometry IndexedFaceSet  {".
void openFaceSet(LineWriter& out) {
    out.begin().text("Shape {").end();
    ++indentLevel;
    out.begin().text("geometry IndexedFaceSet ").text(" {").end();
    ++indentLevel;
}

void closeFaceSet(LineWriter& out) {
    --indentLevel;
    out.begin().text("}").end();
    --indentLevel;
    out.begin().text("}").end();
}

// Opens a list field such as "point [" one level deeper than the line
// before; closeList writes its "]".
void openList(LineWriter& out, const char* head) {
    out.begin().text(head).end();
    ++indentLevel;
}

void closeList(LineWriter& out) {
    --indentLevel;
    out.begin().text("]").end();
}

void writeTriangleIndices(LineWriter& out, int a, int b, int c) {
    out.begin().faceIndices(a, b, c).end();
}

enum class NormalLayout { None, PerFace, PerCorner };

int normalKind() {
    hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
    return hpsNormalPolyProperty::s_Id;
}

// Three vector lines per triangle, one per corner.  A corner without a
// normal repeats the one before it in the same triangle (0, 0, 0 for the
// first), so that the normal list stays aligned with normalIndex.
void writeCornerNormals(LineWriter& out, const hpsTriPolyMesh& mesh, int kind) {
    const int count = mesh.getNumTriPolys();
    for (int k = 0; k < count && out.ok(); ++k) {
        const hpsTriPoly* tri = mesh.getTriPoly(k);
        if (!tri) continue;
        const hpsPolyPropertyContainer& props = tri->getPropertyContainer();
        hpsPoint normal(0.0, 0.0, 0.0);
        const hpsPolyProperty* corners[3] = {props.getPropertyV1(kind), props.getPropertyV2(kind),
                                             props.getPropertyV3(kind)};
        for (const hpsPolyProperty* corner : corners) {
            if (corner) corner->getPoint3DValue(normal);
            out.begin().listVector(normal).end();
        }
    }
}

void writeCornerNormalBlock(LineWriter& out, const hpsTriPolyMesh& mesh, int kind) {
    out.begin().text("normal Normal {").end();
    ++indentLevel;
    openList(out, "vector [");
    writeCornerNormals(out, mesh, kind);
    closeList(out);
    --indentLevel;
    out.begin().text("}").end();

    openList(out, "normalIndex [");
    const int count = mesh.getNumTriPolys();
    int written = 0;
    for (int k = 0; k < count && out.ok(); ++k) {
        if (!mesh.getTriPoly(k)) continue;
        const int first = 3 * written++;
        writeTriangleIndices(out, first, first + 1, first + 2);
    }
    closeList(out);
    out.begin().text("normalPerVertex   TRUE").end();
}

// One vector line per triangle; a triangle without a face normal gets
// 0, 0, 0 so that the k-th vector still belongs to the k-th face.
void writeFaceNormalBlock(LineWriter& out, const hpsTriPolyMesh& mesh, int kind) {
    out.begin().text("normal Normal {").end();
    ++indentLevel;
    openList(out, "vector [");
    const int count = mesh.getNumTriPolys();
    for (int k = 0; k < count && out.ok(); ++k) {
        const hpsTriPoly* tri = mesh.getTriPoly(k);
        if (!tri) continue;
        hpsPoint normal(0.0, 0.0, 0.0);
        if (const hpsPolyProperty* face = tri->getPropertyContainer().getPropertyPoly(kind))
            face->getPoint3DValue(normal);
        out.begin().listVector(normal).end();
    }
    closeList(out);
    --indentLevel;
    out.begin().text("}").end();
    out.begin().text("normalPerVertex   FALSE").end();
}

// Vertex id -> written position, for one mesh.  Meshes read from files
// number their vertices 0, 1, 2 ... in enumeration order, which needs no
// table at all; ids that stay within a few times the vertex count get an
// array indexed by id; any other ids a sorted array of pairs.  The first
// vertex written with an id keeps it, should two ever share one.
class VertexPositions {
public:
    // Called once per written vertex, in writing order.
    void add(int id) {
        const int position = count_++;
        if (identity_) {
            if (id == position) return;
            identity_ = false;
            ids_.reserve(static_cast<std::size_t>(expected_));
            for (int k = 0; k < position; ++k) ids_.push_back(k);
        }
        ids_.push_back(id);
    }
    // An estimate of the vertex count, so that the ids need one allocation.
    void expect(int count) { expected_ = count; }

    // After the last add: builds the table the lookups need.
    void finish() {
        if (identity_ || ids_.empty()) return;
        const auto [lo, hi] = std::minmax_element(ids_.begin(), ids_.end());
        min_ = *lo;
        const long long span = static_cast<long long>(*hi) - *lo + 1;
        if (span <= 4 * static_cast<long long>(ids_.size()) + 1024) {
            direct_.assign(static_cast<std::size_t>(span), -1);
            for (std::size_t k = 0; k < ids_.size(); ++k) {
                int& slot = direct_[static_cast<std::size_t>(ids_[k] - min_)];
                if (slot < 0) slot = static_cast<int>(k);
            }
        } else {
            sorted_.reserve(ids_.size());
            for (std::size_t k = 0; k < ids_.size(); ++k)
                sorted_.emplace_back(ids_[k], static_cast<int>(k));
            // Pairs sort by id, then position: the first of equal ids is
            // the one written first.
            std::sort(sorted_.begin(), sorted_.end());
        }
        std::vector<int>().swap(ids_);
    }

    // The written position of a triangle corner.  Every corner of a host
    // mesh is one of its vertices; a stray one is written as 0 rather than
    // read through.
    int positionOf(const hpsVertex* v) const {
        if (!v) return 0;
        const int id = v->getId();
        if (identity_) return id >= 0 && id < count_ ? id : 0;
        if (!direct_.empty()) {
            const long long slot = static_cast<long long>(id) - min_;
            if (slot < 0 || slot >= static_cast<long long>(direct_.size())) return 0;
            const int position = direct_[static_cast<std::size_t>(slot)];
            return position < 0 ? 0 : position;
        }
        const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, 0),
                                         [](const std::pair<int, int>& a,
                                            const std::pair<int, int>& b) { return a.first < b.first; });
        return it != sorted_.end() && it->first == id ? it->second : 0;
    }

private:
    bool identity_ = true; // every id so far equals its position
    int count_ = 0;
    int expected_ = 0;
    std::vector<int> ids_; // in writing order, once identity_ is false
    int min_ = 0;
    std::vector<int> direct_; // position by id - min_, -1 for none
    std::vector<std::pair<int, int>> sorted_;
};

// The coordIndex list, which also finds out how the mesh carries its
// normals: one corner normal anywhere makes the whole mesh per-corner;
// otherwise one face normal makes it per-face.
NormalLayout writeCoordIndex(LineWriter& out, const hpsTriPolyMesh& mesh,
                             const VertexPositions& positions, int kind) {
    bool perCorner = false;
    bool perFace = false;
    openList(out, "coordIndex [");
    const int count = mesh.getNumTriPolys();
    for (int k = 0; k < count && out.ok(); ++k) {
        const hpsTriPoly* tri = mesh.getTriPoly(k);
        if (!tri) continue;
        out.begin()
            .faceIndices(positions.positionOf(tri->getVertex(0)),
                         positions.positionOf(tri->getVertex(1)),
                         positions.positionOf(tri->getVertex(2)))
            .end();
        if (perCorner) continue;
        const hpsPolyPropertyContainer& props = tri->getPropertyContainer();
        if (props.getPropertyV1(kind) || props.getPropertyV2(kind) || props.getPropertyV3(kind))
            perCorner = true;
        else if (!perFace && props.getPropertyPoly(kind))
            perFace = true;
    }
    closeList(out);
    return perCorner ? NormalLayout::PerCorner
                     : perFace ? NormalLayout::PerFace : NormalLayout::None;
}

void writeTriangleMeshBody(LineWriter& out, const hpsTriPolyMesh& mesh) {
    VertexPositions positions;

    out.begin().text("coord Coordinate {").end();
    ++indentLevel;
    openList(out, "point [");
    const int vertexCount = mesh.getNumVertices();
    positions.expect(vertexCount);
    for (int k = 0; k < vertexCount && out.ok(); ++k) {
        const hpsVertex* v = mesh.getVertex(k);
        if (!v) continue;
        out.begin().point(*v).text(",").end();
        positions.add(v->getId());
    }
    closeList(out);
    --indentLevel;
    out.begin().text("}").end();
    positions.finish();

    const int kind = normalKind();
    switch (writeCoordIndex(out, mesh, positions, kind)) {
    case NormalLayout::PerCorner: writeCornerNormalBlock(out, mesh, kind); break;
    case NormalLayout::PerFace: writeFaceNormalBlock(out, mesh, kind); break;
    case NormalLayout::None: break;
    }
}

} // namespace

void writePolygonMesh(LineWriter& out, const hpsTransform& node) {
    const hpsPolyMesh* mesh = dynamic_cast<const hpsPolyMesh*>(&node);
    if (!mesh) return;
    openFaceSet(out);
    out.begin().text("coord Coordinate {").end();
    ++indentLevel;
    openList(out, "point [");
    for (const hpsPoint& p : mesh->vertices) {
        if (!out.ok()) break;
        out.begin().point(p).text(",").end();
    }
    closeList(out);
    --indentLevel;
    out.begin().text("}").end();
    openList(out, "coordIndex [");
    for (const hpsPolyMesh::Polygon& poly : mesh->polygons) {
        if (!out.ok()) break;
        writeTriangleIndices(out, poly.v[0], poly.v[1], poly.v[2]);
    }
    closeList(out);
    closeFaceSet(out);
}

void writeTriangleMesh(LineWriter& out, const hpsTransform& node) {
    const hpsTriPolyMeshHaptic* haptic = dynamic_cast<const hpsTriPolyMeshHaptic*>(&node);
    if (!haptic) return;
    openFaceSet(out);
    // The node always wraps a mesh; should it not, it is written as an
    // empty one rather than dropped.
    if (const hpsTriPolyMesh* mesh = haptic->getMesh()) {
        writeTriangleMeshBody(out, *mesh);
    } else {
        const hpsTriPolyMesh empty;
        writeTriangleMeshBody(out, empty);
    }
    closeFaceSet(out);
}

} // namespace hpsvrml
