// One output line at a time, for the VRML writer (see LineWriter.h).
#include "writer/LineWriter.h"

#include <ostream>

#include "writer/NumberFormat.h"

namespace hpsvrml {

int indentLevel = 0;

namespace {
constexpr char kIndentStep[] = "    ";
constexpr std::size_t kIndentStepSize = sizeof kIndentStep - 1;
} // namespace

LineWriter::LineWriter(std::ostream& out) : out_(out) {
    buf_.reserve(256);
}

LineWriter& LineWriter::begin() {
    const std::size_t steps = indentLevel > 0 ? static_cast<std::size_t>(indentLevel) : 0;
    buf_.assign(steps * kIndentStepSize, ' ');
    return *this;
}

LineWriter& LineWriter::beginUnindented() {
    buf_.clear();
    return *this;
}

LineWriter& LineWriter::number(double v) {
    char tmp[kNumberTextMax];
    buf_.append(tmp, formatDouble(tmp, v));
    return *this;
}

LineWriter& LineWriter::integer(int v) {
    char tmp[kNumberTextMax];
    buf_.append(tmp, formatInt(tmp, v));
    return *this;
}

LineWriter& LineWriter::point(const hpsPoint& p) {
    char tmp[3 * kNumberTextMax + 2];
    char* end = formatDouble(tmp, p.x);
    *end++ = ' ';
    end = formatDouble(end, p.y);
    *end++ = ' ';
    end = formatDouble(end, p.z);
    buf_.append(tmp, end);
    return *this;
}

LineWriter& LineWriter::listVector(const hpsPoint& p) {
    char tmp[3 * kNumberTextMax + 5];
    char* end = formatDouble(tmp, p.x);
    *end++ = ',';
    *end++ = ' ';
    end = formatDouble(end, p.y);
    *end++ = ',';
    *end++ = ' ';
    end = formatDouble(end, p.z);
    *end++ = ',';
    buf_.append(tmp, end);
    return *this;
}

void LineWriter::end() {
    if (!ok_) return;
    buf_.push_back('\n');
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    out_.flush();
    ok_ = static_cast<bool>(out_);
}

} // namespace hpsvrml
