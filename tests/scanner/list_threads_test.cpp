// Number lists matched on several threads give exactly what one thread
// gives: the same scene, vertex for vertex and triangle for triangle, the
// same records on the same lines, the same console lines.
//
// The list threads only take lists of over a megabyte; the scanner's test
// knob splits every list of a mapped file instead, into chunks of a few
// bytes, so each case is read with many chunk sizes and the cuts land
// everywhere: inside numbers, groups and comments, before a -1, on a comma,
// at the "]".
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <hpsVRML.h>

#include "builder/SceneSummary.h"
#include "scanner/ScannerTesting.h"

namespace {

using hpsbuildertest::ReadResult;

// Everything a read showed: scene (every mesh's vertices and triangles),
// records with their lines, both console streams.
std::string everything(const ReadResult& r) {
    std::ostringstream os;
    os << r.summary << "\n" << r.errors << "\nout:" << r.out << "\nerr:" << r.err << "\n";
    for (int i = 0;; ++i) {
        const hpsTriPolyMeshHaptic* m = hpsbuildertest::findMesh(r.root.get(), i);
        if (!m || !r.root) break;
        os << "mesh " << i << ": " << hpsbuildertest::describeVertices(*m->getMesh()) << "\n"
           << hpsbuildertest::describeTriangles(*m->getMesh()) << "\n";
    }
    return os.str();
}

// Restores the knob and the environment however a test ends.
struct ThreadKnobs {
    explicit ThreadKnobs(std::size_t chunkBytes, const char* threads = nullptr) {
        hpsvrml::setScannerListSplit(chunkBytes);
        if (threads) setenv("HPS_VRML_THREADS", threads, 1);
        else unsetenv("HPS_VRML_THREADS");
    }
    ~ThreadKnobs() {
        hpsvrml::setScannerListSplit(0);
        unsetenv("HPS_VRML_THREADS");
    }
};

struct Read {
    std::string text;
    std::size_t threadedLists;
};

Read readWith(const std::string& vrml, std::size_t chunkBytes, unsigned options = 0,
              const char* threads = nullptr) {
    const ThreadKnobs knobs(chunkBytes, threads);
    const ReadResult r = hpsbuildertest::readText(vrml, options);
    return {everything(r), hpsvrml::scannerThreadedLists()};
}

// A face set whose point list and index lists are written by `point` and
// `index` (the element's number in, its text out).
template <class Point, class Index>
std::string faceSet(int points, Point point, int faces, Index index, const std::string& normals = "") {
    std::string s = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n";
    for (int i = 0; i < points; ++i) s += point(i);
    s += "] }\n coordIndex [\n";
    for (int f = 0; f < faces; ++f) s += index(f, points);
    s += "]\n" + normals + "} }\n";
    return s;
}

std::string plainPoint(int i) {
    return std::to_string(i % 7) + "." + std::to_string(i % 10) + " " + std::to_string(-i) + " 0.25,\n";
}
std::string plainFace(int f, int points) {
    return std::to_string(f % points) + ", " + std::to_string((f + 1) % points) + ", " +
           std::to_string((f + 2) % points) + ", -1,\n";
}

struct Case {
    const char* name;
    std::string vrml;
};

std::vector<Case> cases() {
    const int n = 24;
    std::vector<Case> c;
    c.push_back({"plain", faceSet(n, plainPoint, n, plainFace)});
    c.push_back({"comments", faceSet(
                                 n,
                                 [](int i) {
                                     return plainPoint(i) + (i % 5 == 2 ? "# ] 1 2 3 -1, 0x12 \"\n" : "");
                                 },
                                 n,
                                 [](int f, int p) {
                                     return plainFace(f, p) + (f % 4 == 1 ? "  # 7 8 9 ] -1\n" : "");
                                 })});
    c.push_back({"commas and one line",
                 faceSet(
                     n, [](int i) { return std::to_string(i) + ",0.5,,-2.125 ,"; }, n,
                     [](int f, int p) { return std::to_string(f % p) + "," + std::to_string((f + 3) % p) + ",1,-1,"; })});
    c.push_back({"elements across lines",
                 faceSet(
                     n, [](int i) { return std::to_string(i) + ".5\n 1\n\n 2.75\n"; }, n,
                     [](int f, int p) { return std::to_string(f % p) + "\n" + std::to_string((f + 1) % p) + " 2\n-1\n"; })});
    c.push_back({"CRLF", faceSet(
                             n, [](int i) { return std::to_string(i) + " 1.5 2\r\n"; }, n,
                             [](int f, int p) { return std::to_string(f % p) + " 1 2 -1\r\n"; })});
    c.push_back({"long numbers and signs",
                 faceSet(
                     n,
                     [](int i) {
                         return i % 3 ? "123456789.987654321 -0.000001 +7,\n" : ".5 -.25 1e2,\n";
                     },
                     n,
                     [](int f, int p) {
                         return std::to_string(f % p) + " 000000000001 " + (f % 5 == 0 ? "0x2" : "2") + " -1 ";
                     })});
    // Elements the builder refuses (out of range) and indices out of range:
    // records and console lines on the lines where they stand.
    c.push_back({"conversion failures",
                 faceSet(
                     n, [](int i) { return i == 17 ? "1e400 0 0\n" : plainPoint(i); }, n,
                     [](int f, int p) { return f == 9 ? "1, 2, 99, -1,\n" : plainFace(f, p); })});
    // A syntax error in the second half of a list, and one in the first.
    c.push_back({"error late",
                 faceSet(
                     n, plainPoint, n,
                     [](int f, int p) { return f == 20 ? std::string("1 2 x -1\n") : plainFace(f, p); })});
    c.push_back({"error early",
                 faceSet(
                     n, [](int i) { return i == 2 ? "1 2 ] 3\n" : plainPoint(i); }, n, plainFace)});
    // Normals: a second point list and a second index list on the mesh.
    {
        std::string normals = " normal Normal { vector [\n";
        for (int i = 0; i < n; ++i) normals += "0 0 1, 0 1 0,\n";
        normals += "] }\n normalIndex [\n";
        for (int f = 0; f < n; ++f) normals += std::to_string(f % n) + " " + std::to_string(f % 3) + " 0 -1\n";
        normals += "]\n";
        c.push_back({"normals", faceSet(n, plainPoint, n, plainFace, normals)});
    }
    // One normal index per face, fewer than the faces, the flag after it.
    {
        std::string normals = " normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0 ] }\n normalIndex [\n";
        for (int f = 0; f + 3 < n; ++f) normals += std::to_string(f % 3) + (f % 4 == 3 ? ",\n" : " ");
        normals += "]\n normalPerVertex FALSE\n";
        c.push_back({"normals per face", faceSet(n, plainPoint, n, plainFace, normals)});
    }
    return c;
}

TEST(ListThreads, EveryChunkSizeReadsAsOneThreadDoes) {
    for (const Case& c : cases()) {
        const Read single = readWith(c.vrml, 0, hps_VRO_SingleThread);
        EXPECT_EQ(single.threadedLists, 0u) << c.name;
        // The default read (no split forced) reads the same too.
        EXPECT_EQ(readWith(c.vrml, 0).text, single.text) << c.name;
        std::size_t threaded = 0;
        for (std::size_t chunk : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 19, 23, 29, 31, 40, 64, 100, 1000}) {
            const Read r = readWith(c.vrml, chunk);
            EXPECT_EQ(r.text, single.text) << c.name << ", chunks of " << chunk;
            threaded += r.threadedLists;
        }
        EXPECT_GT(threaded, 0u) << c.name << ": no list went to the threads";
    }
}

