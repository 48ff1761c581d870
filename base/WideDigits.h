// Decimal digits eight characters at a time.
//
// The numbers of a mesh file are short runs of digits of varying length; a
// loop over them byte by byte mispredicts its end once per number.  These
// find the end and the value of a run of up to seven digits without a branch
// on its length.  They read eight characters at once, so they may only be
// used where at least eight characters after the position can be read (the
// scanner's buffer, up to its end-of-buffer NULs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hpsvrml {
namespace wide {

inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// How many of the eight characters in `w` (the first in the lowest byte)
// are digits before the first that is not.  A carry out of a byte can only
// come from a byte that is no digit, and it only spoils bytes after it.
inline int leadingDigits(std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u,
                            kSixes = 0x0606060606060606u;
    const std::uint64_t notDigit = ((w & kHigh) ^ kThrees) | (((w + kSixes) & kHigh) ^ kThrees);
    return notDigit ? __builtin_ctzll(notDigit) >> 3 : 8;
}

// The value of the first `n` (1 to 8) digits in `w`: moved to the top bytes
// (the bytes shifted in stand for leading zeros), then combined pairwise.
inline std::uint32_t digitsValue(std::uint64_t w, int n) {
    w = (w << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Fu;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFu;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFu;
    return static_cast<std::uint32_t>(w * 10000 + (w >> 32));
}

// Characters that shortDecimal may read from its position: a sign, eight
// characters of the whole part, the point and eight of the fraction.
constexpr std::ptrdiff_t kShortDecimalReach = 18;

// The plain decimal at p, the way the exporters of meshes write their
// coordinates: [+-]? D* ("." D+)? with one to seven digits D on either side
// of the point and at least one digit in all.  Its value, correctly rounded:
// the digits make an integer of at most 14 digits, an exact double, and one
// division by an exact power of ten rounds once, which is what a full
// decimal conversion gives.  Returns one past the number, or null for
// anything else (longer digit runs, "1." with no fraction digit, an exponent,
// "0x", "inf", no number at all), which the callers convert or match the
// general way.  At least kShortDecimalReach characters from p must be
// readable.
inline const char* shortDecimal(const char* p, double* out) {
    static constexpr std::uint32_t kScale[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    static constexpr double kTens[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const bool negative = *p == '-';
    p += (*p == '+') | negative;
    const std::uint64_t whole = load8(p);
    const int wholeDigits = leadingDigits(whole);
    const char* q = p + wholeDigits;
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    if (*q == '.') {
        fraction = load8(q + 1);
        fractionDigits = leadingDigits(fraction);
        if (fractionDigits == 0) return nullptr;
        q += 1 + fractionDigits;
    }
    if (wholeDigits == 8 || fractionDigits == 8 || wholeDigits + fractionDigits == 0) return nullptr;
    if ((*q | 0x20) == 'e' || (*q | 0x20) == 'x') return nullptr;
    std::uint64_t mantissa = wholeDigits ? digitsValue(whole, wholeDigits) : 0;
    if (fractionDigits) mantissa = mantissa * kScale[fractionDigits] + digitsValue(fraction, fractionDigits);
    const double m = static_cast<double>(mantissa);
    const double magnitude = fractionDigits ? m / kTens[fractionDigits] : m;
    *out = negative ? -magnitude : magnitude;
    return q;
}

} // namespace wide
} // namespace hpsvrml
