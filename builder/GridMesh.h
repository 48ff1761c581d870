// ElevationGrid as points and triangles (hps_VRO_Grids).
//
// The points of a grid of xDimension x zDimension heights are the vertices
// (i * xSpacing, height[i + j * xDimension], j * zSpacing), in that order;
// each cell makes two triangles.  Seen from +Y the corners (i, j), (i, j+1),
// (i+1, j+1), (i+1, j) of a cell run counter-clockwise; ccw TRUE keeps that
// order, ccw FALSE reverses it.  With normals per cell each triangle names
// the normal of its cell, i + j * (xDimension - 1).  A grid of fewer than
// 2 x 2 heights makes nothing, nor does one whose height count is not
// xDimension * zDimension, or whose vertex ids would not fit an int.
#pragma once

#include <cstddef>
#include <vector>

#include <hpsHAPTOS.h>

namespace hpsvrml {

// The fields of an ElevationGrid that shape its surface, with VRML's
// defaults (its normals and crease angle are the face set's).
struct GridData {
    std::vector<double> heights;
    int xDimension = 0, zDimension = 0;
    double xSpacing = 1.0, zSpacing = 1.0;
    int ccw = 1;
};

struct GridSurface {
    enum class Outcome { Built, TooSmall, WrongHeightCount, TooLarge };
    Outcome outcome = Outcome::TooSmall;
    std::vector<hpsPoint> points;
    std::vector<int> triangles; // three indices into points each
    std::vector<int> cells;     // with normals per cell: each triangle's cell, else empty
};

GridSurface gridSurface(const GridData& grid, bool normalsPerCell);

} // namespace hpsvrml
