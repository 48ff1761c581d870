// The integers of coordIndex lists are read once, by the scanner, and the
// builder takes the value it found (scannedInt) instead of reading the digits
// again.  That value must be what "%d" reads from the token's text, for every
// token the scanner gives it for, and it must never outlive its token.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "builder/Conversions.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"
#include "base/TokenCode.h"

namespace hpsvrml {
namespace {

struct Seen {
    std::size_t tokens = 0;  // integer elements
    std::size_t scanned = 0; // of them, those the scanner gave a value for
};

// Scans `list` as the elements of an MFInt32 field and checks every integer
// token; the other tokens must come with no value.  `block` cuts the input
// into reads of that many bytes (0: whole), so tokens meet buffer ends.
Seen checkList(const std::string& list, std::size_t block) {
    const std::string text = "#VRML V2.0 utf8\n" + list;
    InputSource input(text.data(), text.size());
    setScannerInput(&input);
    setScannerReadLimit(block);
    resetScanner();
    setExpectedFieldType(-1);
    Seen seen;
    bool header = true;
    while (const int code = hpsvrml_yylex()) {
        if (header) { // the header token; the list follows at once
            header = false;
            setExpectedFieldType(tok::TC_MFInt32);
            continue;
        }
        const char* t = tokenText();
        int fromScanner = 0;
        const bool scanned = scannedInt(t, &fromScanner);
        if (code != tok::TC_Int32) {
            EXPECT_FALSE(scanned) << "a value for token " << code << " [" << t << "]";
            continue;
        }
        ++seen.tokens;
        if (!scanned) continue;
        ++seen.scanned;
        int fromText = -777;
        EXPECT_NE(scanInt(t, &fromText), nullptr) << "the scanner has a value for [" << t
                                                  << "], which %d does not read";
        EXPECT_EQ(fromScanner, fromText) << "[" << t << "]";
        // Another pointer to the same characters is not the token.
        const std::string copy = t;
        int other = 0;
        EXPECT_FALSE(scannedInt(copy.c_str(), &other));
    }
    // After the end nothing is left that could be taken for a token.
    int after = 0;
    EXPECT_FALSE(scannedInt(tokenText(), &after));
    setScannerReadLimit(0);
    setScannerInput(nullptr);
    return seen;
}

struct Row {
    const char* name;
    const char* list;
};

const Row kRows[] = {
    {"Plain", "0, 1, 2, -1,\n3 4 5 -1 ]"},
    {"Extremes", "2147483647 -2147483648 -0 0 ]"},
    {"JustOutOfRange", "2147483648 -2147483649 ]"},
    {"LongRuns", "99999999999 000000000000000000012 0000000000000000000000000000007 "
                 "123456789012345678901234567890 ]"},
    {"HexAndStrays", "0x1F 0X 0xfff 12 + 3 -x 4 ]"},
    {"Comments", "1 # one\n2#two\n#\n 3 ]"},
};

class ScannedIntRows : public testing::TestWithParam<Row> {};

TEST_P(ScannedIntRows, ValueIsWhatPercentDReads) {
    for (const std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(7)}) {
        SCOPED_TRACE("block " + std::to_string(block));
        checkList(GetParam().list, block);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScannedIntRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The value belongs to its token only: when input blocks are small, flex
// moves the unread text to the front of its buffer, so a later token (here
// a hexadecimal one, which gets no value) can begin where an earlier decimal
// one began.
TEST(ScannedInt, NoValueOutlivesItsToken) {
    std::string list;
    for (int i = 1; i < 40; ++i) list += std::to_string(i * 37) + " 0x" + std::to_string(i) + " ";
    list += "]";
    for (std::size_t block = 1; block <= 16; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        checkList(list, block);
    }
}

// A coordIndex list as exporters write it: the scanner gives a value for
// (nearly) every index, so the shortcut really carries the list.
TEST(ScannedInt, CarriesAnExporterIndexList) {
    std::string list;
    char line[64];
    for (int i = 0; i < 30000; ++i) {
        std::snprintf(line, sizeof line, "          %d, %d, %d, -1,\n", 7 * i, 7 * i + 1, 7 * i + 2);
        list += line;
    }
    list += "]";
    const Seen seen = checkList(list, 0);
    EXPECT_EQ(seen.tokens, 120000u);
    EXPECT_GT(seen.scanned, 119000u);
}

// With the fast paths off, nothing is scanned ahead: every value comes from
// the text.
TEST(ScannedInt, NoValueFromTheRulesAlone) {
    setScannerFastPaths(false);
    const Seen seen = checkList("1 2 3 -1 ]", 0);
    setScannerFastPaths(true);
    EXPECT_EQ(seen.tokens, 4u);
    EXPECT_EQ(seen.scanned, 0u);
}

} // namespace
} // namespace hpsvrml
