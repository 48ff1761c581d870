// The elements of number lists reach the builder in runs (ElementRun.h) rather
// than one event at a time.  A run must never change a read: the same scene
// down to every vertex, triangle and normal, the same records on the same
// lines, the same console output, whatever the layout of the lists and
// wherever the input's blocks end.  Each case is read with runs and without,
// and the two reads are compared whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SceneSummary.h"
#include "corpus/SceneCensus.h"
#include "parser/Parser.h"
#include "scanner/ScannerTesting.h"

namespace hpsbuildertest {
namespace {

// Everything a read gave, meshes in full.
std::string describeRead(const ReadResult& r) {
    std::string d = "scene: " + r.summary + "\nerrors: " + r.errors + "\nout: " + r.out + "\nerr: " + r.err;
    if (!r.root) return d;
    for (int i = 0;; ++i) {
        const hpsTriPolyMeshHaptic* node = findMesh(r.root.get(), i);
        if (!node) break;
        const hpsTriPolyMesh& mesh = *node->getMesh();
        d += "\nmesh " + std::to_string(i) + " crease " + std::to_string(mesh.getCreaseAngle()) +
             "\n  " + describeVertices(mesh) + "\n  " + describeTriangles(mesh);
    }
    return d;
}

struct Reads {
    std::string withRuns, withoutRuns;
    std::size_t elementsInRuns = 0;
};

// Reads with and without runs, the input cut into blocks of `block` bytes
// (0: as large as the scanner likes).
template <class Read>
Reads readBothWays(Read read, std::size_t block) {
    Reads r;
    hpsvrml::setScannerReadLimit(block);
    hpsvrml::setParserElementRuns(false);
    r.withoutRuns = describeRead(read());
    hpsvrml::setParserElementRuns(true);
    const std::size_t before = hpsvrml::parserElementsInRuns();
    r.withRuns = describeRead(read());
    r.elementsInRuns = hpsvrml::parserElementsInRuns() - before;
    hpsvrml::setScannerReadLimit(0);
    return r;
}

Reads readTextBothWays(const std::string& text, std::size_t block) {
    return readBothWays([&] { return readText(text); }, block);
}

const char* const kHeader = "#VRML V2.0 utf8\n";

std::string faceSet(const std::string& body) {
    return std::string(kHeader) + "Shape { geometry IndexedFaceSet {\n" + body + "\n} }\n";
}

// A grid in the layout exporters use: one point "x y z," and one face
// "a, b, c, -1," per line, `rows` x `rows` points.
std::string exporterGrid(int rows, bool normals) {
    std::string points, faces, vectors;
    char line[128];
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < rows; ++i) {
            std::snprintf(line, sizeof line, "      %g %g %g,\n", i * 0.125, j * 0.375, (i * j % 7) * 1e-3);
            points += line;
            if (normals) {
                std::snprintf(line, sizeof line, "      %g %g 1\n", i * 0.01, -j * 0.02);
                vectors += line;
            }
        }
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < rows; ++i) {
            const int a = j * rows + i;
            std::snprintf(line, sizeof line, "      %d, %d, %d, -1,\n      %d, %d, %d, -1,\n", a, a + 1,
                          a + rows, a + 1, a + rows + 1, a + rows);
            faces += line;
        }
    std::string body = "coord Coordinate { point [\n" + points + "] }\ncoordIndex [\n" + faces + "]";
    if (normals) body += "\nnormal Normal { vector [\n" + vectors + "] }";
    return faceSet(body);
}

struct Row {
    const char* name;
    std::string text;
};

