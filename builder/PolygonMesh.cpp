// cutPolygonFaces (PolygonMesh.h), and buildPolygonMesh: an IndexedFaceSet's
// mesh made of its triangles when faces of any size are read.  Each
// triangle's normals are normals of its own, copies of the list's.
#include "builder/PolygonMesh.h"

#include <cstddef>

#include "builder/FaceWalk.h"
#include "builder/SceneBuilder.h"
#include "builder/Triangulate.h"

namespace hpsvrml {

namespace {

// The normals of the five ways, for one face at a time.
enum class NormalWay { None, PerFaceInOrder, PerFaceIndexed, PerCornerByVertex, PerCornerIndexed };

NormalWay normalWay(bool noNormals, bool perVertex, bool noNormalIndex) {
    if (noNormals) return NormalWay::None;
    if (!perVertex) return noNormalIndex ? NormalWay::PerFaceInOrder : NormalWay::PerFaceIndexed;
    return noNormalIndex ? NormalWay::PerCornerByVertex : NormalWay::PerCornerIndexed;
}

// The normals of one face: the face's own (-1: none), or the entries of its
// normal face (per corner, through normalIndex), or the vertex's (per corner).
struct FaceNormals {
    NormalWay way;
    std::size_t normals;
    long long face;
    const int* entries;
    std::size_t entryCount;
};

int named(long long index, std::size_t normals) {
    return index >= 0 && static_cast<unsigned long long>(index) < normals ? static_cast<int>(index) : -1;
}

// The normal of the corner at `position` in face `f`, or -1.  A one-entry
// normal face names no corner normals.
int cornerNormal(const FaceNormals& n, const int* f, unsigned position) {
    if (n.way == NormalWay::PerCornerByVertex) return named(f[position], n.normals);
    if (n.way != NormalWay::PerCornerIndexed || n.entryCount == 1 || position >= n.entryCount) return -1;
    return named(n.entries[position], n.normals);
}

// The triangles of face `f`, `count` corner positions three by three, each
// with its last two corners swapped when `reversed`; how many were made (a
// triangle with an index that names no point is not).
std::size_t addTriangles(const PolygonLists& in, const int* f, const unsigned* corners, std::size_t count,
                         const FaceNormals& n, TriangleSink& out) {
    const bool perCorner = n.way == NormalWay::PerCornerByVertex || n.way == NormalWay::PerCornerIndexed;
    auto namesPoint = [&in](int v) { return v >= 0 && static_cast<std::size_t>(v) < in.pointCount; };
    std::size_t made = 0;
    for (std::size_t t = 0; t < count; t += 3) {
        const unsigned c[3] = {corners[t], corners[t + (in.reversed ? 2 : 1)], corners[t + (in.reversed ? 1 : 2)]};
        if (!namesPoint(f[c[0]]) || !namesPoint(f[c[1]]) || !namesPoint(f[c[2]])) continue;
        MeshTriangle tri{{f[c[0]], f[c[1]], f[c[2]]}, TriangleNormals::None, {-1, -1, -1}};
        if (n.face >= 0) {
            tri.normals = TriangleNormals::Face;
            tri.normal[0] = static_cast<int>(n.face);
        } else if (perCorner) {
            tri.normals = TriangleNormals::Corners;
            for (int i = 0; i < 3; ++i) tri.normal[i] = cornerNormal(n, f, c[i]);
        }
        out.add(tri);
        ++made;
    }
    return made;
}

// Gives each triangle normals of its own, copied from the list.
class PropertyNormalMesh final : public TriangleSink {
public:
    PropertyNormalMesh(hpsTriPolyMesh& mesh, const GrowingArray<hpsPoint>& normals)
        : mesh_(mesh), normals_(normals) {}
    void add(const MeshTriangle& t) override {
        hpsTriPoly* tri = mesh_.createTriPoly(t.vertex[0], t.vertex[1], t.vertex[2], kAutoId);
        if (!tri || t.normals == TriangleNormals::None) return;
        hpsPolyPropertyContainer& props = tri->getPropertyContainer();
        if (t.normals == TriangleNormals::Face) {
            if (const hpsPoint* n = normalAt(normals_, t.normal[0])) props.setPropertyPoly(makeNormal(*n));
            return;
        }
        if (const hpsPoint* v = normalAt(normals_, t.normal[0])) props.setPropertyV1(makeNormal(*v));
        if (const hpsPoint* v = normalAt(normals_, t.normal[1])) props.setPropertyV2(makeNormal(*v));
        if (const hpsPoint* v = normalAt(normals_, t.normal[2])) props.setPropertyV3(makeNormal(*v));
    }

private:
    hpsTriPolyMesh& mesh_;
    const GrowingArray<hpsPoint>& normals_;
};

} // namespace

std::size_t fanTriangles(const FaceList& faces) {
    const std::size_t small = faces.facesOfSize(1) + faces.facesOfSize(2);
    const std::size_t kept = faces.size() - small;
    const std::size_t keptIndices = faces.indexCount() - faces.facesOfSize(1) - 2 * faces.facesOfSize(2);
    return keptIndices - 2 * kept;
}

FaceCounts cutPolygonFaces(const PolygonLists& in, TriangleSink& out) {
    FaceList& faces = in.faces;
    FaceList& normalFaces = in.normalFaces;
    const NormalWay way = normalWay(in.normals == 0, in.normalPerVertex, normalFaces.empty());
    const PerFaceNormalIndex perFace(normalFaces, in.normalPerVertex);
    const bool indexed = way == NormalWay::PerFaceIndexed || way == NormalWay::PerCornerIndexed;
    const bool paired = indexed && !perFace.given(); // walks the normal faces beside the faces
    FaceCounts counts;
    counts.faces = faces.size();
    const std::size_t polygonFaces = faces.size() - faces.facesOfSize(1) - faces.facesOfSize(2);
    counts.normalFaces = normalFaces.size();
    counts.normalFacesKept =
        perFace.given() ? normalFaces.size()
                        : normalFaces.facesOfSize(1) + normalFaces.facesOfSize(3) + normalFaces.facesOfMoreThanThree();

    FaceTriangulator cut;
    KeptFaces face(faces, 3, 3, true);
    KeptFaces normalFace(normalFaces, 3, 1, true);
    for (std::size_t k = 0; !face.done(); face.next(), ++k) {
        const int* f = face.face();
        // A face of three corners is the triangle it always was, whatever its
        // corners; the others are cut, and may come to nothing.
        static const unsigned kTriangle[3] = {0, 1, 2};
        const bool triangle = face.faceSize() == 3;
        const int* perFaceEntry = perFace.given() ? perFace.at(face.position()) : nullptr;
        const bool past = indexed && (perFace.given() ? !perFaceEntry : normalFace.done());
        if (!triangle && !cut.triangulate(in.points, in.pointCount, f, face.faceSize(), in.convex)) {
            ++counts.degenerate;
        } else {
            const unsigned* c = triangle ? kTriangle : cut.corners();
            const std::size_t corners = triangle ? 3 : cut.cornerCount();
            FaceNormals n{way, in.normals, -1, nullptr, 0};
            if (way == NormalWay::PerFaceInOrder) n.face = named(static_cast<long long>(k), in.normals);
            if (way == NormalWay::PerFaceIndexed && !past)
                n.face = named(perFaceEntry ? *perFaceEntry : normalFace.face()[0], in.normals);
            if (way == NormalWay::PerCornerIndexed && !past) {
                n.entries = normalFace.face();
                n.entryCount = normalFace.faceSize();
            }
            const std::size_t made = addTriangles(in, f, c, corners, n, out);
            counts.outOfRange += made < corners / 3;
            counts.triangles += made;
            if (!triangle) counts.cut += made;
            counts.beyondNormalIndex += past;
        }
        if (paired && !normalFace.done()) normalFace.next();
    }
    counts.kept = polygonFaces - counts.degenerate;
    return counts;
}

FaceCounts SceneBuilder::buildPolygonMesh(hpsTriPolyMesh& mesh) {
    mesh.reserve(coordinatePoints.size(), fanTriangles(coordinateFaces));
    for (const hpsPoint& p : coordinatePoints) mesh.createVertex(p, kAutoId);
    if (normalVectors.empty()) mesh.setCreaseAngle(creaseAngle);
    // ccw FALSE, read with hps_VRO_Ccw: every triangle cut from the face
    // runs the other way, its corners' normals with them.
    const PolygonLists lists{coordinatePoints.data(), coordinatePoints.size(), coordinateFaces, normalFaces,
                             normalVectors.size(),    normalPerVertex != 0,    convex != 0,     reads(hps_VRO_Ccw) && !ccw};
    PropertyNormalMesh filler(mesh, normalVectors);
    const FaceCounts counts = cutPolygonFaces(lists, filler);
    warnDroppedFaces(counts);
    resetFaceSetData();
    mesh.deferSpatialPartition();
    return counts;
}

} // namespace hpsvrml
