// hpsReadVRMLFile's lifecycle: the error list, the kept builder, bad paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <hpsVRML.h>

#include "base/ErrorList.h"
#include "base/EventSink.h"

namespace {

// A file of the test's own, removed again when the test ends.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& text)
        // CTest runs every test in a process of its own, in parallel: keep their files apart.
        : path_(::testing::TempDir() + std::to_string(getpid()) + "_" + name) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the whole text is there before a test passes the path to the reader.
        std::ofstream(path_) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would hold the same path, and whichever object went first would remove the file under
    // the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* c_str() const { return path_.c_str(); }

private:
    std::string path_;
};

// A header line and no nodes: a valid file whose scene is a root without children.
const char* const kHeaderOnly = "#VRML V2.0 utf8\n";

class ReadEntry : public ::testing::Test {
protected:
    // The error list and the kept builder belong to the process, not to the fixture. A null path
    // resets both, so a test leaves nothing to the next one when several run in the same process.
    void TearDown() override { hpsReadVRMLFile(nullptr); }
};

// The first call drops any builder, and the record is then added by hand, so the second call has
// to empty the list even though there is no builder to let go.
TEST_F(ReadEntry, NullPathWithoutBuilderEmptiesTheList) {
    hpsReadVRMLFile(nullptr);
    hpsvrml::recordError(hps_VET_SyntaxError, 1, "left over");
    EXPECT_EQ(hpsReadVRMLFile(nullptr), nullptr);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    EXPECT_EQ(hpsvrml::currentBuilder(), nullptr);
}

struct BadPath {
    // Becomes the last part of the test's name, where googletest takes only letters, digits and
    // underscores; the path itself could not serve.
    const char* label;
    std::string path;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ReadEntry.
class ReadEntryBadPath : public ReadEntry, public ::testing::WithParamInterface<BadPath> {};

TEST_P(ReadEntryBadPath, ReportsNoFileOnStderrAndOneRecord) {
    const std::string& path = GetParam().path;
    ::testing::internal::CaptureStderr();
    hpsSeparator* root = hpsReadVRMLFile(path.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(root, nullptr);
    // The path follows the colon without a blank, so the empty name must give exactly "ERROR:
    // could not open file:" and a newline.
    EXPECT_EQ(err, "ERROR: could not open file:" + path + "\n");
    ASSERT_EQ(hpsVRMLGetNumErrors(), 1);
    hpsVRMLError e = hpsVRMLGetError();
    EXPECT_EQ(e.GetError(), hps_VET_NoFile);
    // No line of the file was reached, so the record carries -1 in place of a line number.
    EXPECT_EQ(e.GetLine(), -1);
    EXPECT_STREQ(e.GetMSG(), path.c_str());
}

// The directory differs from the other two: on Linux it can be opened for reading and only the
// reads fail, yet it has to be reported in the same way.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReadEntryBadPath,
    ::testing::Values(BadPath{"missing", "/nonexistent-dir/no-such-file.wrl"},
                      BadPath{"directory", "/tmp"}, BadPath{"empty_name", ""}),
    [](const ::testing::TestParamInfo<BadPath>& info) { return std::string(info.param.label); });

TEST_F(ReadEntry, UnreadableFileIsReportedLikeAMissingOne) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    const TempFile path("unreadable.wrl", kHeaderOnly);
    // Mode 0 shuts out the owner too. The destructor can still remove the file, since unlinking
    // needs write permission on the directory and not on the file.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(hpsReadVRMLFile(path.c_str()), nullptr);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(hpsVRMLGetNumErrors(), 1);
    EXPECT_EQ(hpsVRMLGetError().GetError(), hps_VET_NoFile);
}

