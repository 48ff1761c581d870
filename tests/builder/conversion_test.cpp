// The value conversions against the C library's own sscanf in the "C"
// locale: named rows for the rules that matter, then a differential run over
// many generated texts, where the consumed length counts as well as the
// value (it decides where the next number of a vector starts).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder/Conversions.h"

namespace hpsvrml {
namespace {

// Same double, NaNs compared by sign only.
bool sameDouble(double a, double b) {
    // NaNs need their own branch because two NaNs may carry different payload bits, which the byte
    // comparison below would call different. One NaN against a number is a mismatch.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    // Bytes rather than ==, so that -0.0 and 0.0 count as different; the minus-zero rows and texts
    // rely on this.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// --- named rows -------------------------------------------------------------

struct IntRow {
    // Becomes the last part of the test's name through the generator lambda, so it must be unique
    // in its table and made of letters, digits or underscores.
    const char* name;
    const char* text;
    bool ok;
    // Read only when ok is true; the failing rows put 0 here as filler.
    int value;
};

class ToIntRows : public testing::TestWithParam<IntRow> {};

TEST_P(ToIntRows, ReadsAsPercentD) {
    const IntRow& row = GetParam();
    // A value that no row expects, so a write made before a failure shows up in the second check.
    int v = -777;
    EXPECT_EQ(toInt(&v, row.text), row.ok ? 0 : 1);
    EXPECT_EQ(v, row.ok ? row.value : -777) << "output written only on success";
}

// Success needs a leading integer, not a whole text that is one: "0x1F" gives 0 because decimal
// reading stops at the x, and "1.5" gives 1. Out of range is a failure, neither clamped nor
// wrapped, which is why INT_MAX and INT_MIN each stand beside their first neighbour outside.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToIntRows,
    testing::Values(IntRow{"Plain", "42", true, 42}, IntRow{"Negative", "-17", true, -17},
                    IntRow{"PlusSign", "+5", true, 5}, IntRow{"LeadingSpace", " \t\n\v\f\r7", true, 7},
                    IntRow{"TrailingText", "12abc", true, 12}, IntRow{"HexGivesLeadingZero", "0x1F", true, 0},
                    IntRow{"LeadingZeros", "0000000000000000000000012", true, 12},
                    IntRow{"MaxInt", "2147483647", true, INT_MAX}, IntRow{"MinInt", "-2147483648", true, INT_MIN},
                    IntRow{"AboveMaxFails", "2147483648", false, 0},
                    IntRow{"BelowMinFails", "-2147483649", false, 0},
                    IntRow{"HugeFails", "99999999999999999999999", false, 0}, IntRow{"Empty", "", false, 0},
                    IntRow{"Blank", "   ", false, 0}, IntRow{"SignAlone", "-", false, 0},
                    IntRow{"DoubleSign", "+-5", false, 0}, IntRow{"SpaceAfterSign", "- 5", false, 0},
                    IntRow{"PointFirst", ".5", false, 0}, IntRow{"MinusZero", "-0", true, 0},
                    IntRow{"Float", "1.5", true, 1}),
    [](const testing::TestParamInfo<IntRow>& i) { return std::string(i.param.name); });

struct DoubleRow {
    const char* name;
    const char* text;
    bool ok;
    double value;
};

class ToDoubleRows : public testing::TestWithParam<DoubleRow> {};

TEST_P(ToDoubleRows, ReadsAsPercentLf) {
    const DoubleRow& row = GetParam();
    double v = -777.0;
    EXPECT_EQ(toDouble(&v, row.text), row.ok ? 0 : 1);
    if (row.ok) {
        // Plain equality would fail the NaN rows, as NaN never equals itself, and would let 0.0
        // pass for "-0".
        EXPECT_TRUE(sameDouble(v, row.value)) << v;
    } else {
        EXPECT_EQ(v, -777.0);
    }
}

// The two ends of the range differ: "1e400" fails and writes nothing, while "1e-400" succeeds as
// 0. A dangling exponent is dropped ("1e" gives 1), yet a bare "0x" fails although "0x." reads as
// 0. The row for 0.1 has more digits than a double holds, so it passes only with correct rounding.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToDoubleRows,
    testing::Values(DoubleRow{"Decimal", "1.5", true, 1.5}, DoubleRow{"PointFirst", ".25", true, 0.25},
                    DoubleRow{"PointLast", "3.", true, 3.0},
                    DoubleRow{"PointLastThenExponent", "-1.E-3", true, -1e-3}, DoubleRow{"Exponent", "-2.5e-3", true, -2.5e-3},
                    DoubleRow{"ExponentWithoutDigits", "1e", true, 1.0},
                    DoubleRow{"HexFloat", "0x1F", true, 31.0}, DoubleRow{"HexWithExponent", "0x1.8p1", true, 3.0},
                    DoubleRow{"HexPrefixAlone", "0x", false, 0},
                    DoubleRow{"HexPointAlone", "0x.", true, 0.0}, DoubleRow{"Inf", "inf", true, INFINITY},
                    DoubleRow{"Infinity", "-Infinity", true, -INFINITY},
                    DoubleRow{"InfinityCutShort", "infin", false, 0}, DoubleRow{"Nan", "NaN", true, NAN},
                    DoubleRow{"NegativeNan", "-nan", true, -NAN}, DoubleRow{"MinusZero", "-0", true, -0.0},
                    DoubleRow{"Overflow", "1e400", false, 0},
                    DoubleRow{"NegativeOverflow", "-1e400", false, 0},
                    DoubleRow{"HexOverflow", "0x1p99999", false, 0}, DoubleRow{"Underflow", "1e-400", true, 0.0},
                    DoubleRow{"Subnormal", "4e-324", true, 4.9406564584124654e-324},
                    DoubleRow{"CorrectlyRounded", "0.1000000000000000055511151231257827", true, 0.1},
                    DoubleRow{"PointAlone", ".", false, 0}, DoubleRow{"SignAlone", "+", false, 0},
                    DoubleRow{"Letters", "abc", false, 0}, DoubleRow{"Empty", "", false, 0},
                    DoubleRow{"CommaStops", "1,5", true, 1.0}),
    [](const testing::TestParamInfo<DoubleRow>& i) { return std::string(i.param.name); });

struct VecRow {
    const char* name;
    const char* text;
    bool ok;
    double x, y, z;
};

class ToVec3Rows : public testing::TestWithParam<VecRow> {};

TEST_P(ToVec3Rows, ReadsThreeNumbers) {
    const VecRow& row = GetParam();
    hpsPoint p(-7, -7, -7);
    EXPECT_EQ(toVec3(&p, row.text), row.ok ? 0 : 1);
    if (row.ok) {
        EXPECT_EQ(p, hpsPoint(row.x, row.y, row.z));
    } else {
        EXPECT_EQ(p, hpsPoint(-7, -7, -7)) << "a failed read leaves the point alone";
    }
}

// Each number starts where the one before it stopped, with no gap required. "1.2.3 4" gives 1.2 up
// to the second point, then .3, then 4. In "1 #2 3\n4 5" the 2 and 3 belong to the comment,
// leaving 1, 4, 5. A comment with no newline runs to the end of the text, so "1 2 # 3" is one
// number short.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToVec3Rows,
    testing::Values(VecRow{"Spaces", "1 2 3", true, 1, 2, 3}, VecRow{"Tabs", "\t1\t-2.5\n3e1 ", true, 1, -2.5, 30},
                    VecRow{"Commas", "1, 2, 3", true, 1, 2, 3}, VecRow{"CommasAlone", "1,2,,3", true, 1, 2, 3},
                    VecRow{"CommentToItsNewline", "1 #2 3\n4 5", true, 1, 4, 5},
                    VecRow{"CommentsAndCommas", "1,# 7 8\n#9\n,2\t#\n3", true, 1, 2, 3},
                    VecRow{"CommentAtTheEnd", "1 2 # 3", false, 0, 0, 0},
                    VecRow{"CommaBeforeTheFirst", ",1 2 3", true, 1, 2, 3},
                    VecRow{"TwoNumbers", "1 2", false, 0, 0, 0},
                    VecRow{"ExtraIgnored", "1 2 3 4", true, 1, 2, 3},
                    VecRow{"SecondPointStartsNext", "1.2.3 4", true, 1.2, 0.3, 4},
                    VecRow{"PointsLast", "1. -2.,3.e1", true, 1, -2, 30},
                    VecRow{"DanglingExponent", "1e 2 3", true, 1, 2, 3},
                    VecRow{"DanglingExponentSign", "1e+ 2 3", true, 1, 2, 3},
                    VecRow{"NoSpaceNeededAfterSignOrPoint", "1-2+3", true, 1, -2, 3},
                    VecRow{"NanArgumentStops", "nan(1) 2 3", false, 0, 0, 0}),
    [](const testing::TestParamInfo<VecRow>& i) { return std::string(i.param.name); });

