// Hand-written matcher for the elements of number lists.
//
// The point, coordIndex and normal lists of a mesh carry nearly all the bytes
// of a large VRML file.  For them the scanner first tries this matcher, which
// reads the common layout ("x y z,\n", "a, b, c, -1,\n") in one tight pass; only
// when it meets something it cannot decide alone does it give up, leaving the
// generated rules to match the same text.  It therefore only ever succeeds
// where the rules would give the very same token, text and lines:
//
//  - Blanks (space, tab, CR, comma) and newlines never occur inside a number,
//    and number characters never occur in such a gap, so without comments the
//    text splits into runs in one way only.  A group of n numbers is then the
//    n runs with the gaps between them, and the longest group is the one whose
//    last number is matched greedily; the numbers before it must fill their
//    runs exactly.
//  - A "#" anywhere in the group or the gap before it gives up: a comment may
//    end early to make a longer group, which the rules work out.
//  - A NUL gives up: it is either a real NUL byte (a token of its own) or the
//    end of the buffered text, beyond which a number may go on.
//
// The text is scanned in place; nothing is copied or allocated.
#pragma once

#include <cstdint>

#include "scanner/TokenCode.h"

namespace hpsvrml {

enum class ListKind : std::uint8_t {
    Float,    // one number per element
    Int32,    // one integer (decimal with optional "-", or 0x hexadecimal)
    Vec2,     // groups of 2 numbers
    Vec3,     // groups of 3 numbers
    Rotation, // groups of 4 numbers
};

struct ListMatch {
    const char* start = nullptr; // first character of the token
    const char* end = nullptr;   // one past its last character
    int gapNewlines = 0;         // newlines skipped before the token
    int tokenNewlines = 0;       // newlines inside the token (group gaps)
    int32_t code = 0;            // token code to return
};

namespace fastlist {

// Character classes of the matcher, one byte each.
enum : std::uint8_t {
    kOther = 0,
    kGap = 1,     // space, tab, CR, comma
    kNewline = 2, // '\n'
    kDigit = 3,
    kSign = 4,    // '+' or '-'
    kPoint = 5,
};

struct ClassTable {
    std::uint8_t c[256];
    constexpr ClassTable() : c() {
        c[static_cast<unsigned char>(' ')] = kGap;
        c[static_cast<unsigned char>('\t')] = kGap;
        c[static_cast<unsigned char>('\r')] = kGap;
        c[static_cast<unsigned char>(',')] = kGap;
        c[static_cast<unsigned char>('\n')] = kNewline;
        for (int d = '0'; d <= '9'; ++d) c[d] = kDigit;
        c[static_cast<unsigned char>('+')] = kSign;
        c[static_cast<unsigned char>('-')] = kSign;
        c[static_cast<unsigned char>('.')] = kPoint;
    }
};

inline constexpr ClassTable kClass{};

inline std::uint8_t classOf(char ch) { return kClass.c[static_cast<unsigned char>(ch)]; }
inline bool isDigit(char ch) { return static_cast<unsigned>(ch - '0') < 10u; }
inline bool isHexDigit(char ch) {
    return isDigit(ch) || static_cast<unsigned>((ch | 0x20) - 'a') < 6u;
}

// Longest number at p: [+-]? (digits | digits? "." digits) ([eE] [+-]? digits)?
// Returns one past it, or null when no number starts at p.
inline const char* number(const char* p) {
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (isDigit(*p)) ++p;
    if (*p == '.' && isDigit(p[1])) {
        p += 2;
        while (isDigit(*p)) ++p;
    } else if (p == digits) {
        return nullptr;
    }
    if ((*p | 0x20) == 'e') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isDigit(*e)) {
            p = e + 1;
            while (isDigit(*p)) ++p;
        }
    }
    return p;
}

// Longest integer at p: "-"? digits | "0" [xX] hexdigits*.  Null when none.
inline const char* integer(const char* p) {
    if (*p == '0' && (p[1] | 0x20) == 'x') {
        p += 2;
        while (isHexDigit(*p)) ++p;
        return p;
    }
    if (*p == '-') ++p;
    if (!isDigit(*p)) return nullptr;
    ++p;
    while (isDigit(*p)) ++p;
    return p;
}

// Skips blanks and newlines, counting the newlines.  Stops at anything else
// (a '#' and a NUL included).
inline const char* gap(const char* p, int& newlines) {
    for (;;) {
        const std::uint8_t k = classOf(*p);
        if (k == kGap) {
            ++p;
        } else if (k == kNewline) {
            ++newlines;
            ++p;
        } else {
            return p;
        }
    }
}

} // namespace fastlist

// Tries to match the next element of a list of `kind` at `p`, where the
// buffered text ends with a NUL.  True with `m` filled in when the generated
// rules would return exactly that token; false when they must decide (then
// nothing is consumed).
inline bool matchListElement(ListKind kind, const char* p, ListMatch& m) {
    using namespace fastlist;
    int gapNewlines = 0;
    const char* start = gap(p, gapNewlines);
    const char* end;
    int inner = 0;
    int32_t code;
    if (*start == ']') {
        end = start + 1;
        code = tok::TC_CloseBracket;
    } else if (kind == ListKind::Int32) {
        end = integer(start);
        if (!end) return false;
        code = tok::TC_Int32;
    } else {
        end = number(start);
        if (!end) return false;
        int count = 1;
        switch (kind) {
        case ListKind::Vec2: count = 2; code = tok::TC_Vec2f; break;
        case ListKind::Vec3: count = 3; code = tok::TC_Vec3f; break;
        case ListKind::Rotation: count = 4; code = tok::TC_Rotation; break;
        default: code = tok::TC_Float; break;
        }
        for (int i = 1; i < count; ++i) {
            // The number before must end at a gap character, and the gap must
            // lead to the next number.
            const std::uint8_t k = classOf(*end);
            if (k != kGap && k != kNewline) return false;
            const char* next = gap(end, inner);
            end = number(next);
            if (!end) return false;
        }
    }
    // A NUL right after the token may be the end of the buffered text, where
    // the number could go on ("1." and "5" in two blocks).  "]" stands alone.
    if (*end == '\0' && code != tok::TC_CloseBracket) return false;
    m.start = start;
    m.end = end;
    m.gapNewlines = gapNewlines;
    m.tokenNewlines = inner;
    m.code = code;
    return true;
}

} // namespace hpsvrml
