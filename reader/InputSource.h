// Where the scanner's characters come from.
//
// The read entry opens the file and wraps it; the scanner pulls blocks with
// read().  A read failure (an I/O error, damaged compressed data) is not an
// end of input: the source remembers it, and the parse driver turns it into a
// syntax error instead of accepting a scene built from part of a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace hpsvrml {

class InputSource {
public:
    // Reads from `file`, which stays open and owned by the caller.
    explicit InputSource(std::FILE* file);
    // Reads from memory (tests, fuzzing); the bytes must outlive the source.
    InputSource(const char* data, std::size_t size);
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;
    ~InputSource();

    // Copies up to `max` bytes into `buf`; returns how many, 0 at the end of
    // input or after a failure.
    std::size_t read(char* buf, std::size_t max);

    bool failed() const { return !failure_.empty(); }
    // Why the input ended early ("" when it did not).
    const char* failureMessage() const { return failure_.c_str(); }

private:
    std::FILE* file_ = nullptr;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::string failure_;
};

} // namespace hpsvrml
