// Extrusion as a triangle mesh (hps_VRO_Grids): the surface (extrude, see
// ExtrusionMesh.h), and the builder's side, which collects the fields and
// hands the surface to the face set's mesh builder through its lists, as an
// ElevationGrid does.
//
// The spine-aligned cross-section plane (SCP) at spine point i has the axes
//   Y  spine[i+1] - spine[i-1]; at the ends of an open spine the end segment,
//      at the ends of a closed one spine[1] - spine[n-2]
//   Z  (spine[i+1] - spine[i]) x (spine[i-1] - spine[i]); the ends of an open
//      spine take their neighbour's, the ends of a closed one
//      (spine[1] - spine[0]) x (spine[n-2] - spine[0])
//   X  Y x Z
// An axis that comes out zero (coincident points, a straight run) is the
// one of the point before, or of the first point after that has one.  A
// spine with no Z anywhere is straight: its Z is (0, 0, 1) turned as (0, 1, 0)
// turns onto the spine's first segment, a half turn about X when that runs
// along -Y.  A Z that points against the one before is flipped, so that the
// sections do not twist.
#include <cmath>
#include <cstddef>
#include <vector>

#include "builder/Conversions.h"
#include "builder/ExtrusionMesh.h"
#include "builder/FaceWalk.h"
#include "builder/SceneBuilder.h"
#include "builder/Triangulate.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"

