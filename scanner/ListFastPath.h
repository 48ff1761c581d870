// Hand-written matcher for the elements of number lists (its gap and word
// helpers serve the NORMAL fast path in vrml.l too).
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
//  - A "#" inside a group gives up: a comment may end early to make a longer
//    group, which the rules work out.  Before the element a comment is only
//    skipped, up to its newline, as the rules skip it.
//  - A NUL gives up: it is either a real NUL byte (a token of its own) or the
//    end of the buffered text, beyond which a number may go on.
//
// The text is scanned in place; nothing is copied or allocated.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/CharClasses.h"
#include "base/TokenCode.h"
#include "base/ValueShapes.h"
#include "base/WideDigits.h"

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
    // An integer element written in decimal whose value fits an int: that
    // value, which is also what "%d" reads from the token's text.
    bool hasIntValue = false;
    int intValue = 0;
};

namespace fastlist {

// The character classes are base/CharClasses.h's, the table the rules are
// checked against and the expansion stage reads with.  Bit 0 of a class marks
// a blank or a newline, and a gap character's class shifted right once is its
// newline count, so the gap loop counts newlines without a branch; the word
// loop costs one lookup per character.  (Bytes from 0x80 up are no word
// characters: under NORMAL they keep a rule of their own.)
using chars::classOf;
using chars::isDigit;
using chars::isHexDigit;
inline bool isGapChar(char ch) { return chars::isGap(ch); }

// End of the run of digits at p.  (Eight characters at a time measured
// slower here, where a run of numbers is only matched, not converted.)
inline const char* digits(const char* p) {
    while (isDigit(*p)) ++p;
    return p;
}

// Longest number at p:
//   [+-]? (digits | digits? "." digits | digits ".") ([eE] [+-]? digits)?
// except that a number ending in its point ends before it when another point
// follows ("1..2" begins with the number 1, as the rules cut it).  Returns
// one past it, or null when no number starts at p or when a NUL decides
// where it ends (after "." or "e" the next block may bring digits).
inline const char* number(const char* p) {
    if (*p == '+' || *p == '-') ++p;
    const char* const first = p;
    p = digits(p);
    if (*p == '.') {
        if (isDigit(p[1])) {
            p = digits(p + 2);
        } else if (p[1] == '\0' || p == first) {
            return nullptr;
        } else if (p[1] == '.') {
            return p;
        } else {
            ++p;
        }
    } else if (p == first) {
        return nullptr;
    }
    if ((*p | 0x20) == 'e') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isDigit(*e)) {
            p = digits(e + 1);
        } else if (*e == '\0') {
            return nullptr;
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
    return digits(p + 1);
}

// The same, with the value of a decimal integer of at most 18 digits that
// fits an int (`exact` false otherwise, and for hexadecimal).
inline const char* integer(const char* p, int& value, bool& exact) {
    exact = false;
    if (*p == '0' && (p[1] | 0x20) == 'x') return integer(p);
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!isDigit(*p)) return nullptr;
    const char* const first = p;
    std::uint64_t v = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - 48u) < 10u; ++p) v = v * 10 + d;
    const std::uint64_t max = negative ? std::uint64_t(1) << 31 : (std::uint64_t(1) << 31) - 1;
    if (p - first <= 18 && v <= max) {
        exact = true;
        value = negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
    }
    return p;
}

// integer(p, value, exact) for a decimal integer of up to seven digits,
// which always fits an int, read eight characters at a time; null when the
// text is anything else or too near `limit` (then the byte-wise matcher
// decides).
inline const char* shortInteger(const char* p, const char* limit, int& value) {
    const bool negative = *p == '-';
    p += negative;
    if (limit - p < 8) return nullptr;
    const std::uint64_t w = wide::load8(p);
    const int n = wide::leadingDigits(w);
    if (n == 0 || n == 8) return nullptr;
    if (!negative && *p == '0' && (p[1] | 0x20) == 'x') return nullptr; // hexadecimal
    const int v = static_cast<int>(wide::digitsValue(w, n));
    value = negative ? -v : v;
    return p + n;
}

// Skips blanks and newlines, counting the newlines.  Stops at anything else
// (a '#' and a NUL included).
inline const char* gap(const char* p, int& newlines) {
    for (std::uint8_t k; (k = classOf(*p)) & chars::kBlank; ++p) newlines += k >> 1;
    return p;
}

