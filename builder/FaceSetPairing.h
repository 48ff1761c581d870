// FaceSetPairing: the triangles of a mesh's index lists and the normals each
// one names, worked out from plain lists; the host mesh is made of them
// elsewhere (FaceSetMesh.cpp, PolygonMesh.cpp).
//
// In: the faces of coordIndex and of normalIndex (FaceList.h), how many
// points and normals there are, and the node's flags.  Out: each triangle
// as three vertex indices with its normal references, handed to a
// TriangleSink as it is found (a mesh of millions of triangles is never
// copied into a list of its own), and the counts of the faces left out.
//
// pairTriangleFaces keeps the faces of three corners.  Normals come in five
// ways, chosen by what the node holds:
//   A  no normals                          none
//   B  per face, no normalIndex            k-th triangle, k-th normal
//   C  per face, normalIndex               k-th triangle, normal of k-th normal face
//   D  per corner, no normalIndex          corner's vertex index picks the normal
//   E  per corner, normalIndex             k-th normal face gives the three corners
// Faces are counted and paired over the kept faces only, so a dropped face
// of either list shifts the pairing.  VRML's own form of C, a normalIndex of
// one index per face and no -1 (PerFaceNormalIndex), pairs by the face's
// place in coordIndex instead.  A normal index never costs a triangle: those
// beyond its end are made without a normal, and counted.  A face with an
// index that names no point makes no triangle, and is counted.  `reversed`
// swaps the last two corners of each triangle, their normals with them.
#pragma once

#include <cstddef>

#include "builder/FaceList.h"
#include "builder/FaceWalk.h"

namespace hpsvrml {

// What normals a triangle names.
enum class TriangleNormals : unsigned char {
    None,
    Face,    // normal[0], for the whole triangle
    Corners, // normal[0..2], one per corner in the triangle's own order
    ByVertex // each corner the normal whose index is its vertex's
};

// One triangle: its vertex indices in the order it winds, and its normals
// as indices into the normal list.  An index that names no normal
// (negative, or beyond the list) gives its slot none.
struct MeshTriangle {
    int vertex[3];
    TriangleNormals normals;
    int normal[3];
};

// What became of the faces of a mesh's two index lists.
struct FaceCounts {
    std::size_t faces = 0;       // of coordIndex
    std::size_t kept = 0;        // that the mesh keeps (an index out of range still costs it its triangles)
    std::size_t degenerate = 0;  // faces of four or more corners left with fewer than three distinct ones
    std::size_t outOfRange = 0;  // kept faces that made fewer triangles than their own: an index names no point
    std::size_t normalFaces = 0; // of normalIndex
    std::size_t normalFacesKept = 0;
    std::size_t beyondNormalIndex = 0; // kept faces past the end of normalIndex, given no normal
    std::size_t cut = 0;               // triangles cut from faces of four or more corners
    std::size_t triangles = 0;         // made in all

    // Faces not kept for their size: not of three corners (of one or two
    // when faces of any size are read).
    std::size_t nonTriangle() const { return faces - kept - degenerate; }
    std::size_t droppedNormalFaces() const { return normalFaces - normalFacesKept; }
};

// Where the triangles go, one at a time, in order.  pairTriangleFaces takes
// any class with such an add (a final one is called without indirection:
// a mesh may have millions of triangles).
class TriangleSink {
public:
    virtual void add(const MeshTriangle& triangle) = 0;

protected:
    ~TriangleSink() = default;
};

// The lists of one mesh.  Both face lists are walked once, their memory
// given back on the way (KeptFaces in FaceWalk.h): they are spent after.
struct FaceSetLists {
    FaceList& faces;
    FaceList& normalFaces;
    std::size_t points;  // vertex indices 0 .. points - 1 name a point
    std::size_t normals; // normal indices 0 .. normals - 1 name a normal
    bool normalPerVertex;
    bool reversed;
};

// The triangles of the faces of three corners, normals paired as above.
template <class Sink>
FaceCounts pairTriangleFaces(const FaceSetLists& in, Sink& out);

// ---------------------------------------------------------------------------
// The five ways, written out here for the sink to be inlined.

namespace pairing {

// The walk shared by the five ways: each kept face becomes a triangle in
// `made`, unless an index names no point.
template <class Sink>
class TrianglePairing {
public:
    TrianglePairing(const FaceSetLists& in, Sink& out, FaceCounts& counts)
        : in_(in), out_(out), counts_(counts), second_(in.reversed ? 2 : 1), third_(in.reversed ? 1 : 2) {}

