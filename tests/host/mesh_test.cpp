// Triangle meshes as the reader builds them and the writer walks them: vertex
// ids, triangles with bad ids, creation order and stable addresses, property
// ownership, deep copies, the spatial partition, the cost of a large mesh in
// heap blocks and bytes, and running out of memory.
#include <hpsHAPTOS.h>

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kAuto = hpsTriPolyMesh::kAutoId;

constexpr bool kPooledProperties = hostcount::kHostPools;

// A flat grid of n x n points, two triangles per square.
void buildGrid(hpsTriPolyMesh& mesh, int n, double z = 0.0) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) mesh.createVertex(hpsPoint(i, j, z), kAuto);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            mesh.createTriPoly(a, b, d, kAuto);
            mesh.createTriPoly(a, d, c, kAuto);
        }
}

// ---------------------------------------------------------------------------
// Vertex ids

TEST(MeshIds, AutoIdsNumberVerticesInCreationOrder) {
    hpsTriPolyMesh mesh;
    for (int i = 0; i < 100; ++i) {
        hpsVertex* v = mesh.createVertex(hpsPoint(i, 2 * i, 3 * i), kAuto);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getId(), i);
    }
    ASSERT_EQ(mesh.getNumVertices(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(mesh.getVertex(i)->getId(), i);
        EXPECT_EQ(*mesh.getVertex(i), hpsPoint(i, 2 * i, 3 * i));
        EXPECT_EQ(mesh.findVertex(i), mesh.getVertex(i));
    }
    EXPECT_EQ(mesh.getVertex(100), nullptr);
    EXPECT_EQ(mesh.getVertex(-1), nullptr);
    EXPECT_EQ(mesh.findVertex(100), nullptr);
}

TEST(MeshIds, ExplicitIdsAreKeptAndMustBeFree) {
    hpsTriPolyMesh mesh;
    EXPECT_NE(mesh.createVertex(hpsPoint(), 0), nullptr);
    EXPECT_NE(mesh.createVertex(hpsPoint(), 1), nullptr);
    EXPECT_EQ(mesh.createVertex(hpsPoint(), 0), nullptr); // taken while dense
    hpsVertex* far = mesh.createVertex(hpsPoint(7, 7, 7), 1000);
    ASSERT_NE(far, nullptr);
    hpsVertex* negative = mesh.createVertex(hpsPoint(-1, -1, -1), -5);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(mesh.createVertex(hpsPoint(), 1000), nullptr); // taken while sparse
    EXPECT_EQ(mesh.createVertex(hpsPoint(), 1), nullptr);
    EXPECT_EQ(mesh.getNumVertices(), 4);
    EXPECT_EQ(mesh.findVertex(1000), far);
    EXPECT_EQ(mesh.findVertex(-5), negative);
    EXPECT_EQ(mesh.findVertex(2), nullptr);
    // Creation order is kept whatever the ids.
    EXPECT_EQ(mesh.getVertex(2), far);
    EXPECT_EQ(mesh.getVertex(3), negative);
}

TEST(MeshIds, AutoIdsSkipIdsAlreadyTaken) {
    hpsTriPolyMesh mesh;
    mesh.createVertex(hpsPoint(), kAuto);              // 0
    mesh.createVertex(hpsPoint(), 3);                  // explicit
    EXPECT_EQ(mesh.createVertex(hpsPoint(), kAuto)->getId(), 2);
    EXPECT_EQ(mesh.createVertex(hpsPoint(), kAuto)->getId(), 4); // 3 is taken
    EXPECT_EQ(mesh.createVertex(hpsPoint(), kAuto)->getId(), 5);
    for (int id : {0, 2, 3, 4, 5}) EXPECT_NE(mesh.findVertex(id), nullptr) << id;
    EXPECT_EQ(mesh.findVertex(1), nullptr);
}

TEST(MeshIds, ManySparseIdsAreFound) {
    hpsTriPolyMesh mesh;
    for (int i = 0; i < 20000; ++i) ASSERT_NE(mesh.createVertex(hpsPoint(i, 0, 0), i * 7 - 70000), nullptr);
    for (int i = 0; i < 20000; ++i) {
        hpsVertex* v = mesh.findVertex(i * 7 - 70000);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, i);
    }
    EXPECT_EQ(mesh.findVertex(1), nullptr);
    EXPECT_EQ(mesh.findVertex(INT_MIN), nullptr);
}

// ---------------------------------------------------------------------------
// Triangles

struct BadTriangleRow {
    const char* name;
    int v1, v2, v3;
};

std::ostream& operator<<(std::ostream& os, const BadTriangleRow& r) { return os << r.name; }

class BadTriangleTest : public ::testing::TestWithParam<BadTriangleRow> {};

