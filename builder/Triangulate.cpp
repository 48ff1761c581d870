// FaceTriangulator (Triangulate.h).
#include "builder/Triangulate.h"

#include <cmath>

namespace hpsvrml {

namespace {

// Twice the signed area of (a, b, c) in the plane, positive counter-clockwise.
double turn(double au, double av, double bu, double bv, double cu, double cv) {
    return (bu - au) * (cv - av) - (bv - av) * (cu - au);
}

} // namespace

bool FaceTriangulator::triangulateAny(std::size_t size, bool convex) {
    triangles_.clear();
    corners_ = nullptr; // addTriangle writes to the vector
    count_ = 0;
    keepDistinctCorners(face_, size);
    if (kept_.size() < 3) return false;
    if (convex || kept_.size() == 3 || kept_.size() > kMaxEarClipCorners || !earClip()) {
        triangles_.clear();
        count_ = 0;
        fan();
    }
    corners_ = triangles_.data();
    return true;
}

void FaceTriangulator::keepDistinctCorners(const int* face, std::size_t size) {
    kept_.clear();
    for (std::size_t i = 0; i < size; ++i)
        if (kept_.empty() || face[kept_.back()] != face[i]) kept_.push_back(static_cast<unsigned>(i));
    while (kept_.size() > 1 && face[kept_.back()] == face[kept_.front()]) kept_.pop_back();
}

void FaceTriangulator::fan() {
    for (std::size_t i = 1; i + 1 < kept_.size(); ++i) addTriangle(kept_[0], kept_[i], kept_[i + 1]);
}

// Projects the corners onto the coordinate plane most nearly square to the
// Newell normal, turned so that the face runs counter-clockwise there, then
// cuts off ears: a corner that turns left and holds no other open corner in
// its triangle.  A corner in a straight line with its neighbours is an ear
// of zero area, cut off (and left out) like any other.  False when no ear is
// left before the face is done: the caller falls back to the fan.
bool FaceTriangulator::earClip() {
    const std::size_t n = kept_.size();
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const hpsPoint* a = pointOf(kept_[i]);
        const hpsPoint* b = pointOf(kept_[(i + 1) % n]);
        if (!a || !b) return false;
        nx += (a->y - b->y) * (a->z + b->z);
        ny += (a->z - b->z) * (a->x + b->x);
        nz += (a->x - b->x) * (a->y + b->y);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (!(ax + ay + az > 0)) return false;
    u_.resize(n);
    v_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const hpsPoint& p = *pointOf(kept_[i]);
        if (az >= ax && az >= ay) u_[i] = p.x, v_[i] = nz > 0 ? p.y : -p.y;
        else if (ax >= ay) u_[i] = p.y, v_[i] = nx > 0 ? p.z : -p.z;
        else u_[i] = p.z, v_[i] = ny > 0 ? p.x : -p.x;
    }
    ring_.resize(n);
    for (std::size_t i = 0; i < n; ++i) ring_[i] = static_cast<unsigned>(i);

    std::size_t work = kEarClipWork * n * n;
    auto isEar = [this, &work](std::size_t k) {
        const std::size_t m = ring_.size();
        const unsigned a = ring_[(k + m - 1) % m], b = ring_[k], c = ring_[(k + 1) % m];
        const double t = turn(u_[a], v_[a], u_[b], v_[b], u_[c], v_[c]);
        if (t < 0) return false;
        if (t == 0) return true;
        for (unsigned q : ring_) {
            if (work == 0) return false;
            --work;
            if (q == a || q == b || q == c) continue;
            if (turn(u_[a], v_[a], u_[b], v_[b], u_[q], v_[q]) >= 0 &&
                turn(u_[b], v_[b], u_[c], v_[c], u_[q], v_[q]) >= 0 &&
                turn(u_[c], v_[c], u_[a], v_[a], u_[q], v_[q]) >= 0)
                return false;
        }
        return true;
    };

    std::size_t k = 0, sinceLastEar = 0;
    while (ring_.size() > 3) {
        if (sinceLastEar++ > ring_.size() || work == 0) return false;
        if (!isEar(k)) {
            k = (k + 1) % ring_.size();
            continue;
        }
        const std::size_t m = ring_.size();
        addTriangle(kept_[ring_[(k + m - 1) % m]], kept_[ring_[k]], kept_[ring_[(k + 1) % m]]);
        ring_.erase(ring_.begin() + static_cast<std::ptrdiff_t>(k));
        if (k == ring_.size()) k = 0;
        sinceLastEar = 0;
    }
    addTriangle(kept_[ring_[0]], kept_[ring_[1]], kept_[ring_[2]]);
    return true;
}

} // namespace hpsvrml
