// Syntax errors: the first one ends the parse with exactly one record, after
// every event before the offending token and none after it.  Also the
// stack's growth, an input that fails, and reads that follow a failed one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <zlib.h>

#include "ParseTrace.h"
#include "parser/Parser.h"
#include "base/InputSource.h"
#include "scanner/ScannerTesting.h"

namespace {

using parsertest::headerTrace;
using parsertest::join;
using parsertest::parseInput;
using parsertest::parseText;
using parsertest::ParseRun;

// Every failed parse ends this way: the builder drops the scene, and the
// error hook puts the scanner back to no list.
const char* const kFailTail = "destroy; list 0";

struct ErrorCase {
    const char* name;
    std::string text; // the whole input
    std::string trace;
    int line;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::string withHeader(const std::string& body) { return std::string(parsertest::kHeader) + body; }

std::string headerThen(const std::string& events) { return join({headerTrace(), events, kFailTail}); }

class SyntaxError : public ::testing::TestWithParam<ErrorCase> {};

// Where a PixelTexture stands, and its events up to its image's first value.
const std::string kInTexture = "Shape { appearance Appearance { texture PixelTexture { ";
const std::string kTextureEvents =
    "beginNode Shape; beginNode Appearance; beginNode PixelTexture; list TC_MFInt32";

TEST_P(SyntaxError, StopsAtTheOffendingTokenWithOneRecord) {
    const ErrorCase& c = GetParam();
    ParseRun run = parseText(c.text);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.trace, c.trace);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].line, c.line);
    EXPECT_EQ(run.errors[0].message, c.message);
}

