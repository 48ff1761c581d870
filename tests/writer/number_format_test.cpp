// The writer's number and point text must be exactly what a classic-locale
// stream gives with default flags (precision 6), since files written before
// the writer formatted numbers itself look that way.
#include <hpsHAPTOS.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "writer/LineWriter.h"
#include "writer/NumberFormat.h"

namespace {

std::string formatted(double v) {
    char buf[hpsvrml::kNumberTextMax];
    return std::string(buf, hpsvrml::formatDouble(buf, v));
}

std::string streamed(double v) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << v;
    return os.str();
}

struct DoubleRow {
    const char* name;
    double value;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const DoubleRow& row) { return os << row.name; }

class DoubleText : public ::testing::TestWithParam<DoubleRow> {};

TEST_P(DoubleText, MatchesTheStreamDefault) {
    const DoubleRow& row = GetParam();
    EXPECT_EQ(formatted(row.value), row.text);
    EXPECT_EQ(formatted(row.value), streamed(row.value));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, DoubleText,
    ::testing::Values(DoubleRow{"Zero", 0.0, "0"}, DoubleRow{"NegativeZero", -0.0, "-0"},
                      DoubleRow{"Half", 2.5, "2.5"}, DoubleRow{"Negative", -2.0, "-2"},
                      DoubleRow{"SumRoundsToSix", 0.1 + 0.2, "0.3"},
                      DoubleRow{"Third", 1.0 / 3.0, "0.333333"},
                      DoubleRow{"Pi", M_PI, "3.14159"},
                      DoubleRow{"SixDigitInteger", 123456.0, "123456"},
                      DoubleRow{"SevenDigitsGoExponent", 1234567.0, "1.23457e+06"},
                      DoubleRow{"RoundsUpToExponent", 999999.5, "1e+06"},
                      DoubleRow{"SmallFixed", 0.0001, "0.0001"},
                      DoubleRow{"RoundsUpToFixedBoundary", 0.00009999996, "0.0001"},
                      DoubleRow{"BelowFixedBoundary", 0.00009999994, "9.99999e-05"},
                      DoubleRow{"ExactTieRoundsToEven", 123456.5, "123456"},
                      DoubleRow{"ExactTieRoundsToEvenUp", 123457.5, "123458"},
                      DoubleRow{"JustUnderSixNines", 99999.95, "99999.9"},
                      DoubleRow{"NegativeSmall", -0.0123456789, "-0.0123457"},
                      DoubleRow{"LargeFastPath", 1.5e27, "1.5e+27"},
                      DoubleRow{"BeyondFastPath", 2.5e40, "2.5e+40"},
                      DoubleRow{"TinyBeyondFastPath", 3e-21, "3e-21"},
                      DoubleRow{"SmallExponent", 0.00001234, "1.234e-05"},
                      DoubleRow{"ThreeDigitExponent", 1e-300, "1e-300"},
                      DoubleRow{"Largest", std::numeric_limits<double>::max(), "1.79769e+308"},
                      DoubleRow{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(),
                                "4.94066e-324"},
                      DoubleRow{"SmallestNormal", std::numeric_limits<double>::min(), "2.22507e-308"},
                      DoubleRow{"LargestSubnormal",
                                std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                "2.22507e-308"},
                      DoubleRow{"Subnormal", 1e-320, "9.99989e-321"},
                      DoubleRow{"RoundsUpToTen", 9.999995, "10"},
                      DoubleRow{"StaysBelowTen", 9.9999949, "9.99999"},
                      DoubleRow{"RoundsUpToHundredThousand", 99999.95000001, "100000"},
                      DoubleRow{"JustUnderMillion", 999999.4999, "999999"},
                      DoubleRow{"MillionIsExponent", 1e6, "1e+06"},
                      DoubleRow{"ExponentAtFifthPlace", 0.00001, "1e-05"},
                      DoubleRow{"NegativeExponentAtFifthPlace", -0.00001, "-1e-05"},
                      DoubleRow{"RoundsUpToFifthPlace", 0.0000099999951, "1e-05"},
                      DoubleRow{"RoundsUpToThirdPlace", 0.00099999951, "0.001"},
                      DoubleRow{"RoundsUpAtLargeExponent", 9.999995e22, "1e+23"},
                      DoubleRow{"Infinity", kInf, "inf"},
                      DoubleRow{"NegativeInfinity", -kInf, "-inf"},
                      DoubleRow{"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
                      DoubleRow{"NegativeNaN", -std::numeric_limits<double>::quiet_NaN(), "-nan"}),
    [](const auto& info) { return std::string(info.param.name); });

// Families of values, each from a fixed seed, compared with the stream.  The
// formatter has a fast path for exponents -17 to 27 that must round exactly
// as printf does, so the families aim at it: values spread evenly over those
// magnitudes, and values right at and next to a six-digit rounding tie.
struct SweepRow {
    const char* name;
    double (*draw)(std::mt19937_64& rng);
};

std::ostream& operator<<(std::ostream& os, const SweepRow& row) { return os << row.name; }

double anyBits(std::mt19937_64& rng) {
    for (;;) {
        const std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) return v;
    }
}

