// The VRML transformation of hpsTransform: composition of center, rotation,
// scale and translation, the position folded from them, the angles about X,
// Y and Z that the writer turns back into a rotation line, and the cached
// world transform.
#include <hpsHAPTOS.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An absolute bound for results reached by two different calculations. Where a value is only
// stored and read back, or the arithmetic is exact, the tests compare with EXPECT_EQ instead.
constexpr double kTolerance = 1e-12;

// The expected values are worked out with these plain component formulas, so an error in the
// library's matrix arithmetic cannot cancel itself out in a comparison.
hpsPoint add(const hpsPoint& a, const hpsPoint& b) { return hpsPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
hpsPoint sub(const hpsPoint& a, const hpsPoint& b) { return hpsPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
hpsPoint mul(const hpsPoint& a, double s) { return hpsPoint(a.x * s, a.y * s, a.z * s); }
double dot(const hpsPoint& a, const hpsPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: cross of X and Y is +Z, which makes a positive angle in rotate() turn X towards Y
// about Z.
hpsPoint cross(const hpsPoint& a, const hpsPoint& b) {
    return hpsPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Rotation of v about the unit axis k, in vector form (not a matrix), as an
// independent reference.
hpsPoint rotate(const hpsPoint& v, const hpsPoint& k, double angle) {
    // v cos(angle) + (k x v) sin(angle) + k (k . v)(1 - cos(angle)). It holds only for a k of
    // length 1. For k = Z, a quarter turn and v = (1, 0, 0), the middle term alone remains and
    // gives (0, 1, 0), up to rounding.
    return add(add(mul(v, std::cos(angle)), mul(cross(k, v), std::sin(angle))),
               mul(k, dot(k, v) * (1 - std::cos(angle))));
}

void expectNear(const hpsPoint& got, const hpsPoint& want, double tolerance = kTolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// One set of parts as the setters receive them: the axis may have any length, even zero, and the
// angle is in radians.
struct TransformRow {
    const char* name;
    hpsPoint center;
    hpsVector axis;
    double angle;
    double scale;
    hpsPoint translation;
};

std::ostream& operator<<(std::ostream& os, const TransformRow& r) { return os << r.name; }

class TransformCompositionTest : public ::testing::TestWithParam<TransformRow> {
protected:
    // Runs before each test of the fixture on a node of its own. The value given to setPosition is
    // the translation T of the formula below; getPosition later gives T with the center folded in,
    // so the two differ as soon as a center meets a rotation or a scale.
    void SetUp() override {
        const TransformRow& r = GetParam();
        node.setCenter(r.center);
        node.setRotate(r.axis, r.angle);
        node.setScale(r.scale);
        node.setPosition(r.translation);
        const double len = std::sqrt(dot(r.axis, r.axis));
        // Works out the rotation the node should hold. Axis (0, 0, 5) becomes (0, 0, 1); a zero
        // axis cannot be normalised, so it stands for no rotation, with Z as the axis and 0 as the
        // angle whatever angle the row asked for.
        unit = len > 0 ? mul(r.axis, 1 / len) : hpsVector(0, 0, 1);
        angle = len > 0 ? r.angle : 0.0;
    }
    // T + C + R * S * (p - C)
    hpsPoint expected(const hpsPoint& p) const {
        const TransformRow& r = GetParam();
        // Traced for the row RotateAboutCenter and the origin: p - C = (-1, 0, 0), a quarter turn
        // about Z makes it (0, -1, 0), and adding C = (1, 0, 0) gives (1, -1, 0).
        return add(add(r.translation, r.center), rotate(mul(sub(p, r.center), r.scale), unit, angle));
    }

    hpsTransform node;
    hpsVector unit;
    double angle = 0;
};

TEST_P(TransformCompositionTest, MatrixMapsPointsAsVrmlDoes) {
    const hpsTransformMatrix& m = node.getTransformMatrix();
    // The origin shows the translation column, and the three unit points add one column each of
    // the rotation and scale part. The center must land on T + C whatever the rotation and scale,
    // because p - C is zero there.
    for (const hpsPoint& p : {hpsPoint(), hpsPoint(1, 0, 0), hpsPoint(0, 1, 0), hpsPoint(0, 0, 1),
                              hpsPoint(-2.5, 3, 0.75), GetParam().center}) {
        SCOPED_TRACE(testing::Message() << "p = " << p);
        expectNear(m.transformPoint(p), expected(p));
    }
    // The matrix is affine.
    EXPECT_EQ(m.m[3][0], 0.0);
    EXPECT_EQ(m.m[3][1], 0.0);
    EXPECT_EQ(m.m[3][2], 0.0);
    EXPECT_EQ(m.m[3][3], 1.0);
}

TEST_P(TransformCompositionTest, PositionFoldsTheCenterIn) {
    // Translation, rotation and scale alone reproduce the node: the position
    // is the image of the origin.
    expectNear(node.getPosition(), expected(hpsPoint()));
    const hpsPoint s = node.getScaleFactor();
    EXPECT_EQ(s, hpsPoint(GetParam().scale, GetParam().scale, GetParam().scale));
    // This node gets no center. T + C + R * S * (p - C) equals (T + C - R * S * C) + R * S * p,
    // and the bracket is what getPosition returns, so both nodes must map any point alike.
    hpsTransform folded;
    folded.setRotate(GetParam().axis, GetParam().angle);
    folded.setScale(GetParam().scale);
    folded.setPosition(node.getPosition());
    const hpsPoint p(0.5, -1, 2);
    expectNear(folded.getTransformMatrix().transformPoint(p), node.getTransformMatrix().transformPoint(p));
}

TEST_P(TransformCompositionTest, RotateGivesTheUnitAxisBack) {
    hpsVector axis;
    // An angle no row uses, so a getRotate that leaves its output unwritten is noticed.
    double a = -1;
    node.getRotate(axis, a);
    expectNear(axis, unit);
    // Exact, since the angle should come back as it was set and not be recovered from the matrix.
    // The center, translation and scale below are likewise the parts as set, not the folded
    // position.
    EXPECT_EQ(a, angle);
    EXPECT_EQ(node.getCenter(), GetParam().center);
    EXPECT_EQ(node.getTranslation(), GetParam().translation);
    EXPECT_EQ(node.getScale(), GetParam().scale);
}

// CenterAlone checks that a center cancels out without rotation or scale. ScaleAboutCenter moves
// the origin to (1, 1, 1) - 3 * (1, 1, 1) = (-2, -2, -2).
INSTANTIATE_TEST_SUITE_P(
    Rows, TransformCompositionTest,
    ::testing::Values(
        TransformRow{"Identity", {}, {0, 0, 1}, 0, 1, {}},
        TransformRow{"TranslationOnly", {}, {0, 0, 1}, 0, 1, {1, 2, 3}},
        TransformRow{"CenterAlone", {4, 5, 6}, {0, 0, 1}, 0, 1, {}},
        TransformRow{"RotateAboutCenter", {1, 0, 0}, {0, 0, 1}, M_PI / 2, 1, {}},
        TransformRow{"ScaleAboutCenter", {1, 1, 1}, {1, 0, 0}, 0, 3, {}},
        TransformRow{"Everything", {1, -2, 0.5}, {1, 2, 3}, 0.7, 2.5, {-3, 4, 10}},
        TransformRow{"UnnormalisedAxis", {0, 1, 0}, {0, 0, 5}, -1.2, 0.5, {1, 1, 1}},
        TransformRow{"ZeroAxisIsNoRotation", {2, 0, 0}, {0, 0, 0}, 1.0, 2, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transform, ZeroAxisLeavesNoRotation) {
    hpsTransform t;
    t.setRotate(hpsVector(0, 0, 0), 2.0);
    hpsVector axis;
    // The outputs start with wrong values here and below, so the zeros expected must really have
    // been written.
    double angle = -1;
    t.getRotate(axis, angle);
    EXPECT_EQ(axis, hpsVector(0, 0, 1));
    EXPECT_EQ(angle, 0.0);
    hpsPoint angles(9, 9, 9);
    t.getRotationAngles(angles);
    EXPECT_EQ(angles, hpsPoint(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Rotation angles

struct AnglesRow {
    const char* name;
    hpsVector axis;
    double angle;
    hpsPoint angles; // exact
};

std::ostream& operator<<(std::ostream& os, const AnglesRow& r) { return os << r.name; }

class SingleAxisAnglesTest : public ::testing::TestWithParam<AnglesRow> {};

// EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero needs the separate check in the
// loop.
void expectExactly(const hpsPoint& got, const hpsPoint& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    // A zero is the positive zero, so it never prints as "-0".
    for (int i = 0; i < 3; ++i)
        if (want[i] == 0.0) {
            EXPECT_FALSE(std::signbit(got[i])) << "component " << i;
        }
}

// The writer keeps a rotation line only when two of the angles are exactly
// zero; both the node and its matrix must give them.
TEST_P(SingleAxisAnglesTest, NodeGivesTheAngleAndExactZeros) {
    hpsTransform t;
    t.setRotate(GetParam().axis, GetParam().angle);
    hpsPoint angles(9, 9, 9);
    t.getRotationAngles(angles);
    expectExactly(angles, GetParam().angles);
}

TEST_P(SingleAxisAnglesTest, MatrixGivesExactZerosWithScaleAndCenter) {
    hpsTransform t;
    t.setRotate(GetParam().axis, GetParam().angle);
    // The scale multiplies every entry the angles are taken from and has to be divided out again.
    // That may round a nonzero angle, hence the tolerance below, but must leave the zeros exact.
    // Center and position affect only the translation column.
    t.setScale(2.5);
    t.setCenter(hpsPoint(1, -2, 3));
    t.setPosition(hpsPoint(4, 5, 6));
    hpsPoint angles(9, 9, 9);
    t.getTransformMatrix().getRotationAngles(angles);
    for (int i = 0; i < 3; ++i) {
        if (GetParam().angles[i] == 0.0) {
            EXPECT_EQ(angles[i], 0.0) << "component " << i;
            EXPECT_FALSE(std::signbit(angles[i])) << "component " << i;
        } else {
            EXPECT_NEAR(angles[i], GetParam().angles[i], kTolerance) << "component " << i;
        }
    }
}

// LongY also guards the range of the Y angle: -2.0 lies beyond a quarter turn, and a Y angle taken
// from an arcsine alone would give about (pi, -1.14, pi), the same rotation but without a zero in
// it. A negated axis must come out as a negated angle, and the axis length must not scale the
// angle.
INSTANTIATE_TEST_SUITE_P(
    Rows, SingleAxisAnglesTest,
    ::testing::Values(AnglesRow{"PlusX", {1, 0, 0}, 1.5, {1.5, 0, 0}},
                      AnglesRow{"MinusX", {-1, 0, 0}, 1.5, {-1.5, 0, 0}},
                      AnglesRow{"PlusY", {0, 1, 0}, 0.5, {0, 0.5, 0}},
                      AnglesRow{"LongY", {0, 7, 0}, -2.0, {0, -2.0, 0}},
                      AnglesRow{"MinusZ", {0, 0, -1}, 0.25, {0, 0, -0.25}},
                      AnglesRow{"ZeroAngle", {1, 0, 0}, 0.0, {0, 0, 0}},
                      AnglesRow{"NegativeZeroAngle", {0, 1, 0}, -0.0, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The product applies its rightmost factor first, so this turns about X, then Y, then Z, all fixed
// axes. getRotationAngles has to use the same order for the rebuilt matrices to match.
hpsTransformMatrix eulerMatrix(const hpsPoint& a) {
    return hpsTransformMatrix::rotation(hpsVector(0, 0, 1), a.z) *
           hpsTransformMatrix::rotation(hpsVector(0, 1, 0), a.y) *
           hpsTransformMatrix::rotation(hpsVector(1, 0, 0), a.x);
}

// Compares the upper 3 by 3 part only; translation is ignored. The matrices must carry no scale.
void expectSameRotation(const hpsTransformMatrix& a, const hpsTransformMatrix& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-12) << r << ',' << c;
}

TEST(RotationAngles, TwoAxisRotationGivesBothAngles) {
    // Turn 0.3 about X, then 0.5 about Y.
    const hpsTransformMatrix m = eulerMatrix(hpsPoint(0.3, 0.5, 0));
    hpsPoint angles;
    m.getRotationAngles(angles);
    EXPECT_NEAR(angles.x, 0.3, kTolerance);
    EXPECT_NEAR(angles.y, 0.5, kTolerance);
    EXPECT_NEAR(angles.z, 0.0, kTolerance);
}

// Different triples of angles can describe one rotation, so the test rebuilds a matrix from the
// angles and compares that, not the angles with fixed numbers.
TEST(RotationAngles, AnglesRebuildTheRotationForGeneralAxes) {
    const struct {
        hpsVector axis;
        double angle;
    } rows[] = {{{1, 1, 0}, 0.8}, {{1, 2, 3}, 2.0}, {{-1, 0.5, 0.25}, -2.9}, {{0, 1, 1}, 3.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "axis " << row.axis << " angle " << row.angle);
        hpsTransform t;
        t.setRotate(row.axis, row.angle);
        hpsPoint angles;
        t.getRotationAngles(angles);
        expectSameRotation(eulerMatrix(angles), hpsTransformMatrix::rotation(row.axis, row.angle));
        // The matrix path gives the same angles, scale divided out.
        t.setScale(3);
        hpsPoint fromMatrix;
        t.getTransformMatrix().getRotationAngles(fromMatrix);
        expectNear(fromMatrix, angles, 1e-12);
    }
}

TEST(RotationAngles, GimbalLockStillRebuildsTheRotation) {
    for (double y : {M_PI / 2, -M_PI / 2}) {
        // At a quarter turn about Y the X and Z turns share one line, and only a combination of
        // them is determined: x - z = 0.1 for +pi/2 and x + z = 0.7 for -pi/2. The angles 0.4 and
        // 0.3 need not come back, so just the rotation is compared.
        const hpsTransformMatrix m = eulerMatrix(hpsPoint(0.4, y, 0.3));
        hpsPoint angles;
        m.getRotationAngles(angles);
        // Looser than elsewhere because the sine is flat here: an error near 1e-16 in the sine can
        // move the recovered angle by about 1e-8.
        EXPECT_NEAR(angles.y, y, 1e-6);
        expectSameRotation(eulerMatrix(angles), m);
    }
}

TEST(RotationAngles, DegenerateMatrixGivesZeros) {
    hpsPoint angles(1, 1, 1);
    // With scale 0 there is no rotation left to read, and dividing the scale out would be 0 / 0.
    // The result must be plain zeros, not NaN or the old contents.
    hpsTransformMatrix::scaling(0.0).getRotationAngles(angles);
    EXPECT_EQ(angles, hpsPoint(0, 0, 0));
}

TEST(Matrix, ProductComposesRightToLeft) {
    const hpsTransformMatrix m =
        hpsTransformMatrix::translation(hpsPoint(1, 0, 0)) * hpsTransformMatrix::scaling(2.0);
    // Scaled first to (2, 2, 2), then moved to (3, 2, 2). The opposite order would give (4, 2, 2).
    EXPECT_EQ(m.transformPoint(hpsPoint(1, 1, 1)), hpsPoint(3, 2, 2));
    EXPECT_EQ(m.getTranslation(), hpsPoint(1, 0, 0));
    // The axis has length 2, so rotation() must normalise it itself.
    expectNear(hpsTransformMatrix::rotation(hpsVector(0, 0, 2), M_PI / 2).transformPoint(hpsPoint(1, 0, 0)),
               hpsPoint(0, 1, 0));
}

// ---------------------------------------------------------------------------
// Cumulative (world) transform

TEST(CumulativeTransform, FollowsTheParentChainAndChanges) {
    hpsSeparator root;
    // Children are made with new because a parent deletes the children it still holds; the root
    // itself can live on the stack.
    auto* group = new hpsSeparator;
    auto* sphere = new hpsSphere;
    root.addChild(group);
    group->addChild(sphere);
    root.setPosition(hpsPoint(1, 0, 0));
    group->setScale(2);
    sphere->setPosition(hpsPoint(0, 1, 0));
    const hpsPoint p(1, 1, 1);
    // root(group(sphere(p))) = 1x + 2 * (p + y)
    EXPECT_EQ(sphere->getCumulativeTransform().transformPoint(p), hpsPoint(3, 4, 2));

    group->setScale(3);
    // An explicit request to drop cached world transforms below the group.
    // AncestorChangedAfterItsMatrixWasMade expects changes to arrive without this call too. The
    // result is (1, 0, 0) + 3 * (1, 2, 1) = (4, 6, 3).
    group->invalidateCumTransf();
    EXPECT_EQ(sphere->getCumulativeTransform().transformPoint(p), hpsPoint(4, 6, 3));

    // Moving the sphere out of the group drops the group's part.
    group->removeChild(sphere);
    // The sphere leaves its old parent before it joins the new one, so it never has two owners.
    root.addChild(sphere);
    EXPECT_EQ(sphere->getCumulativeTransform().transformPoint(p), hpsPoint(2, 2, 1));
    // The group is still under the root and keeps its scale: (1, 0, 0) + 3 * (1, 1, 1).
    EXPECT_EQ(group->getCumulativeTransform().transformPoint(p), hpsPoint(4, 3, 3));
}

TEST(CumulativeTransform, DetachedNodeUsesItsOwnMatrix) {
    hpsCube cube;
    cube.setPosition(hpsPoint(1, 2, 3));
    EXPECT_EQ(cube.getCumulativeTransform().transformPoint(hpsPoint()), hpsPoint(1, 2, 3));
}

// ---------------------------------------------------------------------------
// The composed matrix is made on demand: whichever way a node comes to hold
// it (asked before or after the setters, copied, or never, for the
// position), the bits are the same.

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Unlike EXPECT_EQ, a comparison of bits tells -0.0 from 0.0 and accepts a NaN that matches the
// expected NaN. The rows below need both.
void expectSameBits(const hpsPoint& got, const hpsPoint& want) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sameBits(got[i], want[i])) << "component " << i << ": " << got[i] << " vs " << want[i];
}

void expectSameBits(const hpsTransformMatrix& got, const hpsTransformMatrix& want) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(sameBits(got.m[r][c], want.m[r][c])) << r << ',' << c << ": " << got.m[r][c] << " vs " << want.m[r][c];
}

// Each path below uses the same setters in the same order, which leaves the moment the matrix is
// made as the only difference between them.
void setParts(hpsTransform& t, const TransformRow& r) {
    t.setCenter(r.center);
    t.setRotate(r.axis, r.angle);
    t.setScale(r.scale);
    t.setPosition(r.translation);
}

class MatrixOnDemandTest : public ::testing::TestWithParam<TransformRow> {};

TEST_P(MatrixOnDemandTest, EveryPathGivesTheSameBits) {
    const TransformRow& r = GetParam();
    // The reference: parts first, then the matrix.
    hpsTransform late;
    setParts(late, r);
    // A copy, not a reference, so the expected bits stay fixed whatever happens to the node.
    const hpsTransformMatrix want = late.getTransformMatrix();

    // The position alone, no matrix ever made.
    hpsTransform positionOnly;
    setParts(positionOnly, r);
    // getPosition has to do the same operations in the same order as the matrix's translation
    // column; a formula that is merely equal in algebra could round differently.
    expectSameBits(positionOnly.getPosition(), want.getTranslation());
    expectSameBits(late.getPosition(), want.getTranslation());

    // The matrix read first and kept current by each setter.
    hpsTransform early;
    (void)early.getTransformMatrix();
    // The matrix already exists here, so each setter meets one that its change makes out of date.
    // The intermediate states must leave no trace in the final bits.
    setParts(early, r);
    expectSameBits(early.getTransformMatrix(), want);
    expectSameBits(early.getPosition(), want.getTranslation());

    // Copies, of a node with and without a matrix, and through a const node.
    for (const hpsTransform* from : {&early, &positionOnly}) {
        // The matrix of positionOnly has not been asked for up to now, so its copies must be able
        // to make their own from the copied parts.
        std::unique_ptr<hpsNode> clone(from->Clone());
        const hpsTransform& copy = *clone->AsTransform();
        expectSameBits(copy.getPosition(), want.getTranslation());
        expectSameBits(copy.getTransformMatrix(), want);
        const hpsTransform constructed(*from);
        expectSameBits(constructed.getTransformMatrix(), want);
    }
    // The world transform of a detached node: its matrix after the identity.
    hpsTransform world;
    setParts(world, r);
    // The expected value includes the product with the identity because that product is not
    // neutral in bits: adding 0.0 turns -0.0 into 0.0, and 0 times infinity is NaN.
    expectSameBits(world.getCumulativeTransform(), hpsTransformMatrix() * want);
}

// These rows make a skipped or reordered operation visible: signed zeros, infinity times 0, the
// sine of infinity, and an infinite axis, whose normalising divides infinity by infinity. In
// ZeroScaleWithCenter all points collapse onto T + C = (0, 1, 2).
INSTANTIATE_TEST_SUITE_P(
    Rows, MatrixOnDemandTest,
    ::testing::Values(
        TransformRow{"Identity", {}, {0, 0, 1}, 0, 1, {}},
        TransformRow{"RotateAndTranslate", {}, {0, 1, 0}, 2.99455, 1, {2.5, 0, -0.0}},
        TransformRow{"NegativeZeros", {-0.0, 0, -0.0}, {1, 0, 0}, 0.5, 1, {-0.0, -0.0, 3}},
        TransformRow{"Everything", {1, -2, 0.5}, {1, 2, 3}, 0.7, 2.5, {-3, 4, 10}},
        TransformRow{"InfiniteScale", {}, {0, 0, 1}, 0.3, HUGE_VAL, {1, 2, 3}},
        TransformRow{"NaNScale", {}, {0, 1, 0}, 0.0, std::nan(""), {1, 2, 3}},
        TransformRow{"InfiniteAngle", {}, {0, 1, 0}, HUGE_VAL, 1, {1, 2, 3}},
        TransformRow{"NaNAngle", {}, {0, 1, 0}, std::nan(""), 1, {1, 2, 3}},
        TransformRow{"InfiniteAxis", {}, {HUGE_VAL, 1, 0}, 0.5, 1, {1, 2, 3}},
        TransformRow{"ZeroScaleWithCenter", {1, 1, 1}, {0, 0, 1}, 1.0, 0.0, {-1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatrixOnDemand, UntouchedNodeHoldsTheIdentity) {
    // Const and never set, so the const getter has to supply the identity by itself.
    const hpsTransform fresh;
    expectSameBits(fresh.getTransformMatrix(), hpsTransformMatrix());
    expectSameBits(hpsTransform().getPosition(), hpsPoint());
}

TEST(MatrixOnDemand, SetterAfterAReadChangesTheMatrix) {
    hpsTransform t;
    t.setPosition(hpsPoint(1, 2, 3));
    // Read only before the next setter. Later checks call the getter again, since a matrix made on
    // demand need not be current until it is asked for.
    const hpsTransformMatrix& m = t.getTransformMatrix();
    EXPECT_EQ(m.getTranslation(), hpsPoint(1, 2, 3));
    t.setPosition(hpsPoint(4, 5, 6));
    t.setScale(2);
    EXPECT_EQ(t.getTransformMatrix().getTranslation(), hpsPoint(4, 5, 6));
    // 2 * (1, 0, 0) + (4, 5, 6).
    EXPECT_EQ(t.getTransformMatrix().transformPoint(hpsPoint(1, 0, 0)), hpsPoint(6, 5, 6));
    EXPECT_EQ(t.getPosition(), hpsPoint(4, 5, 6));
    t.setCenter(hpsPoint(1, 0, 0));
    // 4 + 1 - 2 * 1 about the center.
    EXPECT_EQ(t.getPosition(), hpsPoint(3, 5, 6));
    EXPECT_EQ(t.getTransformMatrix().getTranslation(), hpsPoint(3, 5, 6));
}

TEST(MatrixOnDemand, ConstReadersOnSeveralThreadsShareOneMatrix) {
    // A race does not show on every run, so it is tried on a new node, with no matrix yet, in each
    // round.
    for (int round = 0; round < 20; ++round) {
        hpsTransform node;
        node.setRotate(hpsVector(1, 2, 3), 0.1 * round);
        node.setPosition(hpsPoint(round, 0, 0));
        const hpsTransform& shared = node;
        const hpsTransformMatrix* seen[8] = {};
        std::vector<std::thread> readers;
        // Each thread writes its own array element, so the threads share nothing but the node. All
        // eight may find the matrix missing at once, yet must end up with the address of one and
        // the same matrix.
        for (auto& slot : seen) readers.emplace_back([&shared, &slot] { slot = &shared.getTransformMatrix(); });
        for (auto& reader : readers) reader.join();
        for (const auto* m : seen) EXPECT_EQ(m, &shared.getTransformMatrix());
        hpsTransform reference;
        reference.setRotate(hpsVector(1, 2, 3), 0.1 * round);
        reference.setPosition(hpsPoint(round, 0, 0));
        // The winner's matrix must also be complete: its bits are compared with those of a node
        // used by this thread alone.
        expectSameBits(*seen[0], reference.getTransformMatrix());
    }
}

TEST(CumulativeTransform, AncestorChangedAfterItsMatrixWasMade) {
    hpsSeparator root;
    auto* child = new hpsCube;
    root.addChild(child);
    child->setPosition(hpsPoint(0, 0, 1));
    // This read fills the caches that the following changes have to make stale.
    EXPECT_EQ(child->getCumulativeTransform().getTranslation(), hpsPoint(0, 0, 1));
    // The root's matrix exists now; changing it must reach the child.
    root.setPosition(hpsPoint(5, 0, 0));
    EXPECT_EQ(child->getCumulativeTransform().getTranslation(), hpsPoint(5, 0, 1));
    root.setRotate(hpsVector(0, 0, 1), M_PI / 2);
    // The child moves the point to (1, 0, 1), the root's quarter turn makes it (0, 1, 1), and its
    // position adds (5, 0, 0).
    expectNear(child->getCumulativeTransform().transformPoint(hpsPoint(1, 0, 0)), hpsPoint(5, 1, 1));
    // Several changes between two reads, the first of them to the child.
    child->setPosition(hpsPoint(0, 0, 2));
    root.setRotate(hpsVector(0, 0, 1), 0);
    root.setScale(2);
    EXPECT_EQ(child->getCumulativeTransform().getTranslation(), hpsPoint(5, 0, 4));
    // A node attached after the last read, below a cached ancestor.
    auto* group = new hpsSeparator;
    group->setPosition(hpsPoint(0, 1, 0));
    root.addChild(group);
    auto* leaf = new hpsSphere;
    group->addChild(leaf);
    // The new nodes must pick up the root's scale and position: 2 * (0, 1, 0) + (5, 0, 0).
    EXPECT_EQ(leaf->getCumulativeTransform().getTranslation(), hpsPoint(5, 2, 0));
    root.removeChild(group);
    // Detaching the group must reach the leaf's cached transform as well, leaving only the group's
    // own position.
    EXPECT_EQ(leaf->getCumulativeTransform().getTranslation(), hpsPoint(0, 1, 0));
    // Once removed, the group is no longer the root's to delete. Deleting it takes the leaf along.
    delete group;
}

TEST(Transform, CloneCopiesTheTransformation) {
    hpsTransform t;
    t.setCenter(hpsPoint(1, 1, 1));
    t.setRotate(hpsVector(0, 1, 0), 0.5);
    t.setScale(2);
    t.setPosition(hpsPoint(3, 2, 1));
    t.setName("t");
    std::unique_ptr<hpsNode> copy(t.Clone());
    auto* c = copy->AsTransform();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getName(), hpsNodeName("t"));
    EXPECT_EQ(c->getPosition(), t.getPosition());
    // The copy must hold parts of its own: changing its scale leaves the original at 2.
    c->setScale(5);
    EXPECT_EQ(t.getScale(), 2.0);
    EXPECT_EQ(t.getScaleFactor(), hpsPoint(2, 2, 2));
}

} // namespace
