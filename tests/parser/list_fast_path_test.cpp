// The parser's shortcut for list elements (nextParserToken) against the
// parser's own tables: every input is parsed twice, with the shortcut and
// without it, and the two runs must send the same events, each at the same
// scanner line and with the same text, end with the same result and leave
// the same error records.  Rows cover each list kind, the ways a list can go
// wrong, and line counting across gaps; then every file of the shared
// corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "EventTrace.h"
#include "parser/Parser.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace {

std::string* gLog = nullptr;

void note(const std::string& entry) {
    if (!gLog) return;
    *gLog += std::to_string(hpsvrml::currentLine());
    *gLog += ' ';
    *gLog += entry;
    *gLog += '\n';
}

void noteListSwitch(int32_t listType) { note("list " + std::to_string(listType)); }

struct ParseRun {
    int result = -1;
    std::string log;
};

ParseRun parse(hpsvrml::InputSource& input, bool fastPath) {
    ParseRun run;
    gLog = &run.log;
    hpsVRMLClearErrors();
    hpsvrml::setParserListFastPath(fastPath);
    // Every event with the scanner's line at the moment it arrives.
    run.result = eventtest::recordParse(
        input, [](const eventtest::Event& e) { note(eventtest::describe(e)); }, noteListSwitch);
    hpsvrml::setParserListFastPath(true);
    gLog = nullptr;
    while (hpsVRMLGetNumErrors() > 0) {
        const hpsVRMLError e = hpsVRMLPopEarliestError();
        run.log += "record " + std::to_string(e.GetError()) + " line " + std::to_string(e.GetLine()) +
                   " [" + (e.GetMSG() ? e.GetMSG() : "(null)") + "]\n";
    }
    return run;
}

ParseRun parseText(const std::string& text, bool fastPath) {
    hpsvrml::InputSource input(text.data(), text.size());
    return parse(input, fastPath);
}

// The logs of a large file are megabytes long; a difference is shown as the
// first line where they part, never as a diff of the whole text.
void expectSameRuns(const ParseRun& slow, const ParseRun& fast) {
    EXPECT_EQ(slow.result, fast.result);
    if (slow.log == fast.log) return;
    std::size_t at = 0, line = 1;
    while (at < slow.log.size() && at < fast.log.size() && slow.log[at] == fast.log[at]) {
        if (slow.log[at] == '\n') ++line;
        ++at;
    }
    const std::size_t from = slow.log.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    ADD_FAILURE() << "the runs part at log line " << line << ":\n  tables:   "
                  << slow.log.substr(start, slow.log.find('\n', start) - start) << "\n  shortcut: "
                  << fast.log.substr(start, fast.log.find('\n', start) - start);
}

struct Row {
    const char* name;
    const char* body; // after the header line
    int result;       // with either path: 0 accepted, 1 refused
};