std::vector<Row> rows() {
    return {
        {"ExporterGrid", exporterGrid(40, false)},
        {"ExporterGridWithNormals", exporterGrid(30, true)},
        {"GroupsAcrossLinesAndComments",
         faceSet("coord Coordinate { point [ 1 2\n3, # one\n 4 5 6 # two\n 7\n8\n9, 1e3 -2.5e-2 +.5 ] }\n"
                 "coordIndex [ 0 1 2 -1 ]")},
        // A comma inside a group fails "%lf %lf %lf": recorded on its own line.
        {"PointThatDoesNotConvert",
         faceSet("coord Coordinate { point [ 0 0 0,\n 1 1 1,\n 2, 2, 2,\n 3 3 3\n 4 4 4 ] }\n"
                 "coordIndex [ 0 1 3 -1 1 3 4 -1 ]")},
        {"IndicesOfEveryForm",
         faceSet("coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 1 1 0 ] }\n"
                 "coordIndex [ -1 -1 0 1 2 -1 -1 0x1 2 3 -1 00000001 2 3 -1 -0 1 2 -1\n"
                 "  12345678 0 1 -1 1234567 0 1 -1 0000002 0 1 -1 -0000001 0 1 -1 2147483648 1 2 -1 99999999999 1 2 -1 0 1 2 3 -1 # quad\n"
                 "  1 2 3 -1 -2 1 2 -1 1 2 3 ]")},
        {"IndexOnALineOfItsOwn",
         faceSet("coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }\ncoordIndex [\n0\n,\n1\n,\r\n2\t,-1\n]")},
        {"CoordIndexBeforeCoord",
         faceSet("coordIndex [ 0, 1, 2, -1, 2, 1, 0, -1 ]\ncoord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }")},
        {"PerCornerNormalsWithIndex",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
                 "coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1 ]\n"
                 "normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] }\n"
                 "normalIndex [ 0, 1, 2, -1, 2, 9, 0, -1 ]")},
        {"PerFaceNormalsWithIndex",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
                 "coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1 ]\nnormalPerVertex FALSE\n"
                 "normal Normal { vector [ 0 0 1, 0 1 0 ] }\nnormalIndex [ 1, -1, 0, -1 ]")},
        // One index per face, the flag after it, fewer indices than faces;
        // and the same list with a single -1 at its end, which makes it a
        // normal face: a run must see that -1 as a lone event does.
        {"PerFaceNormalIndexOfOneIndexPerFace",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
                 "coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1, 2, 1, 0, -1, 3, 1, 0, -1 ]\n"
                 "normal Normal { vector [ 0 0 1, 0 1 0 ] }\nnormalIndex [ 1, 0, 1 ]\nnormalPerVertex FALSE")},
        {"PerFaceNormalIndexEndingInMinusOne",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
                 "coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1, 2, 1, 0, -1, 3, 1, 0, -1 ]\n"
                 "normal Normal { vector [ 0 0 1, 0 1 0 ] }\nnormalIndex [ 1, 0, 1, -1 ]\nnormalPerVertex FALSE")},
        // Lists nobody collects, and lists with nothing to collect.
        {"OtherLists",
         std::string(kHeader) +
             "Shape { geometry IndexedFaceSet {\n"
             "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]\n"
             "  color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 0 1 2 -1 ]\n"
             "  texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1, 0.5\n0.5 ] } texCoordIndex [ 0 1 2 -1 ]\n"
             "} }\n"
             "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } coordIndex [ 0 1 -1 ] } }\n"
             "DEF T OrientationInterpolator { key [ 0, 0.5, 1 ] keyValue [ 0 1 0 0, 0 1 0 1.5, 1 0 0 3 ] }\n"
             "ScalarInterpolator { key [ 0 1 ] keyValue [ 1.5, 2.5 ] }\n"
             "Transform { translation 1 2 3 children [ Shape { geometry Box { size 1 2 3 } } ] }\n"},
        {"TwoFaceSets",
         std::string(kHeader) +
             "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
             "  coordIndex [ 0, 1, 2, -1 ] } }\n"
             "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 5 5 5, 6 5 5, 5 6 5, 6 6 6 ] }\n"
             "  coordIndex [ 3, 2, 1, -1, 0, 1, 2 ] } }\n"},
        {"SyntaxErrorInsideAList",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\ncoordIndex [ 0, 1, 2, -1,\n 2, 1, oops ]")},
        {"SyntaxErrorInsideAPointList",
         faceSet("coord Coordinate { point [ 0 0 0, 1 0 0,\n 0 1 0, 5 ] }\ncoordIndex [ 0, 1, 2, -1 ]")},
    };
}

class ElementRunRows : public testing::TestWithParam<Row> {};

TEST_P(ElementRunRows, ReadIsTheSameWithAndWithoutRuns) {
    for (const std::size_t block : {0, 1, 5, 64, 1000}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const Reads r = readTextBothWays(GetParam().text, block);
        EXPECT_EQ(r.withRuns, r.withoutRuns);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ElementRunRows, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The runs really carry a mesh's lists: nearly every point and index.
TEST(ElementRuns, CarryTheListsOfAMesh) {
    const int n = 40;
    const Reads r = readTextBothWays(exporterGrid(n, false), 0);
    const std::size_t elements = n * n + (n - 1) * (n - 1) * 2 * 4;
    EXPECT_GT(r.elementsInRuns, elements * 9 / 10);
    EXPECT_LE(r.elementsInRuns, elements);
}

// Lists of random layout: blanks, commas, newlines, CR, comments between
// and inside elements, numbers of every form, now and then a stray token.
std::string randomFaceSet(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kGaps[] = {" ", ", ", ",\n", "\n", "\t", "\r\n", "  ,  ", " # note\n", "#\n"};
    static const char* const kNumbers[] = {"0", "1", "-1", "2.5", "-0.125", "1e3", "+4", ".5", "7.",
                                           "12345678", "0x1A", "99999999999", "1234567", "-0000001", "1E-2", "00012"};
    auto gap = [&] { return std::string(kGaps[pick(9)]); };
    auto number = [&] { return std::string(kNumbers[pick(16)]); };
    std::string points, indices;
    const int count = 20 + pick(400);
    for (int i = 0; i < count; ++i) {
        points += number() + (pick(3) ? " " : gap()) + number() + (pick(3) ? " " : gap()) + number() + gap();
        if (pick(300) == 0) points += "x ";
    }
    for (int i = 0; i < 3 * count; ++i) {
        indices += (pick(4) == 0 ? std::string("-1") : pick(8) == 0 ? number() : std::to_string(pick(count))) + gap();
        if (pick(1000) == 0) indices += "] ";
    }
    return faceSet("coord Coordinate { point [ " + points + "] }\ncoordIndex [ " + indices + "]\n" +
                   (pick(2) ? "normal Normal { vector [ " + points + "] }" : std::string()));
}

TEST(ElementRuns, RandomListsReadTheSame) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 60; ++i) {
        const std::string text = randomFaceSet(rng);
        const std::size_t block = (i % 3 == 0) ? 0 : 1 + rng() % 97;
        const Reads r = readTextBothWays(text, block);
        ASSERT_EQ(r.withRuns, r.withoutRuns) << "case " << i << " block " << block << "\n" << text;
    }
}

TEST(ElementRuns, CorpusReadsTheSame) {
    const std::string dir = std::string(HPS_SHARED_DIR) + "/corpus";
    const std::vector<std::string> files = hpscorpus::corpusFiles(dir);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << dir;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string path = dir + "/" + file;
        const Reads r = readBothWays([&] { return readPath(path); }, 0);
        EXPECT_TRUE(r.withRuns == r.withoutRuns); // the descriptions are too long to print
    }
}

} // namespace
} // namespace hpsbuildertest
