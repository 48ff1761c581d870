// ElevationGrid as a triangle mesh (hps_VRO_Grids).
//
// The grid fills the very lists an IndexedFaceSet fills, and the face set's
// mesh builder makes the mesh of them: its points are the vertices
// (i * xSpacing, height[i + j * xDimension], j * zSpacing), its faces two
// triangles per cell, and its Normal node (a child like a face set's) gives
// one normal per vertex, found by vertex index, or with normalPerVertex FALSE
// one per cell, named for both of the cell's triangles by one-entry normal
// faces.  Without normals the crease angle goes to the mesh.
//
// Seen from +Y the corners (i, j), (i, j+1), (i+1, j+1), (i+1, j) of a cell
// run counter-clockwise; ccw TRUE keeps that order, ccw FALSE reverses it.
// A grid of fewer than 2 x 2 heights makes no triangles; a height count
// that is not xDimension * zDimension is recorded, and no triangle is made.
#include <cstddef>
#include <string>

#include "builder/Conversions.h"
#include "builder/FaceWalk.h"
#include "builder/SceneBuilder.h"
#include "base/ErrorList.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"

namespace hpsvrml {

namespace {

void appendFace(FaceList& faces, int a, int b, int c) {
    faces.openFace();
    faces.append(a);
    faces.append(b);
    faces.append(c);
}

void appendEntry(FaceList& faces, int entry) {
    faces.openFace();
    faces.append(entry);
}

} // namespace

int SceneBuilder::gridEvent(BuilderEvent event, TokenCode field, const char* text) {
    switch (event) {
    case BuilderEvent::BeginNode: {
        addMeshNode();
        grid = GridData();
        normalPerVertex = 1;
        creaseAngle = 0.0;
        resetFaceSetData();
        return 1;
    }
    case BuilderEvent::BeginField:
        if (field == tok::normal) clearPoints(normalVectors);
        if (field == tok::height) grid.heights.clear();
        return 1;
    case BuilderEvent::FieldValue: return currentNodeIsMeshNode() ? applyGridField(field, text) : 1;
    case BuilderEvent::EndNode:
        buildGridMesh();
        return 1;
    case BuilderEvent::EndField: return 1;
    }
    return 1;
}

int SceneBuilder::applyGridField(TokenCode field, const char* text) {
    double d = 0.0;
    int i = 0;
    switch (field) {
    case tok::height:
        if (!checkConversion(toDouble(&d, text))) return 0;
        grid.heights.push_back(d);
        return 1;
    case tok::xDimension:
    case tok::zDimension:
        if (!checkConversion(toInt(&i, text))) return 0;
        (field == tok::xDimension ? grid.xDimension : grid.zDimension) = i;
        return 1;
    case tok::xSpacing:
    case tok::zSpacing:
    case tok::creaseAngle:
        if (!checkConversion(toDouble(&d, text))) return 0;
        (field == tok::xSpacing ? grid.xSpacing : field == tok::zSpacing ? grid.zSpacing : creaseAngle) = d;
        return 1;
    case tok::ccw:
    case tok::normalPerVertex:
        if (!checkConversion(toBool(&i, text))) return 0;
        (field == tok::ccw ? grid.ccw : normalPerVertex) = i;
        return 1;
    default: return 1; // color, texCoord, solid ... change no surface
    }
}

void SceneBuilder::buildGridMesh() {
    const long long columns = grid.xDimension, rows = grid.zDimension;
    const bool sized = columns >= 2 && rows >= 2;
    const bool counted = static_cast<long long>(grid.heights.size()) == (sized ? columns * rows : -1);
    if (sized && !counted) {
        const std::string message = "ElevationGrid height: " + std::to_string(grid.heights.size()) +
                                    " values for " + std::to_string(columns) + " x " + std::to_string(rows);
        recordHere(hps_VET_FieldConversionFailure, message.c_str());
    }
    // Vertex ids are ints: a grid beyond them is left empty, not wrapped.
    if (!sized || !counted || columns * rows > 0x7fffffffLL) {
        resetFaceSetData();
        grid = GridData();
        buildFaceSetMesh(); // the empty mesh, ready for touch queries like any other
        return;
    }
    // Refused before its points are made when its triangles cannot fit.
    checkBudget(Budgeted::Triangles, static_cast<std::size_t>(2 * (columns - 1) * (rows - 1)), "ElevationGrid",
                currentLine());
    for (long long j = 0; j < rows; ++j)
        for (long long i = 0; i < columns; ++i)
            coordinatePoints.push_back(hpsPoint(static_cast<double>(i) * grid.xSpacing,
                                                grid.heights[static_cast<std::size_t>(i + j * columns)],
                                                static_cast<double>(j) * grid.zSpacing));
    const bool perCell = !normalPerVertex && !normalVectors.empty();
    for (long long j = 0; j + 1 < rows; ++j) {
        for (long long i = 0; i + 1 < columns; ++i) {
            const int a = static_cast<int>(i + j * columns), b = a + static_cast<int>(columns), c = b + 1, d = a + 1;
            if (grid.ccw) {
                appendFace(coordinateFaces, a, b, c);
                appendFace(coordinateFaces, a, c, d);
            } else {
                appendFace(coordinateFaces, a, c, b);
                appendFace(coordinateFaces, a, d, c);
            }
            if (perCell) {
                const int cell = static_cast<int>(i + j * (columns - 1));
                appendEntry(normalFaces, cell);
                appendEntry(normalFaces, cell);
            }
        }
    }
    grid = GridData();
    buildFaceSetMesh();
}

} // namespace hpsvrml
