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

    // Where the elements of a run are kept: in the run itself when the
    // scanner matched them, or where the list threads matched them (see
    // ListThreads.h), which the run then points into instead of copying.
    struct Elements {
        const char* text[kCapacity];
        int value[kCapacity];
        bool hasPoint[kCapacity];
        double point[kCapacity][3];
        int line[kCapacity];
        const char* end[kCapacity];
        int innerNewlines[kCapacity];
    };

    ElementRun() { pointAtOwn(); }
    ElementRun(const ElementRun&) = delete; // it points into itself
    ElementRun& operator=(const ElementRun&) = delete;

    int32_t listType = 0; // TC_MFInt32, TC_MFVec3f, TC_MFVec2f or TC_MFRotation
    std::size_t count = 0;
    // First character of each element in the scanner's buffer.  The text is
    // not terminated: it ends where its number (or group) ends, at a blank,
    // a newline or a "]", which is where the conversions stop too.
    const char* const* text;
    // TC_MFInt32: each element's value (only decimal integers of up to seven
    // digits make runs: "%d" reads them without fail).
    const int* value;
    // TC_MFVec3f: whether the element is written the way mesh exporters
    // write points (plain decimals, blanks between them), and then its three
    // values as the point conversion reads them; other elements are
    // converted from their text.
    const bool* hasPoint;
    const double (*point)[3];
    // Line on which each element begins: lineBase + line[i].
    int lineBase = 0;
    const int* line;
    // One past the last character of the buffer that may be read: the texts
    // may be read eight characters at a time up to here (WideDigits.h).
    const char* limit = nullptr;

    // The scanner's own bookkeeping, for putting itself after element i.
    const char* const* end;
    const int* innerNewlines;

    // The elements as kept in the run itself.
    Elements own;

    // Points the run at its own elements (pointAtOwn), or at elements kept
    // elsewhere whose lines are counted from `base` (viewOf).
    void pointAtOwn() {
        viewOf(own.text, own.value, own.hasPoint, own.point, own.line, 0, own.end, own.innerNewlines);
    }
    void viewOf(const char* const* texts, const int* values, const bool* hasPoints, const double (*points)[3],
                const int* lines, int base, const char* const* ends, const int* inner) {
        text = texts;
        value = values;
        hasPoint = hasPoints;
        point = points;
        line = lines;
        lineBase = base;
        end = ends;
        innerNewlines = inner;
    }
};

} // namespace hpsvrml
