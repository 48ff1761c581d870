// Decimal digits eight characters at a time.
//
// The numbers of a mesh file are short runs of digits of varying length; a
// loop over them byte by byte mispredicts its end once per number.  These
// find the end and the value of a run of up to seven digits without a branch
// on its length.  They read eight characters at once, so they may only be
// used where at least eight characters after the position can be read (the
// scanner's buffer, up to its end-of-buffer NULs).
#pragma once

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

} // namespace wide
} // namespace hpsvrml
