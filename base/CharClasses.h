// The classes of VRML characters, in one table of the 256 byte values.
//
// The scanner's rules (scanner/vrml.l), its hand-written fast paths and list
// threads (scanner/ListFastPath.h), and the prototype expansion's own reading
// of a file (expand/ExpandTokens.cpp) all split text at the same characters.
// The C++ among them ask this table; flex cannot read it, so a scanner test
// scans every byte value with the rules alone and checks each class it shows
// against the table (tests/scanner/char_class_test.cpp).
//
// What each class is for, and its name in vrml.l:
//   blank      space, tab, CR and the comma, which separates values like a
//              space ({blank})
//   newline    '\n', a gap that also counts a line
//   word start may begin a VRML identifier: any printable ASCII character
//              but the digits and " # ' + , - . [ \ ] { } ({idstart})
//   word char  may follow in one: a word start, a digit, "+" or "-" ({idchar})
//   number start  may begin a number: a digit, a sign or a point ({number})
//   digit      0 to 9
//   delimiter  ends any run of other characters whatever it follows: "#"
//              opens a comment, '"' a string, and the four brackets stand
//              alone
//   high       0x80 and up: UTF-8, at home in comments, strings and names
//              ({high}); every other byte but the newline is {char7}
//
// The gap loops count newlines without a branch: a gap character's class is
// exactly kBlank (1) or kNewline (3), so bit 0 marks the gap and the class
// shifted right once is its newline count (static_asserts below hold it).
#pragma once

#include <cstdint>

namespace hpsvrml {
namespace chars {

enum : std::uint8_t {
    kOther = 0,
    kBlank = 1,          // space, tab, CR, comma
    kNewline = 3,        // '\n': a blank that counts a line
    kWordChar = 4,       // may follow in a word
    kWordStart = 8,      // may begin a word
    kNumberStart = 16,   // may begin a number
    kDigit = 32,         // 0 to 9
    kDelimiter = 64,     // # " { } [ ]
    kHigh = 128,         // 0x80 and up
};

struct ClassTable {
    std::uint8_t c[256];
    constexpr ClassTable() : c() {
        for (int ch = 0x21; ch < 0x7f; ++ch) c[ch] = kWordChar | kWordStart;
        for (const char ch : "\"#'+,-.[\\]{}0123456789")
            if (ch) c[static_cast<unsigned char>(ch)] = kOther;
        for (int ch = '0'; ch <= '9'; ++ch) c[ch] = kWordChar | kNumberStart | kDigit;
        c[static_cast<unsigned char>('+')] = kWordChar | kNumberStart;
        c[static_cast<unsigned char>('-')] = kWordChar | kNumberStart;
        c[static_cast<unsigned char>('.')] = kNumberStart;
        for (const char ch : "#\"{}[]")
            if (ch) c[static_cast<unsigned char>(ch)] = kDelimiter;
        for (const char ch : " \t\r,")
            if (ch) c[static_cast<unsigned char>(ch)] = kBlank;
        c[static_cast<unsigned char>('\n')] = kNewline;
        for (int ch = 0x80; ch < 0x100; ++ch) c[ch] = kHigh;
    }
};

inline constexpr ClassTable kClasses{};

constexpr std::uint8_t classOf(char ch) { return kClasses.c[static_cast<unsigned char>(ch)]; }

// A blank or a newline: what separates tokens besides comments.
constexpr bool isGap(char ch) { return classOf(ch) & kBlank; }
constexpr bool isWordStart(char ch) { return classOf(ch) & kWordStart; }
constexpr bool isWordChar(char ch) { return classOf(ch) & kWordChar; }
constexpr bool isNumberStart(char ch) { return classOf(ch) & kNumberStart; }
constexpr bool isHigh(char ch) { return classOf(ch) & kHigh; }
// Where a run of characters that are neither gap nor delimiter ends: the
// expansion stage's words are such runs.
constexpr bool endsRun(char ch) { return classOf(ch) & (kBlank | kDelimiter); }

// The digit tests as arithmetic, which the number loops run faster than a
// lookup; the digits are the table's (checked below).
constexpr bool isDigit(char ch) { return static_cast<unsigned>(ch - '0') < 10u; }
constexpr bool isHexDigit(char ch) { return isDigit(ch) || static_cast<unsigned>((ch | 0x20) - 'a') < 6u; }

namespace check {

constexpr bool gapsCountTheirNewlines() {
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t k = kClasses.c[b];
        if ((k & kBlank) && k != kBlank && k != kNewline) return false;
        if ((k >> 1) != (b == '\n') && (k & kBlank)) return false;
    }
    return true;
}

constexpr bool digitsAreTheTables() {
    for (int b = 0; b < 256; ++b)
        if (isDigit(static_cast<char>(b)) != ((kClasses.c[b] & kDigit) != 0)) return false;
    return true;
}

} // namespace check

static_assert(check::gapsCountTheirNewlines(), "a gap character's class is kBlank or kNewline alone");
static_assert(check::digitsAreTheTables(), "isDigit and the table agree");

} // namespace chars
} // namespace hpsvrml
