// Where the read stands: the line of the token just returned, and the
// integer the scanner has already read from it.
//
// The scanner moves the position; the parser, the builder and the read entry
// only look at it, so none of them needs to know the scanner.  Like all of
// the reader's state it is process-wide: one read at a time.
#pragma once

#include <cstddef>

namespace hpsvrml {

struct ReadPosition {
    // Line on which the token just returned begins (from 1).
    int line = 1;
    // The integer list element returned last, when the scanner read it as a
    // decimal number that fits an int: its text (null otherwise) and value.
    const char* intText = nullptr;
    int intValue = 0;
};

extern ReadPosition gReadPosition;

// With prototypes expanded, the scanner reads text written for it, whose
// lines are not the file's: lines[k] is the file's line for its line k
// (size entries).  Null for every other read.  Kept apart from the position,
// which the scanner resets at the start of a parse.
struct LineMap {
    const int* lines = nullptr;
    std::size_t size = 0;
};

extern LineMap gLineMap;

inline int currentLine() {
    const int line = gReadPosition.line;
    if (!gLineMap.lines || line < 0 || static_cast<std::size_t>(line) >= gLineMap.size) return line;
    return gLineMap.lines[line];
}

// True, with the value that "%d" reads from `text`, when `text` is the text
// of the token just returned and the scanner has already read that token as
// a decimal integer: the conversion of a mesh's indices need not read their
// digits a second time.  False otherwise (the caller then converts the text).
inline bool scannedInt(const char* text, int* value) {
    if (!text || text != gReadPosition.intText) return false;
    *value = gReadPosition.intValue;
    return true;
}

} // namespace hpsvrml
