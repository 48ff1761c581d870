// buildPolygonMesh: an IndexedFaceSet's mesh when faces of any size are read
// (hps_VRO_Polygons).
//
// Every face of three or more indices is kept.  A face of three is the
// triangle that the default read makes of it, so that this read keeps all
// that one keeps; a larger one is cut into triangles (Triangulate.h): a fan
// when the node is convex, ear clipping when it is not.  The normals follow the five ways of FaceSetMesh.cpp, face for face:
//   A  no normals                          crease angle only
//   B  per face, no normalIndex            k-th face's triangles, k-th normal
//   C  per face, normalIndex               first entry of the k-th normal face
//   D  per corner, no normalIndex          corner's vertex index picks the normal
//   E  per corner, normalIndex             k-th normal face, entry by corner
// Faces are paired over the faces of three or more indices, and normal faces
// over those of one or of three or more, as FaceSetMesh.cpp pairs its
// triangles; a normalIndex of one index per face (PerFaceNormalIndex) names
// the normal of every triangle cut from the face at that place of coordIndex.
// Faces beyond the end of either normal index are cut all the same, without
// normals, and counted.  A larger face left with fewer than three distinct
// corners makes no triangle but keeps its place in the pairing; it is
// counted by the warning.  With ccw FALSE (hps_VRO_Ccw) every triangle runs
// the other way.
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

// At most the fan's n - 2 triangles per face of n >= 3 indices.
std::size_t fanTriangles(const FaceList& faces) {
    const std::size_t small = faces.facesOfSize(1) + faces.facesOfSize(2);
    const std::size_t kept = faces.size() - small;
    const std::size_t keptIndices = faces.indexCount() - faces.facesOfSize(1) - 2 * faces.facesOfSize(2);
    return keptIndices - 2 * kept;
}

// The normals of one face: the face's own, or the entries of its normal face
// (per corner, through normalIndex), or the vertex's (per corner).
struct FaceNormals {
    NormalWay way;
    const GrowingArray<hpsPoint>& normals;
    const hpsPoint* face;
    const int* entries;
    std::size_t entryCount;
};

// The normal of the corner at `position` in face `f`, or null.  A one-entry
// normal face names no corner normals.
const hpsPoint* cornerNormal(const FaceNormals& n, const int* f, unsigned position) {
    if (n.way == NormalWay::PerCornerByVertex) return normalAt(n.normals, f[position]);
    if (n.way != NormalWay::PerCornerIndexed || n.entryCount == 1 || position >= n.entryCount) return nullptr;
    return normalAt(n.normals, n.entries[position]);
}

// The triangles of face `f`, `count` corner positions three by three, each
// with its last two corners swapped when `reversed`; how many the mesh made.
std::size_t addTriangles(hpsTriPolyMesh& mesh, const int* f, const unsigned* corners, std::size_t count,
                         const FaceNormals& n, bool reversed) {
    const bool perCorner = n.way == NormalWay::PerCornerByVertex || n.way == NormalWay::PerCornerIndexed;
    std::size_t made = 0;
    for (std::size_t t = 0; t < count; t += 3) {
        const unsigned c[3] = {corners[t], corners[t + (reversed ? 2 : 1)], corners[t + (reversed ? 1 : 2)]};
        hpsTriPoly* tri = mesh.createTriPoly(f[c[0]], f[c[1]], f[c[2]], kAutoId);
        if (!tri) continue;
        ++made;
        hpsPolyPropertyContainer& props = tri->getPropertyContainer();
        if (n.face) props.setPropertyPoly(makeNormal(*n.face));
        if (!perCorner) continue;
        if (const hpsPoint* v = cornerNormal(n, f, c[0])) props.setPropertyV1(makeNormal(*v));
        if (const hpsPoint* v = cornerNormal(n, f, c[1])) props.setPropertyV2(makeNormal(*v));
        if (const hpsPoint* v = cornerNormal(n, f, c[2])) props.setPropertyV3(makeNormal(*v));
    }
    return made;
}

} // namespace

