// The writer's failure paths: files that cannot be opened, and writes that
// fail after a successful open, which must not be reported as success and
// must leave the process-wide indentation where it was.
#include <hpsVRML.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

using hpstest::FileSizeLimit;

// Names in the scratch folder that begin with `prefix`: a failed write must
// leave no temporary file beside its target.
int filesStartingWith(const std::string& prefix) {
    int n = 0;
    if (DIR* d = opendir(writertest::scratchDir().c_str())) {
        while (const dirent* e = readdir(d)) n += std::string(e->d_name).rfind(prefix, 0) == 0;
        closedir(d);
    }
    return n;
}

void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// What stood at the target before the failed write: nothing, or a file; and
// where the limit stops the write: in the first block the writer hands to
// the file, or blocks later, after whole blocks went through.
struct SizeLimitRow {
    const char* name;
    bool targetExists;
    bool errorReport; // hpsVRMLWriteErrorsToFile instead of the scene writer
    bool pastFirstBlocks;
};

// A mesh of several blocks' worth of text after the nested groups.
void addLargeMesh(hpsSeparator* root) {
    hpsPolyMesh* mesh = new hpsPolyMesh();
    for (int i = 0; i < 100000; ++i) mesh->vertices.push_back(hpsPoint(i, i * 0.5, -i / 3.0));
    for (int i = 0; i + 2 < 100000; i += 3) mesh->polygons.push_back({{i, i + 1, i + 2}});
    root->addChild(mesh);
}

std::ostream& operator<<(std::ostream& os, const SizeLimitRow& row) { return os << row.name; }

class WriterSizeLimit : public ::testing::TestWithParam<SizeLimitRow> {};

// The limit falls inside the text of the nested groups, past the header, or
// in the mesh after them: the call reports it, the indentation is back to where it was, and the target is
// as it was before (absent, or with its old text), with nothing beside it.
TEST_P(WriterSizeLimit, FailedWriteLeavesTheTargetAsItWas) {
    const SizeLimitRow& row = GetParam();
    Scene scene = nestedScene(40);
    if (row.pastFirstBlocks) addLargeMesh(scene.get());
    const std::string name = std::string("limited-") + row.name + ".wrl";
    const std::string path = writertest::scratchPath(name);
    const std::string before = "the old text\n";
    std::remove(path.c_str());
    if (row.targetExists) writeText(path, before);
    hpsvrml::indentLevel = 2;
    int result = -1;
    int records = 0;
    {
        FileSizeLimit limit(row.pastFirstBlocks ? 5 * hpsvrml::kFileBlockSize / 2 : 1500);
        if (!limit.active()) {
            hpsvrml::indentLevel = 0;
            GTEST_SKIP() << "cannot lower the file size limit";
        }
        if (row.errorReport) {
            ::testing::internal::CaptureStderr();
            hpsReadVRMLFile(std::string(2000, 'x').c_str()); // a record longer than the limit
            ::testing::internal::GetCapturedStderr();
            records = hpsVRMLGetNumErrors();
            result = hpsVRMLWriteErrorsToFile(path.c_str());
        } else {
            result = hpsWriteBogusVRMLFile(path.c_str(), scene.get());
        }
    }
    const int after = hpsvrml::indentLevel;
    hpsvrml::indentLevel = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after, 2);
    if (row.errorReport) {
        EXPECT_EQ(hpsVRMLGetNumErrors(), records) << "no record lost";
    }
    EXPECT_EQ(writertest::fileExists(path), row.targetExists);
    if (row.targetExists) {
        EXPECT_EQ(writertest::readFile(path), before);
    }
    EXPECT_EQ(filesStartingWith("." + name), 0) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WriterSizeLimit,
    ::testing::Values(SizeLimitRow{"NewScene", false, false, false},
                      SizeLimitRow{"ReplacedScene", true, false, false},
                      SizeLimitRow{"ReplacedLargeScene", true, false, true},
                      SizeLimitRow{"NewReport", false, true, false},
                      SizeLimitRow{"ReplacedReport", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A value no reader reads back (infinity, NaN, given through the host API)
// makes the write fail, and the file already there stays.
TEST(WriterNonFinite, RefusesAndKeepsTheTarget) {
    const double bad[] = {INFINITY, -INFINITY, NAN};
    for (const double value : bad) {
        for (int where = 0; where < 2; ++where) {
            Scene scene(new hpsSeparator());
            hpsSeparator* group = new hpsSeparator();
            hpsSphere* ball = new hpsSphere();
            if (where == 0) group->setPosition(hpsPoint(value, 0, 0));
            else ball->radius = value;
            group->addChild(ball);
            scene->addChild(group);
            const std::string path = writertest::scratchPath("non-finite.wrl");
            writeText(path, "kept\n");
            EXPECT_EQ(hpsWriteBogusVRMLFile(path.c_str(), scene.get()), 0) << value << " " << where;
            EXPECT_EQ(writertest::readFile(path), "kept\n");
            EXPECT_EQ(hpsvrml::indentLevel, 0);
        }
    }
}

// A successful write replaces the file whole: the new text, the old
// permission bits, the link left a link and the file it names replaced.
TEST(WriterReplacement, KeepsPermissionsAndFollowsLinks) {
    Scene scene = nestedScene(2);
    const std::string file = writertest::scratchPath("replaced.wrl");
    const std::string link = writertest::scratchPath("replaced-link.wrl");
    writeText(file, "old\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::remove(link.c_str());
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(hpsWriteBogusVRMLFile(link.c_str(), scene.get()), 1);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(writertest::readFile(file).compare(0, writertest::headerText().size(), writertest::headerText()), 0);
    EXPECT_EQ(filesStartingWith(".replaced"), 0);
}

// A new file gets what open(..., 0666) gives under the umask.
TEST(WriterReplacement, NewFileGetsTheUmaskMode) {
    const std::string file = writertest::scratchPath("fresh-mode.wrl");
    std::remove(file.c_str());
    const mode_t old = umask(027);
    const int result = hpsWriteBogusVRMLFile(file.c_str(), nullptr);
    umask(old);
    ASSERT_EQ(result, 1);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
