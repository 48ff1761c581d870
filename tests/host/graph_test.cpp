// Structure of the host scene graph: type ids and the class hierarchy,
// parent links, ownership of subtrees, search by name, deep copies, shape
// defaults and the small value helpers, plus trees far deeper than the C++
// stack could follow by recursion.
#include <hpsHAPTOS.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Ids and hierarchy

TEST(UniqueId, ZeroGetsAFreshValueOthersAreKept) {
    // Zero means that no id has been given yet. The call writes through its argument in that case
    // alone, so a and b get different non-zero values while 12345 stays. The class tests below
    // rely on this when they call it on ids that may already be set.
    int a = 0, b = 0, kept = 12345;
    hpsAssignUniqueId(a);
    hpsAssignUniqueId(b);
    hpsAssignUniqueId(kept);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(kept, 12345);
    // A second call on the same variable must change nothing, or an id already handed out would
    // stop matching its class.
    const int before = a;
    hpsAssignUniqueId(a);
    EXPECT_EQ(a, before);
}

// One class of the hierarchy. The row holds a factory and not a node, so each test makes and owns
// an instance of its own.
struct ClassRow {
    const char* name;
    std::function<hpsNode*()> make;
    // A pointer, because the id may still be zero when the table is built; the tests read it after
    // it has been assigned.
    int* classId;
    // The classes above it, nearest first, up to hpsNode.
    std::vector<int*> ancestors;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the message
// would show the raw bytes of the row.
std::ostream& operator<<(std::ostream& os, const ClassRow& r) { return os << r.name; }

std::vector<ClassRow> classRows() {
    // These four ids are the ancestors that several rows share. A cube, for example, lists shape,
    // bounded, transform and node, in that order.
    int* node = &hpsNode::hpsNodeClassTypeId;
    int* transform = &hpsTransform::hpsTransformClassTypeId;
    int* bounded = &hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId;
    int* shape = &hpsShape::hpsShapeClassTypeId;
    return {
        {"Node", [] { return new hpsNode; }, node, {}},
        {"Transform", [] { return new hpsTransform; }, transform, {node}},
        {"Separator", [] { return new hpsSeparator; }, &hpsSeparator::hpsSeparatorClassTypeId,
         {transform, node}},
        {"BoundedHapticObj", [] { return new hpsBoundedHapticObj; }, bounded, {transform, node}},
        {"Shape", [] { return new hpsShape; }, shape, {bounded, transform, node}},
        {"Sphere", [] { return new hpsSphere; }, &hpsSphere::hpsSphereClassTypeId,
         {shape, bounded, transform, node}},
        {"Cube", [] { return new hpsCube; }, &hpsCube::hpsCubeClassTypeId, {shape, bounded, transform, node}},
        {"Cone", [] { return new hpsCone; }, &hpsCone::hpsConeClassTypeId, {shape, bounded, transform, node}},
        {"Cylinder", [] { return new hpsCylinder; }, &hpsCylinder::hpsCylinderClassTypeId,
         {shape, bounded, transform, node}},
        {"TriPolyMeshHaptic", [] { return new hpsTriPolyMeshHaptic(nullptr); },
         &hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId, {shape, bounded, transform, node}},
        {"PolyMesh", [] { return new hpsPolyMesh; }, &hpsPolyMesh::hpsPolyMeshClassTypeId,
         {shape, bounded, transform, node}},
    };
}

// The fixture is empty: it just fixes the parameter type, and GetParam() supplies the row.
class ClassTypeTest : public ::testing::TestWithParam<ClassRow> {};

// The reader's class test: getTypeId() against the class's id, then its
// ancestors' ids; the exact class must match and no ancestor may.
TEST_P(ClassTypeTest, TypeIdNamesTheExactClass) {
    const ClassRow& row = GetParam();
    std::unique_ptr<hpsNode> node(row.make());
    // The id is read before the class id is assigned below. If getTypeId() handed out an
    // unassigned zero, the assignment would then give the class a different value, and the
    // comparison would fail.
    const int id = node->getTypeId();
    hpsAssignUniqueId(*row.classId);
    EXPECT_NE(id, 0);
    EXPECT_EQ(id, *row.classId);
    for (int* ancestor : row.ancestors) {
        // An ancestor that nobody has asked for its id may still hold zero, which differs from
        // every real id. Assigning it first makes the inequality mean something.
        hpsAssignUniqueId(*ancestor);
        EXPECT_NE(id, *ancestor);
    }
    // The copy is of the same class, without a parent.
    std::unique_ptr<hpsNode> copy(node->Clone());
    // A fatal check, since the next lines dereference the copy.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTypeId(), id);
    EXPECT_EQ(copy->getParent(), nullptr);
    // Every class but hpsNode itself is a transform.
    EXPECT_EQ(node->AsTransform() != nullptr, !row.ancestors.empty());
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Classes, ClassTypeTest, ::testing::ValuesIn(classRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassTypeIds, AreDistinct) {
    // The set drops duplicates, so the 11 rows leave 11 ids only if no two classes share one. Two
    // classes with the same id would give 10.
    std::set<int> ids;
    for (const ClassRow& row : classRows()) {
        std::unique_ptr<hpsNode> node(row.make());
        ids.insert(node->getTypeId());
    }
    EXPECT_EQ(ids.size(), classRows().size());
}

// ---------------------------------------------------------------------------
// Children and parent links

// A sphere that reports its own destruction.
struct CountedSphere : hpsSphere {
    // The counter belongs to the test and must outlive the sphere, as the destructor writes
    // through the pointer.
    explicit CountedSphere(int* counter) : counter_(counter) {}
    CountedSphere(const CountedSphere&) = default;
    ~CountedSphere() override { ++*counter_; }
    // A copy shares the counter with its original, so deleting either one counts. Without this
    // override a base class would make the copy, and it knows nothing of counter_.
    hpsNode* Clone() const override { return new CountedSphere(*this); }
    int* counter_;
};

TEST(Separator, KeepsChildrenInOrderWithParentLinks) {
    // The root lives on the stack and its children on the heap: once attached they belong to the
    // root, which deletes them at the end of the scope. That is why the test has no delete.
    hpsSeparator root;
    auto* a = new hpsSphere;
    auto* b = new hpsSeparator;
    auto* c = new hpsCube;
    root.addChild(a);
    root.addChild(b);
    root.addChild(c);
    ASSERT_EQ(root.getNumChildren(), 3);
    EXPECT_EQ(root.getChild(0), a);
    EXPECT_EQ(root.getChild(1), b);
    EXPECT_EQ(root.getChild(2), c);
    // An index just past the end or below zero gives null, so a caller can probe for a child
    // without checking the count first.
    EXPECT_EQ(root.getChild(3), nullptr);
    EXPECT_EQ(root.getChild(-1), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(root.getChild(i)->getParent(), &root);
    EXPECT_EQ(root.getParent(), nullptr);
}

TEST(Separator, AddChildIgnoresNullAttachedSelfAndAncestors) {
    // A refused addChild is seen here through the child counts and parent links. Accepting a node
    // that already has a parent would leave two owners, each deleting it.
    hpsSeparator root, other;
    auto* inner = new hpsSeparator;
    auto* sphere = new hpsSphere;
    root.addChild(inner);
    inner->addChild(sphere);

    root.addChild(nullptr);
    other.addChild(sphere); // already attached to inner
    other.addChild(inner);  // already attached to root
    inner->addChild(inner);
    EXPECT_EQ(root.getNumChildren(), 1);
    EXPECT_EQ(inner->getNumChildren(), 1);
    EXPECT_EQ(other.getNumChildren(), 0);
    EXPECT_EQ(sphere->getParent(), inner);

    // root has no parent, but attaching it below its own child would make
    // a cycle.
    inner->addChild(&root);
    // Had the call been accepted, root and inner would each be the other's parent, and a walk down
    // the tree or up the parent links would not end. Root is also a stack object, which no
    // separator may delete.
    EXPECT_EQ(inner->getNumChildren(), 1);
    EXPECT_EQ(root.getParent(), nullptr);
}

TEST(Separator, RemoveChildDetachesWithoutDeleting) {
    // Declared before root, so that it is destroyed after it: b is still attached at the end of
    // the test, and its destructor then writes to this counter.
    int deleted = 0;
    hpsSeparator root;
    auto* a = new CountedSphere(&deleted);
    auto* b = new CountedSphere(&deleted);
    root.addChild(a);
    root.addChild(b);

    // Removal hands ownership back to the caller. From here on the test must attach the sphere
    // again or delete it itself.
    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(a->getParent(), nullptr);
    ASSERT_EQ(root.getNumChildren(), 1);
    EXPECT_EQ(root.getChild(0), b);
    EXPECT_FALSE(root.removeChild(a)); // no longer a child
    EXPECT_FALSE(root.removeChild(nullptr));
    EXPECT_EQ(deleted, 0);

    // Detached, it can be attached again elsewhere.
    hpsSeparator other;
    other.addChild(a);
    EXPECT_EQ(a->getParent(), &other);
    // Taken out of other first, so that the test owns the sphere again and deletes it once.
    EXPECT_TRUE(other.removeChild(a));
    delete a;
    EXPECT_EQ(deleted, 1);
}

TEST(Separator, DeletingASeparatorDeletesItsSubtree) {
    int deleted = 0;
    auto* root = new hpsSeparator;
    auto* inner = new hpsSeparator;
    root->addChild(new CountedSphere(&deleted));
    root->addChild(inner);
    inner->addChild(new CountedSphere(&deleted));
    inner->addChild(new CountedSphere(&deleted));
    auto* innermost = new hpsSeparator;
    inner->addChild(innermost);
    innermost->addChild(new CountedSphere(&deleted));
    delete root;
    // One sphere sits below root, two below inner and one below innermost. A smaller count would
    // mean that a level of the subtree was leaked.
    EXPECT_EQ(deleted, 4);
}

TEST(Separator, DeletingAnAttachedNodeDetachesIt) {
    int deleted = 0;
    hpsSeparator root;
    auto* a = new CountedSphere(&deleted);
    auto* b = new hpsCube;
    root.addChild(a);
    root.addChild(b);
    // The destructor of an attached node must take it out of its parent's list. Otherwise root
    // would keep a dangling pointer and delete the sphere a second time at the end of the scope.
    delete a;
    ASSERT_EQ(root.getNumChildren(), 1);
    EXPECT_EQ(root.getChild(0), b);
}

// The list keeps its first child in place and the rest on the heap: order,
// removal and deletion must hold across that boundary and its growth.
TEST(Separator, ChildListKeepsOrderThroughGrowthAndRemoval) {
    // With one child only the place inside the list is used; the larger counts reach the heap part
    // and make it grow.
    for (int count : {1, 2, 4, 5, 9, 17}) {
        // First, middle and last: for five children these are 0, 2 and 4. Removing the first one
        // forces a child from the heap part into the place inside the list. For one child the
        // three cases are the same.
        for (int removed : {0, count / 2, count - 1}) {
            SCOPED_TRACE(testing::Message() << count << " children, removing #" << removed);
            int deleted = 0;
            auto* root = new hpsSeparator;
            // Mirrors the order expected of the list and is changed in step with it; it owns
            // nothing.
            std::vector<hpsTransform*> kids;
            for (int i = 0; i < count; ++i) {
                kids.push_back(new CountedSphere(&deleted));
                root->addChild(kids.back());
            }
            ASSERT_TRUE(root->removeChild(kids[removed]));
            hpsTransform* out = kids[removed];
            kids.erase(kids.begin() + removed);
            ASSERT_EQ(root->getNumChildren(), count - 1);
            for (int i = 0; i < count - 1; ++i) EXPECT_EQ(root->getChild(i), kids[i]) << i;
            // Attached again, it goes last.
            root->addChild(out);
            // With five children and #2 removed, the order is now 0 1 3 4 2.
            kids.push_back(out);
            ASSERT_EQ(root->getNumChildren(), count);
            for (int i = 0; i < count; ++i) EXPECT_EQ(root->getChild(i), kids[i]) << i;
            EXPECT_EQ(root->getChild(count), nullptr);
            // A child deleted on its own leaves the list too.
            delete kids.front();
            // kids.front() dangles from here on, so the checks below start at kids[1] and the
            // vector is not used to delete anything.
            EXPECT_EQ(deleted, 1);
            EXPECT_EQ(root->getNumChildren(), count - 1);
            if (count > 1) {
                EXPECT_EQ(root->getChild(0), kids[1]);
            }
            delete root;
            // One sphere was deleted by hand and the root deletes the other count - 1. A child
            // lost or deleted twice during the moves would change the sum.
            EXPECT_EQ(deleted, count);
        }
    }
}

// A separator class of the application's, with children, in the middle of
// a tree: its own destructor runs once, after its children are gone.
TEST(Separator, DerivedSeparatorInATreeIsDeletedWithItsChildren) {
    struct CountedSeparator : hpsSeparator {
        // Both pointers lead to locals of the test, which are still alive when the tree is
        // deleted.
        CountedSeparator(int* counter, int* childrenLeft) : counter_(counter), childrenLeft_(childrenLeft) {}
        ~CountedSeparator() override {
            // This body runs before the destructor of hpsSeparator, so a count of zero here shows
            // that the children were removed earlier, and not by the base destructor.
            ++*counter_;
            *childrenLeft_ = getNumChildren();
        }
        int* counter_;
        int* childrenLeft_;
    };
    // left starts at -1, which tells a destructor that never ran from one that found no children.
    int spheres = 0, separators = 0, left = -1;
    auto* root = new hpsSeparator;
    auto* middle = new CountedSeparator(&separators, &left);
    root->addChild(new CountedSphere(&spheres));
    root->addChild(middle);
    root->addChild(new CountedSphere(&spheres));
    auto* below = new hpsSeparator;
    middle->addChild(below);
    middle->addChild(new CountedSphere(&spheres));
    below->addChild(new CountedSphere(&spheres));
    below->addChild(new hpsSeparator);
    delete root;
    // Two spheres hang below root, one below middle and one below below.
    EXPECT_EQ(spheres, 4);
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(left, 0);
}

// ---------------------------------------------------------------------------
// Search by name

// root
//  ├ first (Sphere "S")        <- pre-order finds this "S" first
//  ├ group "G"
//  │  ├ Cube "S"
//  │  └ group "H"
//  │     └ Cone "deep"
//  └ Cylinder "last"
struct NamedTree {
    // Root is a member and the other nodes are raw pointers that it owns once the constructor has
    // attached them. They go when the struct goes, so it needs no destructor.
    hpsSeparator root;
    hpsSphere* first = new hpsSphere;
    hpsSeparator* group = new hpsSeparator;
    hpsCube* cube = new hpsCube;
    hpsSeparator* inner = new hpsSeparator;
    hpsCone* deep = new hpsCone;
    hpsCylinder* last = new hpsCylinder;

    NamedTree() {
        root.setName("root");
        first->setName("S");
        group->setName("G");
        cube->setName("S");
        inner->setName("H");
        deep->setName("deep");
        last->setName("last");
        root.addChild(first);
        root.addChild(group);
        group->addChild(cube);
        group->addChild(inner);
        inner->addChild(deep);
        root.addChild(last);
    }
};

TEST(GetByName, FindsTheFirstNodeInPreOrder) {
    NamedTree t;
    // The search includes the node it starts from.
    EXPECT_EQ(t.root.getByName("root"), &t.root);
    EXPECT_EQ(t.root.getByName("S"), t.first);
    EXPECT_EQ(t.root.getByName("deep"), t.deep);
    EXPECT_EQ(t.root.getByName("last"), t.last);
    EXPECT_EQ(t.root.getByName("H"), t.inner);
    EXPECT_EQ(t.root.getByName("missing"), nullptr);
    EXPECT_EQ(t.root.getByName(""), nullptr);
    // A search covers only the subtree.
    EXPECT_EQ(t.group->getByName("S"), t.cube);
    EXPECT_EQ(t.group->getByName("last"), nullptr);
    // The search goes down from the starting node and does not climb to its parent, so the root's
    // name is not found from the group.
    EXPECT_EQ(t.group->getByName("root"), nullptr);
}

TEST(GetByName, DepthComesBeforeLaterSiblings) {
    // The two nodes named X lie at different depths: x1 three levels below root, under a, and x2
    // two levels below it, under b. A breadth-first search would meet x2 first, a pre-order one
    // finishes a's subtree and returns x1.
    hpsSeparator root;
    auto* a = new hpsSeparator;
    auto* b = new hpsSeparator;
    auto* x1 = new hpsSphere;
    auto* x2 = new hpsSphere;
    x1->setName("X");
    x2->setName("X");
    root.addChild(a);
    root.addChild(b);
    a->addChild(new hpsSeparator);
    static_cast<hpsSeparator*>(a->getChild(0))->addChild(x1);
    b->addChild(x2);
    EXPECT_EQ(root.getByName("X"), x1);
}

// ---------------------------------------------------------------------------
// Clone

// One line per node, in pre-order, with its depth, class, name and values.
std::string describe(hpsNode* top) {
    std::ostringstream out;
    // The walk captures itself by reference in order to recurse. It is meant for small trees; the
    // deep trees further down would exhaust the stack here.
    std::function<void(hpsNode*, int)> walk = [&](hpsNode* n, int depth) {
        out << depth << ' ' << n->getTypeId() << " '" << n->getName().c_str() << "'";
        // A plain hpsNode is no transform and gives null here, so its line ends after the name.
        if (hpsTransform* t = n->AsTransform()) {
            hpsVector axis;
            double angle;
            t->getRotate(axis, angle);
            out << " t=" << t->getTranslation() << " c=" << t->getCenter() << " r=" << axis << ' ' << angle
                << " s=" << t->getScale();
        }
        // The casts are tested one after another and not as alternatives, so a sphere reports both
        // its radius and its bound.
        if (auto* s = dynamic_cast<hpsSphere*>(n)) out << " radius=" << s->radius;
        if (auto* b = dynamic_cast<hpsBoundedHapticObj*>(n)) out << " bound=" << b->getBoundingRadius();
        if (auto* m = dynamic_cast<hpsTriPolyMeshHaptic*>(n))
            out << " mesh=" << m->getMesh()->getNumVertices() << '/' << m->getMesh()->getNumTriPolys();
        out << '\n';
        if (auto* sep = dynamic_cast<hpsSeparator*>(n))
            for (int i = 0; i < sep->getNumChildren(); ++i) walk(sep->getChild(i), depth + 1);
    };
    walk(top, 0);
    return out.str();
}

TEST(Clone, IsADeepIndependentCopy) {
    NamedTree t;
    // Values unlike the defaults, so that a field the copy forgets shows up as a difference in the
    // text.
    t.group->setPosition(hpsPoint(1, 2, 3));
    t.group->setRotate(hpsVector(0, 1, 0), 0.5);
    t.group->setScale(2);
    t.group->setCenter(hpsPoint(-1, 0, 1));
    t.first->radius = 3;
    // The radius is a plain member and assigning it runs no code, so the bound is set separately.
    hpsBoundedHapticObj::setBoundingRadius(t.first, 3);
    auto* mesh = new hpsTriPolyMesh;
    mesh->createVertex(hpsPoint(0, 0, 0), hpsTriPolyMesh::kAutoId);
    mesh->createVertex(hpsPoint(1, 0, 0), hpsTriPolyMesh::kAutoId);
    mesh->createVertex(hpsPoint(0, 1, 0), hpsTriPolyMesh::kAutoId);
    // Automatic ids in a new mesh count from 0, so 0, 1 and 2 are the three vertices just made.
    mesh->createTriPoly(0, 1, 2, hpsTriPolyMesh::kAutoId);
    // The new node takes over the mesh and becomes child 1 of inner, after the cone; the copy's
    // mesh is looked up at that index below.
    t.inner->addChild(new hpsTriPolyMeshHaptic(mesh));
    // The text is taken before cloning and compared twice: with the copy, which must equal it, and
    // with the original after the copy has been changed.
    const std::string before = describe(&t.root);

    std::unique_ptr<hpsNode> copyNode(t.root.Clone());
    auto* copy = dynamic_cast<hpsSeparator*>(copyNode.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(describe(copy), before);

    // Every node of the copy is new, and linked to its new parent.
    auto* copyGroup = dynamic_cast<hpsSeparator*>(copy->getByName("G"));
    ASSERT_NE(copyGroup, nullptr);
    EXPECT_NE(copyGroup, t.group);
    EXPECT_EQ(copyGroup->getParent(), copy);
    EXPECT_NE(copy->getByName("deep"), t.deep);
    auto* copyMesh = dynamic_cast<hpsTriPolyMeshHaptic*>(
        static_cast<hpsSeparator*>(copy->getByName("H"))->getChild(1));
    ASSERT_NE(copyMesh, nullptr);
    // A mesh shared by both nodes would be deleted twice, and the vertex added below would show up
    // in the original.
    EXPECT_NE(copyMesh->getMesh(), mesh);

    // Changing the copy leaves the original alone.
    copyGroup->setPosition(hpsPoint(9, 9, 9));
    copyGroup->setName("changed");
    static_cast<hpsSphere*>(copy->getChild(0))->radius = 7;
    copyGroup->addChild(new hpsCube);
    copyMesh->getMesh()->createVertex(hpsPoint(5, 5, 5), hpsTriPolyMesh::kAutoId);
    // The node detaches itself from the copy's tree when deleted, so the copy loses its cone and
    // the original keeps its own.
    delete copy->getByName("deep");
    EXPECT_EQ(describe(&t.root), before);
    EXPECT_NE(describe(copy), before);
}

TEST(Clone, CopiesNodesOfDerivedClassesThroughTheirOwnClone) {
    int deleted = 0;
    hpsSeparator root;
    auto* inner = new hpsSeparator;
    root.addChild(inner);
    inner->addChild(new CountedSphere(&deleted));
    std::unique_ptr<hpsNode> copy(root.Clone());
    // The spheres hang two levels down, so the copy must call the virtual Clone() of each node it
    // meets and not just that of the root.
    auto* copiedInner = static_cast<hpsSeparator*>(static_cast<hpsSeparator*>(copy.get())->getChild(0));
    EXPECT_NE(dynamic_cast<CountedSphere*>(copiedInner->getChild(0)), nullptr);
    copy.reset();
    // Only the copied sphere is gone. The original goes with root at the end of the scope, after
    // this check.
    EXPECT_EQ(deleted, 1);
}

// ---------------------------------------------------------------------------
// Deep trees: a recursive walk would overflow the stack long before this.

TEST(DeepTree, ChainOfAMillionSeparatorsIsClonedSearchedAndDeleted) {
    constexpr int kDepth = 1000000;
    auto* root = new hpsSeparator;
    hpsSeparator* tip = root;
    // Starts at 1 because root is the first of the million separators; the tip therefore has
    // kDepth - 1 ancestors.
    for (int i = 1; i < kDepth; ++i) {
        auto* next = new hpsSeparator;
        tip->addChild(next);
        tip = next;
    }
    tip->setName("tip");
    // The two ends move along different axes, so the expected (1, 0, 1) comes out only if the
    // product of the chain takes in both the first and the last node.
    tip->setPosition(hpsPoint(0, 0, 1));
    root->setPosition(hpsPoint(1, 0, 0));

    EXPECT_EQ(root->getByName("tip"), tip);
    // A name that is not there makes the search visit the whole chain and come back.
    EXPECT_EQ(root->getByName("nowhere"), nullptr);
    // The world transform walks the whole parent chain.
    EXPECT_EQ(tip->getCumulativeTransform().transformPoint(hpsPoint()), hpsPoint(1, 0, 1));

    std::unique_ptr<hpsNode> copy(root->Clone());
    auto* copyTip = static_cast<hpsSeparator*>(copy.get())->getByName("tip");
    ASSERT_NE(copyTip, nullptr);
    EXPECT_NE(copyTip, tip);
    int depth = 0;
    // Climbs the parent links of the copy in a loop. 999999 steps show that no link of the chain
    // was lost or left pointing elsewhere.
    for (hpsNode* n = copyTip; n->getParent(); n = n->getParent()) ++depth;
    EXPECT_EQ(depth, kDepth - 1);

    // The original goes first and the copy after it, so the copy must hold nothing that belongs to
    // the original.
    delete root;
    copy.reset();
}

TEST(DeepTree, WideAndDeepMixIsDeletedCompletely) {
    int deleted = 0;
    auto* root = new hpsSeparator;
    hpsSeparator* tip = root;
    for (int i = 0; i < 100000; ++i) {
        // Each level holds a sphere followed by the separator that carries the next level, so
        // deletion has to cope with siblings as well as with depth.
        tip->addChild(new CountedSphere(&deleted));
        auto* next = new hpsSeparator;
        tip->addChild(next);
        tip = next;
    }
    delete root;
    EXPECT_EQ(deleted, 100000);
}

// ---------------------------------------------------------------------------
// Shapes

struct ShapeRow {
    // A shape with its expected default bound; as above, the factory gives each test a shape of
    // its own.
    const char* name;
    std::function<hpsBoundedHapticObj*()> make;
    double boundingRadius;
};

std::ostream& operator<<(std::ostream& os, const ShapeRow& r) { return os << r.name; }

class ShapeDefaultsTest : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(ShapeDefaultsTest, BoundingRadiusFitsTheDefaultSize) {
    std::unique_ptr<hpsBoundedHapticObj> shape(GetParam().make());
    // The expected values come from square roots, so a difference of a few units in the last place
    // is allowed. The 4.5 below is stored and read back, and must match exactly.
    EXPECT_DOUBLE_EQ(shape->getBoundingRadius(), GetParam().boundingRadius);
    hpsBoundedHapticObj::setBoundingRadius(shape.get(), 4.5);
    EXPECT_EQ(shape->getBoundingRadius(), 4.5);
    std::unique_ptr<hpsNode> copy(shape->Clone());
    EXPECT_EQ(static_cast<hpsBoundedHapticObj*>(copy.get())->getBoundingRadius(), 4.5);
}

// Two of the bounds are the distance from the centre to the farthest point. The cube's sides of 2
// give half sides 1, 1, 1 and so the root of 3; the cylinder's radius 1 and half height 1 give the
// root of 2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeDefaultsTest,
    ::testing::Values(ShapeRow{"Sphere", [] { return new hpsSphere; }, 1.0},
                      ShapeRow{"Cube", [] { return new hpsCube; }, std::sqrt(3.0)},
                      ShapeRow{"Cone", [] { return new hpsCone; }, 0.5 * std::sqrt(5.0)},
                      ShapeRow{"Cylinder", [] { return new hpsCylinder; }, std::sqrt(2.0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, DefaultDimensionsAreVrmls) {
    hpsSphere sphere;
    hpsCube cube;
    hpsCone cone;
    hpsCylinder cylinder;
    EXPECT_EQ(sphere.radius, 1.0);
    EXPECT_EQ(cube.getWidth(), 2.0);
    EXPECT_EQ(cube.getHeight(), 2.0);
    EXPECT_EQ(cube.getLength(), 2.0);
    EXPECT_EQ(cone.radius, 1.0);
    EXPECT_EQ(cone.height, 2.0);
    EXPECT_EQ(cylinder.radius, 1.0);
    EXPECT_EQ(cylinder.height, 2.0);
    // Three different numbers, so that a setter writing to the wrong side would be noticed in the
    // public fields.
    cube.setWidth(1);
    cube.setHeight(2);
    cube.setLength(3);
    EXPECT_EQ(cube.width, 1.0);
    EXPECT_EQ(cube.height, 2.0);
    EXPECT_EQ(cube.length, 3.0);
    hpsBoundedHapticObj::setBoundingRadius(nullptr, 1.0); // ignored
}

TEST(Shapes, MeshNodeOwnsItsMesh) {
    auto* mesh = new hpsTriPolyMesh;
    // The node takes the pointer itself and not a copy. It also becomes the owner, so the test
    // must not delete the mesh.
    hpsTriPolyMeshHaptic node(mesh);
    EXPECT_EQ(node.getMesh(), mesh);
    // Given null, the node makes an empty mesh of its own, so callers of getMesh() need no null
    // check for a node made this way.
    hpsTriPolyMeshHaptic empty(nullptr);
    ASSERT_NE(empty.getMesh(), nullptr);
    EXPECT_EQ(empty.getMesh()->getNumVertices(), 0);
}

TEST(Shapes, PolyMeshArraysAreCopied) {
    hpsPolyMesh mesh;
    mesh.vertices = {hpsPoint(0, 0, 0), hpsPoint(1, 0, 0), hpsPoint(0, 1, 0)};
    mesh.polygons.push_back({{0, 1, 2}});
    std::unique_ptr<hpsNode> copy(mesh.Clone());
    auto* c = static_cast<hpsPolyMesh*>(copy.get());
    // Writes to the copy's array and then looks at the original's: a shared array would show 5 5 5
    // in both.
    c->vertices[0] = hpsPoint(5, 5, 5);
    EXPECT_EQ(mesh.vertices[0], hpsPoint(0, 0, 0));
    EXPECT_EQ(c->getNumVertices(), 3);
    EXPECT_EQ(c->getNumPolygons(), 1);
    EXPECT_EQ(c->polygons[0].v[2], 2);
}

// ---------------------------------------------------------------------------
// Value helpers

// A node's name, through setting, renaming, clearing and copying; names
// longer than a string keeps in place included.
TEST(NodeName, LifeOfANodesName) {
    const std::string longName(100, 'n');
    // Runs once with a single letter and once with 100 characters, as the two lengths may be
    // stored differently.
    for (const std::string& text : {std::string("S"), longName}) {
        SCOPED_TRACE(text.size());
        hpsCube node;
        EXPECT_TRUE(node.getName().empty());
        EXPECT_STREQ(node.getName().c_str(), "");
        // Setting an empty name on a node without one must leave it reading as unnamed.
        node.setName("");
        EXPECT_TRUE(node.getName().empty());

        node.setName(hpsNodeName(text));
        EXPECT_EQ(node.getName(), hpsNodeName(text));
        EXPECT_EQ(node.getName().c_str(), text);
        // A reference to a name follows later changes of the node's name.
        const hpsNodeName& held = node.getName();
        // The reference must lead to the node itself and not to the text it had at that time, or
        // held would now point to freed or outdated characters.
        node.setName("other");
        EXPECT_STREQ(held.c_str(), "other");

        // Copies take their own name.
        node.setName(hpsNodeName(text));
        std::unique_ptr<hpsNode> clone(node.Clone());
        hpsSeparator parent;
        // The longer text sets the separator's name apart from the cube's, so the two copies
        // cannot be mistaken for each other.
        parent.setName(hpsNodeName(text + "p"));
        std::unique_ptr<hpsNode> parentCopy(parent.Clone());
        // The source is cleared after both copies exist. A copy that pointed to the source's text
        // would lose its name here.
        node.setName("");
        EXPECT_TRUE(node.getName().empty());
        EXPECT_EQ(clone->getName(), hpsNodeName(text));
        EXPECT_EQ(parentCopy->getName(), hpsNodeName(text + "p"));
        // Copying a node whose name was cleared must not bring the earlier text back.
        EXPECT_TRUE(hpsCube(node).getName().empty());
    }
}

TEST(Values, VersionAndNames) {
    EXPECT_STREQ(hpsGetVersion(), "4.0");
    // A null C string counts as an empty name. The cast picks the const char* constructor.
    EXPECT_TRUE(hpsNodeName(static_cast<const char*>(nullptr)).empty());
    EXPECT_EQ(hpsNodeName("a"), hpsNodeName(std::string("a")));
    EXPECT_NE(hpsNodeName("a"), hpsNodeName("b"));
}

struct PointTextRow {
    const char* name;
    hpsPoint point;
    // Sets up the stream before the point is written; the rows that want the default format leave
    // it alone.
    std::function<void(std::ostream&)> format;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const PointTextRow& r) { return os << r.name; }

class PointTextTest : public ::testing::TestWithParam<PointTextRow> {};

TEST_P(PointTextTest, ThreeNumbersInTheStreamsFormat) {
    // Each row gets a fresh stream, so precision and fixed notation set by one row cannot reach
    // another.
    std::ostringstream out;
    GetParam().format(out);
    out << GetParam().point;
    EXPECT_EQ(out.str(), GetParam().text);
}

// By default a stream writes six significant digits, which makes 3.14159265 into 3.14159 and
// 1234567 into 1.23457e+06. With precision 3 the first becomes 3.14, while 2 and 0.5 gain no
// zeros; fixed notation with two decimals pads 1 to 1.00.
INSTANTIATE_TEST_SUITE_P(
    Points, PointTextTest,
    ::testing::Values(
        PointTextRow{"Origin", hpsPoint(), [](std::ostream&) {}, "0 0 0"},
        PointTextRow{"Mixed", hpsPoint(1.5, 2, -3), [](std::ostream&) {}, "1.5 2 -3"},
        PointTextRow{"SixDigits", hpsPoint(3.14159265, 1e-7, 1234567), [](std::ostream&) {},
                     "3.14159 1e-07 1.23457e+06"},
        PointTextRow{"Precision", hpsPoint(3.14159265, 2, 0.5), [](std::ostream& o) { o.precision(3); },
                     "3.14 2 0.5"},
        PointTextRow{"Fixed", hpsPoint(1, -2, 0.25),
                     [](std::ostream& o) { o << std::fixed << std::setprecision(2); }, "1.00 -2.00 0.25"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
