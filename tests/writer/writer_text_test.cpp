// Exact text of written files for small scenes built through the host API:
// the header, nesting and indentation, every template, the rotation rule,
// the three ways a triangle mesh carries normals, and the class tests.
#include <hpsVRML.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "writer/LineWriter.h"
#include "writer/Writer.h"

namespace {

using writertest::Scene;

// A raw string written as R"(<newline>...)" with its first newline dropped,
// so that expected text can be laid out the way the file looks.
std::string text(const char* raw) {
    return raw[0] == '\n' ? std::string(raw + 1) : std::string(raw);
}

// --- scene pieces --------------------------------------------------------

hpsSeparator* group(std::initializer_list<hpsTransform*> children) {
    hpsSeparator* s = new hpsSeparator();
    for (hpsTransform* c : children) s->addChild(c);
    return s;
}

Scene root(std::initializer_list<hpsTransform*> children) {
    return Scene(group(children));
}

hpsSphere* sphere(double r) {
    hpsSphere* s = new hpsSphere();
    s->radius = r;
    return s;
}

hpsCube* cube(double w, double h, double l) {
    hpsCube* c = new hpsCube();
    c->setWidth(w);
    c->setHeight(h);
    c->setLength(l);
    return c;
}

hpsCone* cone(double r, double h) {
    hpsCone* c = new hpsCone();
    c->radius = r;
    c->height = h;
    return c;
}

hpsCylinder* cylinder(double r, double h) {
    hpsCylinder* c = new hpsCylinder();
    c->radius = r;
    c->height = h;
    return c;
}

hpsTriPolyMeshHaptic* triMesh(const std::function<void(hpsTriPolyMesh&)>& fill) {
    hpsTriPolyMesh* mesh = new hpsTriPolyMesh();
    fill(*mesh);
    return new hpsTriPolyMeshHaptic(mesh);
}

hpsNormalPolyProperty* normal(double x, double y, double z) {
    return new hpsNormalPolyProperty(hpsPoint(x, y, z));
}

// Three vertices (ids 0, 1, 2) and two triangles, for the normal rows.
void twoTriangles(hpsTriPolyMesh& m) {
    m.createVertex(hpsPoint(0, 0, 0), hpsTriPolyMesh::kAutoId);
    m.createVertex(hpsPoint(1, 0, 0), hpsTriPolyMesh::kAutoId);
    m.createVertex(hpsPoint(0, 1, 0), hpsTriPolyMesh::kAutoId);
    m.createTriPoly(0, 1, 2, hpsTriPolyMesh::kAutoId);
    m.createTriPoly(2, 1, 0, hpsTriPolyMesh::kAutoId);
}

hpsPolyPropertyContainer& props(hpsTriPolyMesh& m, int triangle) {
    return m.getTriPoly(triangle)->getPropertyContainer();
}

// A node class the writer does not know: skipped.
class Lamp : public hpsShape {
public:
    static int lampClassTypeId;
    int getTypeId() const override {
        hpsAssignUniqueId(lampClassTypeId);
        return lampClassTypeId;
    }
};
int Lamp::lampClassTypeId = 0;

// A node of another class whose type id claims to be that of `claimed`: it
// passes that class's test without being of the class.
class Impostor : public hpsShape {
public:
    explicit Impostor(int& claimed) : claimed_(claimed) {}
    int getTypeId() const override {
        hpsAssignUniqueId(claimed_);
        return claimed_;
    }

private:
    int& claimed_;
};

// The point list and coordIndex of twoTriangles, at the template's levels.
const char* const kTwoTrianglesCoords = R"(
Shape {
    geometry IndexedFaceSet  {
        coord Coordinate {
            point [
                0 0 0,
                1 0 0,
                0 1 0,
            ]
        }
        coordIndex [
            0, 1, 2, -1,
            2, 1, 0, -1,
        ]
)";

// --- exact text of whole scenes ------------------------------------------

struct SceneRow {
    const char* name;
    std::function<Scene()> build;
    std::string body; // the text after the header
};

std::ostream& operator<<(std::ostream& os, const SceneRow& row) { return os << row.name; }

class WriterText : public ::testing::TestWithParam<SceneRow> {};

TEST_P(WriterText, WritesExactly) {
    const SceneRow& row = GetParam();
    Scene scene = row.build();
    int result = -1;
    const std::string written =
        writertest::writeScene(scene.get(), std::string(row.name) + ".wrl", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(written, writertest::headerText() + row.body);
    EXPECT_EQ(hpsvrml::indentLevel, 0);
}

const SceneRow kSceneRows[] = {
    {"EmptyRoot", [] { return root({}); }, ""},
    {"RootTransformIsNotWritten",
     [] {
         Scene s = root({sphere(1)});
         s->setPosition(hpsPoint(1, 2, 3));
         s->setScale(4);
         return s;
     },
     text(R"(
Shape {
    geometry Sphere  {
        radius 1
    }
}
)")},
    {"SeparatorWithSphere", [] { return root({group({sphere(2.5)})}); },
     text(R"(
Transform  {
    translation 0 0 0
    rotation 0.0 0.0 1.0 0
    scale 1 1 1
    children [
        Shape {
            geometry Sphere  {
                radius 2.5
            }
        }
    ]
}
)")},
    {"Box", [] { return root({cube(1, 2.5, 3)}); },
     text(R"(
Shape {
    geometry Box  {
        size 1 2.5 3
    }
}
)")},
    {"Cone", [] { return root({cone(0.5, 3)}); },
     text(R"(
Shape {
    geometry Cone  {
        bottomRadius 0.5
        height 3
    }
}
)")},
    {"Cylinder", [] { return root({cylinder(4, 1e-7)}); },
     text(R"(
Shape {
    geometry Cylinder  {
        height 1e-07
        radius 4
    }
}
)")},
    {"SixSignificantDigits", [] { return root({sphere(1234567.0), sphere(1.0 / 3.0)}); },
     text(R"(
Shape {
    geometry Sphere  {
        radius 1.23457e+06
    }
}
Shape {
    geometry Sphere  {
        radius 0.333333
    }
}
)")},
    {"EmptySeparator", [] { return root({group({})}); },
     text(R"(
Transform  {
    translation 0 0 0
    rotation 0.0 0.0 1.0 0
    scale 1 1 1
    children [
    ]
}
)")},
    // Two steps of indentation per level; siblings after a nested group
    // return to their own level.
    {"NestingAndSiblings",
     [] { return root({group({group({cone(1, 2)}), cube(2, 2, 2)}), sphere(3)}); },
     text(R"(
Transform  {
    translation 0 0 0
    rotation 0.0 0.0 1.0 0
    scale 1 1 1
    children [
        Transform  {
            translation 0 0 0
            rotation 0.0 0.0 1.0 0
            scale 1 1 1
            children [
                Shape {
                    geometry Cone  {
                        bottomRadius 1
                        height 2
                    }
                }
            ]
        }
        Shape {
            geometry Box  {
                size 2 2 2
            }
        }
    ]
}
Shape {
    geometry Sphere  {
        radius 3
    }
}
)")},
    // The position folds the center in: T + C - R*S*C = (0,0,5) + (1,0,0) - (0,2,0).
    {"PositionFoldsCenter",
     [] {
         hpsSeparator* s = group({});
         s->setCenter(hpsPoint(1, 0, 0));
         s->setRotate(hpsVector(0, 0, 1), M_PI / 2);
         s->setScale(2);
         s->setPosition(hpsPoint(0, 0, 5));
         return root({s});
     },
     text(R"(
Transform  {
    translation 1 -2 5
    rotation 0.0 0.0 1.0 1.5708
    scale 2 2 2
    children [
    ]
}
)")},
    {"PolygonMesh",
     [] {
         hpsPolyMesh* m = new hpsPolyMesh();
         m->vertices = {hpsPoint(0, 0, 0), hpsPoint(1, 0, 0), hpsPoint(0, 1, 0),
                        hpsPoint(0.5, 0.5, -1)};
         m->polygons = {{{0, 1, 2}}, {{1, 3, 2}}};
         return root({m});
     },
     text(R"(
Shape {
    geometry IndexedFaceSet  {
        coord Coordinate {
            point [
                0 0 0,
                1 0 0,
                0 1 0,
                0.5 0.5 -1,
            ]
        }
        coordIndex [
            0, 1, 2, -1,
            1, 3, 2, -1,
        ]
    }
}
)")},
    {"PolygonMeshEmpty", [] { return root({new hpsPolyMesh()}); },
     text(R"(
Shape {
    geometry IndexedFaceSet  {
        coord Coordinate {
            point [
            ]
        }
        coordIndex [
        ]
    }
}
)")},
    {"TriangleMeshWithoutVertices", [] { return root({new hpsTriPolyMeshHaptic(nullptr)}); },
     text(R"(
Shape {
    geometry IndexedFaceSet  {
        coord Coordinate {
            point [
            ]
        }
        coordIndex [
        ]
    }
}
)")},
    // Ids 10, 5, 42 are written as positions 0, 1, 2 in enumeration order,
    // and no normal lines appear for a mesh that has none.
    {"TriangleMeshIdsRenumbered",
     [] {
         return root({triMesh([](hpsTriPolyMesh& m) {
             m.createVertex(hpsPoint(1, 1, 1), 10);
             m.createVertex(hpsPoint(2, 2, 2), 5);
             m.createVertex(hpsPoint(3, 3, 3), 42);
             m.createTriPoly(42, 10, 5, hpsTriPolyMesh::kAutoId);
             m.createTriPoly(5, 42, 10, hpsTriPolyMesh::kAutoId);
         })});
     },
     text(R"(
Shape {
    geometry IndexedFaceSet  {
        coord Coordinate {
            point [
                1 1 1,
                2 2 2,
                3 3 3,
            ]
        }
        coordIndex [
            2, 0, 1, -1,
            1, 2, 0, -1,
        ]
    }
}
)")},
    // A corner without a normal repeats the previous corner of its triangle,
    // or 0, 0, 0 for the first.
    {"TriangleMeshCornerNormals",
     [] {
         return root({triMesh([](hpsTriPolyMesh& m) {
             twoTriangles(m);
             props(m, 0).setPropertyV1(normal(0, 0, 1));
             props(m, 0).setPropertyV2(normal(0, 1, 0));
             props(m, 0).setPropertyV3(normal(1, 0, 0));
             props(m, 1).setPropertyV2(normal(0, 0, -1));
         })});
     },
     text(kTwoTrianglesCoords) + text(R"(
        normal Normal {
            vector [
                0, 0, 1,
                0, 1, 0,
                1, 0, 0,
                0, 0, 0,
                0, 0, -1,
                0, 0, -1,
            ]
        }
        normalIndex [
            0, 1, 2, -1,
            3, 4, 5, -1,
        ]
        normalPerVertex   TRUE
    }
}
)")},
    {"TriangleMeshFaceNormals",
     [] {
         return root({triMesh([](hpsTriPolyMesh& m) {
             twoTriangles(m);
             props(m, 0).setPropertyPoly(normal(0, 0, 1));
             props(m, 1).setPropertyPoly(normal(0.6, 0, -0.8));
         })});
     },
     text(kTwoTrianglesCoords) + text(R"(
        normal Normal {
            vector [
                0, 0, 1,
                0.6, 0, -0.8,
            ]
        }
        normalPerVertex   FALSE
    }
}
)")},
    // A face without a normal among faces with one keeps its place in the list.
    {"TriangleMeshFaceNormalMissing",
     [] {
         return root({triMesh([](hpsTriPolyMesh& m) {
             twoTriangles(m);
             props(m, 1).setPropertyPoly(normal(0, 1, 0));
         })});
     },
     text(kTwoTrianglesCoords) + text(R"(
        normal Normal {
            vector [
                0, 0, 0,
                0, 1, 0,
            ]
        }
        normalPerVertex   FALSE
    }
}
)")},
    // One corner normal anywhere makes the whole mesh per corner; face
    // normals are then not written.
    {"TriangleMeshCornerNormalWinsOverFace",
     [] {
         return root({triMesh([](hpsTriPolyMesh& m) {
             twoTriangles(m);
             props(m, 0).setPropertyPoly(normal(0, 0, 1));
             props(m, 1).setPropertyV1(normal(1, 0, 0));
         })});
     },
     text(kTwoTrianglesCoords) + text(R"(
        normal Normal {
            vector [
                0, 0, 0,
                0, 0, 0,
                0, 0, 0,
                1, 0, 0,
                1, 0, 0,
                1, 0, 0,
            ]
        }
        normalIndex [
            0, 1, 2, -1,
            3, 4, 5, -1,
        ]
        normalPerVertex   TRUE
    }
}
)")},
    // Class tests run from the class up to hpsNode: a plain hpsTransform is a
    // group, plain hpsShape and hpsBoundedHapticObj are (default) boxes, and
    // an unknown class writes nothing.
    {"ClassTestsOfAncestors",
     [] {
         hpsTransform* t = new hpsTransform();
         t->setPosition(hpsPoint(0, -1, 0));
         return root({new Lamp(), t, new hpsShape(), new hpsBoundedHapticObj(), new Lamp()});
     },
     text(R"(
Transform  {
    translation 0 -1 0
    rotation 0.0 0.0 1.0 0
    scale 1 1 1
    children [
    ]
}
Shape {
    geometry Box  {
        size 2 2 2
    }
}
Shape {
    geometry Box  {
        size 2 2 2
    }
}
)")},
    // A node that claims a primitive's class but is not of it is never read
    // as one: for a box it is the default box, for the others nothing.
    {"ClaimedPrimitiveClasses",
     [] {
         return root({new Impostor(hpsCone::hpsConeClassTypeId),
                      new Impostor(hpsCylinder::hpsCylinderClassTypeId),
                      new Impostor(hpsSphere::hpsSphereClassTypeId),
                      new Impostor(hpsCube::hpsCubeClassTypeId), sphere(0.5)});
     },
     text(R"(
Shape {
    geometry Box  {
        size 2 2 2
    }
}
Shape {
    geometry Sphere  {
        radius 0.5
    }
}
)")},
};

INSTANTIATE_TEST_SUITE_P(Scenes, WriterText, ::testing::ValuesIn(kSceneRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- vertex ids and coordIndex ------------------------------------------

// Whatever ids a mesh gives its vertices, coordIndex names each corner by the
// position at which its vertex was written.  The rows reach the lookup's
// kinds of table: ids equal to their positions, ids that leave that pattern
// part way through, ids in a narrow range, and ids spread over the whole int
// range.
struct VertexIdRow {
    const char* name;
    std::vector<int> ids; // in creation (= writing) order
};

std::ostream& operator<<(std::ostream& os, const VertexIdRow& row) { return os << row.name; }

class WriterVertexIds : public ::testing::TestWithParam<VertexIdRow> {};

TEST_P(WriterVertexIds, CoordIndexUsesWrittenPositions) {
    const std::vector<int>& ids = GetParam().ids;
    const int n = static_cast<int>(ids.size());
    // Each triangle k joins the vertices at positions k, k+1 and k+3
    // (wrapping around), and the last one goes backwards, so that every
    // vertex is used and corners do not follow the writing order.
    std::vector<std::vector<int>> triangles;
    for (int k = 0; k < n; ++k) triangles.push_back({k, (k + 1) % n, (k + 3) % n});
    triangles.push_back({n - 1, n / 2, 0});

    hpsTriPolyMesh* mesh = new hpsTriPolyMesh();
    for (int k = 0; k < n; ++k) ASSERT_NE(mesh->createVertex(hpsPoint(k, 0, 0), ids[k]), nullptr);
    for (const std::vector<int>& t : triangles)
        ASSERT_NE(mesh->createTriPoly(ids[t[0]], ids[t[1]], ids[t[2]], hpsTriPolyMesh::kAutoId),
                  nullptr);
    Scene scene = root({new hpsTriPolyMeshHaptic(mesh)});

    std::string expected = "        coordIndex [\n";
    for (const std::vector<int>& t : triangles)
        expected += "            " + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " +
                    std::to_string(t[2]) + ", -1,\n";
    expected += "        ]\n";
    int result = -1;
    const std::string written = writertest::writeScene(
        scene.get(), std::string("ids-") + GetParam().name + ".wrl", &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(written.find(expected), std::string::npos) << written;
    // The points are written in creation order whatever their ids.
    EXPECT_NE(written.find("                0 0 0,\n                1 0 0,\n"), std::string::npos);
}

std::vector<int> countingFrom(int first, int count) {
    std::vector<int> ids;
    for (int k = 0; k < count; ++k) ids.push_back(first + k);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(
    Ids, WriterVertexIds,
    ::testing::Values(
        VertexIdRow{"CountingFromZero", countingFrom(0, 8)},
        VertexIdRow{"CountingThenAJump", {0, 1, 2, 3, 40, 4, 5, 6}},
        VertexIdRow{"FirstIdOutOfStep", {1, 0, 2, 3, 4, 5}},
        VertexIdRow{"CountingFromElsewhere", countingFrom(1000, 8)},
        VertexIdRow{"Descending", {7, 6, 5, 4, 3, 2, 1, 0}},
        VertexIdRow{"Negative", {-3, -1, -2, 5, 0, -7}},
        VertexIdRow{"SpreadOverTheIntRange",
                    {2147483646, -2147483647 - 1, 0, 1, 1 << 30, -(1 << 30), 123456789, -5}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the rotation rule ---------------------------------------------------

struct RotationRow {
    const char* name;
    bool rotate;
    hpsVector axis;
    double angle;
    const char* line; // the rotation line, without its indentation
};

std::ostream& operator<<(std::ostream& os, const RotationRow& row) { return os << row.name; }

class WriterRotation : public ::testing::TestWithParam<RotationRow> {};

TEST_P(WriterRotation, WritesRotationLine) {
    const RotationRow& row = GetParam();
    hpsSeparator* s = group({});
    if (row.rotate) s->setRotate(row.axis, row.angle);
    Scene scene = root({s});
    int result = -1;
    const std::string written =
        writertest::writeScene(scene.get(), std::string("rotation-") + row.name + ".wrl", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(written, writertest::headerText() + "Transform  {\n    translation 0 0 0\n    " +
                           row.line + "\n    scale 1 1 1\n    children [\n    ]\n}\n");
}

const RotationRow kRotationRows[] = {
    {"None", false, {}, 0, "rotation 0.0 0.0 1.0 0"},
    {"AboutX", true, {1, 0, 0}, 1.5, "rotation 1.0 0.0 0.0 1.5"},
    {"AboutY", true, {0, 1, 0}, 0.5, "rotation 0.0 1.0 0.0 0.5"},
    {"AboutZ", true, {0, 0, 1}, 0.25, "rotation 0.0 0.0 1.0 0.25"},
    {"AboutNegativeX", true, {-1, 0, 0}, 0.5, "rotation 1.0 0.0 0.0 -0.5"},
    {"AboutLongZAxis", true, {0, 0, 2}, 1, "rotation 0.0 0.0 1.0 1"},
    // Several axes: the unit axis and the angle as set.
    {"AboutXY", true, {1, 1, 0}, 0.5, "rotation 0.707107 0.707107 0 0.5"},
    {"AboutXYZ", true, {1, 2, 2}, 2, "rotation 0.333333 0.666667 0.666667 2"},
};

INSTANTIATE_TEST_SUITE_P(Rules, WriterRotation, ::testing::ValuesIn(kRotationRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- header and indentation ----------------------------------------------

TEST(WriterHeader, NullRootWritesTheSixHeaderLinesOnly) {
    int result = -1;
    const std::string written = writertest::writeScene(nullptr, "null-root.wrl", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(written, std::string("#VRML V2.0 utf8\n\n#\n# This file is a VRML 2.0 image of a "
                                   "HAPTOS(R) ") +
                           hpsGetVersion() + " scene graph.\n#\n\n");
}

TEST(WriterHeader, ExistingFileIsTruncated) {
    const std::string path = writertest::scratchPath("truncated.wrl");
    Scene big = root({group({sphere(1), cube(1, 2, 3), cone(1, 1)})});
    ASSERT_EQ(hpsWriteBogusVRMLFile(path.c_str(), big.get()), 1);
    ASSERT_EQ(hpsWriteBogusVRMLFile(path.c_str(), nullptr), 1);
    EXPECT_EQ(writertest::readFile(path), writertest::headerText());
}

// The level is process-wide: lines start at the level the call finds, the
// header stays unindented, and the level is the same afterwards.
TEST(WriterIndent, StartsAtAndRestoresTheProcessWideLevel) {
    hpsvrml::indentLevel = 1;
    Scene scene = root({sphere(2)});
    int result = -1;
    const std::string written = writertest::writeScene(scene.get(), "indent.wrl", &result);
    const int after = hpsvrml::indentLevel;
    hpsvrml::indentLevel = 0;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(written, writertest::headerText() + text(R"(
    Shape {
        geometry Sphere  {
            radius 2
        }
    }
)"));
}

// --- blocks of a file -------------------------------------------------------

// A file gets its text in blocks of kFileBlockSize, a stream line by line:
// scenes whose text ends just short of a block, just past it and several
// blocks on, some inside a group, must give the file the same bytes as the
// stream.  21120 vertices give about 200 bytes less than a block, 21140
// about 800 bytes more: the first block then ends in the mesh's last lines.
struct BlockRow {
    const char* name;
    int vertices;
    bool nested;
};

std::ostream& operator<<(std::ostream& os, const BlockRow& row) { return os << row.name; }

class WriterBlocks : public ::testing::TestWithParam<BlockRow> {};

Scene polygonScene(int vertices, bool nested) {
    hpsPolyMesh* mesh = new hpsPolyMesh();
    for (int i = 0; i < vertices; ++i)
        mesh->vertices.push_back(hpsPoint(i * 0.001, -i / 7.0, 1e-3 * (i % 997)));
    for (int i = 0; i + 2 < vertices; i += 3) mesh->polygons.push_back({{i, i + 1, i + 2}});
    return nested ? root({group({sphere(1), mesh}), cube(1, 2, 3)}) : root({mesh});
}

TEST_P(WriterBlocks, FileGetsTheStreamsBytes) {
    const BlockRow& row = GetParam();
    Scene scene = polygonScene(row.vertices, row.nested);
    std::ostringstream stream;
    hpsvrml::LineWriter lines(stream);
    hpsvrml::writeHeader(lines);
    hpsvrml::writeChildren(lines, scene.get());
    ASSERT_TRUE(lines.finish());

    int result = -1;
    const std::string written = writertest::writeScene(scene.get(), "blocks.wrl", &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(written.size(), stream.str().size());
    EXPECT_TRUE(written == stream.str()) << "the file's bytes differ from the stream's";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WriterBlocks,
    ::testing::Values(BlockRow{"JustUnderOneBlock", 21120, false},
                      BlockRow{"JustOverOneBlock", 21140, false}, BlockRow{"SeveralBlocks", 150000, false},
                      BlockRow{"SeveralBlocksNested", 150000, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