namespace hpsvrml {

namespace {

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 v3(const hpsPoint& p) { return {p.x, p.y, p.z}; }
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double k, const V3& a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// `a` of length 1, or false when it has no direction.
bool normalise(V3& a) {
    const double length = std::sqrt(dot(a, a));
    if (!(length > 1e-12)) return false;
    a = (1.0 / length) * a;
    return true;
}

// `p` turned by `angle` about `axis` (of any length; none turns nothing).
V3 turn(const V3& p, V3 axis, double angle) {
    if (!normalise(axis) || angle == 0.0) return p;
    const double c = std::cos(angle), s = std::sin(angle);
    return c * p + s * cross(axis, p) + (dot(axis, p) * (1 - c)) * axis;
}

// The axes of every section's plane.
struct SectionFrame {
    V3 x, y, z;
};

// Gives the unset entries (has[i] false) the value of the set one before,
// or of the first set one after; false when none is set.
bool fillFromNeighbours(std::vector<V3>& axis, std::vector<bool>& has) {
    std::size_t first = 0;
    while (first < axis.size() && !has[first]) ++first;
    if (first == axis.size()) return false;
    for (std::size_t i = 0; i < first; ++i) axis[i] = axis[first];
    for (std::size_t i = first + 1; i < axis.size(); ++i)
        if (!has[i]) axis[i] = axis[i - 1];
    return true;
}

// Z of a straight spine: (0, 0, 1) turned as (0, 1, 0) turns onto its first
// segment of some length.
V3 straightSpineZ(const std::vector<V3>& s) {
    V3 direction{0, 1, 0};
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        V3 d = s[i + 1] - s[i];
        if (normalise(d)) {
            direction = d;
            break;
        }
    }
    const V3 up{0, 1, 0}, z{0, 0, 1};
    const double c = dot(up, direction);
    if (c < -1 + 1e-12) return {0, 0, -1}; // along -Y: a half turn about X
    return turn(z, cross(up, direction), std::acos(c > 1 ? 1 : c));
}

std::vector<SectionFrame> sectionFrames(const std::vector<V3>& s, bool closed) {
    const std::size_t n = s.size();
    std::vector<V3> y(n), z(n);
    std::vector<bool> hasY(n), hasZ(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool end = i == 0 || i == n - 1;
        if (end && closed) {
            y[i] = s[1] - s[n - 2];
            z[i] = cross(s[1] - s[0], s[n - 2] - s[0]);
            hasZ[i] = normalise(z[i]);
        } else if (end) {
            y[i] = i == 0 ? s[1] - s[0] : s[n - 1] - s[n - 2];
        } else {
            y[i] = s[i + 1] - s[i - 1];
            z[i] = cross(s[i + 1] - s[i], s[i - 1] - s[i]);
            hasZ[i] = normalise(z[i]);
        }
        hasY[i] = normalise(y[i]);
    }
    if (!fillFromNeighbours(y, hasY))
        for (V3& a : y) a = {0, 1, 0}; // all points in one place: the sections lie flat
    if (!fillFromNeighbours(z, hasZ))
        for (V3& a : z) a = straightSpineZ(s);
    for (std::size_t i = 1; i < n; ++i)
        if (dot(z[i], z[i - 1]) < 0) z[i] = -1.0 * z[i];
    std::vector<SectionFrame> frames(n);
    for (std::size_t i = 0; i < n; ++i) frames[i] = {cross(y[i], z[i]), y[i], z[i]};
    return frames;
}

// The i-th entry, the last one for those beyond it.
template <typename T>
const T& entryOrLast(const std::vector<T>& list, std::size_t i) {
    return list[i < list.size() ? i : list.size() - 1];
}

// Appends the triangles of the face `corners` (indices into `points`) cut
// as a polygon face is, each reversed when `reverse`.
void appendFace(FaceTriangulator& cut, const std::vector<hpsPoint>& points, const std::vector<int>& corners,
                bool convex, bool reverse, std::vector<int>& triangles) {
    if (!cut.triangulate(points.data(), points.size(), corners.data(), corners.size(), convex)) return;
    const unsigned* c = cut.corners();
    for (std::size_t t = 0; t + 2 < cut.cornerCount(); t += 3) {
        triangles.push_back(corners[c[t]]);
        triangles.push_back(corners[c[reverse ? t + 2 : t + 1]]);
        triangles.push_back(corners[c[reverse ? t + 1 : t + 2]]);
    }
}

// The sections of an extrusion: vertex (i, j), corner j of section i, is
// points[id[i * corners + j]].
struct Sections {
    std::size_t count, corners;
    bool closedSpine, closedSection;
    std::vector<int> id;
    int at(std::size_t i, std::size_t j) const { return id[i * corners + j]; }
};

// Places corner j of every section: scaled, turned, then set in its
// section's plane.  The last section of a closed spine is the first one
// again where it lies on it.
void placeSections(const ExtrusionData& e, Sections& s, std::vector<hpsPoint>& points) {
    std::vector<V3> spine(s.count);
    for (std::size_t i = 0; i < s.count; ++i) spine[i] = v3(e.spine[i]);
    const std::vector<SectionFrame> frames = sectionFrames(spine, s.closedSpine);
    s.id.assign(s.count * s.corners, 0);
    for (std::size_t i = 0; i < s.count; ++i) {
        const ExtrusionPoint2 k = e.scale.empty() ? ExtrusionPoint2{1, 1} : entryOrLast(e.scale, i);
        const ExtrusionRotation r =
            e.orientation.empty() ? ExtrusionRotation{hpsPoint(0, 0, 1), 0.0} : entryOrLast(e.orientation, i);
        const SectionFrame& f = frames[i];
        for (std::size_t j = 0; j < s.corners; ++j) {
            const V3 q = turn({e.crossSection[j].x * k.x, 0, e.crossSection[j].z * k.z}, v3(r.axis), r.angle);
            const V3 p = spine[i] + q.x * f.x + q.y * f.y + q.z * f.z;
            const hpsPoint point(p.x, p.y, p.z);
            int& id = s.id[i * s.corners + j];
            if (s.closedSpine && i == s.count - 1 && point == points[j]) {
                id = static_cast<int>(j);
                continue;
            }
            id = static_cast<int>(points.size());
            points.push_back(point);
        }
    }
}

// Two triangles per cross-section segment between neighbouring sections.
void joinSections(const Sections& s, const std::vector<hpsPoint>& points, bool ccw, std::vector<int>& triangles) {
    FaceTriangulator cut;
    std::vector<int> face(4);
    const std::size_t segments = s.closedSection ? s.corners : s.corners - 1;
    for (std::size_t i = 0; i + 1 < s.count; ++i) {
        for (std::size_t j = 0; j < segments; ++j) {
            const std::size_t next = (j + 1) % s.corners;
            face = {s.at(i, j), s.at(i, next), s.at(i + 1, next), s.at(i + 1, j)};
            appendFace(cut, points, face, true, !ccw, triangles);
        }
    }
}

// The begin cap faces back along the spine, so its corners run backwards.
void capEnds(const ExtrusionData& e, const Sections& s, const std::vector<hpsPoint>& points,
             std::vector<int>& triangles) {
    if (s.closedSpine || s.corners < 3) return;
    FaceTriangulator cut;
    std::vector<int> face(s.corners);
    if (e.beginCap) {
        for (std::size_t j = 0; j < s.corners; ++j) face[j] = s.at(0, s.corners - 1 - j);
        appendFace(cut, points, face, e.convex, !e.ccw, triangles);
    }
    if (e.endCap) {
        for (std::size_t j = 0; j < s.corners; ++j) face[j] = s.at(s.count - 1, j);
        appendFace(cut, points, face, e.convex, !e.ccw, triangles);
    }
}

} // namespace

