// Coarse polygon approximations of the host's primitive shapes, for pictures.
//
// The shapes follow VRML's geometry conventions, which the reader keeps:
// everything is centred on the shape's origin, a cylinder's and a cone's
// axis is Y, and a cone's apex points up.  The face counts are fixed so a
// picture's polygon count can be predicted from the scene alone:
//
//   hpsCube        6 quads
//   hpsSphere    128 faces: 16 slices by 8 stacks (triangles at the poles)
//   hpsCone       17 faces: 16 side triangles and the base
//   hpsCylinder   18 faces: 16 side quads, the top and the bottom
#pragma once

#include "SceneWalk.h"

#include <cstdint>
#include <vector>

namespace hpscli {

constexpr int kSlices = 16;
constexpr int kStacks = 8;

// Faces that tessellate() makes for a node of `kind` (0 for non-primitives).
int primitiveFaceCount(NodeKind kind);

// Polygons as one point array and a corner count per polygon.
struct PolygonSoup {
    std::vector<hpsPoint> points;
    std::vector<std::uint32_t> counts;
    void clear() {
        points.clear();
        counts.clear();
    }
};

// Appends the polygons of a primitive in its local coordinates.
void tessellate(const hpsNode& node, NodeKind kind, PolygonSoup& out);

} // namespace hpscli
