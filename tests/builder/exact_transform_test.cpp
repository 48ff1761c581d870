// hps_VRO_ExactTransforms: every mesh corner, in world coordinates through
// the host's cumulative transforms, must be where VRML97's transform chain
// (T C R SR S -SR -C, composed here on its own, independently of the
// library) puts the file's point.  The cases build the file text and the
// expected chain from the same numbers.  Primitives keep their kind where
// the scale keeps their shape and become meshes where it does not; records
// and the default read are checked beside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

// ---------------------------------------------------------------------------
// VRML97's transform, composed by the test

struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Affine operator*(const Affine& o) const {
        Affine out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k) v += m[r][k] * o.m[k][c];
                out.m[r][c] = v + (c == 3 ? m[r][3] : 0.0);
            }
        return out;
    }
    hpsPoint operator()(const hpsPoint& p) const {
        double out[3];
        for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
        return hpsPoint(out[0], out[1], out[2]);
    }
};

Affine translate(const hpsPoint& t) {
    Affine a;
    a.m[0][3] = t.x;
    a.m[1][3] = t.y;
    a.m[2][3] = t.z;
    return a;
}

Affine scale(const hpsPoint& s) {
    Affine a;
    a.m[0][0] = s.x;
    a.m[1][1] = s.y;
    a.m[2][2] = s.z;
    return a;
}

