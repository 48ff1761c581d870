// Skipped text costs constant memory: a run of blank lines and comments of
// any length is skipped a line at a time, and its lines are counted.  Each
// read runs in a child process, whose peak resident size the parent reads
// from wait4().
#include <hpsVRML.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Robustness.h"

namespace {

const std::string kHeader = "#VRML V2.0 utf8\n";
constexpr std::size_t kMB = 1024 * 1024;

struct ChildRead {
    bool ran = false;
    int syntaxErrorLine = -1; // 0: the read gave a scene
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
        int line = 0;
        if (!root) line = hpsVRMLGetNumErrors() == 1 ? hpsVRMLGetLatestError().GetLine() : -2;
        const ssize_t n = write(fds[1], &line, sizeof line);
        _exit(n == sizeof line ? 0 : 1);
    }
    close(fds[1]);
    int line = -1;
    const bool got = read(fds[0], &line, sizeof line) == sizeof line;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    r.ran = true;
    r.syntaxErrorLine = line;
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
        EXPECT_LT(r.peakKB - baseline.peakKB, 24 * 1024) << c.name << ": " << r.peakKB << " KB at the peak";
    }
}

} // namespace