const Row kRows[] = {
    {"PointsOnePerLine",
     "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n"
     "  0 0 0,\n  1 0 0,\n\n  1 1 0,\n] } coordIndex [\n  0, 1, 2, -1,\n] } }\n",
     0},
    {"CommentInsideAGroup",
     "Coordinate { point [ 1 2 #two\n 3, 4 # four\n\n 5 6 ] }\n", 0},
    {"CommentLinesBetweenElements",
     "Coordinate { point [ 1 2 3\n# a comment\n#another\n\n4 5 6 ] }\n", 0},
    {"HexAndNegativeIndices",
     "Shape { geometry IndexedFaceSet { coordIndex [ 0x1F -3 0X 7 -1 ] } }\n", 0},
    {"FloatListTakesIntegers",
     "ScalarInterpolator { key [ 0 0.5 1 .25 -2e3 ] keyValue [ 1 2 ] }\n", 0},
    {"StringList", "WorldInfo { info [ \"a ] b\" \"c\nd\" ] title \"t\" }\n", 0},
    {"Vec2List",
     "Shape { geometry IndexedFaceSet { texCoord TextureCoordinate { point [ 0 0, 1 1,\n 0.5 1 ] } } }\n",
     0},
    {"RotationList",
     "OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 1.57 ] }\n", 0},
    {"EmptyLists",
     "Shape { geometry IndexedFaceSet { coord Coordinate { point [ ] } coordIndex [ ] } }\n", 0},
    {"SingleValuesWithoutBrackets",
     "Shape { geometry IndexedFaceSet { coord Coordinate { point 1 2 3 } coordIndex 4 } }\n", 0},
    {"ListsAroundDefAndUse",
     "DEF T Transform { children [ Shape { geometry IndexedFaceSet {\n"
     " coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
     " normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 -1 ] coordIndex [ 0 1 2 -1 ] } } ] }\n"
     "Transform { children [ USE T ] }\n",
     0},
    {"StrayWordInPointList", "Coordinate { point [ 1 2 3, x 4 5 6 ] }\n", 1},
    {"ShortGroupInPointList", "Coordinate { point [ 1 2 3,\n 1 2 ] }\n", 1},
    {"FloatInIndexList",
     "Shape { geometry IndexedFaceSet { coordIndex [ 0 1\n 2.5 -1 ] } }\n", 1},
    {"BraceInsideList", "Coordinate { point [ 1 2 3 } ] }\n", 1},
    {"BracketInsideList", "Coordinate { point [ 1 2 3 [ 4 5 6 ] }\n", 1},
    {"EndOfInputInsideList", "Coordinate { point [ 1 2 3,\n 4 5 6", 1},
    {"EndOfInputRightAfterElement", "Coordinate { point [ 1 2 3", 1},
    {"ListWhereNoneIsAllowed", "Transform { translation [ 1 2 3 ] }\n", 1},
    {"UnterminatedString", "WorldInfo { info [ \"a\" \"b ] }", 1},
};

class ParserListFastPath : public ::testing::TestWithParam<Row> {};

TEST_P(ParserListFastPath, SameEventsLinesAndRecordsAsTheTables) {
    const Row& row = GetParam();
    const std::string text = std::string("#VRML V2.0 utf8\n") + row.body;
    const ParseRun slow = parseText(text, false);
    const ParseRun fast = parseText(text, true);
    EXPECT_EQ(slow.result, row.result) << slow.log;
    expectSameRuns(slow, fast);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParserListFastPath, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// A row's text ends at its first NUL; this input goes on past one.
TEST(ParserListFastPathBytes, NulByteInsideAList) {
    const std::string text = std::string("#VRML V2.0 utf8\nCoordinate { point [ 1 2 3 ") +
                             std::string(1, '\0') + " 4 5 6 ] }\n";
    const ParseRun slow = parseText(text, false);
    const ParseRun fast = parseText(text, true);
    EXPECT_EQ(slow.result, 1);
    expectSameRuns(slow, fast);
}

// A mesh big enough to cross the scanner's input blocks many times.
TEST(ParserListFastPathBytes, LargeMeshAcrossInputBlocks) {
    std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n";
    char line[96];
    for (int i = 0; i < 40000; ++i) {
        std::snprintf(line, sizeof line, "%d.%03d %d.5 -%d.25e-1,%s\n", i, i % 1000, i % 7, i % 13,
                      i % 1000 == 0 ? " # block" : "");
        text += line;
    }
    text += "] }\n coordIndex [\n";
    for (int i = 0; i + 2 < 40000; i += 3) {
        std::snprintf(line, sizeof line, "%d, %d, %d, -1,\n", i, i + 1, i + 2);
        text += line;
    }
    text += "] } }\n";
    const ParseRun slow = parseText(text, false);
    const ParseRun fast = parseText(text, true);
    EXPECT_EQ(slow.result, 0);
    expectSameRuns(slow, fast);
}

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(HPS_SHARED_DIR) / "corpus";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string p = it->path().string();
        if (it->is_regular_file() && (p.size() > 4 && (p.compare(p.size() - 4, 4, ".wrl") == 0 ||
                                                      p.compare(p.size() - 7, 7, ".wrl.gz") == 0)))
            files.push_back(p);
    }
    return files;
}

TEST(ParserListFastPathCorpus, EveryCorpusFileGivesTheSameRun) {
    const std::vector<std::string> files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << HPS_SHARED_DIR;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        ParseRun runs[2];
        for (int fast = 0; fast < 2; ++fast) {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            hpsvrml::InputSource input(f);
            runs[fast] = parse(input, fast == 1);
            std::fclose(f);
        }
        expectSameRuns(runs[0], runs[1]);
    }
}

} // namespace
