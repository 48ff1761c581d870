// One output line at a time, for the VRML writer.
//
// A line is assembled in a reused buffer (indentation, text pieces, numbers)
// and handed to its destination whole, so no stream formatting machinery is
// involved and a reader of a half-written file always sees whole lines.  A
// file gets each line as one write(2) on its descriptor: with no buffer in
// between, that write is the line's flush, and it is all a line costs beyond
// its formatting (a buffered stream that is flushed per line spends as much
// again in its own layers).  An iostream (the tests' destination) gets one
// write followed by a flush.  The buffer only grows, so once it has reached the
// longest line no further allocation happens; and it keeps the indentation of
// the line before, since most lines share the level of the one before them.
#pragma once

#include <hpsHAPTOS.h>

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace hpsvrml {

// The writer's indentation, in steps of four blanks: process-wide, 0 at load.
// Every block a template opens it closes again, so a complete write leaves it
// where it found it.
extern int indentLevel;

class LineWriter {
public:
    explicit LineWriter(std::ostream& out);
    // A file open for writing, by its descriptor (not closed here).
    explicit LineWriter(int fd);

    // Starts a line indented by indentLevel steps.
    LineWriter& begin();
    // Starts a line without indentation (the header).
    LineWriter& beginUnindented() {
        used_ = 0;
        blanks_ = 0;
        return *this;
    }

    LineWriter& text(const char* s) { return text(std::string_view(s)); }
    LineWriter& text(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
        return *this;
    }
    LineWriter& number(double v);
    // x, y and z separated by single blanks: the host's text form of a point.
    LineWriter& point(const hpsPoint& p);
    // x, ", ", y, ", ", z, "," as in a vector or point list of a face set.
    LineWriter& listVector(const hpsPoint& p);
    // a, ", ", b, ", ", c, ", -1," as in the index lists of a face set.
    LineWriter& faceIndices(int a, int b, int c);

    // Ends the line: newline, then the line goes out in one write.
    void end();

    // False once a write has failed, or once a number was infinite or NaN,
    // which no reader reads back; later lines are then dropped.
    bool ok() const { return ok_ && finite_; }

private:
    // Space for n more characters at the end of the line.
    char* room(std::size_t n) {
        if (used_ + n > buf_.size()) grow(used_ + n);
        return &buf_[used_];
    }
    void grow(std::size_t needed);

    void writeToFile();

    std::ostream* stream_ = nullptr; // null when writing to fd_
    int fd_ = -1;
    std::string buf_; // its size is the capacity; used_ is the line's length
    std::size_t used_ = 0;
    // How many blanks the buffer starts with from the last begin(): text
    // goes after them, so the next line at the same level reuses them.
    std::size_t blanks_ = 0;
    bool ok_ = true;
    bool finite_ = true;
};

} // namespace hpsvrml