// Axis-angle to a matrix by the quaternion, not Rodrigues' formula.
Affine rotate(const double (&r)[4]) {
    const double n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    Affine a;
    if (n == 0.0) return a;
    const double h = r[3] / 2, s = std::sin(h) / n;
    const double w = std::cos(h), x = r[0] * s, y = r[1] * s, z = r[2] * s;
    const double q[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[i][j] = q[i][j];
    return a;
}

struct VrmlTransform {
    hpsPoint translation, center;
    double rotation[4] = {0, 0, 1, 0};
    hpsPoint scale{1, 1, 1};
    double scaleOrientation[4] = {0, 0, 1, 0};

    Affine matrix() const {
        const double back[4] = {scaleOrientation[0], scaleOrientation[1], scaleOrientation[2], -scaleOrientation[3]};
        return translate(translation) * translate(center) * rotate(rotation) * rotate(scaleOrientation) *
               hpsbuildertest::scale(scale) * rotate(back) *
               translate(hpsPoint(-center.x, -center.y, -center.z));
    }
    std::string fields() const {
        std::ostringstream os;
        os.precision(17);
        os << "translation " << translation << " center " << center << " rotation " << rotation[0] << " "
           << rotation[1] << " " << rotation[2] << " " << rotation[3] << " scale " << scale << " scaleOrientation "
           << scaleOrientation[0] << " " << scaleOrientation[1] << " " << scaleOrientation[2] << " "
           << scaleOrientation[3];
        return os.str();
    }
};

VrmlTransform scaled(double x, double y, double z) {
    VrmlTransform t;
    t.scale = hpsPoint(x, y, z);
    return t;
}

VrmlTransform turned(double ax, double ay, double az, double angle, hpsPoint translation = hpsPoint()) {
    VrmlTransform t;
    t.rotation[0] = ax;
    t.rotation[1] = ay;
    t.rotation[2] = az;
    t.rotation[3] = angle;
    t.translation = translation;
    return t;
}

// A closed unit cube with one corner at (0.5, 0.25, 0): twelve triangles.
const std::vector<hpsPoint> kCubePoints = {{0.5, 0.25, 0}, {1.5, 0.25, 0}, {1.5, 1.25, 0}, {0.5, 1.25, 0},
                                           {0.5, 0.25, 1}, {1.5, 0.25, 1}, {1.5, 1.25, 1}, {0.5, 1.25, 1}};
const char kCubeFaces[] = "0 3 2 -1 0 2 1 -1 4 5 6 -1 4 6 7 -1 0 1 5 -1 0 5 4 -1 "
                          "2 3 7 -1 2 7 6 -1 1 2 6 -1 1 6 5 -1 0 4 7 -1 0 7 3 -1";

std::string cubeShape() {
    std::ostringstream os;
    os << "Shape { geometry IndexedFaceSet { coord Coordinate { point [";
    for (const hpsPoint& p : kCubePoints) os << " " << p << ",";
    os << " ] } coordIndex [ " << kCubeFaces << " ] } }";
    return os.str();
}

// `chain` as nested Transforms, outermost first, around `inner`.
std::string nested(const std::vector<VrmlTransform>& chain, const std::string& inner) {
    std::string text = inner;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        text = "Transform { " + it->fields() + " children [ " + text + " ] }";
    return text;
}

Affine compose(const std::vector<VrmlTransform>& chain) {
    Affine a;
    for (const VrmlTransform& t : chain) a = a * t.matrix();
    return a;
}

// The world position of every corner of every triangle of `mesh`.
std::vector<hpsPoint> worldCorners(const hpsTriPolyMeshHaptic& mesh) {
    const hpsTransformMatrix& world = mesh.getCumulativeTransform();
    std::vector<hpsPoint> out;
    const hpsTriPolyMesh& m = *mesh.getMesh();
    for (int t = 0; t < m.getNumTriPolys(); ++t)
        for (int c = 0; c < 3; ++c) out.push_back(world.transformPoint(*m.getTriPoly(t)->getVertex(c)));
    return out;
}

double distance(const hpsPoint& a, const hpsPoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Signed volume of a mesh's world triangles.
double volume(const hpsTriPolyMeshHaptic& mesh) {
    const std::vector<hpsPoint> p = worldCorners(mesh);
    double v = 0;
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
        const hpsPoint &a = p[i], &b = p[i + 1], &c = p[i + 2];
        v += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
    return v;
}

// The corners the file's cube has under `chain`, in the mesh's triangle order.
void expectCubeUnder(const hpsTriPolyMeshHaptic* mesh, const Affine& chain, const std::string& what) {
    ASSERT_NE(mesh, nullptr) << what;
    const hpsTriPolyMesh& m = *mesh->getMesh();
    ASSERT_EQ(m.getNumTriPolys(), 12) << what;
    const std::vector<hpsPoint> corners = worldCorners(*mesh);
    for (int t = 0; t < m.getNumTriPolys(); ++t)
        for (int c = 0; c < 3; ++c) {
            const hpsPoint expected = chain(kCubePoints[static_cast<std::size_t>(m.getTriPoly(t)->getVertex(c)->getId())]);
            EXPECT_LT(distance(corners[static_cast<std::size_t>(t * 3 + c)], expected), 1e-9)
                << what << ": triangle " << t << " corner " << c;
        }
}

struct ChainCase {
    const char* name;
    std::vector<VrmlTransform> chain;
};

class ExactChains : public testing::TestWithParam<ChainCase> {};

TEST_P(ExactChains, MeshCornersLieWhereTheTransformsPutThem) {
    const ChainCase& c = GetParam();
    const Affine expected = compose(c.chain);
    const ReadResult r = readText("#VRML V2.0 utf8\n" + nested(c.chain, cubeShape()) + "\n", hps_VRO_ExactTransforms);
    ASSERT_TRUE(r.root) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out, ""); // no console line about scaleOrientation either
    expectCubeUnder(findMesh(r.root.get()), expected, c.name);
    // The unit cube's volume is the chain's determinant.
    const auto& m = expected.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(volume(*findMesh(r.root.get())), det, 1e-9 * std::fabs(det));
    // The separators stay, one per Transform.
    int depth = 0;
    for (const hpsNode* n = r.root.get(); const auto* s = dynamic_cast<const hpsSeparator*>(n);
         n = s->getNumChildren() ? s->getChild(0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, static_cast<int>(c.chain.size()) + 1);
}

std::string chainName(const testing::TestParamInfo<ChainCase>& info) { return info.param.name; }

VrmlTransform withCenter(VrmlTransform t, hpsPoint c) {
    t.center = c;
    return t;
}

VrmlTransform withOrientation(VrmlTransform t, double ax, double ay, double az, double angle) {
    t.scaleOrientation[0] = ax;
    t.scaleOrientation[1] = ay;
    t.scaleOrientation[2] = az;
    t.scaleOrientation[3] = angle;
    return t;
}

VrmlTransform with(VrmlTransform t, const VrmlTransform& parts) {
    t.translation = parts.translation;
    for (int i = 0; i < 4; ++i) t.rotation[i] = parts.rotation[i];
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, ExactChains,
    testing::Values(
        ChainCase{"NonUniformScale", {scaled(3, 1, 1)}},
        ChainCase{"ScaleWithCenterRotationAndTranslation",
                  {with(withCenter(scaled(3.85, 1.25, 0.075), {1, 2, 3}), turned(0, 1, 0, 0.4, {5, -1, 2}))}},
        ChainCase{"ScaleOrientation", {withOrientation(scaled(2, 1, 0.5), 1, 1, 0, 0.6)}},
        ChainCase{"NestedRotatedTransform", {scaled(2, 1, 1), turned(0, 0, 1, 0.7853981633974483, {1, 1, 0})}},
        ChainCase{"ThreeDeepWithUniformScaleBetween",
                  {turned(1, 0, 0, 0.3, {0, 0, 4}), scaled(1, 4, 2), scaled(0.5, 0.5, 0.5),
                   with(withCenter(scaled(1, 2, 3), {0.5, 0.5, 0.5}), turned(1, 2, 3, 1.1, {0, 1, 0}))}},
        ChainCase{"MirroringScale", {scaled(-1, 1, 1), turned(0, 1, 0, 0.5, {2, 0, 0})}},
        ChainCase{"UniformScaleStaysOnTheSeparator", {scaled(2, 2, 2)}}),
    chainName);

// Without the bit the scale is the mean, as before, with its record.
TEST(ExactTransforms, DefaultReadKeepsTheMeanAndItsRecords) {
    const std::string text =
        "#VRML V2.0 utf8\n" + nested({withOrientation(scaled(3, 1, 1), 0, 0, 1, 0.5)}, cubeShape()) + "\n";
    const ReadResult r = readText(text);
    EXPECT_EQ(r.summary, "Sep[Sep s(1.66667)[Mesh(v8 t12)]]");
    EXPECT_EQ(r.errors, "NonUniformScaleOnNonLeaf@2:; ScaleOrientationNotSupported@2:");
    const ReadResult exact = readText(text, hps_VRO_ExactTransforms);
    EXPECT_EQ(exact.summary, "Sep[Sep[Mesh(v8 t12)]]");
    EXPECT_EQ(exact.errors, "");
}

// A scale field given twice, or after the scaleOrientation, or before the
// children: field order carries no meaning, the last value holds.
TEST(ExactTransforms, FieldOrderAndRepeatsDoNotMatter) {
    const std::string text = "#VRML V2.0 utf8\nTransform { children [ " + cubeShape() +
                             " ] scale 5 5 5 scaleOrientation 0 1 0 0.5 scale 1 2 3 }\n";
    const ReadResult r = readText(text, hps_VRO_ExactTransforms);
    ASSERT_TRUE(r.root);
    expectCubeUnder(findMesh(r.root.get()), compose({withOrientation(scaled(1, 2, 3), 0, 1, 0, 0.5)}), "last");
}

// A DEF'd Transform and its USE under other transforms: each copy is baked
// where it stands.
TEST(ExactTransforms, UseCopiesAreBakedWhereTheyStand) {
    const VrmlTransform inner = with(scaled(1, 2, 1), turned(0, 0, 1, 0.3, {1, 0, 0}));
    const VrmlTransform second = with(scaled(4, 1, 1), turned(0, 1, 0, 1.2, {0, 5, 0}));
    const VrmlTransform third = turned(1, 0, 0, 0.9, {-3, 0, 0});
    const std::string text = "#VRML V2.0 utf8\nDEF A " + nested({inner}, cubeShape()) + "\n" +
                             nested({second}, "USE A") + "\n" + nested({third}, "USE A") + "\n";
    const ReadResult r = readText(text, hps_VRO_ExactTransforms);
    ASSERT_TRUE(r.root) << r.errors;
    expectCubeUnder(findMesh(r.root.get(), 0), compose({inner}), "DEF");
    expectCubeUnder(findMesh(r.root.get(), 1), compose({second, inner}), "first USE");
    expectCubeUnder(findMesh(r.root.get(), 2), compose({third, inner}), "second USE");
    // Each mesh has a record of its own, the copies' pointing at the copies.
    ASSERT_EQ(hpsVRMLGetNumMeshOrigins(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hpsVRMLGetMeshOrigin(i).shape, findMesh(r.root.get(), i));
}

// An inlined file's Transforms are baked under the holding file's, and a
// USE of the Inline is baked where it stands, its copied content included.
TEST(ExactTransforms, InlinedFilesAndTheirCopiesAreBakedWhereTheyStand) {
    const VrmlTransform inner = with(scaled(1, 3, 1), turned(1, 0, 0, 0.4, {0, 1, 0}));
    const VrmlTransform outer = with(scaled(2, 1, 1), turned(0, 0, 1, 0.2, {1, 0, 0}));
    const VrmlTransform other = with(scaled(1, 1, 5), turned(0, 1, 0, 0.7, {0, 0, 9}));
    const std::string child = testing::TempDir() + "hps_exact_child.wrl";
    {
        std::ofstream out(child);
        out << "#VRML V2.0 utf8\n" << nested({inner}, cubeShape()) << "\n";
    }
    const std::string text = "#VRML V2.0 utf8\n" + nested({outer}, "DEF I Inline { url \"" + child + "\" }") + "\n" +
                             nested({other}, "USE I") + "\n";
    const ReadResult r = readText(text, hps_VRO_ExactTransforms | hps_VRO_Inline);
    ASSERT_TRUE(r.root) << r.errors;
    EXPECT_EQ(r.errors, "");
    expectCubeUnder(findMesh(r.root.get(), 0), compose({outer, inner}), "inlined");
    expectCubeUnder(findMesh(r.root.get(), 1), compose({other, inner}), "copy of the Inline");
    std::remove(child.c_str());
}

// Normals go by the inverse transpose, normalised: under scale 1 2 1 the
// normal (1 1 0)/sqrt2 of a plane x + y = c becomes (2 1 0)/sqrt5.
TEST(ExactTransforms, NormalsFollowTheInverseTranspose) {
    const std::string face = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 0, 0 1 0, 0 1 1 ] } "
                             "coordIndex [ 0 1 2 ] normal Normal { vector [ 0.70710678118654752 0.70710678118654752 0 ] }"
                             " normalPerVertex FALSE } }";
    for (unsigned options : {unsigned(hps_VRO_ExactTransforms), unsigned(hps_VRO_ExactTransforms | hps_VRO_Polygons)}) {
        const ReadResult r = readText("#VRML V2.0 utf8\n" + nested({scaled(1, 2, 1)}, face) + "\n", options);
        const hpsTriPolyMeshHaptic* mesh = findMesh(r.root.get());
        ASSERT_NE(mesh, nullptr);
        const hpsPolyProperty* p =
            mesh->getMesh()->getTriPoly(0)->getPropertyContainer().getPropertyPoly(hpsNormalPolyProperty::s_Id);
        ASSERT_NE(p, nullptr);
        hpsPoint n;
        ASSERT_TRUE(p->getPoint3DValue(n));
        EXPECT_LT(distance(n, hpsPoint(2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0)), 1e-12) << options;
        // And it is perpendicular to the baked face.
        const std::vector<hpsPoint> c = worldCorners(*mesh);
        const hpsPoint e(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
        EXPECT_NEAR(n.x * e.x + n.y * e.y + n.z * e.z, 0.0, 1e-12);
    }
}

// ---------------------------------------------------------------------------
// Primitives

struct PrimitiveCase {
    const char* name;
    const char* geometry;
    VrmlTransform transform;
    const char* summary; // the scene with the bit
};

class ExactPrimitives : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(ExactPrimitives, KeepTheirKindWhereTheScaleKeepsTheirShape) {
    const PrimitiveCase& c = GetParam();
    const std::string text =
        "#VRML V2.0 utf8\n" + nested({c.transform}, std::string("DEF P Shape { geometry ") + c.geometry + " }") + "\n";
    const ReadResult r = readText(text, hps_VRO_ExactTransforms);
    EXPECT_EQ(r.summary, c.summary);
    EXPECT_EQ(r.errors, "");
}

std::string primitiveName(const testing::TestParamInfo<PrimitiveCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Primitives, ExactPrimitives,
    testing::Values(
        PrimitiveCase{"BoxAxisAligned", "Box { size 2 4 6 }", scaled(3, 1, 0.5), "Sep[Sep[Box(6 4 3)]]"},
        PrimitiveCase{"BoxMirrored", "Box { }", scaled(-1, 2, 1), "Sep[Sep[Box(2 4 2)]]"},
        PrimitiveCase{"BoxTurnedByScaleOrientation", "Box { }", withOrientation(scaled(1, 2, 1), 0, 0, 1, 0.5),
                      "Sep[Sep[Mesh(v8 t12)]]"},
        PrimitiveCase{"BoxQuarterTurnedScaleOrientation", "Box { }",
                      withOrientation(scaled(1, 2, 3), 0, 0, 1, 1.5707963267948966), "Sep[Sep[Box(4 2 6)]]"},
        PrimitiveCase{"CylinderEqualAcross", "Cylinder { radius 1 height 2 }", scaled(2, 3, 2),
                      "Sep[Sep[Cyl(2 6 3.60555)]]"},
        PrimitiveCase{"CylinderSquashed", "Cylinder { }", scaled(2, 1, 1), "Sep[Sep[Mesh(v32 t60)]]"},
        PrimitiveCase{"ConeEqualAcross", "Cone { bottomRadius 1 height 2 }", scaled(0.5, 2, 0.5),
                      "Sep[Sep[Cone(0.5 4 2.01556)]]"},
        PrimitiveCase{"ConeSquashed", "Cone { }", scaled(1, 1, 3), "Sep[Sep[Mesh(v17 t30)]]"},
        PrimitiveCase{"SphereStretched", "Sphere { }", scaled(1, 2, 1), "Sep[Sep[Mesh(v114 t224)]]"},
        PrimitiveCase{"SphereUniformUnderNonUniformTurn", "Sphere { radius 2 }",
                      withOrientation(scaled(3, 3, 3), 1, 0, 0, 0.5), "Sep[Sep s(3)[Sphere(2 2)]]"}),
    primitiveName);

// A distorted primitive's mesh keeps its DEF name, has a record of its own,
// is closed and wound outwards, and its corners lie on the scaled surface.
TEST(ExactTransforms, DistortedSphereIsAClosedMeshOnTheEllipsoid) {
    const std::string text = "#VRML V2.0 utf8\n" +
                             nested({with(scaled(1, 2, 3), turned(0, 1, 0, 0.25, {1, 2, 3}))},
                                    "Shape { geometry DEF Ball Sphere { radius 2 } }") +
                             "\n";
    const ReadResult r = readText(text, hps_VRO_ExactTransforms);
    const hpsTriPolyMeshHaptic* mesh = findMesh(r.root.get());
    ASSERT_NE(mesh, nullptr) << r.summary;
    EXPECT_EQ(mesh->getName(), hpsNodeName("Ball"));
    ASSERT_EQ(hpsVRMLGetNumMeshOrigins(), 1);
    const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(0);
    EXPECT_EQ(o.shape, mesh);
    EXPECT_EQ(o.primitives, 224);
    EXPECT_EQ(o.triangleFaces + o.polygons + o.grids, 0);
    // Each corner, taken back through the Transform's rotation and
    // translation, lies on x^2/2^2 + y^2/4^2 + z^2/6^2 = 1.
    const Affine back = rotate({0, 1, 0, -0.25}) * translate(hpsPoint(-1, -2, -3));
    for (const hpsPoint& w : worldCorners(*mesh)) {
        const hpsPoint p = back(w);
        EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y / 16 + p.z * p.z / 36, 1.0, 1e-9);
    }
    // The tessellated sphere's volume, scaled by 6, and positive.
    const double unit = volume(*mesh) / 6 / 8;
    EXPECT_GT(unit, 0.9 * 4.18879);
    EXPECT_LT(unit, 4.18879);
}

// Every primitive's mesh, unscaled, is closed and wound outwards: positive
// volume below the primitive's own.
TEST(ExactTransforms, TessellatedPrimitivesAreClosedAndOutward) {
    struct Row {
        const char* geometry;
        double exact; // the primitive's own volume
    };
    for (const Row& row : {Row{"Box { size 1 2 3 }", 6.0}, Row{"Cylinder { radius 1 height 2 }", 2 * M_PI},
                           Row{"Cone { bottomRadius 1 height 3 }", M_PI}, Row{"Sphere { radius 1 }", 4 * M_PI / 3}}) {
        // A scale along a slanted axis: every primitive becomes a mesh.
        const std::string text = "#VRML V2.0 utf8\n" +
                                 nested({withOrientation(scaled(1, 1, 1.5), 1, 1, 1, 0.5)},
                                        std::string("Shape { geometry ") + row.geometry + " }") +
                                 "\n";
        const ReadResult r = readText(text, hps_VRO_ExactTransforms);
        const hpsTriPolyMeshHaptic* mesh = findMesh(r.root.get());
        ASSERT_NE(mesh, nullptr) << row.geometry << ": " << r.summary;
        const double v = volume(*mesh) / 1.5;
        EXPECT_GT(v, 0.85 * row.exact) << row.geometry;
        EXPECT_LT(v, row.exact * (1 + 1e-12)) << row.geometry;
    }
}

} // namespace
} // namespace hpsbuildertest
