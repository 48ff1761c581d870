// IndexedFaceSet: collecting its data, and the triangle mesh made of it.
//
// While an IndexedFaceSet is parsed the builder collects the faces of
// coordIndex and normalIndex, normalPerVertex and creaseAngle; the points of
// its Coordinate become the mesh's vertices as they arrive, and the vectors
// of its Normal the mesh's normal table.  When faces of any size are read
// and some face has more than three corners, they are taken back out of the
// mesh into the lists, which the triangulation reads (takeArrivedData).
// ElevationGrid and Extrusion make their points themselves and hand them
// over in the lists.  At its end buildFaceSetMesh fills the host mesh in one
// pass and empties the lists again.  Field order is free: faces that come
// before the points wait in their list like any others.
//
// Which triangles the faces make and which normals each names is worked out
// by pairTriangleFaces (FaceSetPairing.h), and with faces of any size by
// cutPolygonFaces (PolygonMesh.h); here the host mesh is made of what they
// give, and the faces they leave out are reported.
#include <cstddef>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "builder/ClassTest.h"
#include "builder/Conversions.h"
#include "builder/FaceSetPairing.h"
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

// Makes each triangle in the mesh, its normals referring to the mesh's
// normal table.  The lists name only points the mesh has, so the host makes
// every triangle it is given.
class TableNormalMesh final : public TriangleSink {
public:
    explicit TableNormalMesh(hpsTriPolyMesh& mesh) : mesh_(mesh) {}
    void add(const MeshTriangle& t) override {
        hpsTriPoly* tri = mesh_.createTriPoly(t.vertex[0], t.vertex[1], t.vertex[2], kAutoId);
        if (!tri) return;
        switch (t.normals) {
        case TriangleNormals::None: break;
        case TriangleNormals::Face: mesh_.setFaceNormal(tri, t.normal[0]); break;
        case TriangleNormals::Corners: mesh_.setCornerNormals(tri, t.normal[0], t.normal[1], t.normal[2]); break;
        case TriangleNormals::ByVertex: mesh_.setCornerNormalsByVertex(tri); break;
        }
    }

private:
    hpsTriPolyMesh& mesh_;
};

} // namespace

void warnDroppedFaces(const FaceCounts& c) {
    if (c.kept < c.faces) warnIgnored(c.faces - c.kept, c.faces, msg::NonTriangleFaces);
    if (c.normalFacesKept < c.normalFaces)
        warnIgnored(c.normalFaces - c.normalFacesKept, c.normalFaces, msg::NonTriangleNormalFaces);
    if (c.outOfRange > 0) warnIgnored(c.outOfRange, c.faces, msg::OutOfRangeFaces);
    if (c.beyondNormalIndex > 0)
        std::cerr << msg::WarningPrefix << static_cast<int>(c.beyondNormalIndex) << "/" << static_cast<int>(c.kept)
                  << msg::FacesBeyondNormalIndex << std::endl;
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
        const std::size_t n = nodeTypeStack.size();
        if (n >= 2 && (arrivalMesh = meshFilledOnArrival(nodeTypeStack[n - 2]))) {
            valueSink = points ? ValueSink::MeshVertices : ValueSink::MeshNormals;
            return collectIntoMesh(text);
        }
        valueSink = points ? ValueSink::CoordinatePoints : ValueSink::NormalVectors;
        return collectPoint(points ? coordinatePoints : normalVectors, text);
    }

    switch (event) {
    case BuilderEvent::BeginNode: {
        addMeshNode();
        normalPerVertex = 1;
        creaseAngle = 0.0;
        convex = 1;
        ccw = 1;
        return 1;
    }
    case BuilderEvent::BeginField:
        switch (field) {
        case tok::coord:
            // A second coord field replaces the points of the first; a
            // second normal field, the vectors.
            clearPoints(coordinatePoints);
            if (hpsTriPolyMesh* m = meshFilledOnArrival(node)) {
                if (m->getNumVertices() > 0) m->clear();
            }
            break;
        case tok::coordIndex:
            coordinateFaces.clear();
            newCoordinateFacePending = 1;
            break;
        case tok::normal:
            clearPoints(normalVectors);
            if (hpsTriPolyMesh* m = meshFilledOnArrival(node)) m->clearNormals();
            break;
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
        case tok::ccw: return reads(hps_VRO_Ccw) ? checkConversion(toBool(&ccw, text)) : 1;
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
        faces.noteSeparator();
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
    case ValueSink::MeshVertices:
    case ValueSink::MeshNormals: return collectIntoMesh(text);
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
    case ValueSink::MeshVertices:
    case ValueSink::MeshNormals: return points ? collectRunIntoMesh(run) : 0;
    case ValueSink::None: break;
    }
    return 0;
}

// The mesh of the face set being read, when it is an IndexedFaceSet whose
// points and normals go to the mesh as they arrive; null when they go to
// the lists.
hpsTriPolyMesh* SceneBuilder::meshFilledOnArrival(TokenCode faceSetType) const {
    if (faceSetType != tok::IndexedFaceSet) return nullptr;
    hpsTriPolyMeshHaptic* node = asShape<hpsTriPolyMeshHaptic>(currentNode, kTriPolyMeshHapticClass);
    return node ? node->getMesh() : nullptr;
}

// Every point becomes a vertex, used or not, numbered in order: a coordIndex
// value is the id of its vertex.  Every vector becomes the next normal.
int SceneBuilder::collectIntoMesh(const char* text) {
    hpsPoint p;
    if (!checkConversion(toVec3(&p, text))) return 0;
    addToMesh(p);
    return 1;
}