TEST(ToRotation, ReadsAxisThenAngle) {
    hpsPoint axis;
    double angle = 0;
    ASSERT_EQ(toRotation(&axis, &angle, "0 1 0 1.5708"), 0);
    EXPECT_EQ(axis, hpsPoint(0, 1, 0));
    EXPECT_EQ(angle, 1.5708);
    // Changed from 1.5708 so that the failed read below, which has no fourth number, can be seen
    // to leave the angle alone.
    angle = 9;
    EXPECT_EQ(toRotation(&axis, &angle, "0 1 0"), 1);
    EXPECT_EQ(angle, 9);
    EXPECT_EQ(axis, hpsPoint(0, 1, 0));
}

struct BoolRow {
    const char* text;
    // The return code, 0 for success and 1 for failure; on failure the value column holds the -1
    // that the test put there beforehand.
    int result;
    int value;
};

class ToBoolRows : public testing::TestWithParam<BoolRow> {};

TEST_P(ToBoolRows, WholeTextWithoutCase) {
    int v = -1;
    EXPECT_EQ(toBool(&v, GetParam().text), GetParam().result);
    EXPECT_EQ(v, GetParam().value);
}

// Unlike the number conversions, this one skips no leading blank and tolerates no trailing text: "
// TRUE" and "TRUEX" both fail, and "1" is no boolean.
INSTANTIATE_TEST_SUITE_P(Rows, ToBoolRows,
                         testing::Values(BoolRow{"TRUE", 0, 1}, BoolRow{"true", 0, 1}, BoolRow{"TrUe", 0, 1},
                                         BoolRow{"FALSE", 0, 0}, BoolRow{"false", 0, 0},
                                         BoolRow{"TRUEX", 1, -1}, BoolRow{"TRU", 1, -1},
                                         BoolRow{" TRUE", 1, -1}, BoolRow{"", 1, -1}, BoolRow{"1", 1, -1}));

