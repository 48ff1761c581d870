// Round trips: a file is read, written, and the written file read again; the
// two scenes must agree (same tree, same sizes, group transforms within
// 1e-5, same triangles and normals), the written file must read without a
// single error, and writing the second scene must give the same text again.
//
// The rows cover every template: our own fixtures exercise each primitive,
// each rotation case and each way a face set carries normals, and a few real
// files from the shared corpus add size and variety.  The polygon mesh, which
// the reader never makes, is built through the host API.
#include <hpsVRML.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "base/Primitives.h"

namespace {

using writertest::Scene;

// 1e-5, relative to the size of the value: the writer keeps six
// significant digits.
bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a));
}

bool near(const hpsPoint& a, const hpsPoint& b) {
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

std::string show(const hpsPoint& p) {
    std::ostringstream os;
    os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return os.str();
}

// The first difference between two scenes, or "" when they agree.
class SceneDiff {
public:

    std::string compare(const hpsSeparator& a, const hpsSeparator& b) {
        // Explicit stack of separator pairs with the path that led there.
        std::vector<std::pair<std::pair<const hpsSeparator*, const hpsSeparator*>, std::string>>
            todo{{{&a, &b}, "root"}};
        while (!todo.empty()) {
            auto [pair, path] = todo.back();
            todo.pop_back();
            const hpsSeparator* sa = pair.first;
            const hpsSeparator* sb = pair.second;
            if (sa->getNumChildren() != sb->getNumChildren())
                return path + ": " + std::to_string(sa->getNumChildren()) + " vs " +
                       std::to_string(sb->getNumChildren()) + " children";
            for (int i = 0; i < sa->getNumChildren(); ++i) {
                const hpsTransform* ca = sa->getChild(i);
                const hpsTransform* cb = sb->getChild(i);
                const std::string at = path + "/" + std::to_string(i);
                std::string why = compareNode(*ca, *cb, at);
                if (!why.empty()) return why;
                const auto* na = dynamic_cast<const hpsSeparator*>(ca);
                const auto* nb = dynamic_cast<const hpsSeparator*>(cb);
                if (na && nb) todo.push_back({{na, nb}, at});
            }
        }
        return "";
    }

private:
    std::string compareNode(const hpsTransform& a, const hpsTransform& b,
                            const std::string& at) const {
        if (a.getTypeId() != b.getTypeId()) return at + ": node classes differ";
        if (const auto* s = dynamic_cast<const hpsSeparator*>(&a)) {
            (void)s;
            // Shapes carry no transformation of their own in written files;
            // a group's composed matrix is what must survive.
            const hpsTransformMatrix& ma = a.getTransformMatrix();
            const hpsTransformMatrix& mb = b.getTransformMatrix();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (!near(ma.m[r][c], mb.m[r][c]))
                        return at + ": transforms differ at [" + std::to_string(r) + "][" +
                               std::to_string(c) + "]: " + std::to_string(ma.m[r][c]) + " vs " +
                               std::to_string(mb.m[r][c]);
            return "";
        }
        if (const auto* ca = dynamic_cast<const hpsCube*>(&a)) {
            const auto& cb = dynamic_cast<const hpsCube&>(b);
            if (!near(hpsPoint(ca->getWidth(), ca->getHeight(), ca->getLength()),
                      hpsPoint(cb.getWidth(), cb.getHeight(), cb.getLength())))
                return at + ": box sizes differ";
        } else if (const auto* sa = dynamic_cast<const hpsSphere*>(&a)) {
            if (!near(sa->radius, dynamic_cast<const hpsSphere&>(b).radius))
                return at + ": sphere radii differ";
        } else if (const auto* ka = dynamic_cast<const hpsCone*>(&a)) {
            const auto& kb = dynamic_cast<const hpsCone&>(b);
            if (!near(ka->radius, kb.radius) || !near(ka->height, kb.height))
                return at + ": cones differ";
        } else if (const auto* ya = dynamic_cast<const hpsCylinder*>(&a)) {
            const auto& yb = dynamic_cast<const hpsCylinder&>(b);
            if (!near(ya->radius, yb.radius) || !near(ya->height, yb.height))
                return at + ": cylinders differ";
        } else if (const auto* ma = dynamic_cast<const hpsTriPolyMeshHaptic*>(&a)) {
            return compareMesh(*ma->getMesh(),
                               *dynamic_cast<const hpsTriPolyMeshHaptic&>(b).getMesh(), at);
        }
        return "";
    }

    static std::unordered_map<int, int> positionsById(const hpsTriPolyMesh& m) {
        std::unordered_map<int, int> byId;
        for (int i = 0; i < m.getNumVertices(); ++i) byId[m.getVertex(i)->getId()] = i;
        return byId;
    }

    std::string compareMesh(const hpsTriPolyMesh& a, const hpsTriPolyMesh& b,
                            const std::string& at) const {
        if (a.getNumVertices() != b.getNumVertices()) return at + ": vertex counts differ";
        if (a.getNumTriPolys() != b.getNumTriPolys()) return at + ": triangle counts differ";
        for (int i = 0; i < a.getNumVertices(); ++i)
            if (!near(*a.getVertex(i), *b.getVertex(i)))
                return at + ": vertex " + std::to_string(i) + " " + show(*a.getVertex(i)) +
                       " vs " + show(*b.getVertex(i));
        const auto posA = positionsById(a);
        const auto posB = positionsById(b);
        hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
        const int kind = hpsNormalPolyProperty::s_Id;
        for (int k = 0; k < a.getNumTriPolys(); ++k) {
            const hpsTriPoly& ta = *a.getTriPoly(k);
            const hpsTriPoly& tb = *b.getTriPoly(k);
            const std::string tri = at + ": triangle " + std::to_string(k);
            for (int c = 0; c < 3; ++c)
                if (posA.at(ta.getVertex(c)->getId()) != posB.at(tb.getVertex(c)->getId()))
                    return tri + " corner " + std::to_string(c) + " names another vertex";
            const hpsPolyPropertyContainer& pa = ta.getPropertyContainer();
            const hpsPolyPropertyContainer& pb = tb.getPropertyContainer();
            const hpsPolyProperty* na[4] = {pa.getPropertyV1(kind), pa.getPropertyV2(kind),
                                            pa.getPropertyV3(kind), pa.getPropertyPoly(kind)};
            const hpsPolyProperty* nb[4] = {pb.getPropertyV1(kind), pb.getPropertyV2(kind),
                                            pb.getPropertyV3(kind), pb.getPropertyPoly(kind)};
            for (int slot = 0; slot < 4; ++slot) {
                if (!na[slot] != !nb[slot])
                    return tri + " normal slot " + std::to_string(slot) + " present in one only";
                if (!na[slot]) continue;
                hpsPoint va, vb;
                na[slot]->getPoint3DValue(va);
                nb[slot]->getPoint3DValue(vb);
                if (!near(va, vb))
                    return tri + " normal slot " + std::to_string(slot) + " " + show(va) +
                           " vs " + show(vb);
            }
        }
        return "";
    }
};

// Counts the nodes of each template in a written text, to show what a row
// exercised.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

Scene readScene(const std::string& path) {
    return Scene(hpsReadVRMLFile(path.c_str()));
}

struct RoundTripRow {
    const char* name;
    std::string path;
    // Lines the first written file must contain: the templates the row is
    // there to cover.
    std::vector<std::string> mustWrite;
};

std::ostream& operator<<(std::ostream& os, const RoundTripRow& row) { return os << row.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTrip, ReadWriteReadGivesTheSameScene) {
    const RoundTripRow& row = GetParam();
    if (!writertest::fileExists(row.path)) GTEST_SKIP() << row.path << " is not here";
    Scene first = readScene(row.path);
    ASSERT_NE(first, nullptr) << "the original does not read";
    int result = -1;
    const std::string once =
        writertest::writeScene(first.get(), std::string(row.name) + "-1.wrl", &result);
    ASSERT_EQ(result, 1);
    for (const std::string& line : row.mustWrite)
        EXPECT_GT(occurrences(once, line), 0) << "nothing written as " << line;

    Scene second = readScene(writertest::scratchPath(std::string(row.name) + "-1.wrl"));
    ASSERT_NE(second, nullptr) << "the written file does not read";
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0) << "reading the written file recorded errors";
    EXPECT_EQ(SceneDiff().compare(*first, *second), "");

    const std::string twice =
        writertest::writeScene(second.get(), std::string(row.name) + "-2.wrl", &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(twice, once)
        << "writing the scene read back gives other text";
}

// The writer keeps the commas between the components of a normal ("0, 0,
// 1,"), which VRML allows: per-corner and per-face normals (meshes.wrl has
// both, with and without normalIndex) come back as they were written.
TEST(RoundTripNormals, WrittenNormalsReadBack) {
    Scene first = readScene(std::string(HPS_TEST_DATA_DIR) + "/writer/fixtures/meshes.wrl");
    ASSERT_NE(first, nullptr);
    int result = -1;
    const std::string text = writertest::writeScene(first.get(), "normals-1.wrl", &result);
    ASSERT_EQ(result, 1);
    ASSERT_NE(text.find("vector ["), std::string::npos) << "no normals written";
    Scene second = readScene(writertest::scratchPath("normals-1.wrl"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    EXPECT_EQ(SceneDiff().compare(*first, *second), "");
}

std::string fixture(const char* name) {
    return std::string(HPS_TEST_DATA_DIR) + "/writer/fixtures/" + name;
}

std::string corpus(const char* path) {
    return std::string(HPS_SHARED_DIR) + "/corpus/" + path;
}

const std::string kBox = "geometry Box  {";
const std::string kCone = "geometry Cone  {";
const std::string kCylinder = "geometry Cylinder  {";
const std::string kSphere = "geometry Sphere  {";
const std::string kGroup = "Transform  {";
const std::string kFaceSet = "geometry IndexedFaceSet  {";

const RoundTripRow kRoundTripRows[] = {
    {"Primitives", fixture("primitives.wrl"), {kBox, kCone, kCylinder, kSphere}},
    {"Transforms",
     fixture("transforms.wrl"),
     {kGroup, "rotation 1.0 0.0 0.0 1.5", "rotation 0.0 1.0 0.0 -0.5", "rotation 0.0 0.0 1.0 3",
      "rotation 0.707107 0.707107 0 0.75", "scale 0.5 0.5 0.5"}},
    {"Meshes",
     fixture("meshes.wrl"),
     {kFaceSet, "normalPerVertex   TRUE", "normalPerVertex   FALSE", "normalIndex ["}},
    // Real files: primitives under transformed groups, DEF/USE, a gzip file,
    // and face sets from CAD exports and robot models, with and without
    // normals.
    {"CorpusProximity", corpus("openvrml/models/Prox1.wrl"), {kGroup, kBox, kCone, kSphere}},
    {"CorpusPanTilt",
     corpus("openhrp3-samples/sample/model/RH2/parts/PanTilt/robotis/dx117.wrl"),
     {kGroup, kBox, kCylinder}},
    {"CorpusOrbit", corpus("openvrml/models/orbit3.wrl"), {kGroup, kSphere}},
    {"CorpusReuseSwitch",
     corpus("castle-demo-models/vrml_engine_doc_simple_examples/reuse_switch.wrl"),
     {kGroup, kSphere}},
    {"CorpusLabyrinthGzip", corpus("castle-demo-models/x3d/regular_labirynth_chinchilla.wrl.gz"),
     {kGroup, kFaceSet}},
    {"CorpusTeapot", corpus("castle-demo-models/vrml_2/teapot.wrl"), {kGroup, kFaceSet}},
    {"CorpusFuse", corpus("kicad-3dmodels/3DModels/Fuse.3dshapes/Fuse_0603_1608Metric.wrl"),
     {kFaceSet}},
    {"CorpusArmJoint", corpus("openhrp3-samples/sample/model/RH2/parts/arm/joint3.wrl"),
     {kFaceSet, "normalPerVertex   TRUE"}},
    {"CorpusNewel", corpus("openhrp3-samples/sample/model/mockup/protection_newel.wrl"),
     {kGroup, kFaceSet, "normalIndex ["}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(kRoundTripRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The text the writer gives for each fixture and a few corpus files, byte
// for byte, against what it wrote when the expected files were made
// (tests/writer/expected holds the text after the header, which names the
// host version): numbers, spacing, indentation and the order of the lists
// may only change on purpose, together with these files.
struct WrittenTextRow {
    const char* name;
    std::string input;
    const char* expected; // file name in tests/writer/expected
};

std::ostream& operator<<(std::ostream& os, const WrittenTextRow& row) { return os << row.name; }

class WrittenText : public ::testing::TestWithParam<WrittenTextRow> {};

TEST_P(WrittenText, IsTheCommittedText) {
    const WrittenTextRow& row = GetParam();
    if (!writertest::fileExists(row.input)) GTEST_SKIP() << row.input << " is not here";
    const std::string expected =
        writertest::readFile(std::string(HPS_TEST_DATA_DIR) + "/writer/expected/" + row.expected);
    ASSERT_NE(expected, "<unreadable>");
    Scene scene = readScene(row.input);
    ASSERT_NE(scene, nullptr);
    int result = -1;
    const std::string written =
        writertest::writeScene(scene.get(), std::string("committed-") + row.name + ".wrl", &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(written.substr(0, writertest::headerText().size()), writertest::headerText());
    const std::string body = written.substr(writertest::headerText().size());
    if (body == expected) return;
    // The first differing line says more than two long texts.
    std::size_t at = 0;
    while (at < body.size() && at < expected.size() && body[at] == expected[at]) ++at;
    const std::size_t line = static_cast<std::size_t>(std::count(body.begin(), body.begin() + at, '\n'));
    const std::size_t from = body.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    ADD_FAILURE() << "written text differs at line " << line + 1 << " of the body: \""
                  << body.substr(start, body.find('\n', start) - start) << "\" vs \""
                  << expected.substr(start, expected.find('\n', start) - start) << "\" ("
                  << body.size() << " vs " << expected.size() << " bytes)";
}

const WrittenTextRow kWrittenTextRows[] = {
    {"Primitives", fixture("primitives.wrl"), "primitives.txt"},
    {"Transforms", fixture("transforms.wrl"), "transforms.txt"},
    {"Meshes", fixture("meshes.wrl"), "meshes.txt"},
    {"CorpusProximity", corpus("openvrml/models/Prox1.wrl"), "Prox1.txt"},
    {"CorpusTeapot", corpus("castle-demo-models/vrml_2/teapot.wrl"), "teapot.txt"},
};

INSTANTIATE_TEST_SUITE_P(Files, WrittenText, ::testing::ValuesIn(kWrittenTextRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The polygon mesh template reads back as a triangle mesh with the same
// points and triangles, and that one is written with the same text.
TEST(RoundTripPolygonMesh, ReadsBackAsTheSameTriangles) {
    Scene scene(new hpsSeparator());
    hpsPolyMesh* poly = new hpsPolyMesh();
    poly->vertices = {hpsPoint(0, 0, 0), hpsPoint(2, 0, 0), hpsPoint(2, 3, 0),
                      hpsPoint(0, 3, 0.125), hpsPoint(-1, -1, -1)};
    poly->polygons = {{{0, 1, 2}}, {{0, 2, 3}}, {{3, 2, 1}}};
    scene->addChild(poly);

    int result = -1;
    const std::string once = writertest::writeScene(scene.get(), "polygon-1.wrl", &result);
    ASSERT_EQ(result, 1);
    Scene back = readScene(writertest::scratchPath("polygon-1.wrl"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    ASSERT_EQ(back->getNumChildren(), 1);
    const auto* node = dynamic_cast<const hpsTriPolyMeshHaptic*>(back->getChild(0));
    ASSERT_NE(node, nullptr);
    const hpsTriPolyMesh& mesh = *node->getMesh();
    ASSERT_EQ(mesh.getNumVertices(), poly->getNumVertices());
    for (int i = 0; i < mesh.getNumVertices(); ++i)
        EXPECT_EQ(*mesh.getVertex(i), poly->vertices[i]) << "vertex " << i;
    ASSERT_EQ(mesh.getNumTriPolys(), poly->getNumPolygons());
    for (int k = 0; k < mesh.getNumTriPolys(); ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mesh.getTriPoly(k)->getVertex(c)->getId(), poly->polygons[k].v[c])
                << "triangle " << k << " corner " << c;

    EXPECT_EQ(writertest::writeScene(back.get(), "polygon-2.wrl", &result), once);
}

// Each field of each primitive's row, set alone in a file laid out as the
// writer writes it: read, the host shape holds the values in that field's
// numbers and the host's defaults in the others, and writing it gives the
// file's text again.  So the builder's setters, the writer's getters and its
// lines agree, row by row.
TEST(PrimitivesTable, EachFieldReadsBackAndIsWrittenAgain) {
    const double values[3] = {0.25, 1.5, 2.75}; // none of them a default
    for (const hpsvrml::Primitive& primitive : hpsvrml::kPrimitives) {
        const std::unique_ptr<hpsShape> defaults(primitive.create());
        ASSERT_NE(defaults, nullptr);
        for (int set = 0; set < primitive.fieldCount; ++set) {
            const hpsvrml::PrimitiveField& field = primitive.fields[set];
            const std::string name = std::string(primitive.geometry) + std::string(field.line);
            SCOPED_TRACE(name);
            std::ostringstream body;
            body << "Shape {\n    " << primitive.geometry << " {\n";
            for (int f = 0; f < primitive.fieldCount; ++f) {
                const hpsvrml::PrimitiveField& line = primitive.fields[f];
                body << "        " << line.line;
                for (int i = 0; i < static_cast<int>(line.kind); ++i)
                    body << (i ? " " : "") << (f == set ? values[i] : line.numbers[i].get(*defaults));
                body << "\n";
            }
            body << "    }\n}\n";
            const std::string text = writertest::headerText() + body.str();
            const std::string path = writertest::scratchPath("table-" + std::to_string(field.code) + "-" +
                                                             std::to_string(primitive.node) + ".wrl");
            std::ofstream(path) << text;

            Scene scene = readScene(path);
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
            ASSERT_EQ(scene->getNumChildren(), 1);
            const hpsShape* shape = primitive.ofClass(scene->getChild(0));
            ASSERT_NE(shape, nullptr) << "not of the row's host class";
            for (int f = 0; f < primitive.fieldCount; ++f) {
                const hpsvrml::PrimitiveField& other = primitive.fields[f];
                for (int i = 0; i < static_cast<int>(other.kind); ++i)
                    EXPECT_EQ(other.numbers[i].get(*shape), f == set ? values[i] : other.numbers[i].get(*defaults))
                        << other.line << "number " << i;
            }
            int result = -1;
            EXPECT_EQ(writertest::writeScene(scene.get(), "table-written.wrl", &result), text);
            EXPECT_EQ(result, 1);
        }
    }
}

} // namespace