    // False (and counted) when an index of `f` names no point.
    bool start(const int* f) {
        if (!namesPoint(f[0]) || !namesPoint(f[1]) || !namesPoint(f[2])) {
            ++counts_.outOfRange;
            return false;
        }
        made_ = MeshTriangle{{f[0], f[second_], f[third_]}, TriangleNormals::None, {-1, -1, -1}};
        return true;
    }
    void face(int n) {
        made_.normals = TriangleNormals::Face;
        made_.normal[0] = n;
    }
    // The corners' normals, in the corners' order before any swap.
    void corners(const int* n) {
        made_.normals = TriangleNormals::Corners;
        made_.normal[0] = n[0], made_.normal[1] = n[second_], made_.normal[2] = n[third_];
    }
    void byVertex() { made_.normals = TriangleNormals::ByVertex; }
    void finish() {
        out_.add(made_);
        ++counts_.triangles;
    }
    bool namesNormal(long long n) const { return n >= 0 && static_cast<unsigned long long>(n) < in_.normals; }
    bool namesAnyNormal(const int* n) const { return namesNormal(n[0]) || namesNormal(n[1]) || namesNormal(n[2]); }

private:
    bool namesPoint(int v) const { return v >= 0 && static_cast<std::size_t>(v) < in_.points; }
    const FaceSetLists& in_;
    Sink& out_;
    FaceCounts& counts_;
    const int second_, third_;
    MeshTriangle made_{};
};

} // namespace pairing

template <class Sink>
FaceCounts pairTriangleFaces(const FaceSetLists& in, Sink& out) {
    FaceCounts counts;
    // Kept: coordIndex triangles; normalIndex faces of 3 or 1 entries, or
    // every entry of a normalIndex of one index per face.
    const PerFaceNormalIndex perFace(in.normalFaces, in.normalPerVertex);
    counts.faces = in.faces.size();
    counts.kept = in.faces.facesOfSize(3);
    counts.normalFaces = in.normalFaces.size();
    counts.normalFacesKept = perFace.given() ? in.normalFaces.size()
                                             : in.normalFaces.facesOfSize(3) + in.normalFaces.facesOfSize(1);
    const bool noNormalIndex = in.normalFaces.empty();

    pairing::TrianglePairing<Sink> t(in, out, counts);
    KeptFaces tris(in.faces, 3, 3);
    // C and E: the k-th kept normal face gives the k-th triangle its normals.
    auto walkNormalFaces = [&](auto giveNormals) {
        for (KeptFaces nf(in.normalFaces, 3, 1); !tris.done(); tris.next()) {
            const bool made = t.start(tris.face());
            if (nf.done()) {
                ++counts.beyondNormalIndex;
                if (made) t.finish();
                continue;
            }
            if (made) {
                giveNormals(nf);
                t.finish();
            }
            nf.next(); // may give back the memory of the face
        }
    };
    if (in.normals == 0) {                                                 // A
        for (; !tris.done(); tris.next())
            if (t.start(tris.face())) t.finish();
    } else if (!in.normalPerVertex && noNormalIndex) {                     // B
        for (long long k = 0; !tris.done(); tris.next(), ++k) {
            if (!t.start(tris.face())) continue;
            if (t.namesNormal(k)) t.face(static_cast<int>(k));
            t.finish();
        }
    } else if (perFace.given()) {                                          // C, an index per face
        for (; !tris.done(); tris.next()) {
            const bool made = t.start(tris.face());
            const int* entry = perFace.at(tris.position());
            counts.beyondNormalIndex += entry == nullptr;
            if (!made) continue;
            if (entry && t.namesNormal(*entry)) t.face(*entry);
            t.finish();
        }
    } else if (!in.normalPerVertex) {                                      // C
        walkNormalFaces([&t](const KeptFaces& nf) {
            if (t.namesNormal(nf.face()[0])) t.face(nf.face()[0]);
        });
    } else if (noNormalIndex) {                                            // D
        // A coordIndex value is the id of its vertex, so each corner's
        // normal is the one of its vertex's id.
        for (; !tris.done(); tris.next()) {
            if (!t.start(tris.face())) continue;
            if (t.namesAnyNormal(tris.face())) t.byVertex();
            t.finish();
        }
    } else {                                                               // E
        walkNormalFaces([&t](const KeptFaces& nf) {
            // A one-entry normal face names no corner normals.
            if (nf.faceSize() == 3 && t.namesAnyNormal(nf.face())) t.corners(nf.face());
        });
    }
    return counts;
}

} // namespace hpsvrml
