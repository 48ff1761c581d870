// The character classes of base/CharClasses.h against the scanner's flex
// rules, which cannot read that table: for every byte value, each class is
// probed by scanning a short text with the rules alone, and what the rules
// do with the byte must be what the table says of it.
//
// One row per class: the probe, a text around the byte and the trace it
// gives when the byte is of the class.  A byte of the class that scans
// otherwise, or one outside it that scans so, fails the row.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScanTrace.h"
#include "base/CharClasses.h"
#include "base/TokenCode.h"

namespace {

namespace chars = hpsvrml::chars;
namespace t = hpsvrml::tok;
using scantest::call;
using scantest::ch;
using scantest::end;
using scantest::Mode;
using scantest::tk;
using Events = std::vector<std::string>;

constexpr int32_t kNormal = 0;

std::string echoed(const std::string& bytes) { return "echoed '" + scantest::visible(bytes) + "'"; }

// The trace under NORMAL, and last what went to standard output, if anything.
Events scanNormal(const std::string& text) {
    const scantest::Trace trace = scantest::scan(text, kNormal, kNormal, Mode::RulesOnly);
    Events events = trace.events;
    if (!trace.echoed.empty()) events.push_back(echoed(trace.echoed));
    return events;
}

Events scanFloats(const std::string& text) {
    return scantest::scan(text, t::TC_MFFloat, t::TC_MFFloat, Mode::RulesOnly).events;
}

std::string s(char c) { return std::string(1, c); }

// What the rules show of byte `c`: whether it behaves as a member of the
// class.
bool separatesWords(char c) {
    return scanNormal("a" + s(c) + "b") == Events{tk(t::TC_Identifier, "a", 1), tk(t::TC_Identifier, "b", 1), end(1)};
}
bool endsALine(char c) {
    return scanNormal("a" + s(c) + "b") == Events{tk(t::TC_Identifier, "a", 1), tk(t::TC_Identifier, "b", 2), end(2)};
}
bool beginsAWord(char c) { return scanNormal(s(c) + " ") == Events{tk(t::TC_Identifier, s(c), 1), end(1)}; }
bool goesOnAWord(char c) { return scanNormal("a" + s(c) + " ") == Events{tk(t::TC_Identifier, "a" + s(c), 1), end(1)}; }
bool beginsANumber(char c) { return scanFloats(s(c) + "5 ") == Events{tk(t::TC_Float, s(c) + "5", 1), end(1)}; }
bool isANumberAlone(char c) { return scanFloats(s(c) + " ") == Events{tk(t::TC_Float, s(c), 1), end(1)}; }

// A delimiter opens a comment or a string, or is a bracket token.
bool opensAComment(char c) {
    return scanNormal("a" + s(c) + "b\nd") ==
           Events{tk(t::TC_Identifier, "a", 1), tk(t::TC_Identifier, "d", 2), end(2)};
}
bool opensAString(char c) {
    return scanNormal(s(c) + "b" + s(c)) == Events{tk(t::TC_String, s(c) + "b" + s(c), 1), end(1)};
}
bool isABracket(char c) {
    const Events got = scanNormal("a" + s(c));
    for (const int32_t code : {t::TC_OpenBrace, t::TC_CloseBrace, t::TC_OpenBracket, t::TC_CloseBracket})
        if (got == Events{tk(t::TC_Identifier, "a", 1), tk(code, s(c), 1), end(1)}) return true;
    return false;
}
bool delimits(char c) { return opensAComment(c) || opensAString(c) || isABracket(c); }

// Outside comments, strings and names a high byte is echoed and skipped;
// in a name it belongs to the name.
bool isEchoedAndSkipped(char c) {
    return scanNormal("a" + s(c) + "b") ==
           Events{tk(t::TC_Identifier, "a", 1), tk(t::TC_Identifier, "b", 1), end(1), echoed(s(c))};
}
bool goesOnAName(char c) {
    return scanNormal("DEF a" + s(c) + " ") == Events{call("markDefPending"), call("setDefName", "a" + s(c)), end(1)};
}

// Any other byte is a character token of its own where it stands.  (The
// NUL byte has a code of its own, kNulByteCode, and is left to the rows of
// rules_test.)
bool isAStrayCharacter(char c) {
    return scanNormal("a" + s(c) + "b") ==
           Events{tk(t::TC_Identifier, "a", 1), ch(c, 1), tk(t::TC_Identifier, "b", 1), end(1)};
}

struct Row {
    const char* name;
    bool (*table)(char);
    bool (*rules)(char);
};

const Row kRows[] = {
    {"Blank", [](char c) { return chars::classOf(c) == chars::kBlank; }, separatesWords},
    {"Newline", [](char c) { return chars::classOf(c) == chars::kNewline; }, endsALine},
    {"Gap", chars::isGap, [](char c) { return separatesWords(c) || endsALine(c); }},
    {"WordStart", chars::isWordStart, beginsAWord},
    {"WordChar", chars::isWordChar, goesOnAWord},
    {"NumberStart", chars::isNumberStart, beginsANumber},
    {"Digit", chars::isDigit, isANumberAlone},
    {"DigitInTable", [](char c) { return (chars::classOf(c) & chars::kDigit) != 0; }, isANumberAlone},
    {"Delimiter", [](char c) { return (chars::classOf(c) & chars::kDelimiter) != 0; }, delimits},
    {"EndsRun", chars::endsRun, [](char c) { return separatesWords(c) || endsALine(c) || delimits(c); }},
    {"High", chars::isHigh, isEchoedAndSkipped},
    {"NameChar", [](char c) { return chars::isWordChar(c) || chars::isHigh(c); }, goesOnAName},
    {"Other", [](char c) { return c != '\0' && chars::classOf(c) == chars::kOther; },
     [](char c) { return c != '\0' && isAStrayCharacter(c) && !beginsANumber(c) && !delimits(c); }},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class CharClassTest : public ::testing::TestWithParam<Row> {};

TEST_P(CharClassTest, RulesAgreeWithTheTableOnEveryByte) {
    const Row& row = GetParam();
    int members = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool inTable = row.table(c);
        members += inTable;
        EXPECT_EQ(inTable, row.rules(c)) << "byte 0x" << std::hex << b << " ('" << scantest::visible(s(c)) << "')";
    }
    EXPECT_GT(members, 0) << "a class with no byte";
}

INSTANTIATE_TEST_SUITE_P(Classes, CharClassTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
