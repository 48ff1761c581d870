// Huge and hostile inputs: tokens and comment runs of many megabytes, files
// of nothing but NUL bytes, high bytes or random bytes, a valid scene cut at
// every byte, and number lists whose elements straddle the scanner's block
// ends at every offset.  Each read must end in a scene or in one syntax error,
// with the records and the console output the reader promises.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "Robustness.h"

namespace {

using hpscorpus::Outcome;
using hpsrobust::checkOutcome;
using hpsrobust::describeRecords;
using hpsrobust::readText;

const std::string kHeader = "#VRML V2.0 utf8\n";
constexpr std::size_t kMB = 1024 * 1024;

// ---------------------------------------------------------------------------
// Long tokens and skipped runs

struct LongInput {
    const char* name;
    std::string (*text)();
    long separators;  // of the scene read
    int errorLine;    // line of the syntax error that ends it, 0 for none
};

std::string repeatLines(const std::string& line, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

const LongInput kLongInputs[] = {
    {"StringOf8MB",
     [] { return kHeader + "WorldInfo { title \"" + std::string(8 * kMB, 'a') + "\" }\nGroup { }\n"; }, 2, 0},
    {"MultiLineStringOf8MB",
     // The string's newlines count: the stray brace after it is on the last line.
     [] { return kHeader + "WorldInfo { info [ \"" + repeatLines("line\n", 8 * kMB) + "\" ] }\n}\n"; }, 0,
     3 + static_cast<int>(8 * kMB / 5 + 1)},
    {"CommentRunOf8MBBetweenNodes",
     [] { return kHeader + "Group { }\n" + repeatLines("# a comment line\n", 8 * kMB) + "Group { }\n"; }, 3, 0},
    {"OneCommentLineOf8MB", [] { return kHeader + "Group { } #" + std::string(8 * kMB, 'c') + "\nGroup { }\n"; },
     3, 0},
    {"HeaderFollowedBy8MBOfComments",
     [] { return kHeader + repeatLines("#\n", 8 * kMB) + "Group { }\n"; }, 2, 0},
    {"BlankRunOf8MB", [] { return kHeader + "Group { }" + std::string(8 * kMB, ' ') + "Group { }\n"; }, 3, 0},
    {"DefNameOf4MB",
     [] {
         const std::string name = "N" + std::string(4 * kMB, 'x');
         return kHeader + "DEF " + name + " Transform { }\nUSE " + name + "\n";
     },
     3, 0},
    {"NumberOf1MBDigits",
     [] { return kHeader + "Shape { geometry Sphere { radius 0." + std::string(kMB, '7') + " } }\n"; }, 1, 0},
    {"ScriptBodyOf8MB",
     [] {
         return kHeader + "Script { url \"javascript: " + repeatLines("x = { y: 1 };\n", 8 * kMB) +
                "\" }\nGroup { }\n";
     },
     2, 0},
    {"PointListOf8MB",
     [] {
         return kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " +
                repeatLines("1.25 -2.5 3.75,\n", 8 * kMB) + "] } coordIndex [ 0 1 2 -1 ] } }\n";
     },
     1, 0},
};

class LongInputs : public testing::TestWithParam<LongInput> {};

TEST_P(LongInputs, ReadWithoutLimit) {
    const LongInput& row = GetParam();
    const Outcome o = readText(row.text());
    EXPECT_EQ("", checkOutcome(o));
    if (row.errorLine) {
        EXPECT_FALSE(o.root);
        EXPECT_EQ(row.errorLine, o.syntaxErrorLine) << describeRecords(o);
    } else {
        ASSERT_TRUE(o.root) << describeRecords(o);
        EXPECT_EQ("-", hpscorpus::errorText(o.errors)) << describeRecords(o);
        EXPECT_EQ(row.separators, o.census.separators);
    }
}

INSTANTIATE_TEST_SUITE_P(Huge, LongInputs, testing::ValuesIn(kLongInputs),
                         [](const testing::TestParamInfo<LongInput>& info) { return info.param.name; });

TEST(LongTokens, AStringOfMegabytesNamesTheRoot) {
    const std::string title(6 * kMB, 't');
    const Outcome o = readText(kHeader + "WorldInfo { title \"" + title + "\" }\n");
    ASSERT_TRUE(o.root);
    EXPECT_EQ(title, o.root->getName().c_str());
}

// ---------------------------------------------------------------------------
// Byte soups

TEST(ByteSoup, OnlyNulBytesAreANulByteOnLineOne) {
    const Outcome o = readText(std::string(kMB, '\0'));
    EXPECT_FALSE(o.root);
    EXPECT_EQ("SyntaxError@1[NUL byte in the text]", describeRecords(o));
}

// A NUL byte is no VRML text, in a comment or string neither: the read ends
// with a syntax error that names it and its line.  Nothing after it is
// dropped unseen, and nothing before it is taken for the end of the input.
TEST(ByteSoup, NulBytesEndTheReadOnTheirLine) {
    const std::string nul(1, '\0');
    struct Case {
        std::string text;
        int errorLine;
    } cases[] = {
        {kHeader + "Group { }\n" + nul + "Group { }\n", 3},
        {kHeader + "Group { }\nGroup {\n children [ " + nul + " ] }\n", 4},
        {kHeader + "Shape { geometry IndexedFaceSet { coordIndex [\n0 1 " + nul + " 2 ] } }\n", 3},
        {kHeader + "# a comment " + nul + " goes on\nGroup { }\nGroup { }\n", 2},
        {kHeader + "WorldInfo { title \"a" + nul + "b\" }\nGroup { }\n", 2},
        {kHeader + "Group { }\n\n\n\n" + nul, 6},
    };
    for (const Case& c : cases) {
        const Outcome o = readText(c.text);
        EXPECT_EQ("", checkOutcome(o));
        EXPECT_FALSE(o.root) << describeRecords(o);
        EXPECT_EQ("SyntaxError@" + std::to_string(c.errorLine) + "[NUL byte in the text]", describeRecords(o));
    }
}

TEST(ByteSoup, OnlyHighBytesAreEchoedAndEndInASyntaxError) {
    std::string bytes(kMB, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80 + i % 128);
    hpsrobust::TempFile file(bytes);
    testing::internal::CaptureStdout();
    hpsSeparator* root = hpsReadVRMLFile(file.path().c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(root);
    EXPECT_EQ(1, hpsVRMLGetNumErrors());
    EXPECT_EQ(hps_VET_SyntaxError, hpsVRMLGetLatestError().GetError());
    EXPECT_EQ(bytes, out); // every byte echoed, in order
    hpsReadVRMLFile(nullptr);
}

TEST(ByteSoup, RandomBytesNeverBreakARead) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 16; ++round) {
        std::string bytes(64 * 1024 + round * 4099, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        // Half the rounds start like a VRML file, so the header is passed.
        if (round % 2) bytes.replace(0, kHeader.size(), kHeader);
        const Outcome o = readText(bytes);
        EXPECT_EQ("", checkOutcome(o)) << "round " << round;
    }
}

// Random words of the language in random order: most fail early, some go deep.
TEST(ByteSoup, RandomTokenSequencesNeverBreakARead) {
    const char* const words[] = {"Transform", "Group",      "children", "[",      "]",     "{",        "}",
                                 "DEF",       "USE",        "A",        "Shape",  "geometry", "Box", "Sphere",
                                 "IndexedFaceSet", "coord", "Coordinate", "point", "coordIndex", "1 2 3",
                                 "-1",        "0",          "PROTO",    "Script", "ROUTE", "TO",  "a.b",
                                 "\"",        "#",          "\n",       "translation", "scale", "1e999",
                                 "NULL",      "TRUE",       "PointSet", "EXTERNPROTO", "normal", "Normal",
                                 "vector",    "normalIndex", "Collision", "proxy", "WorldInfo", "title"};
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string text = kHeader;
        const int n = 5 + static_cast<int>(random() % 200);
        for (int i = 0; i < n; ++i) {
            text += words[random() % (sizeof words / sizeof words[0])];
            text += ' ';
        }
        const Outcome o = readText(text);
        ASSERT_EQ("", checkOutcome(o)) << text;
    }
}

// ---------------------------------------------------------------------------
// A valid scene cut short

const std::string kRichScene = kHeader + R"(# every construct the reader knows, once
WorldInfo { title "cut short" info [ "a", "b" ] }
PROTO Thing [ field SFFloat size 1 ] { Box { } }
EXTERNPROTO Far [ field SFInt32 n ] [ "far.wrl#Far", "other.wrl" ]
DEF Top Transform {
  translation 1 2 3 rotation 0 0 1 1.57 scale 2 2 2 center 0.5 0 0
  children [
    Shape { appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } }
            geometry Box { size 1 2 3 } }
    Shape { geometry Sphere { radius 2.5 } }
    Shape { geometry Cone { bottomRadius 1 height 2 } }
    Shape { geometry Cylinder { radius 0.5 height 3 } }
    DEF Inner Group { children [ Shape { geometry PointSet { coord Coordinate { point [ 0 0 0 ] } } } ] }
    Collision { proxy Shape { geometry Box { } } children [ USE Inner ] }
    Shape { geometry IndexedFaceSet {
      coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
      coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]
      normal Normal { vector [ 0 0 1, 0 0 1 ] }
      normalIndex [ 0 0 0 -1 1 1 1 -1 ]
      creaseAngle 0.5 normalPerVertex TRUE
    } }
  ]
}
Script { url "javascript: function f() { return 1; }" }
ROUTE Top.translation_changed TO Inner.set_translation
Switch { choice [ USE Top ] }
)";

