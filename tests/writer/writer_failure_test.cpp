// The writer's failure paths: files that cannot be opened, and writes that
// fail after a successful open, which must not be reported as success and
// must leave the process-wide indentation where it was.
#include <hpsVRML.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "WriterTestSupport.h"
#include "writer/LineWriter.h"

namespace {

using writertest::Scene;

Scene nestedScene(int depth) {
    Scene root(new hpsSeparator());
    hpsSeparator* parent = root.get();
    for (int i = 0; i < depth; ++i) {
        hpsSeparator* child = new hpsSeparator();
        hpsSphere* ball = new hpsSphere();
        ball->radius = i + 1;
        parent->addChild(ball);
        parent->addChild(child);
        parent = child;
    }
    return root;
}

struct OpenFailureRow {
    const char* name;
    std::string path; // "" stands for a null path
};

std::ostream& operator<<(std::ostream& os, const OpenFailureRow& row) { return os << row.name; }

class WriterOpenFailure : public ::testing::TestWithParam<OpenFailureRow> {};

TEST_P(WriterOpenFailure, ReturnsZeroAndReportsThePath) {
    const OpenFailureRow& row = GetParam();
    const char* path = row.path.empty() ? nullptr : row.path.c_str();
    Scene scene = nestedScene(2);
    ::testing::internal::CaptureStderr();
    const int result = hpsWriteBogusVRMLFile(path, scene.get());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "ERROR: could not open file:" + row.path + "\n");
    EXPECT_EQ(hpsvrml::indentLevel, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriterOpenFailure,
    ::testing::Values(
        OpenFailureRow{"MissingDirectory", writertest::scratchPath("no-such-dir/out.wrl")},
        OpenFailureRow{"PathIsADirectory", writertest::scratchDir()},
        OpenFailureRow{"NullPath", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriterOpenFailure, MissingDirectoryCreatesNothing) {
    const std::string dir = writertest::scratchPath("absent");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(hpsWriteBogusVRMLFile((dir + "/x.wrl").c_str(), nullptr), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(writertest::fileExists(dir));
}

// /dev/full opens but every write fails with "no space".
TEST(WriterWriteFailure, DeviceFullReturnsZero) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
    Scene scene = nestedScene(3);
    EXPECT_EQ(hpsWriteBogusVRMLFile("/dev/full", scene.get()), 0);
    EXPECT_EQ(hpsWriteBogusVRMLFile("/dev/full", nullptr), 0);
    EXPECT_EQ(hpsvrml::indentLevel, 0);
}

// Restores the file size limit and SIGXFSZ handling it changed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// The write fails deep inside nested groups, past the header: the call
// reports it, stops writing, and the indentation is back to where it was.
TEST(WriterWriteFailure, FailureInsideNestedGroupsRestoresIndent) {
    Scene scene = nestedScene(40);
    const std::string path = writertest::scratchPath("size-limited.wrl");
    hpsvrml::indentLevel = 2;
    int result = -1;
    {
        FileSizeLimit limit(1500);
        if (!limit.active()) {
            hpsvrml::indentLevel = 0;
            GTEST_SKIP() << "cannot lower the file size limit";
        }
        result = hpsWriteBogusVRMLFile(path.c_str(), scene.get());
    }
    const int after = hpsvrml::indentLevel;
    hpsvrml::indentLevel = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after, 2);
    const std::string written = writertest::readFile(path);
    EXPECT_LE(written.size(), 1500u);
    EXPECT_EQ(written.compare(0, writertest::headerText().size(), writertest::headerText()), 0);
}

} // namespace
