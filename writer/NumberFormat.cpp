// Locale-free number text for the VRML writer (see NumberFormat.h).
//
// std::to_chars is defined to format as printf does in the "C" locale, and it
// neither allocates nor consults any locale, which is both the correctness and
// the speed argument for it over a stream or snprintf.
#include "writer/NumberFormat.h"

#include <charconv>

namespace hpsvrml {

char* formatDouble(char* out, double value) {
    // General format with six significant digits is the stream default; the
    // buffer is large enough for every double, so the call cannot fail.
    return std::to_chars(out, out + kNumberTextMax, value, std::chars_format::general, 6).ptr;
}

char* formatInt(char* out, int value) {
    return std::to_chars(out, out + kNumberTextMax, value).ptr;
}

} // namespace hpsvrml
