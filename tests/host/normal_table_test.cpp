// A mesh's normal table, and triangles whose property containers refer to
// it by index: what the getters give, what setting, copying and deleting do
// to such a container, and what the table costs.
#include <hpsHAPTOS.h>

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kAuto = hpsTriPolyMesh::kAutoId;
const int& kNormal = hpsNormalPolyProperty::s_Id;

hpsPoint valueOf(const hpsPolyProperty* p) {
    hpsPoint v(-7, -7, -7);
    if (p) p->getPoint3DValue(v);
    return v;
}

// The four slots of a container: each normal's table index, -1 for none,
// or -2 for a normal that is no entry of `table`'s table.
std::vector<int> slotIndices(const hpsTriPolyMesh& table, const hpsPolyPropertyContainer& c) {
    std::vector<int> out;
    for (hpsPolyProperty* p : {c.getPropertyV1(kNormal), c.getPropertyV2(kNormal), c.getPropertyV3(kNormal),
                               c.getPropertyPoly(kNormal)}) {
        int index = p ? -2 : -1;
        for (int i = 0; p && i < table.getNumNormals(); ++i)
            if (table.getNormal(i) == p) index = i;
        out.push_back(index);
    }
    return out;
}

// Four vertices (ids 0..3, or 10, 11, 12, 13 when `sparse`), two triangles
// and normals (i, 0, 0) for i = 0 .. normals-1.
void smallMesh(hpsTriPolyMesh& m, int normals, bool sparse = false) {
    for (int i = 0; i < 4; ++i) m.createVertex(hpsPoint(i, i % 2, 0), sparse ? 10 + i : kAuto);
    const int base = sparse ? 10 : 0;
    m.createTriPoly(base + 0, base + 1, base + 2, kAuto);
    m.createTriPoly(base + 3, base + 2, base + 1, kAuto);
    for (int i = 0; i < normals; ++i) EXPECT_EQ(m.addNormal(hpsPoint(i, 0, 0)), i);
}

TEST(NormalTable, KeepsNormalsInOrderAndKnowsTheirIndices) {
    hpsTriPolyMesh m;
    EXPECT_EQ(m.getNumNormals(), 0);
    EXPECT_EQ(m.getNormal(0), nullptr);
    m.reserveNormals(3);
    smallMesh(m, 5);
    ASSERT_EQ(m.getNumNormals(), 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(m.getNormal(i), nullptr);
        EXPECT_EQ(m.getNormal(i)->getKindId(), kNormal);
        EXPECT_EQ(valueOf(m.getNormal(i)), hpsPoint(i, 0, 0));
    }
    EXPECT_EQ(m.getNormal(-1), nullptr);
    EXPECT_EQ(m.getNormal(5), nullptr);
    // Entries never move as the table grows.
    const hpsNormalPolyProperty* first = m.getNormal(0);
    for (int i = 5; i < 100000; ++i) m.addNormal(hpsPoint(i, 0, 0));
    EXPECT_EQ(m.getNormal(0), first);
    EXPECT_EQ(valueOf(m.getNormal(99999)), hpsPoint(99999, 0, 0));
}

// How a triangle refers to the table, and the table index each slot gives.
struct ReferRow {
    const char* name;
    bool sparse;   // vertex ids 10..13 instead of 0..3
    int how;       // 0 corners n1 n2 n3, 1 face n1, 2 by vertex
    int n1, n2, n3;
    std::vector<int> first, second; // slotIndices of the two triangles
};

std::ostream& operator<<(std::ostream& os, const ReferRow& r) { return os << r.name; }

class ReferTest : public ::testing::TestWithParam<ReferRow> {};

