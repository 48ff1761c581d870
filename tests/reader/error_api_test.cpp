// The error records and the exported error API.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <hpsVRML.h>
#include <unistd.h>

#include "base/ErrorList.h"

namespace {

using hpsvrml::recordError;

// A path that cannot be opened gives an empty string, so a missing report shows up as a failed
// comparison in the caller.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The records live behind free functions, in a list that outlasts any one test. Clearing it on
// both sides gives each test a count of 0 to start from, and also drops what a test leaves behind
// when an ASSERT ends it early.
class ErrorApi : public ::testing::Test {
protected:
    void SetUp() override { hpsVRMLClearErrors(); }
    void TearDown() override { hpsVRMLClearErrors(); }
};

// The state of a record that describes no error: a null message rather than an empty one, and line
// -1, which no real line can have.
void expectDefault(const hpsVRMLError& e) {
    EXPECT_EQ(e.GetMSG(), nullptr);
    EXPECT_EQ(e.GetLine(), -1);
    EXPECT_EQ(e.GetError(), hps_VET_None);
}

TEST_F(ErrorApi, EmptyListGivesDefaultRecordsAndPopsChangeNothing) {
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    expectDefault(hpsVRMLGetError());
    expectDefault(hpsVRMLGetEarliestError());
    expectDefault(hpsVRMLGetLatestError());
    // Popping from an empty list returns the default record, and the count checked below must
    // still be 0 rather than negative.
    expectDefault(hpsVRMLPopEarliestError());
    expectDefault(hpsVRMLPopLatestError());
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
}

TEST_F(ErrorApi, EarliestAndLatestAndPopsFromEitherEnd) {
    // Kind, line and message differ in all three records, so a mix-up of fields or ends cannot
    // pass. The list runs A, B, C; popping the latest leaves A, B, and popping the earliest then
    // leaves B alone.
    recordError(hps_VET_FieldConversionFailure, 3, "A");
    recordError(hps_VET_SyntaxError, 7, "B");
    recordError(hps_VET_InvalidHeader, 9, "C");
    EXPECT_EQ(hpsVRMLGetNumErrors(), 3);
    EXPECT_STREQ(hpsVRMLGetError().GetMSG(), "A");
    EXPECT_STREQ(hpsVRMLGetEarliestError().GetMSG(), "A");
    EXPECT_STREQ(hpsVRMLGetLatestError().GetMSG(), "C");

    hpsVRMLError latest = hpsVRMLPopLatestError();
    EXPECT_STREQ(latest.GetMSG(), "C");
    EXPECT_EQ(latest.GetLine(), 9);
    EXPECT_EQ(latest.GetError(), hps_VET_InvalidHeader);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 2);

    hpsVRMLError earliest = hpsVRMLPopEarliestError();
    EXPECT_STREQ(earliest.GetMSG(), "A");
    EXPECT_EQ(earliest.GetLine(), 3);
    EXPECT_EQ(earliest.GetError(), hps_VET_FieldConversionFailure);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 1);
    EXPECT_STREQ(hpsVRMLGetError().GetMSG(), "B");
}

TEST_F(ErrorApi, RecordsAreIndependentCopies) {
    char message[] = "original";
    // The recorded text must not depend on the caller's buffer, which is overwritten next. Both
    // strings have 8 characters, so the new one and its terminator exactly fit the 9-byte array.
    recordError(hps_VET_NoFile, -1, message);
    std::strcpy(message, "changed!");
    hpsVRMLError copy = hpsVRMLGetError();
    hpsVRMLClearErrors();
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    EXPECT_STREQ(copy.GetMSG(), "original"); // survives the clear

    hpsVRMLError other(copy);
    EXPECT_NE(other.GetMSG(), copy.GetMSG()); // a private copy, not a shared pointer
    EXPECT_STREQ(other.GetMSG(), "original");

    other = hpsVRMLError(); // assigning a default record drops the message
    expectDefault(other);
    // Through the reference, both sides of the assignment are one object. An operator that
    // released its old message before copying the new one would read freed memory here.
    hpsVRMLError& alias = copy;
    copy = alias; // self-assignment keeps the message it owns
    EXPECT_STREQ(copy.GetMSG(), "original");
}

TEST_F(ErrorApi, NullMessageStaysNull) {
    // A null message is kept distinct from an empty string, and copying the record must cope with
    // it too.
    recordError(hps_VET_CannotAddNullNode, 4, nullptr);
    hpsVRMLError e = hpsVRMLGetError();
    EXPECT_EQ(e.GetMSG(), nullptr);
    EXPECT_EQ(e.GetLine(), 4);
    hpsVRMLError copy = e;
    EXPECT_EQ(copy.GetMSG(), nullptr);
}

// The kind is a plain int so that rows can also hold values outside the named kinds, such as -1
// and 1000.
struct KindName {
    int kind;
    const char* name;
};

class ErrorKindNames : public ::testing::TestWithParam<KindName> {};

TEST_P(ErrorKindNames, NameOfKind) {
    EXPECT_STREQ(hpsVRMLGetErrorTypeName(static_cast<hpsVRMLErrorType>(GetParam().kind)),
                 GetParam().name);
}

