// One output line at a time, for the VRML writer.
//
// A line is assembled in a reused buffer (indentation, text pieces, numbers)
// and handed to the stream in one write followed by a flush, so the stream's
// formatting machinery is never involved and a reader of a half-written file
// always sees whole lines.  The buffer only grows, so once it has reached the
// longest line no further allocation happens.
#pragma once

#include <hpsHAPTOS.h>

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>

namespace hpsvrml {

// The writer's indentation, in steps of four blanks: process-wide, 0 at load.
// Every block a template opens it closes again, so a complete write leaves it
// where it found it.
extern int indentLevel;

class LineWriter {
public:
    explicit LineWriter(std::ostream& out);

    // Starts a line indented by indentLevel steps.
    LineWriter& begin();
    // Starts a line without indentation (the header).
    LineWriter& beginUnindented() {
        used_ = 0;
        return *this;
    }

    LineWriter& text(const char* s) {
        const std::size_t n = std::strlen(s);
        std::memcpy(room(n), s, n);
        used_ += n;
        return *this;
    }
    LineWriter& number(double v);
    LineWriter& integer(int v);
    // x, y and z separated by single blanks: the host's text form of a point.
    LineWriter& point(const hpsPoint& p);
    // x, ", ", y, ", ", z, "," as in a vector or point list of a face set.
    LineWriter& listVector(const hpsPoint& p);

    // Ends the line: newline, one write, one flush.
    void end();

    // False once the stream has failed; later lines are then dropped.
    bool ok() const { return ok_; }

private:
    // Space for n more characters at the end of the line.
    char* room(std::size_t n) {
        if (used_ + n > buf_.size()) grow(used_ + n);
        return &buf_[used_];
    }
    void grow(std::size_t needed);

    std::ostream& out_;
    std::string buf_; // its size is the capacity; used_ is the line's length
    std::size_t used_ = 0;
    bool ok_ = true;
};

} // namespace hpsvrml
