// Value conversions: the text of one VRML value token into ints, doubles,
// points, rotations and flags.
//
// The numbers are read by the rules of the C library's "%d" and "%lf" scanf
// conversions in the "C" locale, character for character, because that is
// what decides which texts a VRML file may hold (a comma between the numbers
// of one SFVec3f stops the read; "0x1F" is the integer 0 but the double 31;
// "1e 2 3" is three numbers).  They are implemented here without scanf and
// without strtod on the common path: nothing depends on the process locale,
// nothing copies the text, and decimal numbers are correctly rounded through
// std::from_chars.
//
// Every to* function returns 0 on success and 1 on failure, and writes its
// outputs only on success.
#pragma once

#include <hpsHAPTOS.h>

namespace hpsvrml {

// One integer as "%d" reads it: white space skipped, an optional sign, then
// decimal digits.  A value outside int's range is a failure, not a wrapped
// value.  Returns the end of the consumed text, or null when nothing was read.
const char* scanInt(const char* p, int* out);

// One number as "%lf" reads it: white space skipped, an optional sign, then
// a decimal number with optional exponent, a hexadecimal float ("0x1.8p3"),
// "inf", "infinity" or "nan" (letters in any case).  The consumed text may
// run past the number that is converted, exactly as scanf consumes it: "1e"
// consumes both characters and gives 1.  Returns the end of the consumed
// text, or null when no number can be read.
const char* scanDouble(const char* p, double* out);

int toInt(int* out, const char* text);
int toDouble(double* out, const char* text);
// Three numbers as "%lf %lf %lf" reads them, into x, y and z.
int toVec3(hpsPoint* out, const char* text);
// Four numbers: the axis x, y, z, then the angle.
int toRotation(hpsPoint* axis, double* angle, const char* text);
// The whole text is "true" (1) or "false" (0), letters in any case.
int toBool(int* out, const char* text);

} // namespace hpsvrml
