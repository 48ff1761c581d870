// Where the scanner's characters come from.
//
// The read entry opens the file and wraps it; the scanner pulls blocks with
// read().  VRML worlds are often shipped gzip-compressed, under any file name,
// so the source looks at the first two bytes and, when they are the gzip
// magic, serves the inflated text instead; the scanner never knows.  A read
// failure (an I/O error, damaged compressed data) is not an end of input: the
// source remembers it, and the parse driver turns it into a syntax error
// instead of accepting a scene built from part of a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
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

    // Copies up to `max` bytes of text into `buf`; returns how many, 0 at the
    // end of input or after a failure.
    std::size_t read(char* buf, std::size_t max);

    // For a parse that stops before the end (a syntax error): inflates what
    // is left of compressed input, unseen, so that damage further on, which
    // only the trailer's CRC may reveal, still fails the source.  The source
    // is at its end afterwards.  Plain input is left alone.
    void checkRest();

    bool failed() const { return !failure_.empty(); }
    // Why the input ended early ("" when it did not).
    const char* failureMessage() const { return failure_.c_str(); }

    // True once the first bytes have shown gzip data (tests look at this).
    bool compressed() const { return inflater_ != nullptr; }

private:
    class Inflater;

    // Raw bytes of the file or memory block, before any inflating.
    std::size_t readRaw(char* buf, std::size_t max);
    // First call only: reads the first block and decides plain or gzip.
    std::size_t readFirst(char* buf, std::size_t max);
    void fail(const char* why);

    std::FILE* file_ = nullptr;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool started_ = false;
    // A first read shorter than the magic keeps its bytes here until served.
    unsigned char peek_[2] = {0, 0};
    std::size_t peekPos_ = 0;
    std::size_t peekLen_ = 0;
    std::unique_ptr<Inflater> inflater_;
    std::string failure_;
};

} // namespace hpsvrml