double shortDecimal(std::mt19937_64& rng) {
    const int digits = static_cast<int>(rng() % 9);
    const double mantissa = static_cast<double>(rng() % 2000001) - 1000000.0;
    return mantissa / std::pow(10.0, digits);
}

double logUniform(std::mt19937_64& rng) {
    const double exponent = -19.0 + 48.0 * std::uniform_real_distribution<double>(0, 1)(rng);
    const double v = std::pow(10.0, exponent);
    return rng() % 2 ? v : -v;
}

// (m + 0.5) * 10^k for a six-digit m: the double nearest to a tie, or one of
// its neighbours a few ulps away.
double nearTie(std::mt19937_64& rng) {
    const double m = 100000.0 + static_cast<double>(rng() % 900000);
    const int k = static_cast<int>(rng() % 45) - 22;
    double v = k >= 0 ? (m + 0.5) * std::pow(10.0, k) : (m + 0.5) / std::pow(10.0, -k);
    for (int step = static_cast<int>(rng() % 7) - 3; step != 0; step += step > 0 ? -1 : 1)
        v = std::nextafter(v, step > 0 ? kInf : -kInf);
    return v;
}

// 10^k for any k a double has, or a value that rounds to it at six digits
// or just fails to (10^k times 1 - 5e-7, the round-up edge), nudged by a few
// ulps: where the digit count and the exponent change.
double nearPowerOfTen(std::mt19937_64& rng) {
    const int k = static_cast<int>(rng() % 632) - 323;
    const std::string text = "1e" + std::to_string(k);
    double v = std::strtod(text.c_str(), nullptr); // correctly rounded, unlike pow
    if (rng() % 2) v *= 1.0 - 5e-7;
    for (int step = static_cast<int>(rng() % 9) - 4; step != 0; step += step > 0 ? -1 : 1)
        v = std::nextafter(v, step > 0 ? kInf : 0.0);
    return rng() % 2 ? v : -v;
}

