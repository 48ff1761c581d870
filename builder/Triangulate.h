// Triangulate: one polygon face of an IndexedFaceSet into triangles.
//
// The triangles are given as positions of corners within the face (0 for
// its first index), three per triangle, so that whoever builds them can
// pair each corner with its normal as well as with its vertex.  The corner
// order of the face is kept, so a triangle winds as its face does.
//
//   convex   a fan from the first corner
//   concave  ear clipping in the plane of the face's Newell normal; a face
//            it cannot handle (self-intersecting, non-planar, no normal,
//            more than kMaxEarClipCorners corners) gets the fan
//
// A corner that repeats the one before it (the last one repeating the
// first too) is left out, and so is a triangle of zero area, which
// collinear corners make.  A face of fewer than three distinct corners
// makes none.
#pragma once

#include <cstddef>
#include <vector>

#include <hpsHAPTOS.h>

namespace hpsvrml {

// Ear clipping costs about the square of the corners, and on a hostile face
// their cube: beyond this many corners, or once its tests of corners against
// ears pass kEarClipWork times the square, a face gets the fan, so that no
// face and no file of such faces can hold a read up.
constexpr std::size_t kMaxEarClipCorners = 256;
constexpr std::size_t kEarClipWork = 4;

class FaceTriangulator {
public:
    // The points are those the indices of `face` name; an index that names
    // no point is kept (the mesh makes no triangle of it) and its triangles
    // are not tested for area.  False when the face has fewer than three
    // distinct corners.  The triangles are in corners() until the next call.
    bool triangulate(const hpsPoint* points, std::size_t pointCount, const int* face, std::size_t size,
                     bool convex) {
        points_ = points;
        pointCount_ = pointCount;
        face_ = face;
        if (convex && size == 4 && face[0] != face[1] && face[1] != face[2] && face[2] != face[3] &&
            face[3] != face[0]) {
            // The quads that fill most files, without the general walk.
            corners_ = fixed_;
            count_ = 0;
            addTriangle(0, 1, 2);
            addTriangle(0, 2, 3);
            return true;
        }
        return triangulateAny(size, convex);
    }
    // Three positions per triangle, cornerCount() in all.
    const unsigned* corners() const { return corners_; }
    std::size_t cornerCount() const { return count_; }

private:
    bool triangulateAny(std::size_t size, bool convex);
    void addTriangle(unsigned a, unsigned b, unsigned c) {
        const hpsPoint *pa = pointOf(a), *pb = pointOf(b), *pc = pointOf(c);
        if (pa && pb && pc && hasZeroArea(*pa, *pb, *pc)) return;
        unsigned* out = corners_ == fixed_ ? fixed_ + count_ : nullptr;
        if (!out) {
            triangles_.push_back(a);
            triangles_.push_back(b);
            triangles_.push_back(c);
            count_ = triangles_.size();
            return;
        }
        out[0] = a, out[1] = b, out[2] = c;
        count_ += 3;
    }
    const hpsPoint* pointOf(unsigned corner) const {
        const int index = face_[corner];
        return index >= 0 && static_cast<std::size_t>(index) < pointCount_ ? &points_[index] : nullptr;
    }
    // Zero area, up to the rounding of the corners' own coordinates: the
    // sine of the corner angle below about 1e-12.
    static bool hasZeroArea(const hpsPoint& a, const hpsPoint& b, const hpsPoint& c) {
        const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        const double fx = c.x - a.x, fy = c.y - a.y, fz = c.z - a.z;
        const double cx = ey * fz - ez * fy, cy = ez * fx - ex * fz, cz = ex * fy - ey * fx;
        const double cross2 = cx * cx + cy * cy + cz * cz;
        const double lengths2 = (ex * ex + ey * ey + ez * ez) * (fx * fx + fy * fy + fz * fz);
        return !(cross2 > 1e-24 * lengths2);
    }

    void keepDistinctCorners(const int* face, std::size_t size);
    void fan();
    bool earClip();

    const hpsPoint* points_ = nullptr;
    std::size_t pointCount_ = 0;
    const int* face_ = nullptr;
    std::vector<unsigned> kept_;      // positions of the distinct corners
    std::vector<unsigned> triangles_; // positions, three per triangle (any face)
    unsigned fixed_[6] = {};          // ... of a quad
    const unsigned* corners_ = fixed_;
    std::size_t count_ = 0;
    std::vector<double> u_, v_;       // the kept corners in the face's plane
    std::vector<unsigned> ring_;      // ear clipping: corners still open
};

} // namespace hpsvrml