TEST_P(ReferTest, GettersGiveTheTableEntries) {
    const ReferRow& r = GetParam();
    hpsTriPolyMesh m;
    smallMesh(m, 3, r.sparse);
    for (int t = 0; t < 2; ++t) {
        hpsTriPoly* tri = m.getTriPoly(t);
        if (r.how == 0) m.setCornerNormals(tri, r.n1 + t, r.n2 + t, r.n3 + t);
        if (r.how == 1) m.setFaceNormal(tri, r.n1 + t);
        if (r.how == 2) m.setCornerNormalsByVertex(tri);
    }
    EXPECT_EQ(slotIndices(m, m.getTriPoly(0)->getPropertyContainer()), r.first);
    EXPECT_EQ(slotIndices(m, m.getTriPoly(1)->getPropertyContainer()), r.second);
    // Only normals are there.
    EXPECT_EQ(m.getTriPoly(0)->getPropertyContainer().getPropertyV1(kNormal + 1000), nullptr);
    EXPECT_EQ(m.getTriPoly(0)->getPropertyContainer().getPropertyPoly(kNormal + 1000), nullptr);
    // An index names a normal when the getter asks: one added later is found.
    for (int i = 3; i < 20; ++i) m.addNormal(hpsPoint(i, 0, 0));
    for (int t = 0; t < 2; ++t)
        for (int index : slotIndices(m, m.getTriPoly(t)->getPropertyContainer())) EXPECT_NE(index, -2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReferTest,
    ::testing::Values(ReferRow{"Corners", false, 0, 0, 1, 2, {0, 1, 2, -1}, {1, 2, -1, -1}},
                      ReferRow{"CornersWithNoneAndNegative", false, 0, -1, 2, 7, {-1, 2, -1, -1}, {0, -1, -1, -1}},
                      ReferRow{"Face", false, 1, 2, 0, 0, {-1, -1, -1, 2}, {-1, -1, -1, -1}},
                      ReferRow{"FaceNegative", false, 1, -5, 0, 0, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
                      ReferRow{"ByVertex", false, 2, 0, 0, 0, {0, 1, 2, -1}, {-1, 2, 1, -1}},
                      ReferRow{"ByVertexIdsBeyondTheTable", true, 2, 0, 0, 0, {-1, -1, -1, -1}, {-1, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormalTable, ReferringAgainReplacesWhatTheContainerHeld) {
    int kinds[3] = {0, 1, 2};
    for (int before : kinds)
        for (int after : kinds) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
            hpsTriPolyMesh m;
            smallMesh(m, 4);
            hpsTriPoly* t = m.getTriPoly(0);
            t->getPropertyContainer().setPropertyV2(new hpsNormalPolyProperty(hpsPoint(9, 9, 9)));
            auto refer = [&](int how) {
                if (how == 0) m.setCornerNormals(t, 3, 2, 1);
                if (how == 1) m.setFaceNormal(t, 3);
                if (how == 2) m.setCornerNormalsByVertex(t);
            };
            refer(before);
            refer(after);
            const std::vector<int> expected[3] = {{3, 2, 1, -1}, {-1, -1, -1, 3}, {0, 1, 2, -1}};
            EXPECT_EQ(slotIndices(m, t->getPropertyContainer()), expected[after]);
        }
}

// Setting a slot of a container that refers to the table gives it copies
// of its own first: the other slots keep their values, the table is not
// touched, and a view handed out may be set again (it sets the copy).
TEST(NormalTable, SettingASlotGivesTheContainerItsOwnNormals) {
    hpsTriPolyMesh m;
    smallMesh(m, 4);
    hpsTriPoly* t = m.getTriPoly(0);
    m.setCornerNormals(t, 1, 1, 3);
    hpsPolyPropertyContainer& c = t->getPropertyContainer();
    c.setPropertyPoly(new hpsNormalPolyProperty(hpsPoint(0, 5, 0)));
    EXPECT_EQ(slotIndices(m, c), (std::vector<int>{-2, -2, -2, -2}));
    EXPECT_EQ(valueOf(c.getPropertyV1(kNormal)), hpsPoint(1, 0, 0));
    EXPECT_EQ(valueOf(c.getPropertyV2(kNormal)), hpsPoint(1, 0, 0));
    EXPECT_EQ(valueOf(c.getPropertyV3(kNormal)), hpsPoint(3, 0, 0));
    EXPECT_EQ(valueOf(c.getPropertyPoly(kNormal)), hpsPoint(0, 5, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(valueOf(m.getNormal(i)), hpsPoint(i, 0, 0));

    hpsTriPoly* u = m.getTriPoly(1);
    m.setCornerNormalsByVertex(u);
    hpsPolyPropertyContainer& d = u->getPropertyContainer();
    d.setPropertyV1(d.getPropertyV3(kNormal)); // corner 3 of vertex 1: normal 1
    EXPECT_EQ(valueOf(d.getPropertyV1(kNormal)), hpsPoint(1, 0, 0));
    EXPECT_EQ(valueOf(d.getPropertyV2(kNormal)), hpsPoint(2, 0, 0));
    EXPECT_EQ(d.getPropertyV1(kNormal), d.getPropertyV3(kNormal)); // one copy in both
    d.setPropertyV2(nullptr);
    EXPECT_EQ(d.getPropertyV2(kNormal), nullptr);
    EXPECT_EQ(m.getNumNormals(), 4);
}

// Copies are deep: a copied container has normals of its own, and a copied
// mesh refers to a table of its own; either outlives the original.
TEST(NormalTable, CopiesAreDeepAndIndependent) {
    auto original = std::make_unique<hpsTriPolyMesh>();
    smallMesh(*original, 4, true);
    original->setCornerNormals(original->getTriPoly(0), 3, -1, 0);
    original->setFaceNormal(original->getTriPoly(1), 2);
    hpsPolyPropertyContainer lone(original->getTriPoly(0)->getPropertyContainer());
    EXPECT_EQ(slotIndices(*original, lone), (std::vector<int>{-2, -1, -2, -1}));
    EXPECT_EQ(lone.getPropertyV1(kNormal) == lone.getPropertyV3(kNormal), false);

    auto node = std::make_unique<hpsTriPolyMeshHaptic>(new hpsTriPolyMesh);
    smallMesh(*node->getMesh(), 3);
    for (int t = 0; t < 2; ++t) node->getMesh()->setCornerNormalsByVertex(node->getMesh()->getTriPoly(t));
    std::unique_ptr<hpsNode> clone(node->Clone());
    const hpsTriPolyMesh& nodeCopy = *static_cast<hpsTriPolyMeshHaptic*>(clone.get())->getMesh();

    hpsTriPolyMesh copy(*original);
    EXPECT_EQ(copy.getNumNormals(), 4);
    EXPECT_EQ(slotIndices(copy, copy.getTriPoly(0)->getPropertyContainer()), (std::vector<int>{3, -1, 0, -1}));
    EXPECT_EQ(slotIndices(copy, copy.getTriPoly(1)->getPropertyContainer()), (std::vector<int>{-1, -1, -1, 2}));
    EXPECT_EQ(slotIndices(nodeCopy, nodeCopy.getTriPoly(1)->getPropertyContainer()),
              (std::vector<int>{-1, 2, 1, -1}));
    original.reset();
    node.reset();
    EXPECT_EQ(valueOf(lone.getPropertyV1(kNormal)), hpsPoint(3, 0, 0));
    EXPECT_EQ(valueOf(copy.getTriPoly(0)->getPropertyContainer().getPropertyV1(kNormal)), hpsPoint(3, 0, 0));
    EXPECT_EQ(valueOf(nodeCopy.getTriPoly(0)->getPropertyContainer().getPropertyV2(kNormal)), hpsPoint(1, 0, 0));
}

// A normal at every vertex costs its table entry and nothing per triangle;
// normals by index cost a small record per triangle, given back with it.
TEST(NormalTable, NormalsByVertexCostNoBytePerTriangle) {
    constexpr int n = 200;
    auto bare = std::make_unique<hpsTriPolyMesh>();
    auto byVertex = std::make_unique<hpsTriPolyMesh>();
    hostcount::reset();
    for (int j = 0; j < n * n; ++j) bare->createVertex(hpsPoint(j % n, j / n, 0), kAuto);
    for (int t = 0; t + 2 < n * n; ++t) bare->createTriPoly(t, t + 1, t + 2, kAuto);
    const std::size_t bareBytes = hostcount::totals().liveBytes;
    hostcount::reset();
    for (int j = 0; j < n * n; ++j) byVertex->createVertex(hpsPoint(j % n, j / n, 0), kAuto);
    for (int t = 0; t + 2 < n * n; ++t) byVertex->createTriPoly(t, t + 1, t + 2, kAuto);
    byVertex->reserveNormals(n * n);
    for (int j = 0; j < n * n; ++j) byVertex->addNormal(hpsPoint(0, 0, 1));
    for (int t = 0; t + 2 < n * n; ++t) byVertex->setCornerNormalsByVertex(byVertex->getTriPoly(t));
    const std::size_t withNormals = hostcount::totals().liveBytes;
    // The table's entries, and at most one chunk of table numbers.
    EXPECT_LE(withNormals - bareBytes, sizeof(hpsNormalPolyProperty) * n * n + 40000);
    EXPECT_EQ(valueOf(byVertex->getTriPoly(77)->getPropertyContainer().getPropertyV3(kNormal)), hpsPoint(0, 0, 1));
}

TEST(NormalTable, AddingThrowsWhenMemoryRunsOutAndKeepsTheTable) {
    hpsTriPolyMesh m;
    int added = 0;
    for (; added < 100; ++added) m.addNormal(hpsPoint(added, 0, 0));
    hostcount::failFrom(1);
    EXPECT_THROW(
        for (; added < 100000; ++added) m.addNormal(hpsPoint(added, 0, 0)), std::bad_alloc);
    hostcount::failNone();
    EXPECT_EQ(m.getNumNormals(), added);
    EXPECT_EQ(valueOf(m.getNormal(added - 1)), hpsPoint(added - 1, 0, 0));
    EXPECT_EQ(m.addNormal(hpsPoint(-1, 0, 0)), added);
}

} // namespace
