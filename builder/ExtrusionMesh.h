// ExtrusionMesh: the surface of an Extrusion as points and triangles
// (hps_VRO_Grids).
//
// A cross-section, a 2D curve in (x, z), is scaled, turned and placed in the
// spine-aligned cross-section plane at each spine point (extrude, in
// ExtrusionMesh.cpp, says how that plane is found).  Neighbouring sections
// are joined by two triangles per cross-section segment; the caps are the
// first and the last section, cut as a polygon face is (Triangulate.h).
//
// Winding: a cross-section that runs counter-clockwise seen from the end of
// the spine (as the default square does) gives sides facing out, an end cap
// facing along the spine and a begin cap facing back; ccw FALSE reverses
// every triangle.  A closed spine (first and last points equal) makes no
// caps: its ends meet.  Triangles of zero area (coincident spine points, a
// scale of 0) are left out, as a polygon face leaves them out.
#pragma once

#include <vector>

#include <hpsHAPTOS.h>

namespace hpsvrml {

struct ExtrusionPoint2 {
    double x, z;
};

struct ExtrusionRotation {
    hpsPoint axis;
    double angle;
};

// The fields of an Extrusion that shape its surface, with VRML's defaults.
struct ExtrusionData {
    std::vector<ExtrusionPoint2> crossSection{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    std::vector<hpsPoint> spine{hpsPoint(0, 0, 0), hpsPoint(0, 1, 0)};
    std::vector<ExtrusionPoint2> scale{{1, 1}};
    std::vector<ExtrusionRotation> orientation{{hpsPoint(0, 0, 1), 0.0}};
    bool beginCap = true, endCap = true, ccw = true, convex = true;
};

// The surface of `e`: `points`, and `triangles` three indices into them
// each.  Nothing when the spine or the cross-section has fewer than two
// points.
void extrude(const ExtrusionData& e, std::vector<hpsPoint>& points, std::vector<int>& triangles);

} // namespace hpsvrml
