// Memory given back: a scene that is deleted leaves its memory to the next
// read, so reading the same file again and again, deleting each scene,
// needs no more memory at its peak than the first read and one scene more.
//
// Measured in a child process of its own, from the kernel's peak of
// resident pages (/proc/self/status) and malloc's count of bytes in use: the
// figures are the process's, so nothing else the test program did may be
// mixed in.  No time is measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hpsVRML.h>

#include "support/Sanitizers.h"

namespace {

// A grid of n x n points with a normal at each, two triangles per square.
std::string gridWithNormals(int n) {
    std::ostringstream out;
    out << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) out << i << ' ' << j << ' ' << (i * j) % 7 << ",\n";
    out << "] }\n normal Normal { vector [\n";
    for (int k = 0; k < n * n; ++k) out << "0 " << (k % 3) * 0.25 << " 1,\n";
    out << "] }\n coordIndex [\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            out << a << ", " << b << ", " << d << ", -1, " << a << ", " << d << ", " << c << ", -1,\n";
        }
    out << "] } }\n";
    return out.str();
}

// Peak resident bytes of this process so far.
long long peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long long kb = -1;
    while (std::getline(status, line))
        if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kb) == 1) break;
    return kb * 1024;
}

long long heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// What the child measures, in bytes.
struct Figures {
    long long scene;        // malloc's bytes in use for the first scene
    long long firstPeak;    // peak after the first read and delete
    long long tenthPeak;    // peak after the tenth
    long long heapBefore;   // malloc's bytes in use before the first read
    long long heapAfter;    // and after the tenth scene is deleted
    int reads;              // reads that gave a scene
};

// `empty`: a file of no nodes, whose read leaves behind what every read
// keeps between reads (the scanner's buffer), so that it is not counted.
Figures readTenTimes(const char* path, const char* empty) {
    Figures f{};
    delete hpsReadVRMLFileWithOptions(empty, hps_VRO_SingleThread);
    f.heapBefore = heapInUse();
    for (int i = 0; i < 10; ++i) {
        // On one thread: the list threads' own memory comes from malloc's
        // arenas of those threads, which depends on how busy the machine is
        // and is not the scene's.
        hpsSeparator* scene = hpsReadVRMLFileWithOptions(path, hps_VRO_SingleThread);
        f.reads += scene != nullptr;
        if (i == 0) f.scene = heapInUse() - f.heapBefore;
        delete scene;
        if (i == 0) f.firstPeak = peakResident();
    }
    f.tenthPeak = peakResident();
    f.heapAfter = heapInUse();
    return f;
}

TEST(RepeatedRead, DeletedScenesLeaveTheirMemoryToTheNextRead) {
    if (!hpstest::kPlainAllocator) GTEST_SKIP() << "the sanitizer holds freed memory back by design";
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_grid.wrl";
    const std::string empty = ::testing::TempDir() + std::to_string(getpid()) + "_empty.wrl";
    std::ofstream(path) << gridWithNormals(250); // 62500 vertices and normals, 124002 triangles
    std::ofstream(empty) << "#VRML V2.0 utf8\n";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Figures f = readTenTimes(path.c_str(), empty.c_str());
        const bool written = write(pipeEnds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    Figures f{};
    const bool got = read(pipeEnds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::remove(path.c_str());
    std::remove(empty.c_str());
    ASSERT_TRUE(got);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(f.reads, 10);
    std::printf("scene %lld bytes; peak resident %lld after one read, %lld after ten\n", f.scene, f.firstPeak,
                f.tenthPeak);
    ASSERT_GT(f.scene, 4 << 20); // the scene is there to be measured
    EXPECT_LE(f.tenthPeak - f.firstPeak, f.scene);
    // Nothing of the ten scenes stays in use: not in the heap, nor in pools
    // the library keeps for itself.
    EXPECT_LT(f.heapAfter - f.heapBefore, f.scene / 20);
}

} // namespace
