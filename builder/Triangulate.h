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

// Ear clipping costs about the square of the corners; beyond this a face
// gets the fan, so that no single face can hold a read up.
constexpr std::size_t kMaxEarClipCorners = 4096;

class FaceTriangulator {
public:
    // The points are those the indices of `face` name; an index that names
    // no point is kept (the mesh makes no triangle of it) and its triangles
    // are not tested for area.  False when the face has fewer than three
    // distinct corners.  The triangles are in corners() until the next call.
    bool triangulate(const hpsPoint* points, std::size_t pointCount, const int* face, std::size_t size,
                     bool convex);
    const std::vector<unsigned>& corners() const { return triangles_; }
    std::size_t triangleCount() const { return triangles_.size() / 3; }

private:
    void keepDistinctCorners(const int* face, std::size_t size);
    void fan();
    bool earClip();
    void addTriangle(unsigned a, unsigned b, unsigned c);
    const hpsPoint* pointOf(unsigned corner) const;

    const hpsPoint* points_ = nullptr;
    std::size_t pointCount_ = 0;
    const int* face_ = nullptr;
    std::vector<unsigned> kept_;      // positions of the distinct corners
    std::vector<unsigned> triangles_; // positions, three per triangle
    std::vector<double> u_, v_;       // the kept corners in the face's plane
    std::vector<unsigned> ring_;      // ear clipping: corners still open
};

} // namespace hpsvrml