// How much of a skipped gap the fast paths take at once.  The text of a
// mapped file is all in memory, where a gap may go on for gigabytes; the
// rules skip the rest of a longer one line by line, and the scanner gives
// back the pages behind them as they go.
constexpr std::ptrdiff_t kGapReach = 1 << 20;

// The same, and whole comments too: a gap that is skipped, not kept in a
// token, may take each comment up to its newline.  Stops at a '#' whose
// comment meets a NUL first (the end of the buffered text, or a NUL byte,
// which belongs to the comment): the rules take it from there.  Stops, at a
// blank, a newline or a '#', once kGapReach or more have been skipped.
inline const char* leadingGap(const char* p, int& newlines) {
    const char* const first = p;
    for (;;) {
        std::ptrdiff_t budget = kGapReach - (p - first);
        for (std::uint8_t k; budget > 0 && ((k = classOf(*p)) & chars::kBlank); ++p, --budget) newlines += k >> 1;
        if (*p != '#' || budget <= 0) return p;
        const char* const eol = std::strchr(p, '\n');
        if (!eol) return p;
        p = eol;
    }
}

// leadingGap for the gap before a list element, where the two gaps that
// separate the elements of mesh files, ", " and ",\n", are taken whole first.
inline const char* elementGap(const char* p, int& newlines) {
    if (p[0] == ',' && (p[1] == ' ' || p[1] == '\n') && !isGapChar(p[2]) && p[2] != '#') {
        newlines += p[1] == '\n';
        return p + 2;
    }
    return leadingGap(p, newlines);
}

// A number, or a group of two to four numbers, under NORMAL at p (not a gap
// character): the longest match among the group, integer and number rules.
// The groups are greedy chains, as in the lists; a lone number is an integer
// when the integer rule matches it whole (that rule is listed first), else
// a float.  False when the rules must decide: hexadecimal, a comment right
// after a number or inside the group, or a NUL where the text might go on.
inline bool matchNormalNumber(const char* p, ListMatch& m) {
    if (p[0] == '0' && (p[1] | 0x20) == 'x') return false;
    const char* end = number(p);
    if (!end) return false;
    int count = 1, inner = 0;
    while (count < 4 && isGapChar(*end)) {
        int newlines = inner;
        const char* const next = gap(end, newlines);
        const char c = *next;
        if (c == '#' || c == '\0') return false;
        const char* const after = number(next);
        if (!after) {
            // Either no number starts there, or one might after more text.
            if (chars::isNumberStart(c)) return false;
            break;
        }
        end = after;
        inner = newlines;
        ++count;
    }
    // A comment right after a number is a gap too, which may lead to one
    // more number of the group.
    if (*end == '\0' || *end == '#') return false;
    m.start = p;
    m.end = end;
    m.tokenNewlines = inner;
    switch (count) {
    case 1: m.code = integer(p) == end ? tok::TC_Int32 : tok::TC_Float; break;
    case 2: m.code = tok::TC_Vec2f; break;
    case 3: m.code = tok::TC_Vec3f; break;
    default: m.code = tok::TC_Rotation; break;
    }
    return true;
}

// The characters of a word.
inline bool isWordStart(char ch) { return chars::isWordStart(ch); }
inline bool isWordChar(char ch) { return chars::isWordChar(ch); }

} // namespace fastlist

