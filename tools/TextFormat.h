// Number and text formatting for the hpsvrml program.
//
// Everything the program prints goes through these helpers so that numbers
// look the same under every locale (std::to_chars and std::from_chars never
// consult it) and so that text taken from a VRML file cannot break the line
// structure of the output or the XML of a rendered picture.
#pragma once

#include <string>

namespace hpscli {

// Appends `v` in general format with at most `digits` significant digits,
// like printf's "%g": 1.5, 0.333333, 1e+20.  Negative zero prints as 0.
void appendNumber(std::string& out, double v, int digits = 6);
std::string number(double v, int digits = 6);

// Appends `v` with at most `decimals` digits after the point and no trailing
// zeros ("12.5", "3", "-0.25"); used for picture coordinates.
void appendFixed(std::string& out, double v, int decimals);

// Appends "x y z".
void appendTriple(std::string& out, double x, double y, double z);

// "1 file", "2 files", "3 meshes".
std::string plural(long long n, const char* word);

// Reads a whole decimal int (no sign other than '-', no trailing text).
bool parseInt(const std::string& text, int& out);

// Text from a file made printable on one line: control bytes become
// "\xNN", and it is cut to `maxBytes` with "..." when longer.
std::string printable(const char* text, std::size_t maxBytes = 80);

// Escapes &, <, >, " and ' for XML and replaces every byte that is not part
// of well-formed UTF-8 (and every control character) with '?'.
std::string xmlText(const std::string& text);

} // namespace hpscli