// Three reads in order: a good one leaves a builder, a failed open must leave that same builder in
// place, and only the null path drops it.
TEST_F(ReadEntry, FailedOpenKeepsTheBuilderOfTheEarlierRead) {
    const TempFile path("header_only.wrl", kHeaderOnly);
    // The caller owns the root, which here outlives the builder dropped further down.
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(path.c_str()));
    ASSERT_NE(root, nullptr);
    hpsvrml::EventSink* kept = hpsvrml::currentBuilder();
    ASSERT_NE(kept, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(hpsReadVRMLFile("/nonexistent-dir/x.wrl"), nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hpsvrml::currentBuilder(), kept);
    EXPECT_EQ(hpsReadVRMLFile(nullptr), nullptr);
    EXPECT_EQ(hpsvrml::currentBuilder(), nullptr);
}

TEST_F(ReadEntry, HeaderOnlyFileGivesAnEmptyRootAndNoRecords) {
    const TempFile path("header_only.wrl", kHeaderOnly);
    // Planted so that the final count of 0 shows that a read starts by discarding older records.
    hpsvrml::recordError(hps_VET_SyntaxError, 1, "from an earlier read");
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(path.c_str()));
    ASSERT_NE(root, nullptr);
    // A root with no children is how an empty scene differs from a failed read, which gives null.
    EXPECT_EQ(root->getNumChildren(), 0);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
}

TEST_F(ReadEntry, SyntaxErrorGivesNullAndOneSyntaxRecord) {
    const TempFile path("syntax.wrl", "#VRML V2.0 utf8\nTransform { children [ Box { } ] }\n");
    EXPECT_EQ(hpsReadVRMLFile(path.c_str()), nullptr);
    ASSERT_EQ(hpsVRMLGetNumErrors(), 1);
    EXPECT_EQ(hpsVRMLGetError().GetError(), hps_VET_SyntaxError);
    // Asking a second time still finds the record: hpsVRMLGetError does not take it off the list.
    EXPECT_EQ(hpsVRMLGetError().GetLine(), 2);
}

TEST_F(ReadEntry, TwoReadsInARowEachReturnTheirOwnRoot) {
    const TempFile a("a.wrl", "#VRML V2.0 utf8\nGroup { }\n");
    // One Group against two, so that roots mixed up between the reads would show in the child
    // counts.
    const TempFile b("b.wrl", "#VRML V2.0 utf8\nGroup { } Group { }\n");
    std::unique_ptr<hpsSeparator> first(hpsReadVRMLFile(a.c_str()));
    std::unique_ptr<hpsSeparator> second(hpsReadVRMLFile(b.c_str()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    // The first scene belongs to the caller and is untouched by the second read.
    EXPECT_EQ(first->getNumChildren(), 1);
    EXPECT_EQ(second->getNumChildren(), 2);
}

TEST_F(ReadEntry, EntryPointsDoNothingWithoutABuilder) {
    hpsReadVRMLFile(nullptr);
    ASSERT_EQ(hpsvrml::currentBuilder(), nullptr);
    // The calls follow the order of a complete node with one field, so it is the absent builder
    // alone that makes each return 0 and leave no record.
    EXPECT_EQ(hpsvrml::beginNode(hpsvrml::tok::Transform), 0);
    EXPECT_EQ(hpsvrml::beginField(hpsvrml::tok::translation), 0);
    EXPECT_EQ(hpsvrml::fieldValue("1 2 3"), 0);
    EXPECT_EQ(hpsvrml::endField(hpsvrml::tok::translation), 0);
    EXPECT_EQ(hpsvrml::endNode(hpsvrml::tok::Transform), 0);
    hpsvrml::markDefPending();
    hpsvrml::setDefName("A");
    hpsvrml::useNode("A");
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    // Without a builder a syntax error is still recorded.
    hpsvrml::reportSyntaxError(4, "}");
    ASSERT_EQ(hpsVRMLGetNumErrors(), 1);
    EXPECT_EQ(hpsVRMLGetError().GetLine(), 4);
    EXPECT_STREQ(hpsVRMLGetError().GetMSG(), "}");
}

} // namespace