// As collectPointRun, into the mesh.
std::size_t SceneBuilder::collectRunIntoMesh(const ElementRun& run) {
    for (std::size_t i = 0; i < run.count; ++i) {
        hpsPoint p;
        if (run.hasPoint[i]) p = hpsPoint(run.point[i][0], run.point[i][1], run.point[i][2]);
        else if (toVec3Wide(&p, run.text[i], run.limit) != 0) return i;
        addToMesh(p);
    }
    return run.count;
}

// "coord USE name" or "normal USE name" in an IndexedFaceSet whose mesh
// takes them as they come.
void SceneBuilder::addSharedToMesh(TokenCode field, const std::vector<hpsPoint>& values) {
    hpsTriPolyMesh* mesh = meshFilledOnArrival(nodeTypeStack.back());
    if (field == tok::coord) {
        mesh->reserve(static_cast<std::size_t>(mesh->getNumVertices()) + values.size(), 0);
        for (const hpsPoint& p : values) mesh->createVertex(p, kAutoId);
    } else {
        mesh->reserveNormals(static_cast<std::size_t>(mesh->getNumNormals()) + values.size());
        for (const hpsPoint& v : values) mesh->addNormal(v);
    }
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
            faces.noteSeparator();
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
    // The winding is the face set's own: the meshes of ElevationGrid and
    // Extrusion, built here too, come wound already.
    ccw = 1;
    clearPoints(coordinatePoints);
    clearPoints(normalVectors);
    coordinateFaces.clear();
    normalFaces.clear();
}

// The points and normals that went into `mesh` as they arrived, back in the
// face-set lists where the polygon path reads them (after any that reached
// the lists), the mesh empty again.
void SceneBuilder::takeArrivedData(hpsTriPolyMesh& mesh) {
    if (mesh.getNumVertices() == 0 && mesh.getNumNormals() == 0) return;
    std::vector<hpsPoint> points, vectors;
    points.reserve(static_cast<std::size_t>(mesh.getNumVertices()) + coordinatePoints.size());
    vectors.reserve(static_cast<std::size_t>(mesh.getNumNormals()) + normalVectors.size());
    for (int i = 0; i < mesh.getNumVertices(); ++i) points.push_back(*mesh.getVertex(i));
    points.insert(points.end(), coordinatePoints.begin(), coordinatePoints.end());
    for (int i = 0; i < mesh.getNumNormals(); ++i) {
        hpsPoint v;
        mesh.getNormal(i)->getPoint3DValue(v);
        vectors.push_back(v);
    }
    vectors.insert(vectors.end(), normalVectors.begin(), normalVectors.end());
    mesh.clear();
    coordinatePoints.clear();
    normalVectors.clear();
    for (const hpsPoint& p : points) coordinatePoints.push_back(p);
    for (const hpsPoint& v : vectors) normalVectors.push_back(v);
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
        // A node taken out of the scene meanwhile is not filled: not even
        // with the vertices its points made as they came.
        if (mesh && mesh->getNumVertices() > 0) mesh->clear();
        resetFaceSetData();
        return;
    }
    // With hps_VRO_Polygons only a face (or a normal face) of more than three
    // corners needs the polygon path; a mesh of triangles is made as the
    // default read makes it, from the points and normals already in it.
    if (reads(hps_VRO_Polygons) &&
        (coordinateFaces.facesOfMoreThanThree() > 0 || normalFaces.facesOfMoreThanThree() > 0)) {
        takeArrivedData(*mesh);
        recordMeshBuilt(*meshNode, buildPolygonMesh(*mesh));
        return;
    }

    mesh->reserve(static_cast<std::size_t>(mesh->getNumVertices()) + coordinatePoints.size(),
                  coordinateFaces.facesOfSize(3));
    // Every point becomes a vertex, used or not, before any face is read
    // (those of an IndexedFaceSet's Coordinate did as they came); then the
    // points are no longer needed.
    for (const hpsPoint& p : coordinatePoints) mesh->createVertex(p, kAutoId);
    clearPoints(coordinatePoints);
    // The normals go to the mesh's table, each once (those of an
    // IndexedFaceSet's Normal did as they came); triangles refer to them by
    // index.
    mesh->reserveNormals(static_cast<std::size_t>(mesh->getNumNormals()) + normalVectors.size());
    for (const hpsPoint& n : normalVectors) mesh->addNormal(n);
    clearPoints(normalVectors);
    if (mesh->getNumNormals() == 0) mesh->setCreaseAngle(creaseAngle);

    // A face set wound clockwise (ccw FALSE, read with hps_VRO_Ccw) makes
    // its triangles with the last two corners swapped.
    const FaceSetLists lists{coordinateFaces,
                             normalFaces,
                             static_cast<std::size_t>(mesh->getNumVertices()),
                             static_cast<std::size_t>(mesh->getNumNormals()),
                             normalPerVertex != 0,
                             reads(hps_VRO_Ccw) && !ccw};
    TableNormalMesh filler(*mesh);
    const FaceCounts counts = pairTriangleFaces(lists, filler);
    warnDroppedFaces(counts);

    // The lists are no longer needed.  The grid is left to the first touch
    // query: a mesh that is only read and written never needs it.
    resetFaceSetData();
    mesh->deferSpatialPartition();
    recordMeshBuilt(*meshNode, counts);
}

} // namespace hpsvrml