std::size_t SceneBuilder::buildPolygonMesh(hpsTriPolyMesh& mesh) {
    const bool noNormals = normalVectors.empty();
    const bool noNormalIndex = normalFaces.empty();
    const NormalWay way = normalWay(noNormals, normalPerVertex != 0, noNormalIndex);
    const PerFaceNormalIndex perFace(normalFaces, normalPerVertex != 0);
    const bool indexed = way == NormalWay::PerFaceIndexed || way == NormalWay::PerCornerIndexed;
    const bool paired = indexed && !perFace.given(); // walks the normal faces beside the faces
    const std::size_t faces = coordinateFaces.size();
    const std::size_t polygonFaces = faces - coordinateFaces.facesOfSize(1) - coordinateFaces.facesOfSize(2);
    const std::size_t normalFacesKept =
        perFace.given() ? normalFaces.size()
                        : normalFaces.facesOfSize(1) + normalFaces.facesOfSize(3) + normalFaces.facesOfMoreThanThree();
    mesh.reserve(coordinatePoints.size(), fanTriangles(coordinateFaces));
    for (const hpsPoint& p : coordinatePoints) mesh.createVertex(p, kAutoId);
    if (way == NormalWay::None) mesh.setCreaseAngle(creaseAngle);

    const GrowingArray<hpsPoint>& normals = normalVectors;
    // ccw FALSE, read with hps_VRO_Ccw: every triangle cut from the face
    // runs the other way, its corners' normals with them.
    const bool reversed = reads(hps_VRO_Ccw) && !ccw;
    FaceTriangulator cut;
    std::size_t dropped = 0, cutTriangles = 0, beyond = 0, outOfRange = 0;
    KeptFaces face(coordinateFaces, 3, 3, true);
    KeptFaces normalFace(normalFaces, 3, 1, true);
    for (std::size_t k = 0; !face.done(); face.next(), ++k) {
        const int* f = face.face();
        // A face of three corners is the triangle it always was, whatever its
        // corners; the others are cut, and may come to nothing.
        static const unsigned kTriangle[3] = {0, 1, 2};
        const bool triangle = face.faceSize() == 3;
        const int* perFaceEntry = perFace.given() ? perFace.at(face.position()) : nullptr;
        const bool past = indexed && (perFace.given() ? !perFaceEntry : normalFace.done());
        if (!triangle && !cut.triangulate(coordinatePoints.data(), coordinatePoints.size(), f, face.faceSize(),
                                          convex != 0)) {
            ++dropped;
        } else {
            const unsigned* c = triangle ? kTriangle : cut.corners();
            const std::size_t corners = triangle ? 3 : cut.cornerCount();
            FaceNormals n{way, normals, nullptr, nullptr, 0};
            if (way == NormalWay::PerFaceInOrder) n.face = normalAt(normals, static_cast<long long>(k));
            if (way == NormalWay::PerFaceIndexed && !past)
                n.face = normalAt(normals, perFaceEntry ? *perFaceEntry : normalFace.face()[0]);
            if (way == NormalWay::PerCornerIndexed && !past) {
                n.entries = normalFace.face();
                n.entryCount = normalFace.faceSize();
            }
            const std::size_t made = addTriangles(mesh, f, c, corners, n, reversed);
            // The mesh makes no triangle of an index that names no point.
            outOfRange += made < corners / 3;
            if (!triangle) cutTriangles += made;
            beyond += past;
        }
        if (paired && !normalFace.done()) normalFace.next();
    }
    warnIgnoredFaces(faces, polygonFaces - dropped, normalFaces.size(), normalFacesKept);
    warnOutOfRangeFaces(outOfRange, faces);
    warnFacesBeyondNormalIndex(beyond, polygonFaces - dropped);

    resetFaceSetData();
    mesh.deferSpatialPartition();
    return cutTriangles;
}

} // namespace hpsvrml
