// cutPolygonFaces: the triangles of faces of any size, and the normals each
// names, from plain lists (hps_VRO_Polygons).
//
// Every face of three or more indices is kept.  A face of three is the
// triangle that pairTriangleFaces makes of it (FaceSetPairing.h), so that
// this read keeps all that one keeps; a larger one is cut into triangles
// (Triangulate.h): a fan when the node is convex, ear clipping when it is
// not.  The normals follow the five ways of pairTriangleFaces, face for face:
//   A  no normals                          none
//   B  per face, no normalIndex            k-th face's triangles, k-th normal
//   C  per face, normalIndex               first entry of the k-th normal face
//   D  per corner, no normalIndex          corner's vertex index picks the normal
//   E  per corner, normalIndex             k-th normal face, entry by corner
// Faces are paired over the faces of three or more indices, and normal faces
// over those of one or of three or more; a normalIndex of one index per face
// (PerFaceNormalIndex) names the normal of every triangle cut from the face
// at that place of coordIndex.  Faces beyond the end of either normal index
// are cut all the same, without normals, and counted.  A larger face left
// with fewer than three distinct corners makes no triangle but keeps its
// place in the pairing; it is counted as degenerate.  `reversed` makes every
// triangle run the other way, its corners' normals with it.
//
// A triangle's normal references are resolved: each names a normal of the
// list, or is -1.
#pragma once

#include <cstddef>

#include <hpsHAPTOS.h>

#include "builder/FaceList.h"
#include "builder/FaceSetPairing.h"

namespace hpsvrml {

// The lists of one mesh; both face lists are spent after (FaceSetLists).
struct PolygonLists {
    const hpsPoint* points; // what vertex indices 0 .. pointCount - 1 name
    std::size_t pointCount;
    FaceList& faces;
    FaceList& normalFaces;
    std::size_t normals;
    bool normalPerVertex;
    bool convex;
    bool reversed;
};

FaceCounts cutPolygonFaces(const PolygonLists& in, TriangleSink& out);

// At most how many triangles the faces make: n - 2 for a face of n >= 3.
std::size_t fanTriangles(const FaceList& faces);

} // namespace hpsvrml