// Kinds 1 to 14 have names of their own; 0 and the values beyond either end share the fallback. A
// new kind 15 would need its row here changed.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ErrorKindNames,
    ::testing::Values(KindName{0, "UnknownError"}, KindName{1, "hps_VET_NoFile"},
                      KindName{2, "hps_VET_CannotAddNullNode"},
                      KindName{3, "hps_VET_CurrentNodeIsNull"},
                      KindName{4, "hps_VET_RootNodeIsNull"},
                      KindName{5, "hps_VET_CouldNotFindNodeByName"},
                      KindName{6, "hps_VET_CouldNotFindParentNode"},
                      KindName{7, "hps_VET_AttemptToPushNullNode"},
                      KindName{8, "hps_VET_FieldConversionFailure"},
                      KindName{9, "hps_VET_NonUniformScaleOnNonLeaf"},
                      KindName{10, "hps_VET_ScaleOrientationNotSupported"},
                      KindName{11, "hps_VET_UnknownNodeType"},
                      KindName{12, "hps_VET_UnknownFieldType"},
                      KindName{13, "hps_VET_SyntaxError"},
                      KindName{14, "hps_VET_InvalidHeader"}, KindName{15, "UnknownError"},
                      KindName{-1, "UnknownError"}, KindName{1000, "UnknownError"}));

TEST_F(ErrorApi, WriteReportFormatsEveryRecordAndEmptiesTheList) {
    recordError(hps_VET_NoFile, -1, "missing.wrl");
    // This record yields no line but still leaves the list: three records go in, two lines come
    // out, and the count ends at 0.
    recordError(hps_VET_None, 5, "kind 0 is removed without a line");
    recordError(hps_VET_SyntaxError, 12, "}");
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_errors_report.txt";
    ASSERT_EQ(hpsVRMLWriteErrorsToFile(path.c_str()), 1);
    EXPECT_EQ(readFile(path),
              "HAPTOS VRML2 Parser Errors:\n"
              "hps_VET_NoFile:missing.wrl on line -1\n"
              "hps_VET_SyntaxError:} on line 12\n");
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    std::remove(path.c_str());
}

// A report longer than the blocks it is written in: every line once, in the
// list's order, across the block ends.
TEST_F(ErrorApi, WriteReportOfManyRecordsKeepsEveryLineInOrder) {
    std::string expected = "HAPTOS VRML2 Parser Errors:\n";
    for (int i = 0; i < 5000; ++i) {
        // The padding varies from 0 to 36 characters, so line lengths keep changing and block ends
        // fall at different places within a line. For i = 38 the message is "record 38x".
        const std::string message = "record " + std::to_string(i) + std::string(i % 37, 'x');
        recordError(hps_VET_SyntaxError, i, message.c_str());
        expected += "hps_VET_SyntaxError:" + message + " on line " + std::to_string(i) + "\n";
    }
    // Guards the test itself: the text must exceed 196608 bytes, or it might not cross enough
    // block ends.
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_errors_long.txt";
    ASSERT_EQ(hpsVRMLWriteErrorsToFile(path.c_str()), 1);
    // Compared as a bool so that a mismatch does not print both texts in full.
    EXPECT_TRUE(readFile(path) == expected) << "the long report differs";
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    std::remove(path.c_str());
}

// Having nothing to report counts as success: the call returns 1 and the file is still created.
TEST_F(ErrorApi, WriteReportOnEmptyListWritesOnlyTheHeader) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_errors_empty.txt";
    ASSERT_EQ(hpsVRMLWriteErrorsToFile(path.c_str()), 1);
    EXPECT_EQ(readFile(path), "HAPTOS VRML2 Parser Errors:\n");
    std::remove(path.c_str());
}

// A failed report must lose no record: the list is only emptied once the
// whole text is on disk.
TEST_F(ErrorApi, WriteReportFailureLeavesTheListUnchanged) {
    recordError(hps_VET_SyntaxError, 2, "x");
    recordError(hps_VET_InvalidHeader, 1, "y");
    // The directory does not exist, so the file cannot be opened; the null name below must be
    // refused in the same way, with 0 and both records kept.
    EXPECT_EQ(hpsVRMLWriteErrorsToFile("/nonexistent-dir/report.txt"), 0);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 2);
    EXPECT_EQ(hpsVRMLWriteErrorsToFile(nullptr), 0);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 2);
    // On Linux this device opens normally but fails each write for lack of space. With a report
    // this short, buffered output may not meet the error until it is flushed or closed, so success
    // cannot be judged by the open alone. The trial open skips the check where the device is
    // absent.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full) {
        std::fclose(full);
        EXPECT_EQ(hpsVRMLWriteErrorsToFile("/dev/full"), 0);
        EXPECT_EQ(hpsVRMLGetNumErrors(), 2);
    }
    // The count alone would not show that the first record is still in its place.
    EXPECT_STREQ(hpsVRMLGetEarliestError().GetMSG(), "x");
}

} // namespace