// Any subnormal: the slow path's own range, with both signs.
double subnormal(std::mt19937_64& rng) {
    const std::uint64_t bits = (rng() & 0x800fffffffffffffULL) | 1;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

class DoubleTextSweep : public ::testing::TestWithParam<SweepRow> {};

TEST_P(DoubleTextSweep, MatchesTheStreamForManyValues) {
    std::mt19937_64 rng(20240611);
    int mismatches = 0;
    for (int i = 0; i < 100000 && mismatches < 10; ++i) {
        const double v = GetParam().draw(rng);
        if (formatted(v) != streamed(v)) {
            ++mismatches;
            ADD_FAILURE() << "value " << std::hexfloat << v << ": " << formatted(v) << " vs "
                          << streamed(v);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, DoubleTextSweep,
                         ::testing::Values(SweepRow{"AnyBits", anyBits},
                                           SweepRow{"ShortDecimals", shortDecimal},
                                           SweepRow{"LogUniform", logUniform},
                                           SweepRow{"NearTies", nearTie},
                                           SweepRow{"NearPowersOfTen", nearPowerOfTen},
                                           SweepRow{"Subnormals", subnormal}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the 900000 six-digit mantissas, as an integer, with a fraction,
// after "0.00" and in exponent form, against printf's "%.6g" (this process
// keeps the "C" locale): every pair of digits and every count of trailing
// zeros goes through the fast path's digit step.
TEST(DoubleText, EverySixDigitMantissaMatchesPrintf) {
    int mismatches = 0;
    for (int m = 100000; m <= 999999; ++m) {
        for (double v : {static_cast<double>(m), m / 1e3, -m / 1e8, m * 1e15}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.6g", v);
            if (formatted(v) != expected && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << v << ": " << formatted(v) << " vs " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Every digit count, both sides of each power of ten, both ends of the int
// range and random values, against printf's "%d" (which no locale changes).
TEST(IntText, MatchesPrintfForManyValues) {
    std::vector<int> values = {0, -1, 2147483647, -2147483647 - 1};
    for (long long p = 1; p <= 1000000000; p *= 10)
        for (long long v : {p - 1, p, p + 1})
            for (long long s : {v, -v}) values.push_back(static_cast<int>(s));
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // Random magnitudes of every length, not only ten-digit ones.
        const int digits = 1 + static_cast<int>(rng() % 10);
        long long v = static_cast<long long>(rng() % 10000000000ULL);
        for (int d = digits; d < 10; ++d) v /= 10;
        values.push_back(static_cast<int>(rng() % 2 ? v : -v));
    }
    int mismatches = 0;
    for (int v : values) {
        char buf[hpsvrml::kNumberTextMax];
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", v);
        const std::string got(buf, hpsvrml::formatInt(buf, v));
        if (got != expected && ++mismatches <= 10) ADD_FAILURE() << v << ": " << got;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(IntText, MatchesTheStream) {
    for (int v : {0, 7, -1, 1000, 2147483647, -2147483647 - 1}) {
        char buf[hpsvrml::kNumberTextMax];
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << v;
        EXPECT_EQ(std::string(buf, hpsvrml::formatInt(buf, v)), os.str()) << v;
    }
}

// A line's point is the host's text form of a point, and a list vector is
// the comma form of a face set's lists.
TEST(LineText, PointMatchesTheHostOperatorAndListVectorHasCommas) {
    const hpsPoint p(-1.5, 1234567.0, 1.0 / 3.0);
    std::ostringstream host;
    host.imbue(std::locale::classic());
    host << p;

    std::ostringstream sink;
    hpsvrml::LineWriter line(sink);
    line.beginUnindented().point(p).end();
    line.beginUnindented().listVector(p).end();
    EXPECT_EQ(sink.str(), host.str() + "\n" + "-1.5, 1.23457e+06, 0.333333,\n");
}

// A line keeps the blanks of the line before when its level is the same;
// text of an unindented line in between must not be taken for them.
TEST(LineText, IndentationAfterLinesOfOtherLevels) {
    std::ostringstream sink;
    hpsvrml::LineWriter line(sink);
    const int saved = hpsvrml::indentLevel;
    const std::pair<int, const char*> steps[] = {{1, "a"},  {1, "b"}, {-1, "header line"},
                                                 {1, "c"},  {3, "d"}, {0, "e"},
                                                 {3, "f"}, {3, "g"}};
    std::string expected;
    for (const auto& [level, text] : steps) {
        if (level < 0) {
            line.beginUnindented().text(text).end();
            expected += std::string(text) + "\n";
        } else {
            hpsvrml::indentLevel = level;
            line.begin().text(text).end();
            expected += std::string(4 * static_cast<std::size_t>(level), ' ') + text + "\n";
        }
    }
    hpsvrml::indentLevel = saved;
    EXPECT_EQ(sink.str(), expected);
}

} // namespace
