// What the scanner does beyond matching single tokens: runs of any length
// (long comment blocks, strings, gaps, names), memory that grows with the
// longest match and never ends the process, input from a real file, the end
// of input, and a fresh start at every read.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "GenVrml.h"
#include "ScanDriver.h"
#include "ScanTrace.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"
#include "base/TokenCode.h"

namespace {

namespace t = hpsvrml::tok;
using scantest::end;
using scantest::Mode;
using scantest::tk;

// Far more than the 4096-byte blocks that half of the runs below use: 100000 / 4096 is about 24.4,
// so one token of this length has to be put together across more than twenty reads.
constexpr std::size_t kLong = 100000;

// `lines` comment lines of 79 characters and a newline each.
std::string commentBlock(std::size_t lines) {
    // With 2 + 77 characters and the newline a line takes 80 bytes, which is why the caller can
    // divide a wanted size by 80 to get the number of lines.
    std::string block;
    for (std::size_t i = 0; i < lines; ++i) block += "# " + std::string(77, 'c') + "\n";
    return block;
}

// A string body of `n` characters with a newline every 1000, a "#" and
// braces and brackets in it, and UTF-8.
std::string stringBody(std::size_t n) {
    // The appended piece is 22 bytes long and the newline test accepts remainders below 30, so no
    // multiple of 1000 is stepped over without a newline. Two pieces in a row can pass the test,
    // for example at remainders 3 and 26, so callers count the newlines rather than computing them
    // from `n`.
    std::string body;
    while (body.size() < n) {
        body += "x = '#{[}]' + \"caf\xC3\xA9\";";
        if (body.size() % 1000 < 30) body += '\n';
    }
    // The loop may overshoot, so the body is cut to exactly `n` bytes, even in the middle of a
    // piece or of a UTF-8 character.
    body.resize(n);
    // A double quote would close the scanned string early. The swap keeps the length, and the text
    // holds no backslash that could escape the closing quote the rows add.
    for (char& c : body)
        if (c == '"') c = '\'';
    return body;
}

// The expected line numbers come from this count, so they stay right when the generators above
// change.
int newlines(const std::string& s) {
    int n = 0;
    for (const char c : s) n += c == '\n';
    return n;
}

// `first` is the expected field type set for the first scanner call and `after` the one for the
// calls that follow. `expected` is the whole trace, builder calls and the end included.
struct LongRow {
    const char* name;
    std::string input;
    int32_t first;
    int32_t after;
    std::vector<std::string> expected;
};

std::vector<LongRow> longRows() {
    const std::string block = commentBlock(kLong / 80 + 1); // just over 100 000 characters
    const int blockLines = newlines(block);
    const std::string body = stringBody(kLong);
    const int bodyLines = newlines(body);
    const std::string line(kLong, 'y');
    return {
        {"CommentBlockBetweenNodes", "Box\n" + block + "Sphere", 0, 0,
         {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 2 + blockLines), end(2 + blockLines)}},
        {"OneLongCommentLine", "Box #" + line + "\nSphere", 0, 0,
         {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 2), end(2)}},
        {"HeaderWithLicenceBlock", "#VRML V2.0 utf8\n" + block + "Group", -1, 0,
         {tk(t::TC_Header, "#VRML V2.0 utf8", 1), // the block is skipped, not kept
          tk(t::Group, "Group", 2 + blockLines), end(2 + blockLines)}},
        {"LongString", "\"" + body + "\" Box", 0, 0,
         {tk(t::TC_String, "\"" + body + "\"", 1), tk(t::Box, "Box", 1 + bodyLines),
          end(1 + bodyLines)}},
        {"LongStringInList", "\"" + body + "\" ]", t::TC_MFString, t::TC_MFString,
         {tk(t::TC_String, "\"" + body + "\"", 1),
          tk(t::TC_CloseBracket, "]", 1 + bodyLines), end(1 + bodyLines)}},
        {"LongScriptString", "Script { url \"javascript:" + body + "\" }\nBox", 0, 0,
         {tk(t::Box, "Box", 2 + bodyLines), end(2 + bodyLines)}},
        {"LongPointSetString", "PointSet { a \"" + body + "\" } Box", 0, 0,
         {tk(t::TC_NodeReference, "}", 1 + bodyLines), tk(t::Box, "Box", 1 + bodyLines),
          end(1 + bodyLines)}},
        {"LongExternProtoUrl", "EXTERNPROTO F [ ] [ \"" + body + "\" ] Box", 0, 0,
         {tk(t::Box, "Box", 1 + bodyLines), end(1 + bodyLines)}},
        {"LongGapInsideGroup", "1" + std::string(kLong, ' ') + "2", 0, 0,
         {tk(t::TC_Vec2f, "1" + std::string(kLong, ' ') + "2", 1), end(1)}},
        {"LongName", "DEF " + line + " Group", 0, 0,
         {scantest::call("markDefPending"), scantest::call("setDefName", line),
          tk(t::Group, "Group", 1), end(1)}},
        {"CommentBlockInsideAList", "1 2 3\n" + block + "4 5 6 ]", t::TC_MFVec3f,
         t::TC_MFVec3f,
         {tk(t::TC_Vec3f, "1 2 3", 1), tk(t::TC_Vec3f, "4 5 6", 2 + blockLines),
          tk(t::TC_CloseBracket, "]", 2 + blockLines), end(2 + blockLines)}},
    };
}