// Tries to match the next element of a list of `kind` at `p`, where the
// buffered text ends with a NUL.  True with `m` filled in when the generated
// rules would return exactly that token; false when they must decide (then
// nothing is consumed).
//
// With a `limit` (one past the last character that may be read), short
// decimal integers are read eight characters at a time; a run of elements
// stops where that cannot be done.
template <ListKind kind>
inline bool matchListElement(const char* p, ListMatch& m, const char* limit = nullptr) {
    using namespace fastlist;
    constexpr int count = kind == ListKind::Vec2       ? 2
                          : kind == ListKind::Vec3     ? 3
                          : kind == ListKind::Rotation ? 4
                                                       : 1;
    static_assert(valueShape(fieldtype::MFVec2f).size == 2 && valueShape(fieldtype::MFVec3f).size == 3 &&
                      valueShape(fieldtype::MFColor).size == 3 && valueShape(fieldtype::MFRotation).size == 4,
                  "the groups of vrml.l (group2 ... group4) are the field types' value sizes");
    constexpr int32_t code = kind == ListKind::Int32      ? tok::TC_Int32
                             : kind == ListKind::Float    ? tok::TC_Float
                             : kind == ListKind::Vec2     ? tok::TC_Vec2f
                             : kind == ListKind::Vec3     ? tok::TC_Vec3f
                                                          : tok::TC_Rotation;
    int gapNewlines = 0;
    const char* const start = elementGap(p, gapNewlines);
    if (start - p >= kGapReach) return false; // a long gap: the rules skip it
    const char* end;
    int inner = 0;
    if (*start == ']') {
        // "]" stands alone, whatever follows it.
        m.start = start;
        m.end = start + 1;
        m.gapNewlines = gapNewlines;
        m.tokenNewlines = 0;
        m.code = tok::TC_CloseBracket;
        return true;
    }
    if (kind == ListKind::Int32 && limit) {
        end = shortInteger(start, limit, m.intValue);
        if (!end) return false;
        m.hasIntValue = true;
    } else if (kind == ListKind::Int32) {
        end = integer(start, m.intValue, m.hasIntValue);
        if (!end) return false;
    } else {
        end = number(start);
        if (!end) return false;
        for (int i = 1; i < count; ++i) {
            // The number before must end at a gap character, and the gap must
            // lead to the next number.
            if (!isGapChar(*end)) return false;
            end = number(gap(end, inner));
            if (!end) return false;
        }
    }
    // A NUL right after the token may be the end of the buffered text, where
    // the number could go on ("1." and "5" in two blocks).
    if (*end == '\0') return false;
    m.start = start;
    m.end = end;
    m.gapNewlines = gapNewlines;
    m.tokenNewlines = inner;
    m.code = code;
    return true;
}

// matchListElement<Vec3> for the layout of mesh exporters, "x y z" with
// plain decimals (wide::shortDecimal) and blanks or tabs between them, which
// also gives the three values as the point conversion reads them.  False
// when the element is anything else, a "]" included; then the general
// matcher decides, with nothing consumed.  Characters up to `limit` may be
// read.
inline bool matchPlainVec3(const char* p, const char* limit, ListMatch& m, double value[3]) {
    int gapNewlines = 0;
    const char* const start = fastlist::elementGap(p, gapNewlines);
    if (start - p >= fastlist::kGapReach) return false;
    const char* q = start;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*q != ' ' && *q != '\t') return false;
            while (*++q == ' ' || *q == '\t') {
            }
        }
        if (limit - q < wide::kShortDecimalReach) return false;
        q = wide::shortDecimal(q, &value[i]);
        if (!q) return false;
    }
    // After the group: as in matchListElement (a digit cannot follow, or the
    // last number would have been longer).
    if (*q == '\0') return false;
    m.start = start;
    m.end = q;
    m.gapNewlines = gapNewlines;
    m.tokenNewlines = 0;
    m.code = tok::TC_Vec3f;
    return true;
}

// One element of a run of a list of `kind` (ElementRun.h) at p, as the
// scanner's runs and the list threads take it: a Vec3 in the exporters'
// layout with its values, anything else as matchListElement matches it.
// False at the "]" and at anything the fast path leaves to the rules.
template <ListKind kind>
inline bool matchRunElement(const char* p, const char* limit, ListMatch& m, bool& hasPoint, double point[3]) {
    if (kind == ListKind::Vec3) {
        hasPoint = matchPlainVec3(p, limit, m, point);
        if (!hasPoint && !matchListElement<kind>(p, m, limit)) return false;
    } else if (!matchListElement<kind>(p, m, limit)) {
        return false;
    }
    return m.code != tok::TC_CloseBracket;
}

// The same with the kind chosen at run time (tests).
inline bool matchListElement(ListKind kind, const char* p, ListMatch& m) {
    switch (kind) {
    case ListKind::Float: return matchListElement<ListKind::Float>(p, m);
    case ListKind::Int32: return matchListElement<ListKind::Int32>(p, m);
    case ListKind::Vec2: return matchListElement<ListKind::Vec2>(p, m);
    case ListKind::Vec3: return matchListElement<ListKind::Vec3>(p, m);
    case ListKind::Rotation: return matchListElement<ListKind::Rotation>(p, m);
    }
    return false;
}

} // namespace hpsvrml
