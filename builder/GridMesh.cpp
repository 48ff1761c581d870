// ElevationGrid: the surface (gridSurface, see GridMesh.h), and the
// builder's side, which collects the fields and hands the surface to the
// face set's mesh builder through its lists, as an Extrusion does.  Its
// Normal node (a child like a face set's) gives one normal per vertex,
// found by vertex index, or with normalPerVertex FALSE one per cell, named
// for both of the cell's triangles by one-entry normal faces.  Without
// normals the crease angle goes to the mesh.  A height count that is not
// xDimension * zDimension is recorded.
#include <cstddef>
#include <string>

#include "builder/Conversions.h"
#include "builder/FaceWalk.h"
#include "builder/GridMesh.h"
#include "builder/SceneBuilder.h"
#include "base/ErrorList.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"

namespace hpsvrml {

GridSurface gridSurface(const GridData& grid, bool normalsPerCell) {
    GridSurface out;
    const long long columns = grid.xDimension, rows = grid.zDimension;
    if (columns < 2 || rows < 2) return out;
    if (static_cast<long long>(grid.heights.size()) != columns * rows) {
        out.outcome = GridSurface::Outcome::WrongHeightCount;
        return out;
    }
    // Vertex ids are ints: a grid beyond them is left empty, not wrapped.
    if (columns * rows > 0x7fffffffLL) {
        out.outcome = GridSurface::Outcome::TooLarge;
        return out;
    }
    out.outcome = GridSurface::Outcome::Built;
    out.points.reserve(static_cast<std::size_t>(columns * rows));
    for (long long j = 0; j < rows; ++j)
        for (long long i = 0; i < columns; ++i)
            out.points.push_back(hpsPoint(static_cast<double>(i) * grid.xSpacing,
                                          grid.heights[static_cast<std::size_t>(i + j * columns)],
                                          static_cast<double>(j) * grid.zSpacing));
    out.triangles.reserve(static_cast<std::size_t>(6 * (columns - 1) * (rows - 1)));
    for (long long j = 0; j + 1 < rows; ++j) {
        for (long long i = 0; i + 1 < columns; ++i) {
            const int a = static_cast<int>(i + j * columns), b = a + static_cast<int>(columns), c = b + 1, d = a + 1;
            const int corners[6] = {a, b, c, a, c, d};
            const int reversed[6] = {a, c, b, a, d, c};
            out.triangles.insert(out.triangles.end(), grid.ccw ? corners : reversed, (grid.ccw ? corners : reversed) + 6);
            if (normalsPerCell) {
                const int cell = static_cast<int>(i + j * (columns - 1));
                out.cells.push_back(cell);
                out.cells.push_back(cell);
            }
        }
    }
    return out;
}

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
    // Refused before its points are made when its triangles cannot fit.
    const long long columns = grid.xDimension, rows = grid.zDimension;
    if (columns >= 2 && rows >= 2 && static_cast<long long>(grid.heights.size()) == columns * rows)
        checkBudget(Budgeted::Triangles, static_cast<std::size_t>(2 * (columns - 1) * (rows - 1)), "ElevationGrid",
                    currentLine());
    const GridSurface surface = gridSurface(grid, !normalPerVertex && !normalVectors.empty());
    if (surface.outcome == GridSurface::Outcome::WrongHeightCount) {
        const std::string message = "ElevationGrid height: " + std::to_string(grid.heights.size()) + " values for " +
                                    std::to_string(grid.xDimension) + " x " + std::to_string(grid.zDimension);
        recordHere(hps_VET_FieldConversionFailure, message.c_str());
    }
    grid = GridData();
    if (surface.outcome != GridSurface::Outcome::Built) {
        resetFaceSetData();
        buildFaceSetMesh(); // the empty mesh, ready for touch queries like any other
        return;
    }
    for (const hpsPoint& p : surface.points) coordinatePoints.push_back(p);
    for (std::size_t t = 0; t + 2 < surface.triangles.size(); t += 3) {
        coordinateFaces.openFace();
        for (std::size_t c = 0; c < 3; ++c) coordinateFaces.append(surface.triangles[t + c]);
    }
    // One-entry normal faces: the normal of each triangle's cell.
    for (const int cell : surface.cells) {
        normalFaces.openFace();
        normalFaces.append(cell);
    }
    buildFaceSetMesh();
}

} // namespace hpsvrml
