// Scene summaries, mesh descriptions and the read helper of the builder's
// suites (see SceneSummary.h for the summary grammar).
#include "SceneSummary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include <hpsVRML.h>

#include "base/ErrorList.h"

namespace hpsbuildertest {
namespace {

// Turns the outcome of a read into short texts that tests can compare, and wraps the read itself.
// readText and readFixture both end in readPath, which runs the library with its console output
// captured and then gathers error list, scene summary and root in one ReadResult. The scene walks
// keep their own stack, so a deeply nested scene does not deepen the call stack. The error list is
// shared with the library: describeErrors empties and refills it, so nothing else may use the list
// meanwhile.
void writeTransform(std::ostream& os, const hpsTransform& t) {
    const hpsPoint& tr = t.getTranslation();
    // A part equal to its default is left out, so the summary cannot tell a default that was set
    // from one that was not.
    if (tr != hpsPoint()) os << " t(" << tr << ")";
    const hpsPoint& c = t.getCenter();
    if (c != hpsPoint()) os << " c(" << c << ")";
    hpsVector axis;
    double angle = 0;
    t.getRotate(axis, angle);
    // The axis is dropped along with a zero angle, because it then turns nothing.
    if (angle != 0.0) os << " r(" << axis << " " << angle << ")";
    if (t.getScale() != 1.0) os << " s(" << t.getScale() << ")";
}

// Pre-order walk with an explicit stack; children are written between
// brackets, so the closing brackets are queued as markers.
void writeNode(std::ostream& os, const hpsNode* start) {
    struct Item {
        const hpsNode* node; // null: close a bracket
        bool first;          // no blank before it
    };
    std::vector<Item> stack{{start, true}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (!item.node) {
            os << "]";
            continue;
        }
        if (!item.first) os << " ";
        const hpsNode* n = item.node;
        // The first matching type wins, so a class derived from another one in this chain has to
        // be tested before its base.
        if (dynamic_cast<const hpsSeparator*>(n)) os << "Sep";
        else if (dynamic_cast<const hpsCube*>(n)) os << "Box";
        else if (dynamic_cast<const hpsSphere*>(n)) os << "Sphere";
        else if (dynamic_cast<const hpsCone*>(n)) os << "Cone";
        else if (dynamic_cast<const hpsCylinder*>(n)) os << "Cyl";
        else if (dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) os << "Mesh";
        else os << "?";
        if (!n->getName().empty()) os << "#" << n->getName().c_str();
        if (auto* t = dynamic_cast<const hpsTransform*>(n)) writeTransform(os, *t);
        if (auto* b = dynamic_cast<const hpsCube*>(n))
            os << "(" << b->getWidth() << " " << b->getHeight() << " " << b->getLength() << ")";
        else if (auto* s = dynamic_cast<const hpsSphere*>(n))
            os << "(" << s->radius << " " << s->getBoundingRadius() << ")";
        else if (auto* c = dynamic_cast<const hpsCone*>(n))
            os << "(" << c->radius << " " << c->height << " " << c->getBoundingRadius() << ")";
        else if (auto* y = dynamic_cast<const hpsCylinder*>(n))
            os << "(" << y->radius << " " << y->height << " " << y->getBoundingRadius() << ")";
        else if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(n))
            os << "(v" << m->getMesh()->getNumVertices() << " t" << m->getMesh()->getNumTriPolys() << ")";
        auto* sep = dynamic_cast<const hpsSeparator*>(n);
        if (sep && sep->getNumChildren() > 0) {
            os << "[";
            // The marker goes in before the children and so comes out after the last of them and
            // their subtrees. Children go in last to first: for A and B the pushes are marker, B,
            // A, which prints as [A B], and only child 0 goes without a blank.
            stack.push_back({nullptr, true});
            for (int i = sep->getNumChildren() - 1; i >= 0; --i)
                stack.push_back({sep->getChild(i), i == 0});
        }
    }
}

// Gives "-" when there is no property and "?" when there is one whose value cannot be had as a
// point.
std::string normalText(const hpsPolyProperty* p) {
    if (!p) return "-";
    hpsPoint v;
    if (!p->getPoint3DValue(v)) return "?";
    std::ostringstream os;
    os << v;
    return os.str();
}

std::string fixturePath(const std::string& name) {
    return std::string(HPS_TEST_DATA_DIR) + "/builder/fixtures/" + name;
}

} // namespace

ReadResult readPath(const std::string& path, unsigned options) {
    ReadResult r;
    // The captures enclose the read alone, so nothing the describing calls print can end up in out
    // or err. GoogleTest allows one capture per stream at a time, so a caller must not have its
    // own running.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.root.reset(options ? hpsReadVRMLFileWithOptions(path.c_str(), options) : hpsReadVRMLFile(path.c_str()));
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    r.errors = describeErrors();
    r.summary = r.root ? summarize(r.root.get()) : "null";
    return r;
}