// --- differential -------------------------------------------------------------

// Texts built from the characters that matter to a number reader.
std::vector<std::string> generatedTexts() {
    // Hand-picked edges that random texts would hardly hit. For example 1.7976931348623158e308
    // still rounds to the largest double while the same with a final 9 overflows, and 0x1p-1075
    // lies exactly halfway between 0 and the smallest subnormal, so it rounds to the even
    // neighbour, 0. Further numbers follow each one so that the vector tests can use the text too.
    std::vector<std::string> texts = {
        "1.2.3 4 5", "1e5.3 4 5", "1e- 2 3", "0x1p 2 3", "0x1p+ 1 2", "0x.p1 1 2", "0x1e 1 2", "0xg 1 2",
        "0x.g 1 2", "00x1 1 2", "0.x1 1 2", "1e5e 1 2", "1ee 1 2", "1e5+ 1 2", "1e+5.5 1 2", ".5. 1 2",
        "infx 1 2", "infinity 1 2", "infinit 1 2", "nanx 1 2", "-nan 1 2", "+.e5 1 1", "1..2 3 4",
        "0X1P-2 1 2", "1.e5 1 2", "  -0 1 2", "1.7976931348623158e308 1 1", "1.7976931348623159e308 1 1",
        "2.4703282292062327e-324 0 0", "2.4703282292062328e-324 0 0", "0x1p-1075 0 0", "0x1p1024 0 0",
        "0x1.fffffffffffff8p1023 0 0", "0x1.00000000000008p0 1 1", "0x1.000000000000080000001p0 1 1", "0x1.8.8 1 2",
        "9007199254740992e22 1 1", "9007199254740993e-22 1 1", "9007199254740991e-22 1 1",
        "1234567890123456789e-3 1 1", "12345678901234567890e-3 1 1", "0.0000000000000000000000123 1 1",
        "8.98846567431158e307 1 1", "4.9e-324 1 1", "1e23 1 1", "123456789e15 1 1", "7.3177701707893310e15 0 0",
        "123456789012345678901234567890 1 2", "0.000000000000000000000000000001e30 2 3"};
    // A fixed seed makes a failing text come back on the next run. All three loops draw from this
    // one generator, so an added or removed draw changes every text after it.
    std::mt19937 rng(20240501);
    // The digits stand here four times, 40 of 66 characters, so that many texts contain a number
    // instead of failing at their first character.
    const std::string alphabet = "0123456789012345678901234567890123456789+-..eEexXpPafinINFtyA \t,#\n";
    for (int n = 0; n < 60000; ++n) {
        const int length = 1 + static_cast<int>(rng() % 14);
        std::string t;
        for (int i = 0; i < length; ++i) t += alphabet[rng() % alphabet.size()];
        texts.push_back(t);
    }
    const std::string hexAlphabet = "0123456789abcdefABCDEF..pP+- ";
    for (int n = 0; n < 20000; ++n) {
        std::string t = (rng() % 2) ? "0x" : "-0X";
        // Zero is possible, which leaves a bare "0x" before the blank.
        const int length = static_cast<int>(rng() % 12);
        for (int i = 0; i < length; ++i) t += hexAlphabet[rng() % hexAlphabet.size()];
        texts.push_back(t + " 1 2");
    }
    for (int n = 0; n < 20000; ++n) {
        // Well-formed numbers with many digits, to check the rounding.
        std::string t = (rng() % 2) ? "-" : "";
        // Up to 25 digits, well past the 17 that are enough to identify a double, so the excess
        // digits have to take part in the rounding.
        const int digits = 1 + static_cast<int>(rng() % 25);
        for (int i = 0; i < digits; ++i) t += static_cast<char>('0' + rng() % 10);
        // The offset from the end is at most digits - 1, so the point lands after at least one
        // digit and never right behind the sign: "-123" becomes anything from "-1.23" to "-123.".
        if (rng() % 2) t.insert(t.size() - rng() % digits, ".");
        // Exponents run from -350 to 349, far enough to overflow and to underflow.
        if (rng() % 2) t += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
        texts.push_back(t + " " + t + " 1");
    }
    return texts;
}