// Chunks that hold more than a run (ElementRun::kCapacity elements) hand
// their runs on in place; a run cut short there (a conversion failure, a
// syntax error, the "]") must leave the scanner where one thread leaves it.
TEST(ListThreads, ChunksOfManyRunsReadAsOneThreadDoes) {
    const int n = 3000;
    const Case rows[] = {
        {"plain", faceSet(n, plainPoint, n, plainFace)},
        {"conversion failures",
         faceSet(
             n, [](int i) { return i == 1017 ? "1e400 0 0\n" : plainPoint(i); }, n,
             [](int f, int p) { return f == 700 ? "1, 2, 99999, -1,\n" : plainFace(f, p); })},
        {"error in a run", faceSet(
                               n, plainPoint, n,
                               [](int f, int p) { return f == 2100 ? std::string("1 2 x -1\n") : plainFace(f, p); })},
        {"comment in a run", faceSet(
                                 n, [](int i) { return plainPoint(i) + (i == 1500 ? "# ] 1 2\n" : ""); }, n,
                                 plainFace)},
    };
    for (const Case& c : rows) {
        const Read single = readWith(c.vrml, 0, hps_VRO_SingleThread);
        for (std::size_t chunk : {4000, 9999, 30000, 100000}) {
            const Read r = readWith(c.vrml, chunk);
            EXPECT_EQ(r.text, single.text) << c.name << ", chunks of " << chunk;
            EXPECT_GT(r.threadedLists, 0u) << c.name << ", chunks of " << chunk;
        }
    }
}

