// Affine matrices and the VRML-style transformation of hpsTransform:
//   M = T * C * R * S * C^-1
// with translation T, center C, axis-angle rotation R and uniform scale S.
//
// The writer turns rotations back into angles about X, Y and Z and keeps a
// rotation line only when exactly one of them is non-zero, so rotations
// about a single coordinate axis must decompose with exact zeros.
#include "hpsHAPTOS.h"

#include "HostInternal.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// The positive zero: keeps "-0" out of printed angles.
double tidy(double v) { return v + 0.0; }

bool unitAxis(const hpsVector& axis, hpsVector& unit) {
    const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    unit = hpsVector(axis.x / len, axis.y / len, axis.z / len);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// hpsTransformMatrix

hpsTransformMatrix::hpsTransformMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

hpsTransformMatrix hpsTransformMatrix::translation(const hpsPoint& t) {
    hpsTransformMatrix out;
    out.m[0][3] = t.x;
    out.m[1][3] = t.y;
    out.m[2][3] = t.z;
    return out;
}

hpsTransformMatrix hpsTransformMatrix::scaling(double s) {
    hpsTransformMatrix out;
    out.m[0][0] = out.m[1][1] = out.m[2][2] = s;
    return out;
}

hpsTransformMatrix hpsTransformMatrix::rotation(const hpsVector& axis, double angle) {
    hpsTransformMatrix out;
    hpsVector u;
    if (!unitAxis(axis, u) || !std::isfinite(angle)) return out;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // Rodrigues' formula.  With an axis along X, Y or Z the products with the
    // zero components are exact zeros, which getRotationAngles relies on.
    out.m[0][0] = t * u.x * u.x + c;
    out.m[0][1] = t * u.x * u.y - s * u.z;
    out.m[0][2] = t * u.x * u.z + s * u.y;
    out.m[1][0] = t * u.x * u.y + s * u.z;
    out.m[1][1] = t * u.y * u.y + c;
    out.m[1][2] = t * u.y * u.z - s * u.x;
    out.m[2][0] = t * u.x * u.z - s * u.y;
    out.m[2][1] = t * u.y * u.z + s * u.x;
    out.m[2][2] = t * u.z * u.z + c;
    return out;
}

hpsTransformMatrix hpsTransformMatrix::operator*(const hpsTransformMatrix& o) const {
    hpsTransformMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += m[r][k] * o.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

hpsPoint hpsTransformMatrix::transformPoint(const hpsPoint& p) const {
    return hpsPoint(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                    m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                    m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

hpsPoint hpsTransformMatrix::getTranslation() const { return hpsPoint(m[0][3], m[1][3], m[2][3]); }

void hpsTransformMatrix::getRotationAngles(hpsPoint& angles) const {
    angles = hpsPoint();
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const double scale = std::cbrt(det);
    if (!(scale != 0.0) || !std::isfinite(scale)) return;
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j] / scale;

    // A turn about one coordinate axis leaves the four entries that couple
    // that axis to the others exactly zero: read its angle alone.
    if (r[0][1] == 0.0 && r[0][2] == 0.0 && r[1][0] == 0.0 && r[2][0] == 0.0) {
        angles.x = tidy(std::atan2(r[2][1], r[2][2]));
        return;
    }
    if (r[0][1] == 0.0 && r[1][0] == 0.0 && r[1][2] == 0.0 && r[2][1] == 0.0) {
        angles.y = tidy(std::atan2(r[0][2], r[0][0]));
        return;
    }
    if (r[0][2] == 0.0 && r[1][2] == 0.0 && r[2][0] == 0.0 && r[2][1] == 0.0) {
        angles.z = tidy(std::atan2(r[1][0], r[0][0]));
        return;
    }

    // R = Rz(z) * Ry(y) * Rx(x):  r20 = -sin y,  r21 / r22 = tan x,
    // r10 / r00 = tan z.
    const double sy = -r[2][0];
    if (std::fabs(sy) < 1.0 - 1e-12) {
        angles.x = std::atan2(r[2][1], r[2][2]);
        angles.y = std::asin(sy);
        angles.z = std::atan2(r[1][0], r[0][0]);
    } else {
        // Gimbal lock: only x - z (or x + z) is determined; put it all in x.
        const double s = sy > 0.0 ? 1.0 : -1.0;
        angles.x = std::atan2(s * r[0][1], r[1][1]);
        angles.y = s * kHalfPi;
        angles.z = 0.0;
    }
    angles = hpsPoint(tidy(angles.x), tidy(angles.y), tidy(angles.z));
}

// ---------------------------------------------------------------------------
// hpsTransform
//
// A node keeps only the parts of its transformation.  The composed matrix is
// made the first time anyone asks for it (or for the world transform); from
// then on every setter keeps it current, as an application that reads
// matrices once tends to read them again.  A scene that is only read and
// written never makes one: the writer needs the position and the rotation
// angles, which come straight from the parts.  The world transform has a
// block of its own, made by the first getCumulativeTransform, so reading
// the matrices of a scene does not pay for it.  Both blocks come from the
// node pool.

namespace {

struct WorldTransform {
    hpsTransformMatrix matrix;
    // Generation of the transform graph for which `matrix` holds; any
    // change to a transform or to the tree moves the generation on.
    std::uint64_t stamp = 0;

    static void* operator new(std::size_t size) { return hpsvrml::host::takeNodeSlot(size); }
    static void operator delete(void* p, std::size_t size) { hpsvrml::host::giveNodeSlot(p, size); }
};

} // namespace

struct hpsTransform::Matrices {
    hpsTransformMatrix matrix;
    WorldTransform* world = nullptr;

    Matrices() = default;
    Matrices(const Matrices&) = delete;
    Matrices& operator=(const Matrices&) = delete;
    ~Matrices() { delete world; }

    WorldTransform& worldTransform() { return world ? *world : *(world = new WorldTransform); }

    static void* operator new(std::size_t size) { return hpsvrml::host::takeNodeSlot(size); }
    static void operator delete(void* p, std::size_t size) { hpsvrml::host::giveNodeSlot(p, size); }
};

namespace {

// M p = T + C + R S (p - C): the linear part is R * s, the translation
// t + c - R s c.  The one place that composes, so that a matrix made early,
// late or again holds the same bits.
void compose(const hpsPoint& center, const hpsVector& axis, double angle, double scale,
             const hpsPoint& translation, hpsTransformMatrix& out) {
    const hpsTransformMatrix r = hpsTransformMatrix::rotation(axis, angle);
    out = hpsTransformMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = r.m[i][j] * scale;
    const double c[3] = {center.x, center.y, center.z};
    const double t[3] = {translation.x, translation.y, translation.z};
    for (int i = 0; i < 3; ++i) {
        double lc = 0.0;
        for (int j = 0; j < 3; ++j) lc += out.m[i][j] * c[j];
        out.m[i][3] = t[i] + c[i] - lc;
    }
}

} // namespace

int hpsTransform::hpsTransformClassTypeId = 0;

hpsTransform::hpsTransform() = default;

// The copy makes its own matrices when asked; they come out the same.
hpsTransform::hpsTransform(const hpsTransform& other)
    : hpsNode(other),
      center_(other.center_),
      axis_(other.axis_),
      angle_(other.angle_),
      scale_(other.scale_),
      translation_(other.translation_) {}

hpsTransform::~hpsTransform() { delete matrices_.load(std::memory_order_acquire); }

int hpsTransform::getTypeId() const {
    hpsAssignUniqueId(hpsTransformClassTypeId);
    return hpsTransformClassTypeId;
}

hpsNode* hpsTransform::Clone() const { return new hpsTransform(*this); }

void hpsTransform::setCenter(const hpsPoint& center) {
    center_ = center;
    partsChanged();
}

void hpsTransform::setRotate(const hpsVector& axis, double angle) {
    hpsVector unit;
    if (unitAxis(axis, unit) && std::isfinite(angle)) {
        axis_ = unit;
        angle_ = angle;
    } else {
        axis_ = hpsVector(0.0, 0.0, 1.0);
        angle_ = 0.0;
    }
    partsChanged();
}

void hpsTransform::setScale(double scale) {
    scale_ = scale;
    partsChanged();
}

void hpsTransform::setPosition(const hpsPoint& translation) {
    translation_ = translation;
    partsChanged();
}

void hpsTransform::invalidateCumTransf() { hpsvrml::host::advanceTransformGeneration(); }

void hpsTransform::getRotate(hpsVector& axis, double& angle) const {
    axis = axis_;
    angle = angle_;
}

hpsPoint hpsTransform::getPosition() const {
    if (const Matrices* m = matrices_.load(std::memory_order_acquire)) return m->matrix.getTranslation();
    // Without a center the rotated center is a sum of zeros, +0 whenever the
    // scaled rotation is finite, and t + c - (+0) is t + c to the last bit;
    // that skips the sine and cosine for the usual Transform.
    if (center_.x == 0.0 && center_.y == 0.0 && center_.z == 0.0 && std::isfinite(scale_))
        return hpsPoint(translation_.x + center_.x, translation_.y + center_.y, translation_.z + center_.z);
    hpsTransformMatrix composed;
    compose(center_, axis_, angle_, scale_, translation_, composed);
    return composed.getTranslation();
}

hpsPoint hpsTransform::getScaleFactor() const { return hpsPoint(scale_, scale_, scale_); }

const hpsTransformMatrix& hpsTransform::getTransformMatrix() const { return matrices().matrix; }

void hpsTransform::getRotationAngles(hpsPoint& angles) const {
    angles = hpsPoint();
    if (angle_ == 0.0) return;
    // Straight from the axis-angle form: exact, and the angle keeps the
    // value it was given (a matrix would bring it into (-pi, pi]).
    if (axis_.y == 0.0 && axis_.z == 0.0) {
        angles.x = axis_.x > 0.0 ? angle_ : -angle_;
    } else if (axis_.x == 0.0 && axis_.z == 0.0) {
        angles.y = axis_.y > 0.0 ? angle_ : -angle_;
    } else if (axis_.x == 0.0 && axis_.y == 0.0) {
        angles.z = axis_.z > 0.0 ? angle_ : -angle_;
    } else {
        hpsTransformMatrix::rotation(axis_, angle_).getRotationAngles(angles);
    }
}

const hpsTransformMatrix& hpsTransform::getCumulativeTransform() const {
    const std::uint64_t now = hpsvrml::host::transformGeneration();
    Matrices& own = matrices();
    WorldTransform& ownWorld = own.worldTransform();
    if (ownWorld.stamp == now) return ownWorld.matrix;
    // Walk up to the nearest ancestor whose cache is current (or the top),
    // then compose back down, refreshing each cache on the way.
    std::vector<Matrices*> stale{&own};
    const WorldTransform* current = nullptr;
    for (const hpsTransform* node = getParent(); node; node = node->getParent()) {
        Matrices& m = node->matrices();
        if (m.world && m.world->stamp == now) {
            current = m.world;
            break;
        }
        m.worldTransform();
        stale.push_back(&m);
    }
    hpsTransformMatrix world = current ? current->matrix : hpsTransformMatrix();
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        world = world * (*it)->matrix;
        (*it)->world->matrix = world;
        (*it)->world->stamp = now;
    }
    return ownWorld.matrix;
}

hpsTransform::Matrices& hpsTransform::matrices() const {
    Matrices* m = matrices_.load(std::memory_order_acquire);
    if (m) return *m;
    // Readers of a const node may meet here from several threads: each
    // makes a complete copy, and the first one published is kept.
    auto* made = new Matrices;
    compose(center_, axis_, angle_, scale_, translation_, made->matrix);
    if (matrices_.compare_exchange_strong(m, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return *made;
    delete made;
    return *m;
}

void hpsTransform::partsChanged() {
    // Setters need the node to themselves, so no reader can be looking.
    if (Matrices* m = matrices_.load(std::memory_order_relaxed))
        compose(center_, axis_, angle_, scale_, translation_, m->matrix);
    hpsvrml::host::advanceTransformGeneration();
}