// Ids come straight from a file's coordIndex, unchecked: any that names no
// vertex gives no triangle, and nothing is read out of bounds (ASan).
TEST_P(BadTriangleTest, GivesNullAndMakesNothing) {
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse ids" : "dense ids");
        hpsTriPolyMesh mesh;
        for (int i = 0; i < 3; ++i) mesh.createVertex(hpsPoint(i, 0, 0), kAuto);
        if (sparse) mesh.createVertex(hpsPoint(), 50);
        const BadTriangleRow& r = GetParam();
        EXPECT_EQ(mesh.createTriPoly(r.v1, r.v2, r.v3, kAuto), nullptr);
        EXPECT_EQ(mesh.getNumTriPolys(), 0);
        EXPECT_EQ(mesh.getTriPoly(0), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadTriangleTest,
                         ::testing::Values(BadTriangleRow{"MinusOne", 0, 1, -1},
                                           BadTriangleRow{"MostNegative", INT_MIN, 1, 2},
                                           BadTriangleRow{"OnePastTheEnd", 0, 3, 2},
                                           BadTriangleRow{"Far", 0, 1, 1 << 30},
                                           BadTriangleRow{"Largest", INT_MAX, 1, 2},
                                           BadTriangleRow{"AutoIdAsVertex", 0, kAuto, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Triangles, EnumerateInCreationOrderWithTheirCorners) {
    hpsTriPolyMesh mesh;
    for (int i = 0; i < 4; ++i) mesh.createVertex(hpsPoint(i, i, i), kAuto);
    hpsTriPoly* a = mesh.createTriPoly(0, 1, 2, kAuto);
    EXPECT_EQ(mesh.createTriPoly(0, 9, 2, kAuto), nullptr);
    hpsTriPoly* b = mesh.createTriPoly(3, 2, 1, 77);
    hpsTriPoly* c = mesh.createTriPoly(1, 1, 1, kAuto); // degenerate, still made
    ASSERT_EQ(mesh.getNumTriPolys(), 3);
    EXPECT_EQ(mesh.getTriPoly(0), a);
    EXPECT_EQ(mesh.getTriPoly(1), b);
    EXPECT_EQ(mesh.getTriPoly(2), c);
    EXPECT_EQ(a->getId(), 0);
    EXPECT_EQ(b->getId(), 77);
    EXPECT_EQ(c->getId(), 2);
    EXPECT_EQ(b->getVertex(0), mesh.findVertex(3));
    EXPECT_EQ(b->getVertex(1), mesh.findVertex(2));
    EXPECT_EQ(b->getVertex(2), mesh.findVertex(1));
}

TEST(Triangles, AddressesStayValidAsTheMeshGrows) {
    hpsTriPolyMesh mesh;
    std::vector<hpsVertex*> vertices;
    std::vector<hpsTriPoly*> triangles;
    for (int i = 0; i < 300000; ++i) {
        vertices.push_back(mesh.createVertex(hpsPoint(i, 0, 0), kAuto));
        if (i >= 2) triangles.push_back(mesh.createTriPoly(i - 2, i - 1, i, kAuto));
    }
    for (int i = 0; i < 300000; i += 997) {
        EXPECT_EQ(mesh.getVertex(i), vertices[i]);
        EXPECT_EQ(vertices[i]->x, i);
    }
    for (std::size_t i = 0; i < triangles.size(); i += 991) {
        EXPECT_EQ(mesh.getTriPoly(static_cast<int>(i)), triangles[i]);
        EXPECT_EQ(triangles[i]->getVertex(2), vertices[i + 2]);
    }
}

TEST(Triangles, ReserveKeepsEverythingElseTheSame) {
    hpsTriPolyMesh reserved, plain;
    reserved.reserve(1000, 2000);
    buildGrid(reserved, 30);
    buildGrid(plain, 30);
    ASSERT_EQ(reserved.getNumTriPolys(), plain.getNumTriPolys());
    for (int i = 0; i < plain.getNumTriPolys(); ++i)
        EXPECT_EQ(reserved.getTriPoly(i)->getVertex(1)->getId(), plain.getTriPoly(i)->getVertex(1)->getId());
}

struct ReserveRow {
    const char* name;
    int before;              // vertices made before the reservation
    std::size_t vertices;    // reserved
    int total;               // vertices made in all
};

std::ostream& operator<<(std::ostream& os, const ReserveRow& r) { return os << r.name; }

class ReserveTest : public ::testing::TestWithParam<ReserveRow> {};

// Whatever was reserved, and when, every element is found at its index,
// keeps its address and its values, and triangles reach all of them.
TEST_P(ReserveTest, ElementsAreFoundAndStayPut) {
    const ReserveRow& r = GetParam();
    hpsTriPolyMesh mesh;
    std::vector<hpsVertex*> made;
    auto make = [&](int upTo) {
        while (static_cast<int>(made.size()) < upTo) {
            const int i = static_cast<int>(made.size());
            made.push_back(mesh.createVertex(hpsPoint(i, -i, 0.5 * i), kAuto));
            ASSERT_NE(made.back(), nullptr);
        }
    };
    make(r.before);
    mesh.reserve(r.vertices, r.vertices);
    make(r.total);
    for (int i = 0; i + 2 < r.total; ++i) ASSERT_NE(mesh.createTriPoly(i, i + 1, i + 2, kAuto), nullptr);
    ASSERT_EQ(mesh.getNumVertices(), r.total);
    for (int i = 0; i < r.total; ++i) {
        ASSERT_EQ(mesh.getVertex(i), made[i]) << i;
        ASSERT_EQ(mesh.findVertex(i), made[i]) << i;
        ASSERT_EQ(*made[i], hpsPoint(i, -i, 0.5 * i)) << i;
    }
    for (int i = 0; i + 2 < r.total; ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->getVertex(0), made[i]);
        ASSERT_EQ(t->getVertex(2), made[i + 2]);
    }
    EXPECT_EQ(mesh.getTriPoly(r.total > 2 ? r.total - 2 : 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReserveTest,
                         ::testing::Values(ReserveRow{"Exact", 0, 5000, 5000},
                                           ReserveRow{"TooFew", 0, 1000, 300000},
                                           ReserveRow{"TooMany", 0, 200000, 70},
                                           ReserveRow{"Tiny", 0, 3, 40},
                                           ReserveRow{"AfterSome", 100, 50000, 60000},
                                           ReserveRow{"Nothing", 0, 0, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Properties

// A property that reports its own destruction.
struct CountedProperty : hpsPolyProperty {
    static int s_Kind;
    explicit CountedProperty(int* counter) : counter_(counter) {}
    ~CountedProperty() override { ++*counter_; }
    int getKindId() const override { return s_Kind; }
    hpsPolyProperty* clone() const override { return new CountedProperty(counter_); }
    int* counter_;
};
int CountedProperty::s_Kind = 0;

TEST(Properties, ContainerOwnsWhatIsSetOnIt) {
    hpsAssignUniqueId(CountedProperty::s_Kind);
    int deleted = 0;
    {
        hpsPolyPropertyContainer c;
        auto* first = new CountedProperty(&deleted);
        c.setPropertyV1(first);
        c.setPropertyV1(first); // the same again: kept
        EXPECT_EQ(deleted, 0);
        c.setPropertyV1(new CountedProperty(&deleted)); // replaces and frees the first
        EXPECT_EQ(deleted, 1);
        c.setPropertyV2(new CountedProperty(&deleted));
        c.setPropertyV3(new CountedProperty(&deleted));
        c.setPropertyPoly(new CountedProperty(&deleted));
        c.setPropertyV3(nullptr);
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(c.getPropertyV3(CountedProperty::s_Kind), nullptr);
    }
    EXPECT_EQ(deleted, 5); // and the three left in V1, V2 and the polygon slot
}

TEST(Properties, OnePropertyInSeveralSlotsIsFreedOnce) {
    int deleted = 0;
    {
        hpsPolyPropertyContainer c;
        auto* shared = new CountedProperty(&deleted);
        c.setPropertyV1(shared);
        c.setPropertyV2(shared);
        c.setPropertyV1(new CountedProperty(&deleted)); // V2 still holds it
        EXPECT_EQ(deleted, 0);
        c.setPropertyPoly(shared);
        hpsPolyPropertyContainer copy(c);
        // The copy shares its clone between the same slots.
        EXPECT_EQ(copy.getPropertyV2(CountedProperty::s_Kind), copy.getPropertyPoly(CountedProperty::s_Kind));
        EXPECT_NE(copy.getPropertyV2(CountedProperty::s_Kind), shared);
    }
    EXPECT_EQ(deleted, 4); // two in each container
}

TEST(Properties, GetMatchesTheKindAndGivesTheNormal) {
    hpsAssignUniqueId(CountedProperty::s_Kind);
    EXPECT_NE(hpsNormalPolyProperty::s_Id, 0);
    EXPECT_NE(hpsNormalPolyProperty::s_Id, CountedProperty::s_Kind);
    int deleted = 0;
    hpsPolyPropertyContainer c;
    c.setPropertyV1(new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
    c.setPropertyV2(new CountedProperty(&deleted));
    const int normal = hpsNormalPolyProperty::s_Id;
    ASSERT_NE(c.getPropertyV1(normal), nullptr);
    EXPECT_EQ(c.getPropertyV1(CountedProperty::s_Kind), nullptr);
    EXPECT_EQ(c.getPropertyV2(normal), nullptr);
    EXPECT_EQ(c.getPropertyV3(normal), nullptr);
    EXPECT_EQ(c.getPropertyPoly(normal), nullptr);
    hpsPoint p(9, 9, 9);
    EXPECT_TRUE(c.getPropertyV1(normal)->getPoint3DValue(p));
    EXPECT_EQ(p, hpsPoint(0, 0, 1));
    EXPECT_FALSE(c.getPropertyV2(CountedProperty::s_Kind)->getPoint3DValue(p));

    std::unique_ptr<hpsPolyProperty> copy(c.getPropertyV1(normal)->clone());
    EXPECT_EQ(copy->getKindId(), normal);
    EXPECT_TRUE(copy->getPoint3DValue(p));
    EXPECT_EQ(p, hpsPoint(0, 0, 1));
}

TEST(Properties, PooledNormalsAreReusedAndDistinct) {
    std::vector<std::unique_ptr<hpsNormalPolyProperty>> normals;
    for (int i = 0; i < 10000; ++i) normals.emplace_back(new hpsNormalPolyProperty(hpsPoint(i, 0, 0)));
    for (int i = 0; i < 10000; ++i) {
        hpsPoint p;
        normals[i]->getPoint3DValue(p);
        ASSERT_EQ(p.x, i);
    }
    normals.erase(normals.begin(), normals.begin() + 5000);
    for (int i = 0; i < 5000; ++i) normals.emplace_back(new hpsNormalPolyProperty(hpsPoint(-i, 0, 0)));
    std::vector<void*> addresses;
    for (auto& n : normals) addresses.push_back(n.get());
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
    hpsPoint p;
    normals.back()->getPoint3DValue(p);
    EXPECT_EQ(p.x, -4999);
}

// A container never given a property holds no storage: it copies, moves
// and reads as empty, and setting nothing keeps it so.
TEST(Properties, EmptyContainerStaysEmpty) {
    hpsPolyPropertyContainer c;
    c.setPropertyV2(nullptr);
    c.setPropertyPoly(nullptr);
    hpsPolyPropertyContainer copy(c);
    hpsPolyPropertyContainer moved(std::move(copy));
    for (const hpsPolyPropertyContainer* p : {&c, &copy, &moved}) {
        EXPECT_EQ(p->getPropertyV1(hpsNormalPolyProperty::s_Id), nullptr);
        EXPECT_EQ(p->getPropertyV2(hpsNormalPolyProperty::s_Id), nullptr);
        EXPECT_EQ(p->getPropertyV3(hpsNormalPolyProperty::s_Id), nullptr);
        EXPECT_EQ(p->getPropertyPoly(hpsNormalPolyProperty::s_Id), nullptr);
    }
    // A moved-from container with properties is empty, and the properties
    // are freed once, by the container they moved to.
    int deleted = 0;
    {
        hpsPolyPropertyContainer full;
        full.setPropertyV3(new CountedProperty(&deleted));
        hpsPolyPropertyContainer taken(std::move(full));
        EXPECT_EQ(full.getPropertyV3(CountedProperty::s_Kind), nullptr);
        EXPECT_NE(taken.getPropertyV3(CountedProperty::s_Kind), nullptr);
        full.setPropertyV1(new CountedProperty(&deleted)); // usable again
    }
    EXPECT_EQ(deleted, 2);
}

// Deleting a mesh frees the properties of its triangles, whether or not
// other meshes or containers hold any, and in any order.
TEST(Properties, MeshesFreeTheirTrianglesProperties) {
    hpsAssignUniqueId(CountedProperty::s_Kind);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        int deleted = 0;
        auto bare = std::make_unique<hpsTriPolyMesh>();
        auto some = std::make_unique<hpsTriPolyMesh>();
        buildGrid(*bare, 30);
        buildGrid(*some, 30);
        for (int i = 0; i < some->getNumTriPolys(); i += 97) {
            hpsPolyPropertyContainer& c = some->getTriPoly(i)->getPropertyContainer();
            c.setPropertyV1(new CountedProperty(&deleted));
            c.setPropertyPoly(new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
        }
        const int withProperties = (some->getNumTriPolys() + 96) / 97;
        if (order == 0) {
            bare.reset();
            EXPECT_EQ(deleted, 0);
            some.reset();
        } else {
            some.reset();
            bare.reset();
        }
        EXPECT_EQ(deleted, withProperties);
    }
    // A bare mesh deleted while a lone container holds a property leaves
    // that property alone.
    int deleted = 0;
    hpsPolyPropertyContainer lone;
    lone.setPropertyV2(new CountedProperty(&deleted));
    {
        hpsTriPolyMesh bare;
        buildGrid(bare, 10);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_NE(lone.getPropertyV2(CountedProperty::s_Kind), nullptr);
}

// ---------------------------------------------------------------------------
// Copies

// Vertex ids and points, triangles by corner ids, and each corner's normal.
std::string describeMesh(const hpsTriPolyMesh& m) {
    std::ostringstream out;
    out << "crease " << m.getCreaseAngle() << '\n';
    for (int i = 0; i < m.getNumVertices(); ++i)
        out << "v " << m.getVertex(i)->getId() << ' ' << *m.getVertex(i) << '\n';
    for (int i = 0; i < m.getNumTriPolys(); ++i) {
        const hpsTriPoly* t = m.getTriPoly(i);
        out << "t " << t->getId();
        for (int c = 0; c < 3; ++c) out << ' ' << t->getVertex(c)->getId();
        const hpsPolyPropertyContainer& pc = t->getPropertyContainer();
        for (hpsPolyProperty* p : {pc.getPropertyV1(hpsNormalPolyProperty::s_Id),
                                   pc.getPropertyV2(hpsNormalPolyProperty::s_Id),
                                   pc.getPropertyV3(hpsNormalPolyProperty::s_Id),
                                   pc.getPropertyPoly(hpsNormalPolyProperty::s_Id)}) {
            hpsPoint n;
            if (p && p->getPoint3DValue(n)) out << " [" << n << ']';
            else out << " -";
        }
        out << '\n';
    }
    return out.str();
}

TEST(MeshCopy, CloneOfTheMeshNodeIsDeepAndIndependent) {
    auto* mesh = new hpsTriPolyMesh;
    mesh->setCreaseAngle(0.5);
    for (int i = 0; i < 5; ++i) mesh->createVertex(hpsPoint(i, i * i, 1), 10 + 3 * i); // sparse ids
    mesh->createTriPoly(10, 13, 16, kAuto)->getPropertyContainer().setPropertyV1(
        new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
    hpsTriPoly* t = mesh->createTriPoly(13, 16, 19, 42);
    t->getPropertyContainer().setPropertyV2(new hpsNormalPolyProperty(hpsPoint(0, 1, 0)));
    t->getPropertyContainer().setPropertyPoly(new hpsNormalPolyProperty(hpsPoint(1, 0, 0)));
    mesh->initSpatialPartition();
    auto* original = new hpsTriPolyMeshHaptic(mesh);
    original->setName("mesh");
    const std::string before = describeMesh(*mesh);

    std::unique_ptr<hpsNode> cloned(original->Clone());
    auto* copy = dynamic_cast<hpsTriPolyMeshHaptic*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    hpsTriPolyMesh& m = *copy->getMesh();
    ASSERT_NE(&m, mesh);
    EXPECT_EQ(describeMesh(m), before);
    EXPECT_TRUE(m.hasSpatialPartition());
    // Corners point into the copy's own vertices, properties are new objects.
    EXPECT_EQ(m.getTriPoly(1)->getVertex(0), m.findVertex(13));
    EXPECT_NE(m.getTriPoly(1)->getVertex(0), mesh->findVertex(13));
    EXPECT_NE(m.getTriPoly(0)->getPropertyContainer().getPropertyV1(hpsNormalPolyProperty::s_Id),
              mesh->getTriPoly(0)->getPropertyContainer().getPropertyV1(hpsNormalPolyProperty::s_Id));
    // The copy still knows its ids: taken ones are refused, new ones added.
    EXPECT_EQ(m.createVertex(hpsPoint(), 19), nullptr);
    EXPECT_NE(m.createVertex(hpsPoint(), kAuto), nullptr);

    // Changes to the copy do not reach the original, and the copy outlives it.
    m.setCreaseAngle(2);
    m.getTriPoly(0)->getPropertyContainer().setPropertyV1(new hpsNormalPolyProperty(hpsPoint(5, 5, 5)));
    m.createTriPoly(10, 16, 19, kAuto);
    EXPECT_EQ(describeMesh(*mesh), before);
    delete original;
    EXPECT_EQ(m.getNumTriPolys(), 3);
    EXPECT_NE(describeMesh(m), before);
}

// ---------------------------------------------------------------------------
// Spatial partition

TEST(SpatialPartition, BoundsCoverTheVerticesTrianglesUse) {
    hpsTriPolyMesh mesh;
    hpsPoint lo, hi;
    mesh.initSpatialPartition();
    EXPECT_TRUE(mesh.hasSpatialPartition());
    EXPECT_FALSE(mesh.getBounds(lo, hi)); // no triangles
    mesh.createVertex(hpsPoint(-1, 2, 0.5), kAuto);
    mesh.createVertex(hpsPoint(3, -4, 0.5), kAuto);
    mesh.createVertex(hpsPoint(0, 0, 6), kAuto);
    mesh.createVertex(hpsPoint(100, 100, 100), kAuto); // used by no triangle
    mesh.createTriPoly(0, 1, 2, kAuto);
    EXPECT_FALSE(mesh.hasSpatialPartition()); // a new triangle drops it
    // Bounds are known before the grid too.
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    EXPECT_EQ(lo, hpsPoint(-1, -4, 0.5));
    EXPECT_EQ(hi, hpsPoint(3, 2, 6));
    mesh.initSpatialPartition();
    EXPECT_TRUE(mesh.hasSpatialPartition());
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    EXPECT_EQ(lo, hpsPoint(-1, -4, 0.5));
    EXPECT_EQ(hi, hpsPoint(3, 2, 6));
}

TEST(SpatialPartition, NonFiniteCoordinatesAreLeftOut) {
    hpsTriPolyMesh mesh;
    mesh.createVertex(hpsPoint(0, 0, 0), kAuto);
    mesh.createVertex(hpsPoint(1, 1, 1), kAuto);
    mesh.createVertex(hpsPoint(NAN, INFINITY, 0.5), kAuto);
    mesh.createTriPoly(0, 1, 2, kAuto);
    mesh.initSpatialPartition();
    hpsPoint lo, hi;
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    EXPECT_EQ(lo, hpsPoint(0, 0, 0));
    EXPECT_EQ(hi, hpsPoint(1, 1, 1));
    EXPECT_EQ(mesh.trianglesNear(hpsPoint(0, 0, 0), hpsPoint(1, 1, 1)).size(), 1u);
}

// Reference: every triangle whose bounding box meets the query box.  A
// corner coordinate that is not a number is passed over (fmin, fmax).
std::vector<int> bruteForce(const hpsTriPolyMesh& m, const hpsPoint& lo, const hpsPoint& hi) {
    std::vector<int> out;
    for (int i = 0; i < m.getNumTriPolys(); ++i) {
        const hpsTriPoly* t = m.getTriPoly(i);
        bool meets = true;
        for (int a = 0; a < 3; ++a) {
            double tlo = (*t->getVertex(0))[a], thi = tlo;
            for (int c = 1; c < 3; ++c) {
                tlo = std::fmin(tlo, (*t->getVertex(c))[a]);
                thi = std::fmax(thi, (*t->getVertex(c))[a]);
            }
            meets = meets && tlo <= hi[a] && lo[a] <= thi;
        }
        if (meets) out.push_back(i);
    }
    return out;
}

struct PartitionRow {
    const char* name;
    void (*build)(hpsTriPolyMesh&);
};

std::ostream& operator<<(std::ostream& os, const PartitionRow& r) { return os << r.name; }

class PartitionQueryTest : public ::testing::TestWithParam<PartitionRow> {};

TEST_P(PartitionQueryTest, FindsExactlyTheTrianglesNearTheBox) {
    hpsTriPolyMesh mesh;
    GetParam().build(mesh);
    hpsPoint lo, hi;
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    std::mt19937 random(12345);
    // Written so that bounds near the largest doubles do not overflow.
    auto pick = [&](double a, double b) {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        return a * (1 - u) + b * u;
    };
    const double largest = std::max({hi.x * 0.5 - lo.x * 0.5, hi.y * 0.5 - lo.y * 0.5, hi.z * 0.5 - lo.z * 0.5});
    const double margin = std::max(0.5 * largest, 0.25);
    std::vector<std::pair<hpsPoint, hpsPoint>> queries;
    for (int q = 0; q < 200; ++q) {
        hpsPoint a(pick(lo.x - margin, hi.x + margin), pick(lo.y - margin, hi.y + margin),
                   pick(lo.z - margin, hi.z + margin));
        // Sizes from a thousandth of the margin up to all of it.
        const double size = margin * std::pow(10.0, pick(-3, 0));
        queries.push_back({a, hpsPoint(a.x + size, a.y + size, a.z + size)});
    }
    // Boxes of no size at corners, which lie on cell boundaries as often as
    // anywhere: each finds at least the triangles of that corner.
    for (int q = 0; q < 100 && mesh.getNumTriPolys() > 0; ++q) {
        const hpsTriPoly* t = mesh.getTriPoly(static_cast<int>(random() % mesh.getNumTriPolys()));
        const hpsPoint corner = *t->getVertex(static_cast<int>(random() % 3));
        queries.push_back({corner, corner});
    }
    queries.push_back({lo, hi});                             // everything
    queries.push_back({hpsPoint(1e9, 1e9, 1e9), hpsPoint(2e9, 2e9, 2e9)}); // nothing, or the far corner
    queries.push_back({hi, lo});                             // an empty box
    // Without the grid (a scan) and with it, the answer is the same, and a
    // copy of the mesh with its grid answers the same again; so does a copy
    // made before, whose grid is deferred to its first query.
    hpsTriPolyMesh deferred(mesh);
    deferred.deferSpatialPartition();
    for (int pass = 0; pass < 4; ++pass) {
        if (pass == 1) mesh.initSpatialPartition();
        std::unique_ptr<hpsTriPolyMesh> copy;
        if (pass == 2) copy = std::make_unique<hpsTriPolyMesh>(mesh);
        const hpsTriPolyMesh& m = pass == 3 ? deferred : copy ? *copy : mesh;
        ASSERT_EQ(m.hasSpatialPartition(), pass > 0);
        for (const auto& q : queries)
            ASSERT_EQ(m.trianglesNear(q.first, q.second), bruteForce(mesh, q.first, q.second))
                << "pass " << pass << " box " << q.first << " .. " << q.second;
    }
    hpsPoint gridLo, gridHi;
    ASSERT_TRUE(mesh.getBounds(gridLo, gridHi));
    EXPECT_EQ(gridLo, lo);
    EXPECT_EQ(gridHi, hi);
}

// Queries are const and may run side by side: on a mesh whose grid is
// deferred, one of them builds it and every one finds the same triangles.
TEST(SpatialPartition, DeferredGridIsBuiltOnceForQueriesSideBySide) {
    hpsTriPolyMesh mesh;
    buildGrid(mesh, 300);
    const hpsPoint qlo(40.5, 70.5, -1), qhi(45, 72, 1);
    const std::vector<int> expected = bruteForce(mesh, qlo, qhi);
    mesh.deferSpatialPartition();
    std::vector<std::vector<int>> found(4);
    std::vector<std::thread> threads;
    for (auto& f : found) threads.emplace_back([&mesh, &f, qlo, qhi] { f = mesh.trianglesNear(qlo, qhi); });
    for (auto& t : threads) t.join();
    for (const auto& f : found) EXPECT_EQ(f, expected);
    EXPECT_TRUE(mesh.hasSpatialPartition());
}

// Random triangles around random centres, of sizes spread over `decades`
// powers of ten below `largest`.
void randomSoup(hpsTriPolyMesh& m, int triangles, unsigned seed, double largest, double decades) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> d(-10, 10), unit(-0.5, 0.5), exponent(-decades, 0);
    for (int t = 0; t < triangles; ++t) {
        const hpsPoint c(d(random), d(random), d(random));
        const double size = largest * std::pow(10.0, exponent(random));
        const int base = m.getNumVertices();
        for (int k = 0; k < 3; ++k)
            m.createVertex(hpsPoint(c.x + size * unit(random), c.y + size * unit(random), c.z + size * unit(random)),
                           kAuto);
        m.createTriPoly(base, base + 1, base + 2, kAuto);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, PartitionQueryTest,
    ::testing::Values(
        PartitionRow{"FlatGrid", [](hpsTriPolyMesh& m) { buildGrid(m, 40); }},
        PartitionRow{"RandomSoup",
                     [](hpsTriPolyMesh& m) {
                         std::mt19937 random(7);
                         std::uniform_real_distribution<double> d(-10, 10), small(-0.5, 0.5);
                         for (int t = 0; t < 3000; ++t) {
                             const hpsPoint c(d(random), d(random), d(random));
                             for (int k = 0; k < 3; ++k)
                                 m.createVertex(hpsPoint(c.x + small(random), c.y + small(random),
                                                         c.z + small(random)),
                                                kAuto);
                             m.createTriPoly(3 * t, 3 * t + 1, 3 * t + 2, kAuto);
                         }
                     }},
        // A few huge triangles over many small ones: the grid must stay
        // small and still find both.
        PartitionRow{"HugeAndTiny",
                     [](hpsTriPolyMesh& m) {
                         buildGrid(m, 30);
                         const int base = m.getNumVertices();
                         m.createVertex(hpsPoint(-1000, -1000, -5), kAuto);
                         m.createVertex(hpsPoint(1000, -1000, 5), kAuto);
                         m.createVertex(hpsPoint(0, 1000, 0), kAuto);
                         for (int k = 0; k < 20; ++k) m.createTriPoly(base, base + 1, base + 2, kAuto);
                     }},
        PartitionRow{"OnePoint",
                     [](hpsTriPolyMesh& m) {
                         m.createVertex(hpsPoint(2, 2, 2), kAuto);
                         m.createTriPoly(0, 0, 0, kAuto);
                     }},
        // Sizes over four decades: triangles on many levels of the grid.
        PartitionRow{"MixedSizes", [](hpsTriPolyMesh& m) { randomSoup(m, 4000, 11, 20, 4); }},
        // Thin in x and z, tall in y, as a grid with random heights.
        PartitionRow{"Spiky",
                     [](hpsTriPolyMesh& m) {
                         std::mt19937 random(5);
                         std::uniform_real_distribution<double> height(-1.25, 1.25);
                         const int n = 60;
                         for (int j = 0; j < n; ++j)
                             for (int i = 0; i < n; ++i)
                                 m.createVertex(hpsPoint(0.0173 * i, height(random), -0.0141 * j), kAuto);
                         for (int j = 0; j + 1 < n; ++j)
                             for (int i = 0; i + 1 < n; ++i) {
                                 const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
                                 m.createTriPoly(a, c, b, kAuto);
                                 m.createTriPoly(b, c, d, kAuto);
                             }
                     }},
        // Every corner on the x axis: a grid of one dimension.
        PartitionRow{"OnALine",
                     [](hpsTriPolyMesh& m) {
                         for (int i = 0; i < 3000; ++i) m.createVertex(hpsPoint(0.37 * i, 0, 0), kAuto);
                         for (int i = 0; i + 2 < 3000; ++i) m.createTriPoly(i, i + 1, i + 2, kAuto);
                     }},
        PartitionRow{"AllTheSame",
                     [](hpsTriPolyMesh& m) {
                         m.createVertex(hpsPoint(1, 1, 1), kAuto);
                         m.createVertex(hpsPoint(2, 1, 1), kAuto);
                         m.createVertex(hpsPoint(1, 3, 1), kAuto);
                         for (int k = 0; k < 500; ++k) m.createTriPoly(0, 1, 2, kAuto);
                     }},
        // Explicit ids, and vertices far out that no triangle uses: the
        // bounds and the grid follow the used ones.
        PartitionRow{"SparseIdsUnusedVertices",
                     [](hpsTriPolyMesh& m) {
                         std::mt19937 random(3);
                         std::uniform_real_distribution<double> d(-5, 5);
                         for (int i = 0; i < 900; ++i) {
                             m.createVertex(hpsPoint(d(random), d(random), d(random)), 1000 - 7 * i);
                             if (i % 10 == 0) m.createVertex(hpsPoint(1e6, -1e6, 1e6), 100000 + i);
                         }
                         for (int i = 0; i + 2 < 900; i += 2)
                             m.createTriPoly(1000 - 7 * i, 1000 - 7 * (i + 1), 1000 - 7 * (i + 2), kAuto);
                     }},
        // Vertices that no triangle uses, inside the bounds of those used.
        PartitionRow{"UnusedInside",
                     [](hpsTriPolyMesh& m) {
                         for (int i = 0; i < 50; ++i) m.createVertex(hpsPoint(0.5 + i % 7, 0.25 * i, 0), kAuto);
                         const int base = m.getNumVertices();
                         for (int j = 0; j < 40; ++j)
                             for (int i = 0; i < 40; ++i) m.createVertex(hpsPoint(i, j, 0.1 * ((i * j) % 5)), kAuto);
                         for (int j = 0; j + 1 < 40; j += 2)
                             for (int i = 0; i + 1 < 40; ++i)
                                 m.createTriPoly(base + j * 40 + i, base + j * 40 + i + 1, base + (j + 1) * 40 + i, kAuto);
                         m.createTriPoly(base, base + 39, base + 1599, kAuto);
                     }},
        // Vertices moved after their triangles were made (the coordinates
        // are public): the bounds and the grid follow where they are now.
        PartitionRow{"MovedVertices",
                     [](hpsTriPolyMesh& m) {
                         buildGrid(m, 30);
                         m.getVertex(0)->x = -50;
                         m.getVertex(31)->z = 7.5;
                         m.getVertex(899)->y = 29;     // inside: the bounds stay
                         m.getVertex(899)->x = 28.25;
                         m.getVertex(450)->y = 1e3;
                     }},
        // Corners that are not numbers or infinite, beside ordinary ones.
        PartitionRow{"NotFiniteCorners",
                     [](hpsTriPolyMesh& m) {
                         buildGrid(m, 20);
                         const int base = m.getNumVertices();
                         m.createVertex(hpsPoint(NAN, 5, 5), kAuto);
                         m.createVertex(hpsPoint(INFINITY, -INFINITY, 2), kAuto);
                         m.createVertex(hpsPoint(NAN, NAN, NAN), kAuto);
                         m.createTriPoly(base, 0, 21, kAuto);
                         m.createTriPoly(base + 1, 5, 6, kAuto);
                         m.createTriPoly(base + 2, 7, 8, kAuto);
                         m.createTriPoly(base, base + 1, 30, kAuto);
                     }},
        // Bounds so wide that their extent is beyond the range of a double.
        PartitionRow{"LargestCoordinates",
                     [](hpsTriPolyMesh& m) {
                         buildGrid(m, 10);
                         const int base = m.getNumVertices();
                         m.createVertex(hpsPoint(-1.7e308, -1e308, 0), kAuto);
                         m.createVertex(hpsPoint(1.7e308, 1e308, 0), kAuto);
                         m.createTriPoly(base, base + 1, 0, kAuto);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Cost of a large mesh

// Builds what the reader builds for an IndexedFaceSet of n x n points.
void buildReadMesh(hpsTriPolyMesh& mesh, int n, bool normals) {
    buildGrid(mesh, n);
    if (normals)
        for (int i = 0; i < mesh.getNumTriPolys(); ++i) {
            hpsPolyPropertyContainer& c = mesh.getTriPoly(i)->getPropertyContainer();
            c.setPropertyV1(new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
            c.setPropertyV2(new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
            c.setPropertyV3(new hpsNormalPolyProperty(hpsPoint(0, 0, 1)));
        }
    mesh.initSpatialPartition();
}

TEST(MeshCost, NoHeapBlockPerVertexOrTriangle) {
    auto mesh = std::make_unique<hpsTriPolyMesh>();
    hostcount::reset();
    buildReadMesh(*mesh, 320, kPooledProperties); // 102400 vertices, 203522 triangles
    const hostcount::Totals t = hostcount::totals();
    ASSERT_GT(mesh->getNumTriPolys(), 200000);
    // Blocks of elements, pool blocks and a few grid arrays: a few hundred
    // at most, against 200 000 triangles and 600 000 normals.
    EXPECT_LT(t.allocations, 400u);
}

TEST(MeshCost, AMillionTrianglesFitTheMemoryBudget) {
    auto mesh = std::make_unique<hpsTriPolyMesh>();
    hostcount::reset();
    buildReadMesh(*mesh, 709, false); // 502681 vertices, 1002528 triangles
    const hostcount::Totals t = hostcount::totals();
    const double triangles = mesh->getNumTriPolys(), vertices = mesh->getNumVertices();
    ASSERT_GT(triangles, 1e6);
    const double perTriangle = (static_cast<double>(t.liveBytes) - 32 * vertices) / triangles;
    RecordProperty("bytes_per_triangle", std::to_string(perTriangle));
    std::printf("%.0f vertices, %.0f triangles: %zu bytes live, %zu peak, %.1f per triangle beyond 32 per vertex\n",
                vertices, triangles, t.liveBytes, t.peakBytes, perTriangle);
    // A bare triangle is 32 bytes; the grid adds 4 and its cells a little
    // more.
    EXPECT_LT(perTriangle, 44.0);
    // Building the grid needs some room of its own, but not a second mesh.
    EXPECT_LT(static_cast<double>(t.peakBytes), 1.25 * static_cast<double>(t.liveBytes));
}

// ---------------------------------------------------------------------------
// Out of memory

// Fails every allocation of at least `bytes` while it lives.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes) { hostcount::failFrom(bytes); }
    ~FailingAllocations() { hostcount::failNone(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Without room for its grid a mesh has none, and queries still find
// exactly the triangles near the box, by a scan.
TEST(OutOfMemory, GridThatCannotBeBuiltLeavesTheScan) {
    hpsTriPolyMesh mesh;
    buildGrid(mesh, 400); // 318402 triangles: the grid's arrays take over a megabyte each
    {
        FailingAllocations failing(1 << 20);
        EXPECT_THROW(mesh.initSpatialPartition(), std::bad_alloc);
    }
    EXPECT_FALSE(mesh.hasSpatialPartition());
    hpsPoint lo, hi;
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    EXPECT_EQ(lo, hpsPoint(0, 0, 0));
    EXPECT_EQ(hi, hpsPoint(399, 399, 0));
    const hpsPoint qlo(10.5, 20.5, -1), qhi(12, 21, 1);
    EXPECT_EQ(mesh.trianglesNear(qlo, qhi), bruteForce(mesh, qlo, qhi));
    // With memory back, the grid is built and answers the same.
    mesh.initSpatialPartition();
    EXPECT_TRUE(mesh.hasSpatialPartition());
    EXPECT_EQ(mesh.trianglesNear(qlo, qhi), bruteForce(mesh, qlo, qhi));
}

// A grid deferred to the first query that cannot be built there throws
// nothing into the query: it scans, and the mesh says it has no grid.
// Asked for again with memory back, the next query builds it.
TEST(OutOfMemory, DeferredGridThatCannotBeBuiltLeavesTheScan) {
    hpsTriPolyMesh mesh;
    buildGrid(mesh, 400);
    mesh.deferSpatialPartition();
    EXPECT_TRUE(mesh.hasSpatialPartition());
    const hpsPoint qlo(10.5, 20.5, -1), qhi(12, 21, 1);
    {
        FailingAllocations failing(1 << 20);
        std::vector<int> found;
        EXPECT_NO_THROW(found = mesh.trianglesNear(qlo, qhi));
        EXPECT_EQ(found, bruteForce(mesh, qlo, qhi));
    }
    EXPECT_FALSE(mesh.hasSpatialPartition());
    mesh.deferSpatialPartition();
    hostcount::reset();
    EXPECT_EQ(mesh.trianglesNear(qlo, qhi), bruteForce(mesh, qlo, qhi));
    EXPECT_GT(hostcount::totals().liveBytes, 318402u * 4); // the grid's lists, built by the query
    EXPECT_TRUE(mesh.hasSpatialPartition());
    // A new triangle drops a deferred grid as it drops a built one.
    mesh.createTriPoly(0, 1, 2, kAuto);
    EXPECT_FALSE(mesh.hasSpatialPartition());
    mesh.deferSpatialPartition();
    mesh.createTriPoly(1, 2, 3, kAuto);
    EXPECT_FALSE(mesh.hasSpatialPartition());
}

// When the heap is exhausted, creating throws std::bad_alloc (so that a
// reader cannot take the failure for a bad index) and leaves the mesh as it
// was: every element made before is intact and usable.
TEST(OutOfMemory, CreatingThrowsAndKeepsTheMesh) {
    hpsTriPolyMesh mesh;
    int vertices = 0, triangles = 0;
    for (; vertices < 1000; ++vertices) mesh.createVertex(hpsPoint(vertices, 1, 2), kAuto);
    for (; triangles < 100; ++triangles) mesh.createTriPoly(triangles, triangles + 1, triangles + 2, kAuto);
    {
        FailingAllocations failing(1);
        // Creation goes on in the blocks allocated before, and fails at the
        // first element that needs a new one.
        EXPECT_THROW(
            for (; vertices < 100000; ++vertices) mesh.createVertex(hpsPoint(vertices, 1, 2), kAuto),
            std::bad_alloc);
        EXPECT_THROW(
            for (; triangles + 2 < vertices; ++triangles)
                mesh.createTriPoly(triangles, triangles + 1, triangles + 2, kAuto),
            std::bad_alloc);
    }
    EXPECT_GT(vertices, 1000);
    EXPECT_LT(vertices, 100000);
    EXPECT_GT(triangles, 100);
    EXPECT_LT(triangles + 2, vertices);
    EXPECT_EQ(mesh.getNumVertices(), vertices);
    EXPECT_EQ(mesh.getNumTriPolys(), triangles);
    for (int i = 0; i < vertices; ++i) ASSERT_EQ(mesh.getVertex(i)->x, i);
    for (int i = 0; i < triangles; ++i) ASSERT_EQ(mesh.getTriPoly(i)->getVertex(1), mesh.getVertex(i + 1));
    // Memory back: creation goes on where it stopped.
    ASSERT_NE(mesh.createVertex(hpsPoint(-1, -1, -1), kAuto), nullptr);
    EXPECT_EQ(mesh.findVertex(vertices)->x, -1);
    ASSERT_NE(mesh.createTriPoly(0, 1, vertices, kAuto), nullptr);
    mesh.initSpatialPartition();
    hpsPoint lo, hi;
    ASSERT_TRUE(mesh.getBounds(lo, hi));
    EXPECT_EQ(lo, hpsPoint(-1, -1, -1));
}

} // namespace