// "inf" written out reads as infinity; only digits that overflow do not.
bool writesInfinity(const std::string& t) {
    // Text of blanks and signs alone gives npos, which the next line must test before it indexes.
    const std::size_t first = t.find_first_not_of(" +-");
    // Setting bit 0x20 lowers an ASCII capital, so 'I' and 'i' both match.
    return first != std::string::npos && (t[first] | 0x20) == 'i';
}

TEST(ConversionDifferential, ScanDoubleMatchesSscanfValueAndLength) {
    for (const std::string& t : generatedTexts()) {
        double expected = 0, got = 0;
        int consumed = -1;
        // sscanf does not count %n in its result, so n is 1 for a number read, and consumed is
        // stored only then.
        const int n = std::sscanf(t.c_str(), "%lf%n", &expected, &consumed);
        // Null means failure; otherwise the pointer is just past the last character used, which
        // makes the length check below possible.
        const char* end = scanDouble(t.c_str(), &got);
        // The one difference: an overflow, which sscanf gives as infinity.
        const bool overflow = n == 1 && std::isinf(expected) && !writesInfinity(t);
        // Fatal on purpose: the lines below subtract from end, which must not be null there.
        ASSERT_EQ(end != nullptr, n == 1 && !overflow) << '"' << t << '"';
        if (n != 1 || overflow) continue;
        EXPECT_TRUE(sameDouble(got, expected)) << '"' << t << "\" " << got << " vs " << expected;
        // For "1e5.3 4 5" both must stop after three characters, since a vector's next number
        // begins at ".3".
        EXPECT_EQ(end - t.c_str(), consumed) << '"' << t << '"';
    }
}

// The text with VRML's gaps made blanks: each comma, and each comment up to
// its newline.  Between the numbers of a vector that is all that differs
// from "%lf %lf %lf".
std::string withBlankGaps(const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The inner loop stops on the last character before the newline, and the newline itself is
        // copied in the next round. "1 #2 3\n4 5" thus turns into "1", two blanks, the newline and
        // "4 5"; with no newline the rest of the text vanishes.
        if (t[i] == '#') {
            while (i + 1 < t.size() && t[i + 1] != '\n') ++i;
            out += ' ';
        } else {
            out += t[i] == ',' ? ' ' : t[i];
        }
    }
    return out;
}