std::string summarize(const hpsNode* node) {
    std::ostringstream os;
    writeNode(os, node);
    return os.str();
}

std::string describeVertices(const hpsTriPolyMesh& mesh) {
    std::ostringstream os;
    for (int i = 0; i < mesh.getNumVertices(); ++i) {
        const hpsVertex* v = mesh.getVertex(i);
        // The cast selects the point's stream operator, so the vertex prints as bare coordinates
        // after its id.
        os << (i ? " " : "") << v->getId() << "=(" << static_cast<const hpsPoint&>(*v) << ")";
    }
    return os.str();
}

std::string describeTriangles(const hpsTriPolyMesh& mesh) {
    std::ostringstream os;
    // The id has to be assigned before it is copied, as every property lookup below uses the copy
    // as its key.
    hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
    const int normalKind = hpsNormalPolyProperty::s_Id;
    for (int i = 0; i < mesh.getNumTriPolys(); ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        os << (i ? "; " : "") << t->getVertex(0)->getId() << " " << t->getVertex(1)->getId() << " "
           << t->getVertex(2)->getId();
        const hpsPolyPropertyContainer& props = t->getPropertyContainer();
        const hpsPolyProperty* poly = props.getPropertyPoly(normalKind);
        const hpsPolyProperty* corners[3] = {props.getPropertyV1(normalKind), props.getPropertyV2(normalKind),
                                             props.getPropertyV3(normalKind)};
        if (poly) os << " P(" << normalText(poly) << ")";
        // One corner normal is enough to print all three places, which keeps the positions
        // readable: a normal on the second corner alone gives V(-|n|-).
        if (corners[0] || corners[1] || corners[2])
            os << " V(" << normalText(corners[0]) << "|" << normalText(corners[1]) << "|"
               << normalText(corners[2]) << ")";
    }
    return os.str();
}

std::string describeErrors() {
    std::ostringstream os;
    const int n = hpsVRMLGetNumErrors();
    // The API reads a record only at either end: pop them all, then record
    // them again in the same order.
    std::vector<hpsVRMLError> records;
    // The count was taken before the loop because each pop shortens the list.
    for (int i = 0; i < n; ++i) records.push_back(hpsVRMLPopEarliestError());
    for (const hpsVRMLError& e : records) hpsvrml::recordError(e.GetError(), e.GetLine(), e.GetMSG());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const hpsVRMLError& e = records[i];
        const char* name = hpsVRMLGetErrorTypeName(e.GetError());
        // Skips the eight characters of the prefix; a name without it is printed whole.
        if (std::strncmp(name, "hps_VET_", 8) == 0) name += 8;
        os << (i ? "; " : "") << name << "@" << e.GetLine() << ":" << (e.GetMSG() ? e.GetMSG() : "(null)");
    }
    return os.str();
}

ReadResult readText(const std::string& text, unsigned options) {
    static std::atomic<int> counter{0};
    // CTest runs test cases in parallel processes: the pid keeps their files apart.
    const std::string path = testing::TempDir() + "hps_builder_" + std::to_string(getpid()) + "_" +
                             std::to_string(counter++) + ".wrl";
    {
        // Binary mode keeps line ends as the test wrote them. The inner block closes the file, and
        // so flushes it, before the read opens it.
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    ReadResult r = readPath(path, options);
    std::remove(path.c_str());
    return r;
}

ReadResult readFixture(const std::string& name) { return readPath(fixturePath(name)); }

void expectFirstMesh(const ReadResult& r, const std::string& triangles, const std::string& err,
                     const std::string& errors) {
    // After a failed read the root is null; findMesh then returns null and the assertion prints
    // the summary "null". A failed ASSERT leaves this helper only, so the calling test carries on.
    const hpsTriPolyMeshHaptic* m = findMesh(r.root.get());
    ASSERT_TRUE(m) << r.summary;
    EXPECT_EQ(describeTriangles(*m->getMesh()), triangles);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.errors, errors);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(m->getMesh()->hasSpatialPartition());
}

const hpsTriPolyMeshHaptic* findMesh(const hpsNode* node, int which) {
    std::vector<const hpsNode*> stack{node};
    while (!stack.empty()) {
        const hpsNode* n = stack.back();
        stack.pop_back();
        if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) {
            // Counts down over the meshes met, from zero: 0 gives the first mesh, 1 the second.
            // With too few meshes the walk runs out and the result is null.
            if (which-- == 0) return m;
        }
        if (auto* sep = dynamic_cast<const hpsSeparator*>(n))
            for (int i = sep->getNumChildren() - 1; i >= 0; --i) stack.push_back(sep->getChild(i));
    }
    return nullptr;
}

} // namespace hpsbuildertest
