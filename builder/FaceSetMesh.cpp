// IndexedFaceSet: collecting its data, and the triangle mesh made of it.
//
// While an IndexedFaceSet is parsed the builder only collects: the points of
// its Coordinate, the vectors of its Normal, the faces of coordIndex and
// normalIndex, normalPerVertex and creaseAngle.  At its end buildFaceSetMesh
// fills the host mesh in one pass and empties the lists again.
//
// Only triangles are built; other faces are dropped and counted, and so are
// triangles with an index that names no point.  Normals
// come in five ways, chosen by what the node holds:
//   A  no normals                          crease angle only
//   B  per face, no normalIndex            k-th triangle, k-th normal
//   C  per face, normalIndex               k-th triangle, normal of k-th normal face
//   D  per corner, no normalIndex          corner's vertex index picks the normal
//   E  per corner, normalIndex             k-th normal face gives the three corners
// Faces are counted and paired over the kept faces only, so a dropped face
// of either list shifts the pairing.  An index that names no normal gives
// that triangle or corner no normal: the list is never read out of bounds.
#include <cstddef>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "builder/ClassTest.h"
#include "builder/Conversions.h"
#include "builder/FaceWalk.h"
#include "builder/SceneBuilder.h"
#include "base/ErrorList.h"
#include "base/ElementRun.h"
#include "base/Messages.h"