// Without this a failing row would print its input of 100000 characters or more. It has to stay in
// the namespace of LongRow, where argument-dependent lookup finds it.
void PrintTo(const LongRow& row, std::ostream* os) { *os << row.name; }

class LongRuns : public ::testing::TestWithParam<std::tuple<LongRow, std::size_t>> {};

TEST_P(LongRuns, ScanWhole) {
    const LongRow& row = std::get<0>(GetParam());
    const std::size_t block = std::get<1>(GetParam());
    // First call under `first`, every later one under `after`.
    std::vector<int32_t> sequence(row.expected.size() + 1, row.after);
    // Builder calls are events too, but they come without a scanner call of their own, so the
    // sequence is long enough: LongName expects four events and gets five entries.
    sequence[0] = row.first;
    const scantest::Trace trace = scantest::scanSequence(row.input, sequence, Mode::Plain, block);
    // The loop indexes both vectors with one counter, so a different length has to stop the test
    // here.
    ASSERT_EQ(trace.events.size(), row.expected.size());
    for (std::size_t i = 0; i < trace.events.size(); ++i) {
        // EXPECT_EQ would print both texts in full. Comparing to a bool leaves the report to the
        // message, which shows 120 characters and the length of each side.
        EXPECT_TRUE(trace.events[i] == row.expected[i])
            << "event " << i << ": got " << trace.events[i].substr(0, 120) << "... ("
            << trace.events[i].size() << " characters), expected "
            << row.expected[i].substr(0, 120) << "... (" << row.expected[i].size() << ")";
    }
    EXPECT_EQ(trace.echoed, "");
}

// Eleven rows with two block sizes make 22 tests. The suffix keeps the two names of a row apart,
// since GoogleTest wants unique names.
INSTANTIATE_TEST_SUITE_P(Rows, LongRuns,
                         ::testing::Combine(::testing::ValuesIn(longRows()),
                                            ::testing::Values(std::size_t{0}, std::size_t{4096})),
                         [](const ::testing::TestParamInfo<LongRuns::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_SmallBlocks" : "_LargeBlocks");
                         });

// Limits scanner allocations for one test and lifts the limit after it.
class ScannerMemory : public ::testing::Test {
protected:
    // This also runs when an assertion leaves a test early. The scanner's limit and input are
    // global, and the input source is a local of the test body, so the pointer must not stay set
    // for the next test.
    void TearDown() override {
        hpsvrml::setScannerAllocationLimit(0);
        hpsvrml::setScannerInput(nullptr);
        hpsvrml::resetScanner();
    }
};

TEST_F(ScannerMemory, RunningOutThrowsAndTheNextReadStartsClean) {
    // The comment is 3 MiB long, three times the limit set below, while "Box" before it fits
    // easily and shows that the scanner works under the limit.
    const std::string text = "Box #" + std::string(3 << 20, 'z') + "\nSphere";
    hpsvrml::setScannerAllocationLimit(1 << 20);
    {
        hpsvrml::InputSource input(text.data(), text.size());
        hpsvrml::setScannerInput(&input);
        hpsvrml::resetScanner();
        hpsvrml::setExpectedFieldType(0);
        EXPECT_EQ(hpsvrml_yylex(), t::Box);
        // The comment needs a buffer of more than 1 MiB.
        EXPECT_THROW(hpsvrml_yylex(), hpsvrml::ScannerOutOfMemory);
        // The input source dies with this block, so it is detached first.
        hpsvrml::setScannerInput(nullptr);
    }
    hpsvrml::setScannerAllocationLimit(0);
    const scantest::Trace again = scantest::scan(text, 0, 0);
    EXPECT_EQ(again.events,
              (std::vector<std::string>{tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 2),
                                        end(2)}));
}

