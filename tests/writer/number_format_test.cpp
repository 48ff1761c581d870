// The writer's number and point text must be exactly what a classic-locale
// stream gives with default flags (precision 6), since files written before
// the writer formatted numbers itself look that way.
#include <hpsHAPTOS.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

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
                      DoubleRow{"SmallExponent", 0.00001234, "1.234e-05"},
                      DoubleRow{"ThreeDigitExponent", 1e-300, "1e-300"},
                      DoubleRow{"Largest", std::numeric_limits<double>::max(), "1.79769e+308"},
                      DoubleRow{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(),
                                "4.94066e-324"},
                      DoubleRow{"Infinity", kInf, "inf"},
                      DoubleRow{"NegativeInfinity", -kInf, "-inf"},
                      DoubleRow{"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"}),
    [](const auto& info) { return std::string(info.param.name); });

// Many values of every magnitude, from a fixed seed: finite bit patterns and
// short decimals such as files hold.
TEST(DoubleTextSweep, MatchesTheStreamForManyValues) {
    std::mt19937_64 rng(20240611);
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        double v;
        if (i % 2 == 0) {
            const std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v)) continue;
        } else {
            const int digits = static_cast<int>(rng() % 9);
            const double mantissa = static_cast<double>(rng() % 2000001) - 1000000.0;
            v = mantissa / std::pow(10.0, digits);
        }
        if (formatted(v) != streamed(v)) {
            ++mismatches;
            ADD_FAILURE() << "value " << std::hexfloat << v << ": " << formatted(v) << " vs "
                          << streamed(v);
        }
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

} // namespace
