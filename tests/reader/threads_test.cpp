// Reads, writes, error-list and mesh-origin calls from several threads at once.  Every
// exported entry point takes the library's one lock, so the calls run one
// after another: each read gives the whole scene, each write a file that
// reads back, and the error list is never seen half changed.  The tsan
// preset runs this under ThreadSanitizer, which sees any access to the
// library's state outside the lock.
#include <hpsVRML.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const std::string kExamples = std::string(HPS_SOURCE_DIR) + "/examples/";

int countNodes(const hpsNode* node) {
    int n = 1;
    if (auto* sep = dynamic_cast<const hpsSeparator*>(node))
        for (int i = 0; i < sep->getNumChildren(); ++i) n += countNodes(sep->getChild(i));
    return n;
}

int nodesOf(const std::string& path) {
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(path.c_str()));
    return root ? countNodes(root.get()) : -1;
}

std::string scratch(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/hps-threads-" + std::to_string(getpid()) + "-" + name;
}

TEST(Threads, ReadsWritesAndErrorCallsRunOneAfterAnother) {
    const std::string table = kExamples + "table.wrl";
    const std::string primitives = kExamples + "primitives.wrl"; // one record
    const int tableNodes = nodesOf(table);
    const int primitiveNodes = nodesOf(primitives);
    ASSERT_GT(tableNodes, 1);
    ASSERT_GT(primitiveNodes, 1);

    std::atomic<int> failures{0};
    auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
    std::vector<std::thread> threads;
    constexpr int kRounds = 12;
    for (int t = 0; t < 3; ++t) {
        // Readers that write what they read and read it back.
        threads.emplace_back([&, t] {
            const std::string copy = scratch("copy" + std::to_string(t) + ".wrl");
            for (int i = 0; i < kRounds; ++i) {
                std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(t % 2 ? table.c_str() : primitives.c_str()));
                check(root && countNodes(root.get()) == (t % 2 ? tableNodes : primitiveNodes));
                check(hpsWriteBogusVRMLFile(copy.c_str(), root.get()) == 1);
                std::unique_ptr<hpsSeparator> again(hpsReadVRMLFile(copy.c_str()));
                check(again != nullptr);
            }
            std::remove(copy.c_str());
        });
    }
    // A thread that reads the error list and writes reports.
    threads.emplace_back([&] {
        const std::string report = scratch("report.txt");
        for (int i = 0; i < 4 * kRounds; ++i) {
            const int n = hpsVRMLGetNumErrors();
            check(n >= 0 && n <= 1); // a read of these files records at most one
            const hpsVRMLError e = hpsVRMLGetLatestError();
            check(e.GetError() == hps_VET_None || e.GetError() == hps_VET_NonUniformScaleOnNonLeaf);
            if (i % 3 == 0) check(hpsVRMLWriteErrorsToFile(report.c_str()) == 1);
            if (i % 5 == 0) hpsVRMLPopEarliestError();
            if (i % 7 == 0) hpsVRMLClearErrors();
            // The mesh origin list, under the same lock: a default read of
            // these files finishes at most the one mesh of the table.
            check(hpsVRMLGetNumMeshOrigins() >= 0 && hpsVRMLGetNumMeshOrigins() <= 1);
            const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(0);
            check(!o.shape || (o.triangleFaces > 0 && o.polygons == 0 && o.grids == 0 && o.inlineDepth == 0));
        }
        std::remove(report.c_str());
    });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    hpsReadVRMLFile(nullptr);
}

} // namespace
