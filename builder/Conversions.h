// Value conversions: the text of one VRML value token into ints, doubles,
// points, rotations and flags.
//
// Each number is read by the rules of the C library's "%d" and "%lf" scanf
// conversions in the "C" locale, character for character, because that is
// what decides which texts a VRML file may hold ("0x1F" is the integer 0 but
// the double 31; "1e 2 3" is three numbers).  Between the numbers of one
// vector or rotation the gap is VRML's white space, commas and comments
// included, as the scanner keeps it in the token's text.  They are implemented here without scanf and
// without strtod on the common path: nothing depends on the process locale,
// nothing copies the text, and decimal numbers are correctly rounded (an
// exact fast path for the short numbers that fill most files, std::from_chars
// for the others).
//
// Every to* function is a pure function of its text: it returns 0 on success
// and 1 on failure, and writes its outputs only on success.
#pragma once

#include <cstdint>

#include <hpsHAPTOS.h>

namespace hpsvrml {

// One integer as "%d" reads it: white space skipped, an optional sign, then
// decimal digits.  A value outside int's range is a failure, not a wrapped
// value.  Returns the end of the consumed text, or null when nothing was read.
// Inline: every index of a face set goes through it.
inline const char* scanInt(const char* p, int* out) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p; // isspace in the "C" locale
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* digits = p;
    while (*p == '0') ++p; // leading zeros never overflow
    // The whole run of digits, with no check inside the loop: past ten
    // significant digits the number is out of range whatever the value
    // (which may then have wrapped) says.
    const char* first = p;
    uint64_t value = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - 48u) < 10u; ++p) value = value * 10 + d;
    if (p == digits) return nullptr;
    const uint64_t max = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (p - first > 10 || value > max) return nullptr;
    *out = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
    return p;
}

// One number as "%lf" reads it: white space skipped, an optional sign, then
// a decimal number with optional exponent, a hexadecimal float ("0x1.8p3"),
// "inf", "infinity" or "nan" (letters in any case).  The consumed text may
// run past the number that is converted, exactly as scanf consumes it: "1e"
// consumes both characters and gives 1.  Returns the end of the consumed
// text, or null when no number can be read.  Unlike scanf, a number whose
// digits overflow double (1e400) cannot be read either.
const char* scanDouble(const char* p, double* out);

inline int toInt(int* out, const char* text) {
    int v;
    if (!text || !scanInt(text, &v)) return 1;
    *out = v;
    return 0;
}
int toDouble(double* out, const char* text);
// Three numbers as "%lf %lf %lf" reads them, into x, y and z, except that
// the gaps between them are VRML's: commas and comments (to the end of their
// line) separate numbers as blanks do.
int toVec3(hpsPoint* out, const char* text);
// toVec3 for text inside a buffer whose characters may be read up to
// `limit` (the runs of ElementRun.h): the same result, the common numbers
// read eight characters at a time.
int toVec3Wide(hpsPoint* out, const char* text, const char* limit);
// Two numbers, with the gaps of toVec3 (an SFVec2f).
int toVec2(double* first, double* second, const char* text);
// Four numbers, with the gaps of toVec3: the axis x, y, z, then the angle.
int toRotation(hpsPoint* axis, double* angle, const char* text);
// The whole text is "true" (1) or "false" (0), letters in any case.
int toBool(int* out, const char* text);

} // namespace hpsvrml