namespace hpsvrml {

namespace {

// "WARNING: Ignored 2/5 non-triangle faces in IndexedFaceSet.", or of the
// normal faces: `what` ends the line.
void warnIgnored(std::size_t ignored, std::size_t all, const char* what) {
    std::cerr << msg::IgnoredFaces << static_cast<int>(ignored) << "/" << static_cast<int>(all) << what
              << std::endl;
}

} // namespace

void warnIgnoredFaces(std::size_t faces, std::size_t kept, std::size_t normalFaces, std::size_t normalsKept) {
    if (kept < faces) warnIgnored(faces - kept, faces, msg::NonTriangleFaces);
    if (normalsKept < normalFaces) warnIgnored(normalFaces - normalsKept, normalFaces, msg::NonTriangleNormalFaces);
}

void SceneBuilder::addMeshNode() {
    // Running out of memory throws, and ends the read (ParseDriver.cpp).
    std::unique_ptr<hpsTriPolyMesh> mesh(new hpsTriPolyMesh());
    hpsTriPolyMeshHaptic* meshNode = new hpsTriPolyMeshHaptic(mesh.get());
    mesh.release(); // the node owns it now
    addNode(meshNode);
}

bool SceneBuilder::currentNodeIsMeshNode() const {
    return passesClassTest(currentNode, kTriPolyMeshHapticClass);
}

int SceneBuilder::faceSetEvent(TokenCode node, BuilderEvent event, TokenCode field, const char* text) {
    if (node == tok::Coordinate || node == tok::Normal) {
        const bool points = node == tok::Coordinate;
        if (event != BuilderEvent::FieldValue || field != (points ? tok::point : tok::vector)) return 1;
        if (!namedData.empty() && !namedDataInMesh) {
            // A DEF'd one outside a face set: kept for the USEs of it.
            valueSink = ValueSink::NamedData;
            return collectPoint(namedDataValues, text);
        }
        if (!currentNodeIsMeshNode()) return 1;
        valueSink = points ? ValueSink::CoordinatePoints : ValueSink::NormalVectors;
        return collectPoint(points ? coordinatePoints : normalVectors, text);
    }

    switch (event) {
    case BuilderEvent::BeginNode: {
        addMeshNode();
        normalPerVertex = 1;
        creaseAngle = 0.0;
        convex = 1;
        return 1;
    }
    case BuilderEvent::BeginField:
        switch (field) {
        case tok::coord: clearPoints(coordinatePoints); break;
        case tok::coordIndex:
            coordinateFaces.clear();
            newCoordinateFacePending = 1;
            break;
        case tok::normal: clearPoints(normalVectors); break;
        case tok::normalIndex:
            normalFaces.clear();
            newNormalFacePending = 1;
            break;
        default: break;
        }
        return 1;
    case BuilderEvent::FieldValue:
        if (!currentNodeIsMeshNode()) return 1;
        switch (field) {
        case tok::coordIndex:
            valueSink = ValueSink::CoordinateIndices;
            return collectIndex(coordinateFaces, newCoordinateFacePending, text);
        case tok::normalIndex:
            valueSink = ValueSink::NormalIndices;
            return collectIndex(normalFaces, newNormalFacePending, text);
        case tok::creaseAngle: {
            double a;
            if (!checkConversion(toDouble(&a, text))) return 0;
            creaseAngle = a;
            return 1;
        }
        case tok::normalPerVertex: {
            int flag;
            if (!checkConversion(toBool(&flag, text))) return 0;
            normalPerVertex = flag;
            return 1;
        }
        case tok::convex: return reads(hps_VRO_Polygons) ? checkConversion(toBool(&convex, text)) : 1;
        case tok::ccw:
        case tok::color:
        case tok::colorIndex:
        case tok::colorPerVertex:
        case tok::coord:
        case tok::normal:
        case tok::solid:
        case tok::texCoord:
        case tok::texCoordIndex:
            return 1;
        default:
            std::cout << msg::FaceSetFieldUnknown << std::endl;
            return 1;
        }
    case BuilderEvent::EndNode:
        buildFaceSetMesh();
        return 1;
    case BuilderEvent::EndField:
        return 1;
    }
    return 1;
}

int SceneBuilder::collectPoint(GrowingArray<hpsPoint>& list, const char* text) {
    hpsPoint p;
    if (!checkConversion(toVec3(&p, text))) return 0;
    list.push_back(p);
    return 1;
}

// -1 ends a face; any other value (-2 included) is an index.  A face opens
// with its first index, so runs of -1 make no empty faces.
int SceneBuilder::collectIndex(FaceList& faces, int& newFacePending, const char* text) {
    int v = 0;
    // The scanner may have read this very token's digits already.
    if (!scannedInt(text, &v) && !checkConversion(toInt(&v, text))) return 0;
    if (v == -1) {
        newFacePending = 1;
        return 1;
    }
    if (newFacePending) {
        faces.openFace();
        newFacePending = 0;
    }
    if (!faces.empty()) faces.append(v); // no face open: the index has nowhere to go
    return 1;
}

// The values after the first of a point, vector, coordIndex or normalIndex
// field, which faceSetEvent has found to belong to the mesh node (see
// valueSink).
int SceneBuilder::collectToSink(const char* text) {
    switch (valueSink) {
    case ValueSink::CoordinatePoints: return collectPoint(coordinatePoints, text);
    case ValueSink::NormalVectors: return collectPoint(normalVectors, text);
    case ValueSink::CoordinateIndices: return collectIndex(coordinateFaces, newCoordinateFacePending, text);
    case ValueSink::NormalIndices: return collectIndex(normalFaces, newNormalFacePending, text);
    case ValueSink::NamedData: return collectPoint(namedDataValues, text);
    case ValueSink::None: break;
    }
    return translateEvent(BuilderEvent::FieldValue, text);
}

// A run of the same values (ElementRun.h), taken as collectToSink takes each.
std::size_t SceneBuilder::fieldValueRun(const ElementRun& run) {
    const bool indices = run.listType == tok::TC_MFInt32;
    const bool points = run.listType == tok::TC_MFVec3f;
    switch (valueSink) {
    case ValueSink::CoordinatePoints: return points ? collectPointRun(coordinatePoints, run) : 0;
    case ValueSink::NormalVectors: return points ? collectPointRun(normalVectors, run) : 0;
    case ValueSink::CoordinateIndices:
        return indices ? collectIndexRun(coordinateFaces, newCoordinateFacePending, run) : 0;
    case ValueSink::NormalIndices:
        return indices ? collectIndexRun(normalFaces, newNormalFacePending, run) : 0;
    case ValueSink::NamedData: return points ? collectPointRun(namedDataValues, run) : 0;
    case ValueSink::None: break;
    }
    return 0;
}

// Stops before a point that does not convert: it comes again alone, and its
// failure is recorded on its own line.
std::size_t SceneBuilder::collectPointRun(GrowingArray<hpsPoint>& list, const ElementRun& run) {
    for (std::size_t i = 0; i < run.count; ++i) {
        hpsPoint p;
        if (run.hasPoint[i]) p = hpsPoint(run.point[i][0], run.point[i][1], run.point[i][2]);
        else if (toVec3Wide(&p, run.text[i], run.limit) != 0) return i;
        list.push_back(p);
    }
    return run.count;
}

// The values of an integer run always convert; as in collectIndex.
std::size_t SceneBuilder::collectIndexRun(FaceList& faces, int& newFacePending, const ElementRun& run) {
    int pending = newFacePending;
    for (std::size_t i = 0; i < run.count; ++i) {
        const int v = run.value[i];
        if (v == -1) {
            pending = 1;
            continue;
        }
        if (pending) {
            faces.openFace();
            pending = 0;
        }
        if (!faces.empty()) faces.append(v);
    }
    newFacePending = pending;
    return run.count;
}

void SceneBuilder::resetFaceSetData() {
    clearPoints(coordinatePoints);
    clearPoints(normalVectors);
    coordinateFaces.clear();
    normalFaces.clear();
}

void SceneBuilder::buildFaceSetMesh() {
    hpsTriPolyMeshHaptic* meshNode =
        asShape<hpsTriPolyMeshHaptic>(currentNode, kTriPolyMeshHapticClass);
    if (!meshNode) {
        recordHere(hps_VET_CurrentNodeIsNull);
        resetFaceSetData();
        return;
    }
    hpsTriPolyMesh* mesh = meshNode->getMesh();
    if (!meshNode->getParent() || !mesh) {
        resetFaceSetData();
        return;
    }
    if (reads(hps_VRO_Polygons)) {
        recordMeshBuilt(*meshNode, buildPolygonMesh(*mesh));
        return;
    }

    // Faces kept: coordIndex triangles; normalIndex faces of 3 or 1 entries.
    const std::size_t triangles = coordinateFaces.facesOfSize(3);
    const std::size_t normalFacesKept = normalFaces.facesOfSize(3) + normalFaces.facesOfSize(1);
    const bool noNormals = normalVectors.empty();
    const bool noNormalIndex = normalFaces.empty();
    const bool paired = !noNormals && !noNormalIndex;
    mesh->reserve(coordinatePoints.size(),
                  paired && normalFacesKept < triangles ? normalFacesKept : triangles);

    // Every point becomes a vertex, used or not, before any face is read;
    // then the points are no longer needed.
    for (const hpsPoint& p : coordinatePoints) mesh->createVertex(p, kAutoId);
    clearPoints(coordinatePoints);

    warnIgnoredFaces(coordinateFaces.size(), triangles, normalFaces.size(), normalFacesKept);

    const GrowingArray<hpsPoint>& normals = normalVectors;
    const std::size_t faces = coordinateFaces.size();
    KeptFaces tris(coordinateFaces, 3, 3);
    // The mesh makes no triangle of an index that names no point (negative,
    // or beyond the last); such faces are counted and reported below.
    std::size_t outOfRange = 0;
    auto makeTriangle = [mesh, &outOfRange](const int* t) {
        hpsTriPoly* tri = mesh->createTriPoly(t[0], t[1], t[2], kAutoId);
        outOfRange += tri == nullptr;
        return tri;
    };

    if (noNormals) {                                                       // A
        mesh->setCreaseAngle(creaseAngle);
        for (; !tris.done(); tris.next()) makeTriangle(tris.face());
    } else if (!normalPerVertex && noNormalIndex) {                        // B
        for (std::size_t k = 0; !tris.done(); tris.next(), ++k) {
            hpsTriPoly* tri = makeTriangle(tris.face());
            const hpsPoint* n = normalAt(normals, static_cast<long long>(k));
            if (tri && n) tri->getPropertyContainer().setPropertyPoly(makeNormal(*n));
        }
    } else if (!normalPerVertex) {                                         // C
        for (KeptFaces nf(normalFaces, 3, 1); !tris.done() && !nf.done(); tris.next(), nf.next()) {
            hpsTriPoly* tri = makeTriangle(tris.face());
            const hpsPoint* n = normalAt(normals, nf.face()[0]);
            if (tri && n) tri->getPropertyContainer().setPropertyPoly(makeNormal(*n));
        }
    } else if (noNormalIndex) {                                            // D
        for (; !tris.done(); tris.next()) {
            const int* t = tris.face();
            hpsTriPoly* tri = makeTriangle(t);
            if (!tri) continue;
            hpsPolyPropertyContainer& props = tri->getPropertyContainer();
            if (const hpsPoint* n = normalAt(normals, t[0])) props.setPropertyV1(makeNormal(*n));
            if (const hpsPoint* n = normalAt(normals, t[1])) props.setPropertyV2(makeNormal(*n));
            if (const hpsPoint* n = normalAt(normals, t[2])) props.setPropertyV3(makeNormal(*n));
        }
    } else {                                                               // E
        for (KeptFaces nf(normalFaces, 3, 1); !tris.done() && !nf.done(); tris.next(), nf.next()) {
            hpsTriPoly* tri = makeTriangle(tris.face());
            // A one-entry normal face names no corner normals.
            if (!tri || nf.faceSize() != 3) continue;
            const int* f = nf.face();
            hpsPolyPropertyContainer& props = tri->getPropertyContainer();
            if (const hpsPoint* n = normalAt(normals, f[0])) props.setPropertyV1(makeNormal(*n));
            if (const hpsPoint* n = normalAt(normals, f[1])) props.setPropertyV2(makeNormal(*n));
            if (const hpsPoint* n = normalAt(normals, f[2])) props.setPropertyV3(makeNormal(*n));
        }
    }

    if (outOfRange > 0)
        std::cerr << "WARNING: Ignored " << static_cast<int>(outOfRange) << "/" << static_cast<int>(faces)
                  << " faces with indices out of range in IndexedFaceSet." << std::endl;

    // The lists are no longer needed; letting them go before the grid is
    // built keeps them out of the read's peak memory.
    resetFaceSetData();
    mesh->initSpatialPartition();
    recordMeshBuilt(*meshNode, 0);
}

} // namespace hpsvrml