const ErrorCase kErrorCases[] = {
    // The end of input as the first token; its text is empty.
    {"EmptyFile", "", join({"list -1", kFailTail}), 1, ""},
    // Without a leading gap there is no header: the first character comes
    // back as itself.
    {"MissingHeader", "Transform { }\n", join({"list -1", kFailTail}), 1, "T"},
    {"StrayTokenMidFile",
     withHeader("Transform { translation 1 2 3 }\nGroup { foo }\nTransform { }\nGroup { }\n"),
     headerThen("beginNode Transform; beginField translation; value \"1 2 3\"; "
                "endField translation; endNode Transform; beginNode Group"),
     3, "foo"},
    {"StrayCharacter", withHeader("Group { }\n\n;\nGroup { }\n"),
     headerThen("beginNode Group; endNode Group"), 4, ";"},
    {"EndOfInputInsideNode", withHeader("Transform {\n children [\n  Group {"),
     headerThen("beginNode Transform; beginField children; list TC_MFNode; beginNode Group"), 4,
     ""},
    {"EndOfInputInsideList",
     withHeader("Shape { geometry IndexedFaceSet { coordIndex [ 0 1"),
     headerThen("beginNode Shape; beginNode IndexedFaceSet; beginField coordIndex; "
                "list TC_MFInt32; value \"0\"; value \"1\""),
     2, ""},
    {"EndOfInputAfterFieldName", withHeader("Transform { translation"),
     headerThen("beginNode Transform; beginField translation"), 2, ""},
    // A node type out of place is refused before its beginNode.
    {"FieldOnlyNodeAsStatement", withHeader("Group { }\nBox { }"),
     headerThen("beginNode Group; endNode Group"), 3, "Box"},
    {"StatementAsGeometry", withHeader("Shape { geometry Transform { } }"),
     headerThen("beginNode Shape"), 2, "Transform"},
    {"FieldNameInWrongCase", withHeader("Transform { Children [ ] }"),
     headerThen("beginNode Transform"), 2, "Children"},
    {"FieldOfAnotherNode", withHeader("Group { translation 1 2 3 }"),
     headerThen("beginNode Group"), 2, "translation"},
    {"ColorWithEmptyBody", withHeader("Shape { geometry IndexedFaceSet { color Color { } } }"),
     headerThen("beginNode Shape; beginNode IndexedFaceSet; beginField color; beginNode Color"),
     2, "}"},
    // Coordinate's beginNode waits for the token after its brace, so a stray
    // token there comes before it.
    {"StrayTokenOpensNoCoordinate", withHeader("Coordinate { foo }"), headerThen(""), 2, "foo"},
    {"ThreeNumbersForARotation", withHeader("Transform { rotation 0 1 0 }"),
     headerThen("beginNode Transform; beginField rotation"), 2, "0 1 0"},
    {"ExtraCloseBrace", withHeader("Group { } }"), headerThen("beginNode Group; endNode Group"),
     2, "}"},
    {"ListInsideList", withHeader("Group { children [ [ ] ] }"),
     headerThen("beginNode Group; beginField children; list TC_MFNode"), 2, "["},
    {"ScriptFieldOutsideScript", withHeader("Group { directOutput TRUE }"),
     headerThen("beginNode Group"), 2, "directOutput"},
    {"Identifier", withHeader("transform { }"), headerThen(""), 2, "transform"},
    {"DefWithoutName", withHeader("DEF { }"), headerThen("def"), 2, "{"},
    // A ROUTE's source path ends at TO only; another word fails at its first
    // character.
    {"RouteWithoutTo", withHeader("Group { }\nROUTE a.b\n  foo c.d\n"),
     headerThen("beginNode Group; endNode Group"), 4, "f"},
    // The line is that of the offending token, after a string spanning lines.
    {"LineAfterMultiLineString", withHeader("WorldInfo { info [ \"a\nb\nc\" ] }\nbad"),
     headerThen("beginNode WorldInfo; list TC_MFString; list 0; endNode WorldInfo"), 5, "bad"},
    // An image with fewer pixels than its size says meets the "}" too early;
    // one with more leaves a pixel where the next field should stand.  (The
    // nodes around it stay open: the error comes first.)
    {"ImageShortOfPixels", withHeader(kInTexture + "image 2 1 1 0xFF\n}"),
     headerThen(kTextureEvents + "; value \"2\"; value \"1\"; value \"1\"; value \"0xFF\""), 3, "}"},
    {"ImageWithAPixelTooMany", withHeader(kInTexture + "image 1 1 1 0xFF\n0x00 }"),
     headerThen(kTextureEvents + "; value \"1\"; value \"1\"; value \"1\"; value \"0xFF\"; list 0"), 3,
     "0x00"},
    {"ImageOfNegativeWidth", withHeader(kInTexture + "image -2 1 1 0 0 }"), headerThen(kTextureEvents), 2, "-2"},
    {"ImageCutByTheEnd", withHeader(kInTexture + "image 1 1"),
     headerThen(kTextureEvents + "; value \"1\"; value \"1\""), 2, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, SyntaxError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ stack growth

// Nesting deepens the stack by a fixed number of states per level: one level
// of "Group { children [" leaves Group, "{", the beginNode action, the field
// list, children, the beginField action, "[", the list switch and the empty
// statement list on it, nine states.  Below the first level lie the start
// state, the header, the header action and the statement list.  227 levels
// hold 4 + 9 * 227 = 2047 states, what the parse function's own frame holds;
// one token more moves the stack to the heap.
constexpr int kStatesBelow = 4;
constexpr int kStatesPerLevel = 9;
constexpr int kStatesInFrame = 2048;
constexpr int kLevels = (kStatesInFrame - kStatesBelow) / kStatesPerLevel;
static_assert(kStatesBelow + kStatesPerLevel * kLevels == kStatesInFrame - 1, "fits exactly");

// Level i stands on line i + 1; the innermost text on line levels + 2.
std::string nested(int levels, const std::string& innermost) {
    std::string text(parsertest::kHeader);
    for (int i = 0; i < levels; ++i) text += "Group { children [\n";
    text += innermost + "\n";
    for (int i = 0; i < levels; ++i) text += "] }\n";
    return text;
}

std::string openedLevels(int levels) {
    std::string trace;
    for (int i = 0; i < levels; ++i)
        trace += "; beginNode Group; beginField children; list TC_MFNode";
    return trace;
}

std::string closedLevels(int levels) {
    std::string trace;
    for (int i = 0; i < levels; ++i) trace += "; list 0; endField children; endNode Group";
    return trace;
}

struct DepthCase {
    const char* name;
    int levels;
    const char* innermost;
    const char* innermostEvents;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class StackGrowth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(StackGrowth, DeepNestingParsesWhole) {
    const DepthCase& c = GetParam();
    ParseRun run = parseText(nested(c.levels, c.innermost));
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front().message;
    EXPECT_TRUE(run.trace ==
                headerTrace() + openedLevels(c.levels) + c.innermostEvents + closedLevels(c.levels))
        << "the trace holds other events than the " << c.levels << " levels";
}

const DepthCase kDepthCases[] = {
    // 2047 states, then "]" on top: the frame is full.
    {"EmptyListFillingTheFrame", kLevels, "", ""},
    {"NodeReferenceFillingTheFrame", kLevels, "NULL", ""},
    // 2047, Group, then "{": the first push onto the heap.
    {"GroupOnePastTheFrame", kLevels, "Group { }", "; beginNode Group; endNode Group"},
    {"OneLevelMore", kLevels + 1, "", ""},
    {"ThousandsOfLevels", 5000, "Group { }", "; beginNode Group; endNode Group"},
};

INSTANTIATE_TEST_SUITE_P(Rows, StackGrowth, ::testing::ValuesIn(kDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// When the stack cannot grow, the read ends as running out of memory does:
// one record, "out of memory", at the token that needed the room.
TEST(StackGrowth, StackThatCannotGrowIsOutOfMemory) {
    hpsvrml::setParserAllocationLimit(64 * 1024);
    ParseRun run = parseText(nested(20000, ""));
    hpsvrml::setParserAllocationLimit(0);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].message, "out of memory");
    EXPECT_GT(run.errors[0].line, kLevels);
    EXPECT_LT(run.errors[0].line, 20000);
    const std::string tail = kFailTail;
    EXPECT_EQ(run.trace.substr(run.trace.size() - tail.size()), tail);
}

// A long run of nodes, fields and values does not deepen the stack: it
// parses in the frame alone, with no room on the heap.
TEST(StackGrowth, LongListsDoNotDeepenTheStack) {
    std::string body = "Group { children [\n";
    for (int i = 0; i < 5000; ++i) body += "Transform { translation 1 2 3 scale 1 1 1 }\n";
    body += "] }\nShape { geometry IndexedFaceSet { coordIndex [";
    for (int i = 0; i < 20000; ++i) body += " 0 1 2 -1";
    body += " ] } }\n";
    hpsvrml::setParserAllocationLimit(1);
    ParseRun run = parsertest::parseBody(body);
    hpsvrml::setParserAllocationLimit(0);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.errors.empty());
}

// ---------------------------------------------------- reads in a row

struct FailedFirst {
    const char* name;
    std::string text;
};

void PrintTo(const FailedFirst& c, std::ostream* os) { *os << c.name; }

class ReadAfterFailure : public ::testing::TestWithParam<FailedFirst> {};

// Whatever state a failed read leaves behind (a list open, a DEF pending,
// deep nesting, a later line), the next read starts under the header rule, at
// line 1, with an empty stack.
TEST_P(ReadAfterFailure, StartsAfresh) {
    ParseRun first = parseText(GetParam().text);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.errors.size(), 1u);

    ParseRun second = parseText(withHeader("Group { children [ Shape { } ] }\n"));
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(second.errors.empty());
    EXPECT_EQ(second.trace,
              join({headerTrace(), "beginNode Group; beginField children; list TC_MFNode; "
                                   "beginNode Shape; endNode Shape; list 0; endField children; "
                                   "endNode Group"}));

    ParseRun third = parseText(withHeader("Group { }\nbad\n"));
    EXPECT_EQ(third.result, 1);
    ASSERT_EQ(third.errors.size(), 1u);
    EXPECT_EQ(third.errors[0].line, 3);
    EXPECT_EQ(third.errors[0].message, "bad");
}

const FailedFirst kFailedFirst[] = {
    {"InsideAnIntList",
     "#VRML V2.0 utf8\n\n\nTransform { children [ DEF a Shape { geometry IndexedFaceSet {\n"
     "coordIndex [ 0 1 x"},
    {"InsideAVec3List", "#VRML V2.0 utf8\nCoordinate { point [ 1 2 3, 4 5"},
    {"InsideAStringList", "#VRML V2.0 utf8\nWorldInfo { info [ \"a\" \"b"},
    {"DefPending", "#VRML V2.0 utf8\nGroup { children DEF a"},
    {"InsideASkippedScript", "#VRML V2.0 utf8\nGroup { children Script { url [ \"a\""},
    {"ErrorWithTheStackOnTheHeap", nested(kLevels * 3, "bad")},
    {"EmptyFile", ""},
    {"MissingHeader", "Group { }"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReadAfterFailure, ::testing::ValuesIn(kFailedFirst),
                         [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------- a failed input

// An input that fails is never accepted: its reason becomes the record's
// message, whether the parse stopped on a token or reached the end.

std::string gzip(const std::string& text) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&zs, text.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

const std::string kWholeScene = withHeader("Group { children Shape { } }\n");
const std::string kWholeSceneTrace =
    join({headerTrace(), "beginNode Group; beginField children; beginNode Shape; "
                         "endNode Shape; endField children; endNode Group"});

TEST(FailedInput, IntactCompressedSceneIsAccepted) {
    const std::string data = gzip(kWholeScene);
    hpsvrml::InputSource input(data.data(), data.size());
    ParseRun run = parseInput(input);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.trace, kWholeSceneTrace);
}

// The whole text arrives and parses, but the trailer's checksum is wrong:
// the scene is refused when the end is reached.
TEST(FailedInput, DamageFoundAtTheEndRefusesTheScene) {
    std::string data = gzip(kWholeScene);
    data[data.size() - 8] ^= 0x55; // the CRC of the trailer
    hpsvrml::InputSource input(data.data(), data.size());
    ParseRun run = parseInput(input);
    ASSERT_TRUE(input.failed());
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.trace, join({kWholeSceneTrace, kFailTail}));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].message, input.failureMessage());
    EXPECT_EQ(run.errors[0].line, 3);
}

