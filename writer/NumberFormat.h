// Locale-free number text for the VRML writer.
//
// Written files must read back the same on every machine, so numbers never
// go through the stream's locale: a global locale with a decimal comma (or
// digit grouping) would otherwise turn 1.5 into "1,5" and 1000 into "1.000".
// The text is exactly what a classic-locale `ostream << value` gives with the
// default flags and precision 6, i.e. printf's "%.6g" and "%d".
#pragma once

#include <cstddef>

namespace hpsvrml {

// Room for any formatted double or int, with some to spare.
constexpr std::size_t kNumberTextMax = 32;

// Writes the text of `value` at `out` (no terminator) and returns the end of
// the text.  `out` must have room for kNumberTextMax characters.
char* formatDouble(char* out, double value);
char* formatInt(char* out, int value);

} // namespace hpsvrml