TEST_F(ScannerMemory, StaysWithTheLongestMatchNotTheFile) {
    // About 20 MB of mesh in 1 MiB of scanner memory: the buffer holds a
    // block and the token being matched, nothing of what came before.
    const std::string text =
        hpsvrml::bench::generateVrml(hpsvrml::bench::GenKind::Mesh, 500000);
    ASSERT_GT(text.size(), 20000000u);
    hpsvrml::setScannerAllocationLimit(1 << 20);
    hpsvrml::InputSource input(text.data(), text.size());
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    // The tracker takes the parser's part: it derives the expected field type from each token
    // code. That type has to be set before the next scanner call, because it decides how the
    // following text is matched.
    hpsvrml::bench::ListTypeTracker tracker;
    hpsvrml::setExpectedFieldType(tracker.start());
    std::size_t tokens = 0;
    ASSERT_NO_THROW({
        while (const int code = hpsvrml_yylex()) {
            ++tokens;
            hpsvrml::setExpectedFieldType(tracker.next(code));
        }
    });
    // Lines count from 1, so the end of a text with n newlines is on line n + 1. This shows that
    // no newline was lost while the buffer was reused.
    EXPECT_EQ(hpsvrml::currentLine(), newlines(text) + 1);
    // 4 tokens a face and one a point, nearly all from the fast path.
    EXPECT_GT(tokens, 2000000u);
    EXPECT_GT(hpsvrml::scannerFastPathTokens(), tokens * 9 / 10);
}

TEST(ScannerFile, ReadsARealFile) {
    const std::string text = "#VRML V2.0 utf8\r\n"
                             "DEF T Transform { translation 1 2 3\r\n"
                             "  children [ Shape { geometry USE G } ] }\r\n"
                             "ROUTE T.a TO T.b\r\n";
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_scanner_file_test.wrl";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const scantest::Trace fromFile = scantest::scanFile(path.c_str(), -1, 0);
    std::remove(path.c_str());
    EXPECT_EQ(fromFile.events,
              (std::vector<std::string>{
                  tk(t::TC_Header, "#VRML V2.0 utf8", 1), scantest::call("markDefPending"),
                  scantest::call("setDefName", "T"), tk(t::Transform, "Transform", 2),
                  tk(t::TC_OpenBrace, "{", 2), tk(t::translation, "translation", 2),
                  tk(t::TC_Vec3f, "1 2 3", 2), tk(t::children, "children", 3),
                  tk(t::TC_OpenBracket, "[", 3), tk(t::Shape, "Shape", 3),
                  tk(t::TC_OpenBrace, "{", 3), tk(t::geometry, "geometry", 3),
                  scantest::call("useNode", "G"), tk(t::TC_NodeReference, "G", 3),
                  tk(t::TC_CloseBrace, "}", 3), tk(t::TC_CloseBracket, "]", 3),
                  tk(t::TC_CloseBrace, "}", 3), end(5)}));
}

TEST(ScannerEnd, StaysAtTheEndOnceThere) {
    const std::string text = "Box\n\n";
    hpsvrml::InputSource input(text.data(), text.size());
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    hpsvrml::setExpectedFieldType(0);
    EXPECT_EQ(hpsvrml_yylex(), t::Box);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hpsvrml_yylex(), 0);
        EXPECT_EQ(hpsvrml::currentLine(), 3);
    }
    hpsvrml::setScannerInput(nullptr);
}

TEST(ScannerReset, EveryReadStartsAtTheHeaderOnLineOne) {
    // Reads that stop part-way (inside a Script skip, inside a list element
    // across a block end) leave nothing behind for the next one.
    const std::string first = "#VRML V2.0 utf8\n\nScript {\n { \"x";
    const std::string second = "#VRML V2.0 utf8\nBox";
    const std::vector<std::string> fresh = scantest::scan(second, -1, 0).events;
    for (const Mode mode : {Mode::Plain, Mode::TinyBlocks}) {
        hpsvrml::InputSource input(first.data(), first.size());
        hpsvrml::setScannerInput(&input);
        hpsvrml::resetScanner();
        hpsvrml::setScannerReadLimit(mode == Mode::TinyBlocks ? 1 : 0);
        hpsvrml::setExpectedFieldType(-1);
        EXPECT_EQ(hpsvrml_yylex(), t::TC_Header);
        hpsvrml::setExpectedFieldType(0);
        EXPECT_EQ(hpsvrml_yylex(), 0); // the Script never closes
        // The block limit is global like the input, so it is put back before the next scan chooses
        // its own mode.
        hpsvrml::setScannerReadLimit(0);
        hpsvrml::setScannerInput(nullptr);
        EXPECT_EQ(scantest::scan(second, -1, 0, mode).events, fresh);
    }
    // A read that stopped inside a number list, with the fast path holding
    // the buffer.
    const std::string list = "#VRML V2.0 utf8\n1 2 3, 4 5";
    hpsvrml::InputSource input(list.data(), list.size());
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    hpsvrml::setExpectedFieldType(-1);
    EXPECT_EQ(hpsvrml_yylex(), t::TC_Header);
    hpsvrml::setExpectedFieldType(t::TC_MFVec3f);
    EXPECT_EQ(hpsvrml_yylex(), t::TC_Vec3f);
    hpsvrml::setScannerInput(nullptr);
    EXPECT_EQ(scantest::scan(second, -1, 0).events, fresh);
}

} // namespace