TEST(Truncation, AValidSceneCutAtEveryByte) {
    const Outcome whole = readText(kRichScene);
    ASSERT_TRUE(whole.root) << describeRecords(whole);
    ASSERT_EQ("-", hpscorpus::errorText(whole.errors)) << describeRecords(whole);
    int read = 0;
    for (std::size_t n = 0; n < kRichScene.size(); ++n) {
        const Outcome cut = readText(kRichScene.substr(0, n));
        ASSERT_EQ("", checkOutcome(cut)) << "cut at " << n;
        if (!cut.root) continue;
        ++read;
        // A prefix that reads at all ends between two statements: it holds no
        // more than the whole file.
        EXPECT_LE(cut.census.nodes, whole.census.nodes) << "cut at " << n;
    }
    // The header alone, and the ends of the top-level statements.
    EXPECT_GT(read, 5);
}

// gzip data of the scene above, made here with zlib.
std::string gzipped(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(Truncation, CompressedSceneCutAtEveryByte) {
    const std::string gz = gzipped(kRichScene);
    const Outcome whole = readText(gz);
    ASSERT_TRUE(whole.root) << describeRecords(whole);
    EXPECT_EQ(readText(kRichScene).census, whole.census);
    // A compressed file cut short is damaged, whatever the text up to the
    // cut: only the gzip trailer shows that the text is whole.
    for (std::size_t n = 0; n < gz.size(); ++n) {
        const Outcome cut = readText(gz.substr(0, n));
        ASSERT_EQ("", checkOutcome(cut)) << "cut at " << n;
        EXPECT_FALSE(cut.root) << "a cut stream read as a scene, cut at " << n;
    }
}

// ---------------------------------------------------------------------------
// Block ends

// The result of a read must not depend on where the input's blocks end.  A
// mesh whose numbers have points, exponents and signs at every offset from a
// block end, read whole and in blocks of many small sizes, with and without
// the scanner's hand-written list matcher.
TEST(BlockEnds, NumberListsReadTheSameInBlocksOfEverySmallSize) {
    std::string text = kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    const char* const forms[] = {"1.5", "-2.25", "3e2", "4.5E-1", "+6", ".75", "-.5e+1", "8"};
    for (int i = 0; i < 240; ++i)
        text += std::string(forms[i % 8]) + " " + forms[(i + 3) % 8] + " " + forms[(i + 5) % 8] + (i % 3 ? ", " : ",\n");
    text += "] }\ncoordIndex [ ";
    for (int i = 0; i + 2 < 240; i += 3) text += std::to_string(i) + " " + std::to_string(i + 1) + " " +
                                                   std::to_string(i + 2) + (i % 2 ? ", -1, " : " -1\n");
    text += "] } }\nTransform { rotation 0 1 0 1.5707963 translation -1.5e1 .5 2.0 }\n";

    hpsrobust::TempFile file(text);
    const Outcome whole = hpscorpus::readQuietly(file.path());
    ASSERT_TRUE(whole.root) << describeRecords(whole);
    ASSERT_EQ(240, whole.census.vertices);
    ASSERT_EQ(80, whole.census.triangles);
    const std::string expected = describeRecords(whole);
    for (std::size_t block = 1; block <= 64; ++block) {
        for (bool fastPath : {true, false}) {
            const Outcome o = hpsrobust::readInBlocks(file.path(), block, fastPath);
            ASSERT_TRUE(o.root) << "blocks of " << block << (fastPath ? "" : " without the list matcher") << ": "
                                << describeRecords(o);
            EXPECT_EQ(whole.census, o.census) << "blocks of " << block;
            EXPECT_EQ(expected, describeRecords(o)) << "blocks of " << block;
        }
    }
}

} // namespace
