// One output line at a time, for the VRML writer (see LineWriter.h).
#include "writer/LineWriter.h"

#include <cmath>
#include <ostream>
#include <streambuf>

#include "base/FileReplacement.h"
#include "writer/NumberFormat.h"

namespace hpsvrml {

int indentLevel = 0;

namespace {
constexpr std::size_t kIndentStepSize = 4;
} // namespace

LineWriter::LineWriter(std::ostream& out) : stream_(&out) {
    buf_.resize(256);
}

LineWriter::LineWriter(int fd) : fd_(fd) {
    buf_.resize(256);
}

void LineWriter::grow(std::size_t needed) {
    buf_.resize(needed > 2 * buf_.size() ? needed : 2 * buf_.size());
}

LineWriter& LineWriter::begin() {
    const std::size_t blanks =
        (indentLevel > 0 ? static_cast<std::size_t>(indentLevel) : 0) * kIndentStepSize;
    if (blanks != blanks_) {
        used_ = 0;
        std::memset(room(blanks), ' ', blanks);
        blanks_ = blanks;
    }
    used_ = blanks;
    return *this;
}

LineWriter& LineWriter::number(double v) {
    finite_ &= std::isfinite(v);
    char* start = room(kNumberTextMax);
    used_ += static_cast<std::size_t>(formatDouble(start, v) - start);
    return *this;
}

LineWriter& LineWriter::point(const hpsPoint& p) {
    finite_ &= std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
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
    finite_ &= std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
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

LineWriter& LineWriter::faceIndices(int a, int b, int c) {
    char* start = room(3 * kNumberTextMax + 8);
    char* end = formatInt(start, a);
    std::memcpy(end, ", ", 2);
    end = formatInt(end + 2, b);
    std::memcpy(end, ", ", 2);
    end = formatInt(end + 2, c);
    std::memcpy(end, ", -1,", 5);
    used_ += static_cast<std::size_t>(end + 5 - start);
    return *this;
}

void LineWriter::end() {
    if (!ok_) return;
    *room(1) = '\n';
    ++used_;
    if (!stream_) {
        writeToFile();
        return;
    }
    // What write() and flush() do, less their sentries: the line goes to the
    // stream buffer whole and is pushed on at once.
    std::streambuf* sb = stream_->rdbuf();
    const std::streamsize n = static_cast<std::streamsize>(used_);
    if (!sb || sb->sputn(buf_.data(), n) != n || sb->pubsync() == -1) {
        stream_->setstate(std::ios::badbit);
        ok_ = false;
    }
}

// One write(2) for the line, unless the system takes only part of it or a
// signal interrupts it; then the rest follows.
void LineWriter::writeToFile() {
    if (!writeAll(fd_, buf_.data(), used_)) ok_ = false;
}

} // namespace hpsvrml
