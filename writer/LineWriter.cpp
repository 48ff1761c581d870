// The VRML writer's buffered output (see LineWriter.h).
#include "writer/LineWriter.h"

#include <cmath>
#include <ostream>
#include <streambuf>

#include "base/FileReplacement.h"
#include "writer/NumberFormat.h"

namespace hpsvrml {

int indentLevel = 0;

namespace {
// Room beyond a full block, so that the line which fills it needs no growth
// (lines of the templates are far shorter; deeper indentation grows it).
constexpr std::size_t kLineSlack = 4096;
} // namespace

LineWriter::LineWriter(std::ostream& out) : stream_(&out), flushAt_(1) {
    buf_.resize(256);
}

LineWriter::LineWriter(int fd) : fd_(fd), flushAt_(kFileBlockSize) {
    buf_.resize(kFileBlockSize + kLineSlack);
}

const char LineWriter::kBlanks[kBlanksMax + 1] = "                "
                                                 "                "
                                                 "                "
                                                 "                ";

void LineWriter::grow(std::size_t needed) {
    buf_.resize(needed > 2 * buf_.size() ? needed : 2 * buf_.size());
}

// Lines nested deeper than kBlanks reaches, one blank at a time.
LineWriter& LineWriter::beginDeep(std::size_t blanks) {
    std::memset(room(blanks), ' ', blanks);
    used_ += blanks;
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

bool LineWriter::finish() {
    if (used_ > 0) flush();
    return ok();
}

// A failed destination takes nothing more: the lines are dropped, so the
// buffer does not grow while the walk winds down.
void LineWriter::flush() {
    const std::size_t n = used_;
    used_ = 0;
    if (!ok_) return;
    if (!stream_) {
        // However many write(2) calls the system needs (a signal, a partial
        // write).
        if (!writeAll(fd_, buf_.data(), n)) ok_ = false;
        return;
    }
    // What write() and flush() do, less their sentries.
    std::streambuf* sb = stream_->rdbuf();
    const std::streamsize length = static_cast<std::streamsize>(n);
    if (!sb || sb->sputn(buf_.data(), length) != length || sb->pubsync() == -1) {
        stream_->setstate(std::ios::badbit);
        ok_ = false;
    }
}

} // namespace hpsvrml
