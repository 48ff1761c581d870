// The VRML writer's output, assembled line by line in one buffer.
//
// A line is put together in place (indentation, text pieces, numbers), so no
// stream formatting machinery is involved.  A file descriptor gets the text
// in large blocks: lines gather until about a megabyte is buffered and then
// go out in one write(2), and finish() writes the rest; a write per line
// would cost more in system calls than all the formatting.  An iostream (the
// tests' destination) gets each line as it ends, followed by a flush, so a
// test sees every finished line at once.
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
constexpr std::size_t kIndentStepSize = 4; // blanks per level

// A file gets its text in blocks of this size, each ending with the line that
// filled it (the last one holds what remains): large enough that the system
// calls cost next to nothing, small enough to stay in the cache.
constexpr std::size_t kFileBlockSize = std::size_t{1} << 20;

class LineWriter {
public:
    // Each line to `out` as soon as it ends.
    explicit LineWriter(std::ostream& out);
    // A file open for writing, by its descriptor (not closed here); the text
    // reaches it in blocks, the last one at finish().
    explicit LineWriter(int fd);

    // Starts a line indented by indentLevel steps.  The blanks of the usual
    // levels are one fixed-size copy.
    LineWriter& begin() {
        const std::size_t blanks =
            indentLevel > 0 ? static_cast<std::size_t>(indentLevel) * kIndentStepSize : 0;
        if (blanks > kBlanksMax) return beginDeep(blanks);
        std::memcpy(room(kBlanksMax), kBlanks, kBlanksMax);
        used_ += blanks;
        return *this;
    }
    // Starts a line without indentation (the header).
    LineWriter& beginUnindented() { return *this; }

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

    // Ends the line with a newline; the buffer goes out once it is full
    // (for a stream: at once).
    void end() {
        *room(1) = '\n';
        ++used_;
        if (used_ >= flushAt_) flush();
    }

    // Writes what is still buffered; true when every line made it (ok()).
    bool finish();

    // False once a write has failed, or once a number was infinite or NaN,
    // which no reader reads back; after a failed write later lines are
    // dropped.
    bool ok() const { return ok_ && finite_; }

private:
    static constexpr std::size_t kBlanksMax = 64;
    static const char kBlanks[kBlanksMax + 1]; // kBlanksMax blanks
    LineWriter& beginDeep(std::size_t blanks);

    // Space for n more characters at the end of the line.
    char* room(std::size_t n) {
        if (used_ + n > buf_.size()) grow(used_ + n);
        return &buf_[used_];
    }
    void grow(std::size_t needed);

    // Hands the buffered lines to the destination and empties the buffer.
    void flush();

    std::ostream* stream_ = nullptr; // null when writing to fd_
    int fd_ = -1;
    std::string buf_; // its size is the capacity; used_ is what is buffered
    std::size_t used_ = 0;
    std::size_t flushAt_; // buffered bytes that make end() flush
    bool ok_ = true;
    bool finite_ = true;
};

} // namespace hpsvrml
