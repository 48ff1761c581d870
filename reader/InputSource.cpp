// Plain byte sources for the scanner: a stdio stream or a memory block.
#include "reader/InputSource.h"

#include <cstring>

namespace hpsvrml {

InputSource::InputSource(std::FILE* file) : file_(file) {}

InputSource::InputSource(const char* data, std::size_t size) : data_(data), size_(size) {}

InputSource::~InputSource() = default;

std::size_t InputSource::read(char* buf, std::size_t max) {
    if (failed() || max == 0) return 0;
    if (file_) {
        const std::size_t n = std::fread(buf, 1, max, file_);
        if (n == 0 && std::ferror(file_)) failure_ = "read error";
        return n;
    }
    const std::size_t left = size_ - pos_;
    const std::size_t n = left < max ? left : max;
    if (n) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return n;
}

} // namespace hpsvrml
