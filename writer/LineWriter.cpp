// One output line at a time, for the VRML writer (see LineWriter.h).
#include "writer/LineWriter.h"

#include <ostream>
#include <streambuf>

#include "writer/NumberFormat.h"

namespace hpsvrml {

int indentLevel = 0;

namespace {
constexpr std::size_t kIndentStepSize = 4;
} // namespace

LineWriter::LineWriter(std::ostream& out) : out_(out) {
    buf_.resize(256);
}

void LineWriter::grow(std::size_t needed) {
    buf_.resize(needed > 2 * buf_.size() ? needed : 2 * buf_.size());
}

LineWriter& LineWriter::begin() {
    const std::size_t blanks =
        (indentLevel > 0 ? static_cast<std::size_t>(indentLevel) : 0) * kIndentStepSize;
    used_ = 0;
    std::memset(room(blanks), ' ', blanks);
    used_ = blanks;
    return *this;
}

LineWriter& LineWriter::number(double v) {
    char* start = room(kNumberTextMax);
    used_ += static_cast<std::size_t>(formatDouble(start, v) - start);
    return *this;
}

LineWriter& LineWriter::integer(int v) {
    char* start = room(kNumberTextMax);
    used_ += static_cast<std::size_t>(formatInt(start, v) - start);
    return *this;
}

LineWriter& LineWriter::point(const hpsPoint& p) {
    char* start = room(3 * kNumberTextMax + 2);
    char* end = formatDouble(start, p.x);
    *end++ = ' ';
    end = formatDouble(end, p.y);
    *end++ = ' ';
    end = formatDouble(end, p.z);
    used_ += static_cast<std::size_t>(end - start);
    return *this;
}

LineWriter& LineWriter::listVector(const hpsPoint& p) {
    char* start = room(3 * kNumberTextMax + 5);
    char* end = formatDouble(start, p.x);
    *end++ = ',';
    *end++ = ' ';
    end = formatDouble(end, p.y);
    *end++ = ',';
    *end++ = ' ';
    end = formatDouble(end, p.z);
    *end++ = ',';
    used_ += static_cast<std::size_t>(end - start);
    return *this;
}

void LineWriter::end() {
    if (!ok_) return;
    *room(1) = '\n';
    ++used_;
    // What write() and flush() do, less their sentries: the line goes to the
    // stream buffer whole and is pushed to the file at once.
    std::streambuf* sb = out_.rdbuf();
    const std::streamsize n = static_cast<std::streamsize>(used_);
    if (!sb || sb->sputn(buf_.data(), n) != n || sb->pubsync() == -1) {
        out_.setstate(std::ios::badbit);
        ok_ = false;
    }
}

} // namespace hpsvrml
