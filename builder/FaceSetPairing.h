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

// Where the triangles go, one at a time, in order.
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
FaceCounts pairTriangleFaces(const FaceSetLists& in, TriangleSink& out);

} // namespace hpsvrml
