// Memory of long runs of text.  Skipped text costs constant memory: a run of
// blank lines and comments of any length is skipped a line at a time, and its
// lines are counted.  A long string costs at most about twice its length.
// Each read runs in a child process, whose peak resident size the parent
// reads from wait4().
#include <hpsVRML.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Robustness.h"
#include "support/Sanitizers.h"

namespace {

using hpstest::kPlainAllocator;

const std::string kHeader = "#VRML V2.0 utf8\n";
constexpr std::size_t kMB = 1024 * 1024;

struct ChildRead {
    bool ran = false;
    int syntaxErrorLine = -1; // 0: the read gave a scene
    std::size_t rootNameLength = 0;
    long peakKB = 0;
};

// Reads `path` in a child; its outcome comes back through a pipe.
ChildRead readInChild(const std::string& path) {
    ChildRead r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::fclose(stdout); // the reader's console lines are not wanted here
        hpsSeparator* root = hpsReadVRMLFile(path.c_str());
        long result[2] = {0, 0}; // the error's line, the root's name length
        if (!root) result[0] = hpsVRMLGetNumErrors() == 1 ? hpsVRMLGetLatestError().GetLine() : -2;
        else result[1] = static_cast<long>(std::strlen(root->getName().c_str()));
        const ssize_t n = write(fds[1], result, sizeof result);
        _exit(n == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    long result[2] = {-1, 0};
    const bool got = read(fds[0], result, sizeof result) == sizeof result;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    r.ran = true;
    r.syntaxErrorLine = static_cast<int>(result[0]);
    r.rootNameLength = static_cast<std::size_t>(result[1]);
    r.peakKB = usage.ru_maxrss;
    return r;
}

// A file of `prefix`, about `bytes` of gap (blank lines, blanks, commas and
// comments) and `suffix`, written piece by piece so that the test itself
// holds none of it.  Returns the number of lines in the gap, 0 on failure.
std::size_t writeGapFile(const std::string& path, const std::string& prefix, std::size_t bytes,
                         const std::string& suffix) {
    static const std::string kPieces[] = {"\n", "   \t,\n", "# a comment line of a licence block\n", "\r\n"};
    std::string chunk;
    std::size_t linesPerChunk = 0;
    for (std::size_t i = 0; chunk.size() < 64 * 1024; ++i, ++linesPerChunk) chunk += kPieces[i % 4];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fputs(prefix.c_str(), f);
    std::size_t lines = 0;
    for (std::size_t written = 0; written < bytes; written += chunk.size(), lines += linesPerChunk)
        std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fputs(suffix.c_str(), f);
    return std::fclose(f) == 0 ? lines : 0;
}

TEST(GapMemory, HundredMegabytesOfGapInConstantMemory) {
    // Where a gap stands: leading (the header's), between nodes, inside a
    // number list.  Each ends with a stray "}" on the line after the gap.
    struct Case {
        const char* name;
        std::string prefix;
        std::string suffix;
        int firstLine; // the line the gap begins on
    } cases[] = {
        {"Leading", kHeader, "}\n", 2},
        {"BetweenNodes", kHeader + "Group { }\n", "}\n", 3},
        {"InsideAList", kHeader + "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2\n", "} ] } }\n", 3},
    };
    const hpsrobust::TempFile small(kHeader + "Group { }\n}\n");
    const ChildRead baseline = readInChild(small.path());
    ASSERT_TRUE(baseline.ran);
    ASSERT_EQ(baseline.syntaxErrorLine, 3);
    const std::string path = small.path() + ".gap";
    for (const Case& c : cases) {
        const std::size_t lines = writeGapFile(path, c.prefix, 100 * kMB, c.suffix);
        ASSERT_GT(lines, 0u);
        const ChildRead r = readInChild(path);
        std::remove(path.c_str());
        ASSERT_TRUE(r.ran) << c.name;
        EXPECT_EQ(r.syntaxErrorLine, c.firstLine + static_cast<int>(lines)) << c.name;
        // The file is 100 MB; the read may grow by a few buffers, not by it.
        if (kPlainAllocator) {
            EXPECT_LT(r.peakKB - baseline.peakKB, 24 * 1024) << c.name << ": " << r.peakKB << " KB at the peak";
        }
    }
}

// A 64 MB WorldInfo title becomes the root's name at no more than about
// twice its length: the scanner's buffer holds it, the builder copies it, and
// the buffer's pages are given back before the host makes the name.
TEST(StringMemory, ALongTitleCostsAboutTwiceItsLength) {
    const std::size_t length = 64 * kMB;
    const hpsrobust::TempFile small(kHeader + "WorldInfo { title \"t\" }\n");
    const ChildRead baseline = readInChild(small.path());
    ASSERT_TRUE(baseline.ran);
    const std::string path = small.path() + ".title";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs((kHeader + "WorldInfo { title \"").c_str(), f);
        const std::string chunk(kMB, 'a');
        for (std::size_t i = 0; i < length / kMB; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fputs("\" }\nGroup { }\n", f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const ChildRead r = readInChild(path);
    std::remove(path.c_str());
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.syntaxErrorLine, 0);
    EXPECT_EQ(r.rootNameLength, length);
    const long overKB = r.peakKB - baseline.peakKB;
    if (kPlainAllocator) {
        EXPECT_LT(overKB, static_cast<long>(2.25 * static_cast<double>(length / 1024))) << overKB << " KB over a small read";
    }
}

} // namespace
