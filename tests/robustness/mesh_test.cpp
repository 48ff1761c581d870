// Face sets that lie: indices far outside the point list or negative, a
// million faces that are not triangles, and normal lists shorter than what
// their indices name.  No index may reach outside a list (the sanitizer
// build would see it); only what is valid becomes a triangle or a normal.
#include <gtest/gtest.h>

#include <string>

#include "Robustness.h"

namespace {

using hpscorpus::Outcome;
using hpsrobust::describeRecords;

const std::string kHeader = "#VRML V2.0 utf8\n";
const std::string kSquare = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";

std::string faceSet(const std::string& fields) {
    return kHeader + "Shape { geometry IndexedFaceSet {\n" + fields + "\n} }\n";
}

const hpsTriPolyMesh* onlyMesh(const Outcome& o) {
    if (!o.root || o.root->getNumChildren() != 1) return nullptr;
    auto* node = dynamic_cast<const hpsTriPolyMeshHaptic*>(o.root->getChild(0));
    return node ? node->getMesh() : nullptr;
}

struct IndexRow {
    const char* name;
    const char* coordIndex;
    int triangles;       // made of the valid faces
    const char* errors;  // records, by kind
};

const IndexRow kIndexRows[] = {
    {"Valid", "0 1 2 -1 0 2 3 -1", 2, "-"},
    {"BeyondThePoints", "0 1 4 -1 0 2 3 -1 7 8 9 -1", 1, "-"},
    {"FarBeyond", "0 1 2000000000 -1 2147483647 0 1 -1 0 2 3", 1, "-"},
    {"Negative", "-2 0 1 -1 -2147483648 1 2 -1 -5 -6 -7 -1 0 1 2", 1, "-"},
    {"OutsideInt", "0 1 2147483648 -1 0 1 -2147483649 -1 0 2 3 -1", 1, "FieldConversionFailure:2"},
    {"OnlyMinusOnes", "-1 -1 -1 -1", 0, "-"},
    {"RepeatedCorners", "0 0 0 -1 1 1 2 -1", 2, "-"},
    {"HexIsItsLeadingZero", "0x7fffffff 1 2 -1", 1, "-"},
};

class CoordIndexRows : public testing::TestWithParam<IndexRow> {};

TEST_P(CoordIndexRows, OnlyFacesOfExistingVerticesBecomeTriangles) {
    const IndexRow& row = GetParam();
    const Outcome o = hpsrobust::readText(faceSet(kSquare + "coordIndex [ " + row.coordIndex + " ]"));
    const hpsTriPolyMesh* mesh = onlyMesh(o);
    ASSERT_TRUE(mesh) << describeRecords(o);
    EXPECT_EQ(4, mesh->getNumVertices());
    EXPECT_EQ(row.triangles, mesh->getNumTriPolys());
    EXPECT_EQ(row.errors, hpscorpus::errorText(o.errors)) << describeRecords(o);
    for (int i = 0; i < mesh->getNumTriPolys(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(mesh->getTriPoly(i)->getVertex(k)) << i;
}

INSTANTIATE_TEST_SUITE_P(Indices, CoordIndexRows, testing::ValuesIn(kIndexRows),
                         [](const testing::TestParamInfo<IndexRow>& info) { return info.param.name; });

TEST(Faces, AMillionQuadsAreDroppedAndCountedInOneWarning) {
    std::string text = faceSet(kSquare + "coordIndex [\n");
    text.erase(text.size() - 4); // reopen the face set: drop "\n} }\n"
    text.reserve(text.size() + 11 * 1000000 + 16);
    for (int i = 0; i < 1000000; ++i) text += "0 1 2 3 -1\n";
    text += "] } }\n";
    hpsrobust::TempFile file(text);
    testing::internal::CaptureStderr();
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(file.path().c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(root);
    EXPECT_EQ(0, hpsVRMLGetNumErrors());
    EXPECT_EQ("WARNING: Ignored 1000000/1000000 non-triangle faces in IndexedFaceSet.\n", err);
    auto* node = dynamic_cast<hpsTriPolyMeshHaptic*>(root->getChild(0));
    ASSERT_TRUE(node);
    EXPECT_EQ(4, node->getMesh()->getNumVertices());
    EXPECT_EQ(0, node->getMesh()->getNumTriPolys());
    hpsReadVRMLFile(nullptr);
}

TEST(Faces, IndicesWithoutAnyPointsMakeNoTriangles) {
    const Outcome o = hpsrobust::readText(faceSet("coordIndex [ 0 1 2 -1 3 4 5 -1 ]"));
    const hpsTriPolyMesh* mesh = onlyMesh(o);
    ASSERT_TRUE(mesh) << describeRecords(o);
    EXPECT_EQ(0, mesh->getNumVertices());
    EXPECT_EQ(0, mesh->getNumTriPolys());
}

// Normals fewer than the indices name, in each of the four ways normals are
// given: per face or per corner, with or without normalIndex.
struct NormalRow {
    const char* name;
    const char* fields;
    int triangles;
    int faceNormals;   // triangles with a normal of their own
    int cornerNormals; // corners with a normal
};

const NormalRow kNormalRows[] = {
    // Three triangles, one normal: only the first triangle gets it.
    {"PerFaceWithoutIndex", "normalPerVertex FALSE normal Normal { vector [ 0 0 1 ] }", 3, 1, 0},
    // Normal faces naming normals 0, 5 and -3 of two.
    {"PerFaceIndexBeyond",
     "normalPerVertex FALSE normal Normal { vector [ 0 0 1, 1 0 0 ] } normalIndex [ 0 -1 5 -1 -3 -1 ]", 3, 1, 0},
    // Corner normals looked up by vertex index 0..3, with two normals.
    {"PerCornerWithoutIndex", "normal Normal { vector [ 0 0 1, 1 0 0 ] }", 3, 0, 4},
    // Corner normals by normalIndex, some far out and negative.
    {"PerCornerIndexBeyond",
     "normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 -1 0 9 0 -1 2147483647 -7 0 -1 ]", 3, 0, 6},
    // A one-entry normal face where three corners are needed.
    {"PerCornerFaceOfOne", "normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 -1 0 0 0 -1 0 -1 ]", 3, 0, 3},
    // An empty normal list with indices.
    {"NoVectorsButIndices", "normal Normal { vector [ ] } normalIndex [ 0 1 2 -1 ]", 3, 0, 0},
};

class ShortNormals : public testing::TestWithParam<NormalRow> {};

TEST_P(ShortNormals, OnlyExistingNormalsAreAttached) {
    const NormalRow& row = GetParam();
    const Outcome o = hpsrobust::readText(
        faceSet(kSquare + "coordIndex [ 0 1 2 -1 0 2 3 -1 1 2 3 -1 ]\n" + row.fields));
    const hpsTriPolyMesh* mesh = onlyMesh(o);
    ASSERT_TRUE(mesh) << describeRecords(o);
    EXPECT_EQ("-", hpscorpus::errorText(o.errors)) << describeRecords(o);
    ASSERT_EQ(row.triangles, mesh->getNumTriPolys());
    const int kind = hpsNormalPolyProperty::s_Id;
    int face = 0, corner = 0;
    for (int i = 0; i < mesh->getNumTriPolys(); ++i) {
        const hpsPolyPropertyContainer& p = mesh->getTriPoly(i)->getPropertyContainer();
        face += p.getPropertyPoly(kind) != nullptr;
        corner += (p.getPropertyV1(kind) != nullptr) + (p.getPropertyV2(kind) != nullptr) +
                  (p.getPropertyV3(kind) != nullptr);
    }
    EXPECT_EQ(row.faceNormals, face);
    EXPECT_EQ(row.cornerNormals, corner);
}

INSTANTIATE_TEST_SUITE_P(Normals, ShortNormals, testing::ValuesIn(kNormalRows),
                         [](const testing::TestParamInfo<NormalRow>& info) { return info.param.name; });

} // namespace