TEST(ConversionDifferential, VectorsMatchSscanfWithVrmlGaps) {
    for (const std::string& text : generatedTexts()) {
        const std::string blanked = withBlankGaps(text);
        const std::string& t = text;
        // Zeroed so that slots sscanf never fills hold finite values.
        double e[4] = {0, 0, 0, 0};
        // sscanf gives an overflow as infinity; the library cannot read it.
        const auto finite = [&e, &t](int n) {
            return t.find_first_of("iI") != std::string::npos || std::all_of(e, e + n, [](double d) { return !std::isinf(d); });
        };
        int n3 = std::sscanf(blanked.c_str(), "%lf %lf %lf", &e[0], &e[1], &e[2]);
        // Zero stands for "must fail": toVec3 is expected to refuse the whole vector when any of
        // its three numbers overflows.
        if (n3 == 3 && !finite(3)) n3 = 0;
        hpsPoint p;
        ASSERT_EQ(toVec3(&p, t.c_str()) == 0, n3 == 3) << '"' << t << '"';
        if (n3 == 3) {
            EXPECT_TRUE(sameDouble(p.x, e[0]) && sameDouble(p.y, e[1]) && sameDouble(p.z, e[2])) << t;
        }
        // Scanned afresh with a fourth number, so an overflow there fails the rotation but leaves
        // the vector result above untouched.
        int n4 = std::sscanf(blanked.c_str(), "%lf %lf %lf %lf", &e[0], &e[1], &e[2], &e[3]);
        if (n4 == 4 && !finite(4)) n4 = 0;
        double angle = 0;
        ASSERT_EQ(toRotation(&p, &angle, t.c_str()) == 0, n4 == 4) << '"' << t << '"';
        if (n4 == 4) {
            EXPECT_TRUE(sameDouble(angle, e[3])) << t;
        }
    }
}

// The wide reading of the element runs gives what toVec3 gives, whatever
// follows the text in the buffer and however near the buffer's end it is.
TEST(ConversionDifferential, WideVectorsMatchToVec3) {
    std::vector<std::string> texts = generatedTexts();
    std::mt19937 rng(11);
    for (int n = 0; n < 30000; ++n) { // mesh-file decimals, 6 significant digits
        std::string t;
        for (int k = 0; k < 3; ++k) {
            char number[32];
            // Prints 1 to 9 significant digits of a value below 2^32. The draws are arguments of
            // one call, whose evaluation order C++ leaves open, so these texts may differ between
            // compilers despite the seed.
            std::snprintf(number, sizeof number, "%s%.*g ", rng() % 2 ? "-" : "",
                          1 + static_cast<int>(rng() % 9),
                          static_cast<double>(rng()) / static_cast<double>(1u << (rng() % 31)));
            t += number;
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        // In a run the text ends at a gap or a "]".  An element of a run is
        // a whole group, so the numbers of the next one are never needed:
        // here a "]" stands before them.  The limit is right after the
        // text's terminator, or far beyond it.
        for (const char* after : {"", ",\n]12345678901234567890", " ]\n", ", # 5 6\n]"}) {
            const std::string buffer = t + after;
            hpsPoint narrow, wideP;
            const int expected = toVec3(&narrow, t.c_str());
            // The limit is one past the terminator, the last position c_str() allows, so it counts
            // the terminator as readable. The expected result comes from t alone, which shows that
            // the appended text has no influence.
            const int got = toVec3Wide(&wideP, buffer.c_str(), buffer.c_str() + buffer.size() + 1);
            ASSERT_EQ(got, expected) << '"' << t << '"' << " + \"" << after << '"';
            if (expected != 0) continue;
            EXPECT_TRUE(sameDouble(wideP.x, narrow.x) && sameDouble(wideP.y, narrow.y) &&
                        sameDouble(wideP.z, narrow.z))
                << '"' << t << '"';
        }
    }
}

TEST(ConversionDifferential, IntMatchesSscanfWithinIntRange) {
    std::vector<std::string> texts = generatedTexts();
    std::mt19937 rng(7);
    for (int n = 0; n < 5000; ++n) {
        // Spreads values from -2^32 to just under 2^32, so they fall inside the int range and
        // beyond both of its ends.
        const long long v = static_cast<long long>(rng()) * (rng() % 3) - (1LL << 32);
        texts.push_back(std::to_string(v));
    }
    for (const std::string& t : texts) {
        long long wide = 0;
        int consumedWide = -1;
        // Read as long long so that a value such as 2147483648 is seen as out of range.
        const int n = std::sscanf(t.c_str(), "%lld%n", &wide, &consumedWide);
        int got = 0;
        const char* end = scanInt(t.c_str(), &got);
        const bool inRange = n == 1 && wide >= INT_MIN && wide <= INT_MAX;
        ASSERT_EQ(end != nullptr, inRange) << '"' << t << '"';
        if (!inRange) continue;
        int narrow = 0;
        // Runs only for values that fit, because C leaves the result of %d undefined when the
        // number does not fit an int.
        ASSERT_EQ(std::sscanf(t.c_str(), "%d", &narrow), 1);
        EXPECT_EQ(got, narrow) << '"' << t << '"';
        EXPECT_EQ(end - t.c_str(), consumedWide) << '"' << t << '"';
    }
}

} // namespace
} // namespace hpsvrml
