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

// The builder has copied `text`, the value just sent: when it is the lent
// text and long, its whole pages go back to the system (the text then reads
// as zeros; nobody reads it again).  Does nothing otherwise.
void releaseValueText(const char* text);

// Lends a text for the life of the object: withdrawn however fieldValue
// ends (running out of memory throws through it), so that no later release
// can reach memory the scanner has reused.
class LentValueText {
public:
    LentValueText(char* text, std::size_t length) { lendValueText(text, length); }
    ~LentValueText() { withdrawValueText(); }
    LentValueText(const LentValueText&) = delete;
    LentValueText& operator=(const LentValueText&) = delete;
};

} // namespace hpsvrml
