// The hand-written fast paths (number lists; gaps, words and brackets under
// NORMAL) against the generated rules: the same input
// scanned both ways must give the same tokens, texts, lines, builder calls and
// echoed bytes.  Inputs are random texts over the characters that matter to
// number lists (under fixed and under changing start conditions, in blocks of
// several sizes), generated meshes with their usual variations, and every
// file of the shared corpus.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "GenVrml.h"
#include "ScanTrace.h"
#include "builder/Conversions.h"
#include "scanner/ListFastPath.h"
#include "base/TokenCode.h"

namespace {

namespace t = hpsvrml::tok;
using scantest::Mode;
using scantest::Trace;

// Reports the first event where two traces part, instead of both whole.
::testing::AssertionResult sameTrace(const Trace& expected, const Trace& actual) {
    const std::size_t n = std::min(expected.events.size(), actual.events.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (expected.events[i] != actual.events[i]) {
            return ::testing::AssertionFailure()
                   << "event " << i << ": rules give " << expected.events[i].substr(0, 200)
                   << ", fast path gives " << actual.events[i].substr(0, 200);
        }
    }
    if (expected.events.size() != actual.events.size()) {
        return ::testing::AssertionFailure() << "rules give " << expected.events.size()
                                             << " events, fast path " << actual.events.size();
    }
    if (expected.echoed != actual.echoed) {
        return ::testing::AssertionFailure() << "echoed bytes differ";
    }
    return ::testing::AssertionSuccess();
}

// Random text made of the pieces that decide number-list matching, and the
// words and brackets that the NORMAL fast path takes.
std::string randomText(std::mt19937& rng, std::size_t pieces) {
    static const char* const kPieces[] = {
        "0", "1", "7", "42", "123456", "0.5", "-", "+", ".", "e", "E", "e-", "E+", "0x",
        "0X1f", "aF", " ", " ", ",", ", ", ",\n", "\n", "\t", "\r\n", "#", "# 1 2\n", "#]\n",
        "]", "[", "x", "TRUE", "\"s\"", "\"", "{", "}",
        // Words, for the NORMAL fast path and the actions it hands on.
        "Transform", "Box+", "_n", "NULL", "DEF ", "USE ", "Script", "PROTO", "PointSet",
        "EXTERNPROTO", "ROUTE", "a.b", "TO", "#c\n", "# \xC3\xA9\n",
    };
    constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
    std::uniform_int_distribution<std::size_t> pick(0, kCount - 1);
    std::uniform_int_distribution<int> rare(0, 199);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const int r = rare(rng);
        if (r == 0) {
            text.push_back('\0');
        } else if (r == 1) {
            text.push_back(static_cast<char>(0xC3));
        } else if (r < 40) {
            // Runs of digits of every length, so the word-at-a-time path sees
            // ends at each byte.
            std::uniform_int_distribution<int> len(1, 19);
            std::uniform_int_distribution<int> digit('0', '9');
            for (int k = len(rng); k > 0; --k) text.push_back(static_cast<char>(digit(rng)));
        } else {
            text += kPieces[pick(rng)];
        }
    }
    return text;
}

const int32_t kNumberLists[] = {t::TC_MFFloat, t::TC_MFInt32, t::TC_MFVec2f, t::TC_MFVec3f,
                                t::TC_MFRotation};

TEST(ListFastPath, AgreesWithTheRulesOnRandomTextUnderEachList) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomText(rng, 60);
        for (const int32_t list : kNumberLists) {
            const Trace rules = scantest::scan(text, list, list, Mode::RulesOnly);
            ASSERT_TRUE(sameTrace(rules, scantest::scan(text, list, list, Mode::Plain)))
                << "list " << list << ", input: " << scantest::visible(text);
            ASSERT_TRUE(sameTrace(rules, scantest::scan(text, list, list, Mode::TinyBlocks)))
                << "list " << list << " in one-byte blocks, input: " << scantest::visible(text);
        }
    }
}

