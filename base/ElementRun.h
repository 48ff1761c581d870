// Runs of number-list elements, matched by the scanner in one pass and handed
// on together.
//
// The point and index lists of a mesh are millions of elements, each of which
// would otherwise make its own trip scanner -> parser -> event entry point ->
// builder.  Inside an open list that trip is fixed (see nextParserToken), so
// the parse driver asks the scanner for a run of elements instead (see
// scanElementRun in scanner/Scanner.h), offers it to the builder, and tells
// the scanner how many were taken: the scanner then
// stands exactly where it would stand after returning those elements one by
// one (same last token, same line).  Whatever is not taken is scanned again
// the ordinary way, so a run never changes what a read does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hpsvrml {

struct ElementRun {
    static constexpr std::size_t kCapacity = 256;

    int32_t listType = 0; // TC_MFInt32, TC_MFVec3f, TC_MFVec2f or TC_MFRotation
    std::size_t count = 0;
    // First character of each element in the scanner's buffer.  The text is
    // not terminated: it ends where its number (or group) ends, at a blank,
    // a newline or a "]", which is where the conversions stop too.
    const char* text[kCapacity];
    // TC_MFInt32: each element's value (only decimal integers of up to seven
    // digits make runs: "%d" reads them without fail).
    int value[kCapacity];
    // TC_MFVec3f: whether the element is written the way mesh exporters
    // write points (plain decimals, blanks between them), and then its three
    // values as the point conversion reads them; other elements are
    // converted from their text.
    bool hasPoint[kCapacity];
    double point[kCapacity][3];
    // Line on which each element begins.
    int line[kCapacity];
    // One past the last character of the buffer that may be read: the texts
    // may be read eight characters at a time up to here (WideDigits.h).
    const char* limit = nullptr;

    // The scanner's own bookkeeping, for putting itself after element i.
    const char* end[kCapacity];
    int innerNewlines[kCapacity];
};

} // namespace hpsvrml