// Cut in the middle: the parse meets the end inside a node, and the record
// says why the input ended rather than naming no token.
TEST(FailedInput, CutInputNamesTheFailure) {
    const std::string data = gzip(kWholeScene + "Transform { translation 1 2 3 }\n");
    const std::string cut = data.substr(0, data.size() - 12);
    hpsvrml::InputSource input(cut.data(), cut.size());
    ParseRun run = parseInput(input);
    ASSERT_TRUE(input.failed());
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].message, input.failureMessage());
    EXPECT_NE(run.errors[0].message, "");
}

// A token longer than the scanner may grow its buffer for (a comment of
// 3 MiB against 1 MiB): the read ends as a syntax error on the line where
// the token begins (the gap that holds the comment, after the first Group),
// and the next read starts clean.
TEST(FailedInput, TokenBeyondTheScannerMemoryIsABufferOverflow) {
    const std::string comment = "#" + std::string(3 << 20, 'z');
    hpsvrml::setScannerAllocationLimit(1 << 20);
    ParseRun run = parseText(withHeader("Group { }\n\n" + comment + "\nGroup { }\n"));
    hpsvrml::setScannerAllocationLimit(0);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.trace, headerThen("beginNode Group; endNode Group"));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].line, 2);
    EXPECT_EQ(run.errors[0].message, "Token buffer overflow");
    EXPECT_EQ(parseText(kWholeScene).result, 0);
}

// A stream that cannot be read at all (a directory opened as a file).
TEST(FailedInput, UnreadableStreamNamesTheFailure) {
    std::FILE* dir = std::fopen(HPS_TEST_DATA_DIR, "r");
    ASSERT_NE(dir, nullptr);
    ParseRun run;
    std::string reason;
    {
        hpsvrml::InputSource input(dir);
        run = parseInput(input);
        ASSERT_TRUE(input.failed());
        reason = input.failureMessage();
    }
    std::fclose(dir);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.trace, join({"list -1", kFailTail}));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, hps_VET_SyntaxError);
    EXPECT_EQ(run.errors[0].line, 1);
    EXPECT_EQ(run.errors[0].message, reason);
}

} // namespace