TEST(ListFastPath, AgreesWithTheRulesWhenConditionsChangeBetweenCalls) {
    // Every call under another condition, so the fast path starts after
    // tokens that the rules matched under NORMAL, HEADER or a string list.
    std::mt19937 rng(7);
    const int32_t kAll[] = {-1, 0, t::TC_MFNode, t::TC_MFString, t::TC_MFFloat, t::TC_MFInt32,
                            t::TC_MFVec2f, t::TC_MFVec3f, t::TC_MFRotation};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAll) - 1);
    std::uniform_int_distribution<std::size_t> block(1, 16);
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomText(rng, 80);
        std::vector<int32_t> conditions(17);
        for (int32_t& c : conditions) c = kAll[pick(rng)];
        const std::size_t blockSize = block(rng);
        const Trace rules = scantest::scanSequence(text, conditions, Mode::RulesOnly, blockSize);
        ASSERT_TRUE(sameTrace(rules, scantest::scanSequence(text, conditions, Mode::Plain)))
            << "input: " << scantest::visible(text);
        ASSERT_TRUE(
            sameTrace(rules, scantest::scanSequence(text, conditions, Mode::Plain, blockSize)))
            << "blocks of " << blockSize << ", input: " << scantest::visible(text);
    }
}

// Generated meshes and the variations real exporters bring to them.
struct MeshCase {
    const char* name;
    std::string (*make)();
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string mesh() { return hpsvrml::bench::generateVrml(hpsvrml::bench::GenKind::Mesh, 3000); }

const MeshCase kMeshes[] = {
    {"Mesh", mesh},
    {"MeshWithNormals",
     [] { return hpsvrml::bench::generateVrml(hpsvrml::bench::GenKind::MeshWithNormals, 2000); }},
    {"CrLf", [] { return replaceAll(mesh(), "\n", "\r\n"); }},
    {"CommentsAtLineEnds", [] { return replaceAll(mesh(), ",\n", ", # next\n"); }},
    {"TabsAndNoCommas", [] { return replaceAll(replaceAll(mesh(), ", ", "\t"), ",\n", "\n"); }},
    {"AllOnOneLine", [] { return replaceAll(mesh(), ",\n", ","); }},
    {"Exponents",
     [] {
         return replaceAll(replaceAll(replaceAll(mesh(), "0.", "1e-"), "-49.", "-.49E+2"), "39.",
                           "+3.9e1");
     }},
    {"SplitGroups", [] { return replaceAll(mesh(), " ", "\n"); }},
};

class ListFastPathMeshes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(ListFastPathMeshes, AgreeWithTheRules) {
    const std::string text = GetParam().make();
    const Trace rules = scantest::scanDriven(text, Mode::RulesOnly);
    ASSERT_GT(rules.events.size(), 1000u);
    std::size_t fast = 0;
    EXPECT_TRUE(sameTrace(rules, scantest::scanDriven(text, Mode::Plain, 0, &fast)));
    for (const std::size_t block : {7u, 4096u}) {
        EXPECT_TRUE(sameTrace(rules, scantest::scanDriven(text, Mode::Plain, block)))
            << "blocks of " << block;
    }
    // The lists are nearly all of the tokens; the fast path must carry them,
    // except where a comment sits inside a group.
    if (std::string(GetParam().name) != "CommentsAtLineEnds") {
        EXPECT_GT(fast, rules.events.size() * 9 / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, ListFastPathMeshes, ::testing::ValuesIn(kMeshes),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                             return std::string(info.param.name);
                         });

// Every file of the shared corpus, scanned as the parser would.
void collect(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            collect(path, out);
        } else if (name.size() > 4 && (name.rfind(".wrl") == name.size() - 4 ||
                                       name.rfind(".wrl.gz") == name.size() - 7)) {
            out.push_back(path);
        }
    }
    closedir(d);
}

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    collect(std::string(HPS_SHARED_DIR) + "/corpus", files);
    std::sort(files.begin(), files.end());
    return files;
}

class ListFastPathCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(ListFastPathCorpus, AgreesWithTheRules) {
    const Trace rules = scantest::scanFileDriven(GetParam().c_str(), Mode::RulesOnly);
    ASSERT_FALSE(rules.events.empty());
    EXPECT_TRUE(sameTrace(rules, scantest::scanFileDriven(GetParam().c_str(), Mode::Plain)));
}

INSTANTIATE_TEST_SUITE_P(Files, ListFastPathCorpus, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(info.param.rfind("/corpus/") + 8);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ListFastPathCorpus);

} // namespace

