// Value conversions with the reading rules of scanf's "%d" and "%lf".
//
// scanf reads a floating-point number in two stages, and both matter for
// which texts succeed.  First it consumes the longest run of characters that
// still looks like the start of a number (sign, digits, one point, an
// exponent letter after a digit, a sign right after that letter); then it
// converts the longest valid number at the start of that run.  So "1e+ 2"
// consumes "1e+" and converts 1, and the next conversion starts at " 2".
// scanRun below is the first stage, the conversion the second.
#include "builder/Conversions.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include <locale.h>

#include "base/WideDigits.h"

namespace hpsvrml {
namespace {

// White space as isspace() knows it in the "C" locale.
inline bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool isHexDigit(unsigned char c) {
    return isDigit(c) || static_cast<unsigned>((c | 0x20) - 'a') < 6u;
}
// ASCII letter compare without regard to case; `lowerLetter` is lower case.
// (0 | 0x20 is a blank, so the end of the text never matches a letter.)
inline bool isLetter(char c, char lowerLetter) {
    return (static_cast<unsigned char>(c) | 0x20) == static_cast<unsigned char>(lowerLetter);
}

// Integers up to 2^53 and powers of ten up to 10^22 are exact doubles.
constexpr uint64_t kMaxExactInteger = uint64_t(1) << 53;
constexpr int kMaxExactPower = 22;
constexpr double kPowersOfTen[kMaxExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline const char* skipSpace(const char* p) {
    while (isSpace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The gap before a number of a vector or rotation, as the scanner keeps it in
// the token's text: VRML's white space, which is the blanks, the commas and
// the comments, each running to the end of its line.
inline const char* skipGap(const char* p) {
    for (;;) {
        while (isSpace(static_cast<unsigned char>(*p)) || *p == ',') ++p;
        if (*p != '#') return p;
        while (*p && *p != '\n') ++p;
    }
}

// The numbers of a vector or rotation, each after its gap.
template <std::size_t N>
const char* scanNumbers(const char* p, double (&v)[N]) {
    for (double& d : v)
        if (!(p = scanDouble(skipGap(p), &d))) return nullptr;
    return p;
}

// The "C" locale for the rare numbers that from_chars reports out of range
// (strtod gives them as infinity or as a rounded tiny value).  Created once;
// a process keeps it until it ends.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Converts [begin, end), a valid number without sign (decimal, or the
// digits of a hexadecimal float after its "0x"), as strtod would.
double convertRun(const char* begin, const char* end, bool hex) {
    double value = 0.0;
    std::from_chars_result r = hex
        ? std::from_chars(begin, end, value, std::chars_format::hex)
        : std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec == std::errc()) return value;

    // Out of range: overflow or underflow, which strtod rounds to infinity
    // or to a subnormal or zero.  Numbers this far out are rare in VRML.
    std::string copy;
    if (hex) copy = "0x";
    copy.append(begin, end);
    const locale_t loc = cLocale();
    if (loc == static_cast<locale_t>(nullptr)) {
        // Without a locale object, the sign of the exponent tells which way
        // the number left the range.
        const char* e = std::strpbrk(copy.c_str(), hex ? "pP" : "eE");
        return (e && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return strtod_l(copy.c_str(), nullptr, loc);
}

// A hexadecimal float after its "0x": hex digits with at most one point,
// then 'p', an optional sign and decimal digits.  Returns the end of the
// consumed run; null when the run is empty (the "0x" stood alone).
const char* scanHexFloat(const char* p, bool negative, double* out) {
    const char* q = p;
    bool gotDigit = false, gotDot = false;
    for (;; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (isHexDigit(c)) gotDigit = true;
        else if (c == '.' && !gotDot) gotDot = true;
        else break;
    }
    const char* valid = q;
    if (gotDigit && isLetter(*q, 'p')) {
        ++q;
        if (*q == '+' || *q == '-') ++q;
        const char* digits = q;
        while (isDigit(static_cast<unsigned char>(*q))) ++q;
        if (q != digits) valid = q;
    }
    if (q == p) return nullptr;
    // "0x." consumes three characters, of which only the leading 0 converts.
    const double magnitude = gotDigit ? convertRun(p, valid, true) : 0.0;
    if (std::isinf(magnitude)) return nullptr; // beyond the range of double
    *out = negative ? -magnitude : magnitude;
    return q;
}

} // namespace

const char* scanDouble(const char* p, double* out) {
    p = skipSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    if (isLetter(*p, 'n')) {
        if (!isLetter(p[1], 'a') || !isLetter(p[2], 'n')) return nullptr;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        *out = negative ? -nan : nan;
        return p + 3; // "nan(...)": the parenthesised part is not consumed
    }
    if (isLetter(*p, 'i')) {
        if (!isLetter(p[1], 'n') || !isLetter(p[2], 'f')) return nullptr;
        const char* q = p + 3;
        if (isLetter(*q, 'i')) {
            // Once past "infi", only the whole "infinity" reads.
            static const char kRest[] = "nity";
            for (const char* r = kRest; *r; ++r)
                if (!isLetter(*++q, *r)) return nullptr;
            ++q;
        }
        const double inf = std::numeric_limits<double>::infinity();
        *out = negative ? -inf : inf;
        return q;
    }
    if (p[0] == '0' && isLetter(p[1], 'x')) return scanHexFloat(p + 2, negative, out);

    // The digits are gathered into an integer on the way: most numbers in a
    // VRML file have few digits and a small exponent, and those convert
    // exactly with one multiplication or division.  The loops keep no count
    // of their own: nineteen digits or fewer always fit the integer, and a
    // longer number goes to the general conversion.
    const char* q = p;
    uint64_t mantissa = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*q) - 48u) < 10u; ++q) mantissa = mantissa * 10 + d;
    const std::ptrdiff_t integerDigits = q - p;
    int fractionDigits = 0;
    if (*q == '.') {
        const char* const fraction = ++q;
        for (unsigned d; (d = static_cast<unsigned char>(*q) - 48u) < 10u; ++q) mantissa = mantissa * 10 + d;
        fractionDigits = static_cast<int>(q - fraction);
    }
    const bool gotDigit = integerDigits + fractionDigits > 0;
    const bool exact = integerDigits + fractionDigits <= 19;
    if (!gotDigit) return nullptr; // nothing, or a point alone
    const char* valid = q;
    int exponent = 0;
    if (isLetter(*q, 'e')) {
        ++q;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') negativeExponent = *q++ == '-';
        const char* digits = q;
        for (; isDigit(static_cast<unsigned char>(*q)); ++q)
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        if (q != digits) valid = q;
        else exponent = 0;
        if (negativeExponent) exponent = -exponent;
    }
    double magnitude;
    const int scale = exponent - fractionDigits;
    if (exact && mantissa <= kMaxExactInteger && scale >= -kMaxExactPower && scale <= kMaxExactPower) {
        // Both operands are exact doubles, so the one rounding of the
        // operation gives the correctly rounded result.
        const double m = static_cast<double>(mantissa);
        magnitude = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
    } else {
        magnitude = convertRun(p, valid, false);
        // A number beyond the range of double is no value, as an integer
        // beyond int is none: infinity would make a file no read accepts
        // once written back.  (One below the range rounds, as strtod does.)
        if (std::isinf(magnitude)) return nullptr;
    }
    *out = negative ? -magnitude : magnitude;
    return q;
}

namespace {

// scanDouble for text that may be read eight characters at a time up to
// `limit`: the plain decimals of mesh files ("-0.125", "12.5", "3") have
// their digits found and converted without a loop (wide::shortDecimal, the
// same exact division as in scanDouble); anything else goes to scanDouble
// itself.
const char* scanShortDecimal(const char* p, const char* limit, double* out) {
    p = skipGap(p);
    const char* const start = p;
    if (limit - p < wide::kShortDecimalReach) return scanDouble(start, out);
    const char* const end = wide::shortDecimal(p, out);
    return end ? end : scanDouble(start, out);
}

} // namespace

int toVec3Wide(hpsPoint* out, const char* text, const char* limit) {
    double v[3];
    const char* p = text;
    for (double& d : v)
        if (!(p = scanShortDecimal(p, limit, &d))) return 1;
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    return 0;
}

int toDouble(double* out, const char* text) {
    double v;
    if (!text || !scanDouble(text, &v)) return 1;
    *out = v;
    return 0;
}

int toVec3(hpsPoint* out, const char* text) {
    double v[3];
    if (!text || !scanNumbers(text, v)) return 1;
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    return 0;
}

int toVec2(double* first, double* second, const char* text) {
    double v[2];
    if (!text || !scanNumbers(text, v)) return 1;
    *first = v[0];
    *second = v[1];
    return 0;
}

int toRotation(hpsPoint* axis, double* angle, const char* text) {
    double v[4];
    if (!text || !scanNumbers(text, v)) return 1;
    axis->x = v[0];
    axis->y = v[1];
    axis->z = v[2];
    *angle = v[3];
    return 0;
}

int toBool(int* out, const char* text) {
    if (!text) return 1;
    auto equalsNoCase = [text](const char* lowerWord) {
        const char* t = text;
        for (; *lowerWord; ++t, ++lowerWord)
            if (!isLetter(*t, *lowerWord)) return false;
        return *t == '\0';
    };
    if (equalsNoCase("true")) {
        *out = 1;
        return 0;
    }
    if (equalsNoCase("false")) {
        *out = 0;
        return 0;
    }
    return 1;
}

} // namespace hpsvrml
