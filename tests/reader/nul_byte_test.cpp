// A NUL byte anywhere in a file ends the read with one syntax error record,
// "NUL byte in the text", on the NUL's own line, whatever it stands in (a
// comment, a string, a number list, a skipped body, the very end) and
// whichever way the text reaches the scanner: mapped whole, in blocks, by
// the rules alone, through the list threads, through a pipe, inflated from
// gzip, or expanded from its prototypes.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <hpsVRML.h>

#include "builder/SceneSummary.h"
#include "support/GzipFixtures.h"
#include "scanner/ScannerTesting.h"

namespace {

using hpsbuildertest::ReadResult;

// The ways a file's text reaches the scanner.
// (A pipe read with hps_VRO_Protos is read whole before the scanner sees it,
// with prototypes to expand or without.)
enum class Way { Mapped, SmallBlocks, RulesOnly, ListThreads, Pipe, Gzip, Protos, ProtosPipe, NoProtosPipe };
const Way kWays[] = {Way::Mapped, Way::SmallBlocks, Way::RulesOnly,  Way::ListThreads, Way::Pipe,
                     Way::Gzip,   Way::Protos,      Way::ProtosPipe, Way::NoProtosPipe};

const char* nameOf(Way w) {
    switch (w) {
    case Way::Mapped: return "mapped";
    case Way::SmallBlocks: return "small blocks";
    case Way::RulesOnly: return "rules only";
    case Way::ListThreads: return "list threads";
    case Way::Pipe: return "pipe";
    case Way::Gzip: return "gzip";
    case Way::Protos: return "protos";
    case Way::ProtosPipe: return "protos through a pipe";
    case Way::NoProtosPipe: return "no protos through a pipe";
    }
    return "?";
}

// Sets the scanner's knobs for one way and puts them back however a test ends.
struct WayKnobs {
    explicit WayKnobs(Way w) {
        if (w == Way::SmallBlocks) hpsvrml::setScannerReadLimit(3);
        if (w == Way::RulesOnly) hpsvrml::setScannerFastPaths(false);
        if (w == Way::ListThreads) {
            hpsvrml::setScannerListSplit(16);
            setenv("HPS_VRML_THREADS", "4", 1);
        }
    }
    ~WayKnobs() {
        hpsvrml::setScannerReadLimit(0);
        hpsvrml::setScannerFastPaths(true);
        hpsvrml::setScannerListSplit(0);
        unsetenv("HPS_VRML_THREADS");
    }
};

std::string tempPath(const char* suffix) {
    static int counter = 0;
    return testing::TempDir() + "hps_nul_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix;
}

// Reads `bytes` through a FIFO that a thread of its own writes.
ReadResult readThroughPipe(const std::string& bytes, unsigned options) {
    const std::string fifo = tempPath(".wrl");
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo";
        return {};
    }
    std::thread writer([&] {
        if (std::FILE* f = std::fopen(fifo.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    });
    ReadResult r = hpsbuildertest::readPath(fifo, options);
    writer.join();
    std::remove(fifo.c_str());
    return r;
}

ReadResult readGzip(const std::string& bytes) {
    const std::string path = tempPath(".wrl.gz");
    {
        std::ofstream f(path, std::ios::binary);
        f << gziptest::gzipMember(bytes);
    }
    ReadResult r = hpsbuildertest::readPath(path);
    std::remove(path.c_str());
    return r;
}

// A prototype that the expansion must expand, ahead of the row's body (on
// line 2, so the body still begins on line 3).
const std::string kProto = "PROTO P [ ] { Group { } } P { }\n";

ReadResult readWay(const std::string& body, Way w) {
    const WayKnobs knobs(w);
    const std::string header = "#VRML V2.0 utf8\n";
    switch (w) {
    case Way::Pipe: return readThroughPipe(header + "\n" + body, 0);
    case Way::Gzip: return readGzip(header + "\n" + body);
    case Way::Protos: return hpsbuildertest::readText(header + kProto + body, hps_VRO_Protos);
    case Way::ProtosPipe: return readThroughPipe(header + kProto + body, hps_VRO_Protos);
    case Way::NoProtosPipe: return readThroughPipe(header + "\n" + body, hps_VRO_Protos);
    default: return hpsbuildertest::readText(header + "\n" + body);
    }
}

std::string nul(const char* before, const char* after) { return before + std::string(1, '\0') + after; }

// A point list long enough for the list threads (chunks of 16 bytes), with
// a NUL and `at` in place of its 40th point, on line 5.
std::string longList(const char* at) {
    std::string s = "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    for (int i = 0; i < 39; ++i) s += std::to_string(i) + " 0.5 1, ";
    s += "\n" + nul("", at) + "\n";
    for (int i = 0; i < 40; ++i) s += std::to_string(i) + " 2 3, ";
    s += "] } coordIndex [ 0 1 2 ] } }\n";
    return s;
}

struct Row {
    const char* name;
    std::string body; // from line 3 on
    int line;         // of the NUL byte
};

const Row kRows[] = {
    {"BetweenNodes", nul("Group { }\nGroup { }\n", " Group { }\n"), 5},
    {"FirstOfTheBody", nul("", "Group { }\n"), 3},
    {"InsideAWord", nul("Group { }\nGro", "up { }\n"), 4},
    {"InAComment", nul("Group { }\n# a comment ", " that goes on\nGroup { }\n"), 4},
    {"InAString", nul("WorldInfo {\n title \"ab", "cd\" }\n"), 4},
    {"InAStringOverLines", nul("WorldInfo { title \"ab\ncd\nef", "gh\" }\n"), 5},
    {"InAStringList", nul("WorldInfo { info [ \"a\"\n \"b", "\" ] }\n"), 4},
    {"InsideAGroupValue", nul("Transform { translation 1 2\n", " 3 }\n"), 4},
    {"InAnIndexList", nul("Shape { geometry IndexedFaceSet {\n coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                          " coordIndex [ 0 1 ",
                          "2 ] } }\n"),
     5},
    {"InsideAPointGroup", nul("Coordinate { point [ 1 2 3,\n 4 5 ", " 6 ] }\n"), 4},
    {"AfterAPointGroup", nul("Coordinate { point [ 1 2 3,\n 4 5 6", ", 7 8 9 ] }\n"), 4},
    {"InALongListOfTheThreads", longList("7 8 9, "), 5},
    {"InsideAGroupOfALongList", longList(" 9, "), 5},
    {"InAScriptBody", nul("Script { url \"javascript: function f() {\n } ", "\" }\nGroup { }\n"), 4},
    {"InAPointSet", nul("Shape { geometry PointSet {\n coord Coordinate { point [ 1 2 ", "3 ] } } }\n"), 4},
    {"InARoute", nul("DEF A TimeSensor { }\nROUTE A.", "fraction_changed TO A.set_startTime\n"), 4},
    {"LastByteOfTheFile", nul("Group { }\n\n", ""), 5},
    {"OnlyAfterTheLastNewline", nul("Group { }\n", ""), 4},
};

class NulByte : public testing::TestWithParam<Row> {};

TEST_P(NulByte, EndsTheReadOnItsLineEveryWay) {
    const Row& row = GetParam();
    const std::string expected = "SyntaxError@" + std::to_string(row.line) + ":NUL byte in the text";
    for (const Way w : kWays) {
        const ReadResult r = readWay(row.body, w);
        EXPECT_EQ(r.summary, "null") << nameOf(w);
        EXPECT_EQ(r.errors, expected) << nameOf(w);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NulByte, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// The long list rows are the list threads' indeed, up to the NUL.
TEST(NulByteThreads, TheLongListGoesThroughTheThreads) {
    const WayKnobs knobs(Way::ListThreads);
    const std::string text = "#VRML V2.0 utf8\n\n" + longList("7 8 9, ");
    hpsbuildertest::readText(text);
    EXPECT_GE(hpsvrml::scannerThreadedLists(), 1u);
}

// A NUL before which the text already broke is not the error: the first
// fault met is the one recorded, as for any syntax error.
TEST(NulByteOrder, AnEarlierSyntaxErrorIsTheRecord) {
    const ReadResult r = hpsbuildertest::readText(nul("#VRML V2.0 utf8\nGroup { ] }\n", "\n"));
    EXPECT_EQ(r.summary, "null");
    EXPECT_EQ(r.errors, "SyntaxError@2:]");
}

// A file of prototypes that an EXTERNPROTO names, holding a NUL byte, is no
// VRML text: it is not read, as a file that cannot be read is not.
TEST(NulByteExtern, AnExternalPrototypeFileWithANulIsNotRead) {
    const std::string lib = tempPath(".wrl");
    {
        std::ofstream f(lib, std::ios::binary);
        f << nul("#VRML V2.0 utf8\nPROTO Q [ ] { Group { } }\n#", "\n");
    }
    const std::string text = "#VRML V2.0 utf8\nEXTERNPROTO Q [ ] \"" + lib + "\"\nQ { }\n";
    const ReadResult r = hpsbuildertest::readText(text, hps_VRO_Protos);
    std::remove(lib.c_str());
    EXPECT_NE(r.summary, "null");
    EXPECT_NE(r.errors.find("NoFile@"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("NUL"), std::string::npos) << r.errors;
}

} // namespace