// The eight-at-a-time integer reader of the element runs against the
// byte-wise one, for every text of up to ten characters over the characters
// that decide where an integer ends.  Wherever it answers, it must end where
// the byte-wise reader ends and give its value; it may decline, never differ.
TEST(WideInteger, AgreesWithTheByteWiseReader) {
    static const char kChars[] = {'0', '1', '5', '9', '-', 'x', ' ', ',', '/', ':', '\0'};
    constexpr int kChoices = sizeof kChars;
    std::mt19937 rng(8);
    std::size_t answered = 0;
    for (int i = 0; i < 200000; ++i) {
        char text[10 + 8] = {};
        const int length = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < length; ++k) text[k] = kChars[rng() % kChoices];
        // Mostly integers, as in a coordIndex list.
        if (rng() % 2) for (int k = 0, n = 1 + static_cast<int>(rng() % 9); k < n && k < length; ++k)
            text[k] = static_cast<char>('0' + rng() % 10);
        int wideValue = -12345, value = -12345;
        bool exact = false;
        const char* wideEnd = hpsvrml::fastlist::shortInteger(text, text + sizeof text, wideValue);
        const char* end = hpsvrml::fastlist::integer(text, value, exact);
        if (!wideEnd) continue;
        ++answered;
        ASSERT_EQ(wideEnd, end) << "[" << text << "]";
        ASSERT_TRUE(exact) << "[" << text << "]";
        ASSERT_EQ(wideValue, value) << "[" << text << "]";
    }
    EXPECT_GT(answered, 50000u);
    // Too near the limit to read eight characters: declined.
    const char tail[] = "12";
    int v = 0;
    EXPECT_EQ(hpsvrml::fastlist::shortInteger(tail, tail + sizeof tail, v), nullptr);
}

// The point matcher of the element runs, which converts as it matches,
// against the general element matcher and the point conversion, on random
// texts over the characters that decide a group's end and a decimal's value,
// and on the "x y z," lines of mesh files.  Wherever it answers it must match
// the same token with the same lines and give the values toVec3 reads from
// that token's text, to the bit; it may decline, never differ.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PlainVec3, AgreesWithTheGeneralMatcherAndThePointConversion) {
    static const char* const kPieces[] = {"0", "5", "12", "9999999", "12345678", "-", "+", ".",
                                          "e", "x", " ", "  ", "\t", ",", "\n", "#c\n", "]", "\r"};
    constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
    static const double kScales[] = {1e-3, 1, 100, 1e4}; // 1e-3: fractions too long to answer
    std::mt19937 rng(12);
    std::vector<std::string> texts = {"0.1 2.5 -3,\n", "-0 +0.0 .5 ]", "1 2 3e1", "1. 2 3",
                                      "1,2,3", "1 2\n3", "1 2 3", "12345678 1 1 ", "1\t 2\t3]"};
    for (int i = 0; i < 150000; ++i) {
        std::string t;
        if (i % 3 == 0) {
            for (int k = 0; k < 3; ++k) { // a mesh file's point line
                char number[32];
                std::snprintf(number, sizeof number, k < 2 ? "%.*g " : "%.*g,\n", 6 - static_cast<int>(rng() % 2),
                              (static_cast<double>(rng()) / 4294967296.0 - 0.5) * kScales[rng() % 4]);
                t += number;
            }
        } else {
            for (int k = 0, n = 1 + static_cast<int>(rng() % 12); k < n; ++k) t += kPieces[rng() % kCount];
        }
        texts.push_back(t);
    }
    std::size_t answered = 0;
    for (const std::string& t : texts) {
        const std::string buffer = t + std::string(32, '\0'); // the limit is far enough
        const char* const limit = buffer.c_str() + buffer.size();
        hpsvrml::ListMatch fast, general;
        double value[3];
        if (!hpsvrml::matchPlainVec3(buffer.c_str(), limit, fast, value)) continue;
        ++answered;
        ASSERT_TRUE(hpsvrml::matchListElement<hpsvrml::ListKind::Vec3>(buffer.c_str(), general, limit))
            << '"' << t << '"';
        ASSERT_EQ(fast.start, general.start) << '"' << t << '"';
        ASSERT_EQ(fast.end, general.end) << '"' << t << '"';
        ASSERT_EQ(fast.gapNewlines, general.gapNewlines) << '"' << t << '"';
        ASSERT_EQ(fast.tokenNewlines, general.tokenNewlines) << '"' << t << '"';
        ASSERT_EQ(fast.code, general.code) << '"' << t << '"';
        const std::string token(fast.start, fast.end);
        hpsPoint p;
        ASSERT_EQ(hpsvrml::toVec3(&p, token.c_str()), 0) << '"' << token << '"';
        EXPECT_TRUE(sameBits(value[0], p.x) && sameBits(value[1], p.y) && sameBits(value[2], p.z))
            << '"' << token << '"';
    }
    EXPECT_GT(answered, 15000u);
    // Too near the limit to read a whole decimal: declined.
    const char tail[] = "1 2 3,";
    hpsvrml::ListMatch m;
    double value[3];
    EXPECT_FALSE(hpsvrml::matchPlainVec3(tail, tail + sizeof tail, m, value));
}
