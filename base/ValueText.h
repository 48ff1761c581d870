// The text of a long field value, lent by the parser to the builder.
//
// A long string value is passed on where it stands, in the scanner's buffer,
// instead of as a copy; once the builder has made its own copy (a WorldInfo
// title becoming the root's name), the buffer's pages under it are given back
// to the system, so that a string costs twice its length at the peak (the
// buffer, then the copy and the name the host makes of it) instead of four
// times.  Process-wide, like the rest of a read.
#pragma once

#include <cstddef>

namespace hpsvrml {

// The parser lends [text, text + length) for the value it is about to send,
// and withdraws it when fieldValue returns.
void lendValueText(char* text, std::size_t length);
void withdrawValueText();

// The builder has copied the value just sent: the whole pages of a long lent
// text go back to the system (the text then reads as zeros; nobody reads it
// again).  Does nothing for short texts or when nothing is lent.
void releaseValueText();

} // namespace hpsvrml