TEST(ListThreads, ListAtTheEndOfTheFile) {
    // The text ends inside the list: the threads must stop at the mapping's
    // end, and the syntax error is the same.
    std::string vrml = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [";
    for (int i = 0; i < 40; ++i) vrml += " " + std::to_string(i % 3);
    for (const std::string& ending : {std::string(""), std::string(" "), std::string(" -"), std::string("\n# c")}) {
        const std::string text = vrml + ending;
        const Read single = readWith(text, 0, hps_VRO_SingleThread);
        for (std::size_t chunk : {1, 3, 7, 50}) EXPECT_EQ(readWith(text, chunk).text, single.text) << chunk;
    }
}

TEST(ListThreads, EnvironmentAndOptionKeepListsOnOneThread) {
    const std::string vrml = faceSet(40, plainPoint, 40, plainFace);
    struct Row {
        const char* threads; // HPS_VRML_THREADS, null: unset
        unsigned options;
        bool threaded;
    } rows[] = {
        {nullptr, 0, true},
        {"2", 0, true},
        {"8", 0, true},
        {"1", 0, false},
        {nullptr, hps_VRO_SingleThread, false},
        {"4", hps_VRO_SingleThread, false},
        {"0", 0, true},    // not a thread count: ignored
        {"many", 0, true}, // ditto
    };
    const std::string expected = readWith(vrml, 0, hps_VRO_SingleThread).text;
    for (const Row& row : rows) {
        const Read r = readWith(vrml, 8, row.options, row.threads);
        EXPECT_EQ(r.threadedLists > 0, row.threaded) << (row.threads ? row.threads : "unset") << " " << row.options;
        EXPECT_EQ(r.text, expected);
    }
}

TEST(ListThreads, GzipAndPipesAreNotSplit) {
    // A FIFO is no regular file: it is read in blocks, as before, and its
    // lists stay on the reading thread.
    const std::string vrml = faceSet(40, plainPoint, 40, plainFace);
    const std::string fifo = testing::TempDir() + "hps_list_threads_fifo_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        if (std::FILE* f = std::fopen(fifo.c_str(), "wb")) {
            std::fwrite(vrml.data(), 1, vrml.size(), f);
            std::fclose(f);
        }
    });
    const ThreadKnobs knobs(4);
    const ReadResult r = hpsbuildertest::readPath(fifo);
    writer.join();
    std::remove(fifo.c_str());
    EXPECT_EQ(hpsvrml::scannerThreadedLists(), 0u);
    EXPECT_EQ(everything(r), readWith(vrml, 0, hps_VRO_SingleThread).text);
}

TEST(ListThreads, CorpusAndExamplesReadAsOneThreadDoes) {
    // Real files: their lists cut into chunks of a few bytes (small files)
    // and of a few kilobytes must give what one thread gives.
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& dir : {std::string(HPS_SHARED_DIR) + "/corpus", std::string(HPS_SOURCE_DIR) + "/examples"}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->is_regular_file() && name != "README.md" && name != "MANIFEST.tsv" && name != "CMakeLists.txt")
                files.push_back(it->path().string());
        }
    }
    if (files.empty()) GTEST_SKIP() << "no corpus, no examples";
    std::size_t threaded = 0;
    for (const std::string& path : files) {
        std::string single;
        {
            const ThreadKnobs knobs(0);
            single = everything(hpsbuildertest::readPath(path, hps_VRO_SingleThread));
        }
        // Chunks of a few bytes cost a hand-over each: on small files only.
        const bool small = fs::file_size(path) < 64 * 1024;
        for (std::size_t chunk : {std::size_t(7), std::size_t(4096)}) {
            if (chunk < 100 && !small) continue;
            // Every list starts its threads: two each keep that cheap.
            const ThreadKnobs knobs(chunk, "2");
            EXPECT_EQ(everything(hpsbuildertest::readPath(path)), single) << path << ", chunks of " << chunk;
            threaded += hpsvrml::scannerThreadedLists();
        }
    }
    EXPECT_GT(threaded, 0u);
}

} // namespace
