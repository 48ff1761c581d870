// The token numbering: fixed values that scanner, grammar and builder share.
// The check points pin the table to its numbers; the order test pins every
// keyword between them (case-insensitive alphabetical, with the known gaps);
// the control words are looked up with their meanings.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <strings.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/TokenCode.h"

namespace {

using hpsvrml::keywordCode;
using hpsvrml::tokenName;

struct CheckPoint {
    int32_t code;
    const char* name;
};

const CheckPoint kCheckPoints[] = {
    {257, "TC_OpenBrace"}, {258, "TC_CloseBrace"}, {259, "TC_OpenBracket"},
    {260, "TC_CloseBracket"}, {261, "TC_NodeReference"}, {262, "TC_Header"},
    {263, "Anchor"}, {268, "Box"}, {273, "Coordinate"}, {275, "Cylinder"},
    {284, "IndexedFaceSet"}, {291, "Normal"}, {297, "PointSet"}, {300, "ScalarInterpolator"},
    {302, "Shape"}, {304, "Sphere"}, {309, "TextureCoordinate"}, {313, "Transform"},
    {316, "WorldInfo"}, {317, "ambientIntensity"}, {327, "beginCap"}, {329, "bottom"},
    {333, "center"}, {334, "children"}, {337, "color"}, {341, "coord"}, {342, "coordIndex"},
    {349, "direction"}, {350, "directOutput"}, {354, "endCap"}, {356, "family"},
    {367, "image"}, {391, "mustEvaluate"}, {392, "normal"}, {393, "normalIndex"},
    {400, "point"}, {404, "radius"}, {409, "rotation"}, {410, "scale"},
    {411, "scaleOrientation"}, {436, "translation"}, {437, "transparency"}, {439, "type"},
    {440, "url"}, {441, "vector"}, {448, "zSpacing"}, {449, "TC_Identifier"},
    {450, "TC_MFFloat"}, {451, "TC_MFNode"}, {452, "TC_MFRotation"}, {453, "TC_MFInt32"},
    {454, "TC_MFString"}, {455, "TC_MFVec3f"}, {456, "TC_Bool"}, {457, "TC_Float"},
    {458, "TC_Int32"}, {459, "TC_Node"}, {460, "TC_Rotation"}, {461, "TC_Vec3f"},
    {462, "TC_Vec2f"}, {463, "TC_String"}, {464, "TC_MFVec2f"},
};

class TokenCheckPoint : public ::testing::TestWithParam<CheckPoint> {};

TEST_P(TokenCheckPoint, HasItsNumber) {
    const CheckPoint& p = GetParam();
    ASSERT_NE(tokenName(p.code), nullptr);
    EXPECT_STREQ(tokenName(p.code), p.name);
    const bool keyword = std::strncmp(p.name, "TC_", 3) != 0;
    EXPECT_EQ(keywordCode(p.name, static_cast<unsigned>(std::strlen(p.name))),
              keyword ? p.code : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenCheckPoint, ::testing::ValuesIn(kCheckPoints),
                         [](const ::testing::TestParamInfo<CheckPoint>& info) {
                             return std::string(info.param.name);
                         });

// The keywords of a range, in code order, with the codes that have none.
std::vector<std::string> keywords(int32_t first, int32_t last, std::vector<int32_t>& gaps) {
    std::vector<std::string> names;
    for (int32_t code = first; code <= last; ++code) {
        if (const char* name = tokenName(code)) {
            names.push_back(name);
            EXPECT_EQ(keywordCode(name, static_cast<unsigned>(std::strlen(name))), code) << name;
        } else {
            gaps.push_back(code);
        }
    }
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0)
            << names[i - 1] << " before " << names[i];
    return names;
}

TEST(TokenTable, NodeTypesAreAlphabeticalWithOneGap) {
    std::vector<int32_t> gaps;
    EXPECT_EQ(keywords(hpsvrml::kFirstNodeType, hpsvrml::kLastNodeType, gaps).size(), 53u);
    EXPECT_EQ(gaps, std::vector<int32_t>{301});
}

TEST(TokenTable, FieldsAreAlphabeticalWithThreeGaps) {
    std::vector<int32_t> gaps;
    EXPECT_EQ(keywords(hpsvrml::kFirstField, hpsvrml::kLastField, gaps).size(), 129u);
    EXPECT_EQ(gaps, (std::vector<int32_t>{328, 355, 438}));
}

TEST(TokenTable, NoOtherWordIsAKeyword) {
    for (const char* word : {"transform", "Transforms", "Transfor", "", "Script", "DEF", "USE",
                             "PROTO", "ROUTE", "NULL", "TRUE", "backUrL", "TC_Header", "TO"})
        EXPECT_EQ(keywordCode(word, static_cast<unsigned>(std::strlen(word))), 0) << word;
    // Only the given length counts, not what follows it.
    EXPECT_EQ(keywordCode("Boxes", 3), hpsvrml::tok::Box);
    EXPECT_EQ(tokenName(256), nullptr);
}

// Background's image fields read in both spellings, VRML97's lower-case
// "Url" and the upper-case "URL", as one field; no other case mix does.
TEST(TokenTable, BackgroundUrlFieldsHaveBothSpellings) {
    namespace t = hpsvrml::tok;
    const struct {
        const char* url;
        const char* upper;
        int32_t code;
    } kRows[] = {{"backUrl", "backURL", t::backURL},     {"bottomUrl", "bottomURL", t::bottomURL},
                 {"frontUrl", "frontURL", t::frontURL},  {"leftUrl", "leftURL", t::leftURL},
                 {"rightUrl", "rightURL", t::rightURL},  {"topUrl", "topURL", t::topURL}};
    for (const auto& row : kRows) {
        for (const std::string word : {row.url, row.upper}) {
            EXPECT_EQ(keywordCode(word.data(), static_cast<unsigned>(word.size())), row.code) << word;
            EXPECT_EQ(static_cast<int>(hpsvrml::lookupWord(word.data(), static_cast<unsigned>(word.size())).control),
                      static_cast<int>(hpsvrml::ControlWord::None))
                << word;
        }
        // The code keeps the name of its keyword.
        EXPECT_STREQ(tokenName(row.code), row.upper);
        std::string lower = row.url;
        lower.back() = 'L';
        EXPECT_EQ(keywordCode(lower.data(), static_cast<unsigned>(lower.size())), 0) << lower;
    }
}

// The control words: found with their meaning and no keyword code, but for
// PointSet, which keeps its node-type code beside its meaning.  The words
// they begin, and the words that begin them, are neither.
struct ControlRow {
    const char* word;
    hpsvrml::ControlWord control;
    int32_t code;
};

using C = hpsvrml::ControlWord;
const ControlRow kControlRows[] = {
    {"DEF", C::Def, 0},         {"USE", C::Use, 0},
    {"PROTO", C::Proto, 0},     {"EXTERNPROTO", C::ExternProto, 0},
    {"ROUTE", C::Route, 0},     {"TO", C::RouteTo, 0},
    {"IS", C::Identifier, 0},   {"Script", C::Script, 0},
    {"NULL", C::Null, 0},       {"TRUE", C::Bool, 0},
    {"FALSE", C::Bool, 0},      {"PointSet", C::PointSet, hpsvrml::tok::PointSet},
};

hpsvrml::WordEntry lookup(const std::string& word) {
    return hpsvrml::lookupWord(word.data(), static_cast<unsigned>(word.size()));
}

TEST(TokenTable, ControlWordsHaveTheirMeaning) {
    for (const ControlRow& row : kControlRows) {
        const std::string word = row.word;
        EXPECT_EQ(static_cast<int>(lookup(word).control), static_cast<int>(row.control)) << word;
        EXPECT_EQ(lookup(word).code, row.code) << word;
        for (const std::string& other : {word + "x", word.substr(0, word.size() - 1)}) {
            EXPECT_EQ(static_cast<int>(lookup(other).control), static_cast<int>(C::None)) << other;
            EXPECT_EQ(lookup(other).code, 0) << other;
        }
    }
    // Every control row of the table is among those above.
    const char* const inTable[] = {
#define HPS_CONTROL(word, meaning) #word,
#include "base/tokens.def"
    };
    for (const char* word : inTable) {
        const auto same = [word](const ControlRow& r) { return std::strcmp(r.word, word) == 0; };
        EXPECT_TRUE(std::any_of(std::begin(kControlRows), std::end(kControlRows), same)) << word;
    }
    EXPECT_EQ(std::size(inTable), std::size(kControlRows));
}

// Every keyword is compared whole, from text that ends right after it: read
// from a block of exactly its length (the sanitizer build catches a read
// past it), a keyword is found, and with any one character changed ('~',
// which no keyword holds) it is not.
TEST(TokenTable, KeywordsAreComparedWholeAndNoFurther) {
    for (int32_t code = hpsvrml::kFirstNodeType; code <= hpsvrml::kLastField; ++code) {
        const char* name = tokenName(code);
        if (!name || std::strncmp(name, "TC_", 3) == 0) continue;
        const std::size_t n = std::strlen(name);
        const std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), name, n);
        EXPECT_EQ(keywordCode(exact.get(), static_cast<unsigned>(n)), code) << name;
        for (std::size_t i = 0; i < n; ++i) {
            const char kept = exact[i];
            exact[i] = '~';
            EXPECT_EQ(keywordCode(exact.get(), static_cast<unsigned>(n)), 0) << name << " changed at " << i;
            exact[i] = kept;
        }
    }
}

} // namespace
