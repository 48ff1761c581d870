// The two mesh templates: IndexedFaceSet text for hpsPolyMesh and for the
// triangle mesh wrapped by hpsTriPolyMeshHaptic.
//
// A triangle mesh names its vertices by id, and ids may start anywhere and
// have gaps; the point list is written densely, so each mesh keeps a map from
// vertex id to written position for its coordIndex.  Normals are written the
// way the mesh carries them: per corner (with a normalIndex), per face
// (normalPerVertex FALSE), or not at all, so that reading the file back gives
// the same normals and none that were never there.
#include <map>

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
    out.begin().integer(a).text(", ").integer(b).text(", ").integer(c).text(", -1,").end();
}

enum class NormalLayout { None, PerFace, PerCorner };

int normalKind() {
    hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
    return hpsNormalPolyProperty::s_Id;
}

// One corner normal anywhere makes the whole mesh per-corner; otherwise one
// face normal makes it per-face.
NormalLayout normalLayoutOf(const hpsTriPolyMesh& mesh, int kind) {
    bool perFace = false;
    const int count = mesh.getNumTriPolys();
    for (int k = 0; k < count; ++k) {
        const hpsTriPoly* tri = mesh.getTriPoly(k);
        if (!tri) continue;
        const hpsPolyPropertyContainer& props = tri->getPropertyContainer();
        if (props.getPropertyV1(kind) || props.getPropertyV2(kind) || props.getPropertyV3(kind))
            return NormalLayout::PerCorner;
        if (props.getPropertyPoly(kind)) perFace = true;
    }
    return perFace ? NormalLayout::PerFace : NormalLayout::None;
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

// The written position of a triangle corner.  Every corner of a host mesh is
// one of its vertices; a stray one is written as 0 rather than read through.
int writtenIndex(const std::map<int, int>& vertexIndexById, const hpsVertex* v) {
    if (!v) return 0;
    const auto it = vertexIndexById.find(v->getId());
    return it == vertexIndexById.end() ? 0 : it->second;
}

void writeTriangleMeshBody(LineWriter& out, const hpsTriPolyMesh& mesh) {
    std::map<int, int> vertexIndexById;

    out.begin().text("coord Coordinate {").end();
    ++indentLevel;
    openList(out, "point [");
    const int vertexCount = mesh.getNumVertices();
    int written = 0;
    for (int k = 0; k < vertexCount && out.ok(); ++k) {
        const hpsVertex* v = mesh.getVertex(k);
        if (!v) continue;
        out.begin().point(*v).text(",").end();
        vertexIndexById.emplace(v->getId(), written++);
    }
    closeList(out);
    --indentLevel;
    out.begin().text("}").end();

    openList(out, "coordIndex [");
    const int triangleCount = mesh.getNumTriPolys();
    for (int k = 0; k < triangleCount && out.ok(); ++k) {
        const hpsTriPoly* tri = mesh.getTriPoly(k);
        if (!tri) continue;
        writeTriangleIndices(out, writtenIndex(vertexIndexById, tri->getVertex(0)),
                             writtenIndex(vertexIndexById, tri->getVertex(1)),
                             writtenIndex(vertexIndexById, tri->getVertex(2)));
    }
    closeList(out);

    const int kind = normalKind();
    switch (normalLayoutOf(mesh, kind)) {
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
