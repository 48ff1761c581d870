// Locale-free number text for the VRML writer (see NumberFormat.h).
//
// Doubles take a fast path for the magnitudes files are made of: the value
// is scaled by an exactly representable power of ten into [1e5, 1e6), which
// costs one correctly rounded multiplication or division, and rounded to a
// six-digit integer mantissa.  Since that scaling is off by well under 1e-9,
// the mantissa is the correctly rounded one unless the scaled value lies
// next to a rounding tie; those rare values, and the magnitudes beyond the
// exact powers of ten, go to std::to_chars, which is defined to format as
// printf does in the "C" locale but is several times slower.
#include "writer/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hpsvrml {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;

// How close to x.5 the scaled value may come before the fast path gives up:
// far above its error (at most half an ulp of 1e6, about 6e-11), and rare.
constexpr double kTieMargin = 1e-7;

char* formatSlow(char* out, double value) {
    return std::to_chars(out, out + kNumberTextMax, value, std::chars_format::general, 6).ptr;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the six decimal digits of m (100000 <= m <= 999999), two at a
// time, and returns how many are left without the trailing zeros.  m is
// turned into a binary fraction of 10^4 once (exact to the last pair for
// every m below 10^6), and each pair is the integer part of the fraction
// times 100: three multiplications instead of three divisions.
int sixDigits(char* d, std::uint32_t m) {
    constexpr std::uint64_t kScale = 109951163; // 2^40 / 10^4, rounded up
    constexpr std::uint64_t kFraction = (std::uint64_t{1} << 40) - 1;
    std::uint64_t f = m * kScale;
    const std::uint32_t hi = static_cast<std::uint32_t>(f >> 40);
    f = (f & kFraction) * 100;
    const std::uint32_t mid = static_cast<std::uint32_t>(f >> 40);
    f = (f & kFraction) * 100;
    const std::uint32_t lo = static_cast<std::uint32_t>(f >> 40);
    std::memcpy(d, kDigitPairs + 2 * hi, 2);
    std::memcpy(d + 2, kDigitPairs + 2 * mid, 2);
    std::memcpy(d + 4, kDigitPairs + 2 * lo, 2);
    if (lo != 0) return d[5] != '0' ? 6 : 5;
    if (mid != 0) return d[3] != '0' ? 4 : 3;
    return d[1] != '0' ? 2 : 1;
}

// How many decimal digits u has.
int digitCount(std::uint32_t u) {
    if (u < 100000) {
        if (u < 100) return u < 10 ? 1 : 2;
        return u < 1000 ? 3 : u < 10000 ? 4 : 5;
    }
    if (u < 10000000) return u < 1000000 ? 6 : 7;
    return u < 100000000 ? 8 : u < 1000000000 ? 9 : 10;
}

} // namespace

char* formatDouble(char* out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    if ((bits << 1) == 0) { // zeros are common in files: 0 0 1
        char* p = out;
        if (negative) *p++ = '-';
        *p++ = '0';
        return p;
    }
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    // Subnormals, infinities and NaN are rare: the slow path has them.
    if (biased == 0 || biased == 0x7ff) return formatSlow(out, value);

    const double a = std::fabs(value);
    // floor(log10(2^(e2 - 1))): the decimal exponent, or one less.
    const int e2 = biased - 1022;
    int e10 = ((e2 - 1) * 78913) >> 18;

    double s = 0.0;
    for (int attempt = 0;; ++attempt) {
        const int k = 5 - e10;
        if (k < -kMaxExactPow10 || k > kMaxExactPow10 || attempt == 3)
            return formatSlow(out, value);
        s = k >= 0 ? a * kPow10[k] : a / kPow10[-k];
        if (s < 100000.0)
            --e10;
        else if (s >= 1000000.0)
            ++e10;
        else
            break;
    }
    std::uint32_t m = static_cast<std::uint32_t>(s);
    const double fraction = s - m;
    if (std::fabs(fraction - 0.5) < kTieMargin) return formatSlow(out, value);
    if (fraction > 0.5 && ++m == 1000000) {
        m = 100000;
        ++e10;
    }

    char d[16] = {}; // six digits, then room for the fixed-size copies below
    const int n = sixDigits(d, m);
    char* p = out;
    if (negative) *p++ = '-';
    if (e10 < -4 || e10 >= 6) {
        // d.ddddde+XX, as %g switches to for large and small exponents.
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, d + 1, 5); // the zeros after n are overwritten next
            p += n - 1;
        }
        *p++ = 'e';
        *p++ = e10 < 0 ? '-' : '+';
        const int x = e10 < 0 ? -e10 : e10; // two digits: -17 to 28 on this path
        *p++ = static_cast<char>('0' + x / 10);
        *p++ = static_cast<char>('0' + x % 10);
    } else if (e10 >= 0) {
        // Copies of all six digits, cut to length afterwards: the output
        // has room for kNumberTextMax characters, and fixed-size copies are
        // cheaper than exact ones.
        const int whole = e10 + 1;
        std::memcpy(p, d, 6);
        p += whole;
        if (n > whole) {
            *p++ = '.';
            std::memcpy(p, d + whole, 6);
            p += n - whole;
        }
    } else {
        // 0.000ddd for exponents -1 to -4; the first digit is never zero.
        std::memcpy(p, "0.0000", 6);
        p += 1 - e10;
        std::memcpy(p, d, 6);
        p += n;
    }
    return p;
}

char* formatInt(char* out, int value) {
    // The magnitude as unsigned, so that INT_MIN has one too.
    std::uint32_t u = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        u = 0u - u;
    }
    const int length = digitCount(u);
    // Backwards from the last digit, two at a time.
    char* p = out + length;
    while (u >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        std::memcpy(p - 2, kDigitPairs + 2 * u, 2);
    } else {
        p[-1] = static_cast<char>('0' + u);
    }
    return out + length;
}

} // namespace hpsvrml
