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

int hpsTransform::hpsTransformClassTypeId = 0;

hpsTransform::hpsTransform() = default;

hpsTransform::hpsTransform(const hpsTransform& other)
    : hpsNode(other),
      center_(other.center_),
      axis_(other.axis_),
      angle_(other.angle_),
      scale_(other.scale_),
      translation_(other.translation_),
      matrix_(other.matrix_) {}

hpsTransform::~hpsTransform() = default;

int hpsTransform::getTypeId() const {
    hpsAssignUniqueId(hpsTransformClassTypeId);
    return hpsTransformClassTypeId;
}

hpsNode* hpsTransform::Clone() const { return new hpsTransform(*this); }

void hpsTransform::setCenter(const hpsPoint& center) {
    center_ = center;
    updateMatrix();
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
    updateMatrix();
}

void hpsTransform::setScale(double scale) {
    scale_ = scale;
    updateMatrix();
}

void hpsTransform::setPosition(const hpsPoint& translation) {
    translation_ = translation;
    updateMatrix();
}

void hpsTransform::invalidateCumTransf() { hpsvrml::host::advanceTransformGeneration(); }

void hpsTransform::getRotate(hpsVector& axis, double& angle) const {
    axis = axis_;
    angle = angle_;
}

hpsPoint hpsTransform::getPosition() const { return matrix_.getTranslation(); }

hpsPoint hpsTransform::getScaleFactor() const { return hpsPoint(scale_, scale_, scale_); }

const hpsTransformMatrix& hpsTransform::getTransformMatrix() const { return matrix_; }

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
    if (cumulativeStamp_ == now) return cumulative_;
    // Walk up to the nearest ancestor whose cache is current (or the top),
    // then compose back down, refreshing each cache on the way.
    std::vector<const hpsTransform*> stale;
    const hpsTransform* node = this;
    while (node && node->cumulativeStamp_ != now) {
        stale.push_back(node);
        node = node->getParent();
    }
    hpsTransformMatrix world = node ? node->cumulative_ : hpsTransformMatrix();
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        world = world * (*it)->matrix_;
        (*it)->cumulative_ = world;
        (*it)->cumulativeStamp_ = now;
    }
    return cumulative_;
}

void hpsTransform::updateMatrix() {
    // M p = T + C + R S (p - C): the linear part is R * s, the translation
    // t + c - R s c.
    const hpsTransformMatrix r = hpsTransformMatrix::rotation(axis_, angle_);
    hpsTransformMatrix out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = r.m[i][j] * scale_;
    const double c[3] = {center_.x, center_.y, center_.z};
    const double t[3] = {translation_.x, translation_.y, translation_.z};
    for (int i = 0; i < 3; ++i) {
        double lc = 0.0;
        for (int j = 0; j < 3; ++j) lc += out.m[i][j] * c[j];
        out.m[i][3] = t[i] + c[i] - lc;
    }
    matrix_ = out;
    hpsvrml::host::advanceTransformGeneration();
}