void extrude(const ExtrusionData& e, std::vector<hpsPoint>& points, std::vector<int>& triangles) {
    points.clear();
    triangles.clear();
    const std::size_t n = e.spine.size(), size = e.crossSection.size();
    if (n < 2 || size < 2) return;
    const bool closedSection = size > 2 && e.crossSection.front().x == e.crossSection.back().x &&
                               e.crossSection.front().z == e.crossSection.back().z;
    // A closed cross-section's repeated last point is no corner of its own.
    Sections s{n, closedSection ? size - 1 : size, n > 2 && e.spine.front() == e.spine.back(), closedSection, {}};
    placeSections(e, s, points);
    joinSections(s, points, e.ccw, triangles);
    capEnds(e, s, points, triangles);
}

// ---------------------------------------------------------------------------
// The builder's side

int SceneBuilder::extrusionEvent(BuilderEvent event, TokenCode field, const char* text) {
    switch (event) {
    case BuilderEvent::BeginNode:
        addMeshNode();
        extrusion = ExtrusionData();
        creaseAngle = 0.0;
        resetFaceSetData();
        return 1;
    case BuilderEvent::BeginField:
        // A list given replaces the default, even with no elements.
        if (field == tok::crossSection) extrusion.crossSection.clear();
        if (field == tok::spine) extrusion.spine.clear();
        if (field == tok::scale) extrusion.scale.clear();
        if (field == tok::orientation) extrusion.orientation.clear();
        return 1;
    case BuilderEvent::FieldValue: return currentNodeIsMeshNode() ? applyExtrusionField(field, text) : 1;
    case BuilderEvent::EndNode: buildExtrusionMesh(); return 1;
    case BuilderEvent::EndField: return 1;
    }
    return 1;
}

int SceneBuilder::applyExtrusionField(TokenCode field, const char* text) {
    hpsPoint p;
    double d = 0.0;
    int flag = 0;
    switch (field) {
    case tok::crossSection:
    case tok::scale:
        if (!checkConversion(toVec2(&p.x, &p.z, text))) return 0;
        (field == tok::scale ? extrusion.scale : extrusion.crossSection).push_back({p.x, p.z});
        return 1;
    case tok::spine:
        if (!checkConversion(toVec3(&p, text))) return 0;
        extrusion.spine.push_back(p);
        return 1;
    case tok::orientation:
        if (!checkConversion(toRotation(&p, &d, text))) return 0;
        extrusion.orientation.push_back({p, d});
        return 1;
    case tok::creaseAngle:
        if (!checkConversion(toDouble(&d, text))) return 0;
        creaseAngle = d;
        return 1;
    case tok::beginCap:
    case tok::endCap:
    case tok::ccw:
    case tok::convex:
    case tok::solid:
        if (!checkConversion(toBool(&flag, text))) return 0;
        if (field == tok::beginCap) extrusion.beginCap = flag;
        if (field == tok::endCap) extrusion.endCap = flag;
        if (field == tok::ccw) extrusion.ccw = flag;
        if (field == tok::convex) extrusion.convex = flag;
        return 1; // solid: the host mesh has no back side to leave out
    default: return 1;
    }
}

namespace {

// The most triangles an Extrusion can make: two per quad between sections,
// and a cap of fewer than its points at each end.
std::size_t mostTrianglesOf(const ExtrusionData& e) {
    const std::size_t n = e.spine.size(), size = e.crossSection.size();
    if (n < 2 || size < 2) return 0;
    const std::size_t quads = (n - 1) * (size - 1); // both are list lengths held in memory
    return 2 * quads + 2 * size;
}

} // namespace

void SceneBuilder::buildExtrusionMesh() {
    // A few hundred KB of spine and cross-section can ask for billions of
    // triangles: refused before anything of it is made.
    checkBudget(Budgeted::Triangles, mostTrianglesOf(extrusion), "Extrusion", currentLine());
    std::vector<hpsPoint> points;
    std::vector<int> triangles;
    extrude(extrusion, points, triangles);
    extrusion = ExtrusionData();
    for (const hpsPoint& point : points) coordinatePoints.push_back(point);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        coordinateFaces.openFace();
        for (std::size_t c = 0; c < 3; ++c) coordinateFaces.append(triangles[t + c]);
    }
    buildFaceSetMesh();
}

} // namespace hpsvrml
