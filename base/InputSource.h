// Where the scanner's characters come from.
//
// The read entry opens the file and wraps it; the scanner pulls blocks with
// read().  VRML worlds are often shipped gzip-compressed, under any file name,
// so the source looks at the first two bytes and, when they are the gzip
// magic, serves the inflated text instead; the scanner never knows.  A read
// failure (an I/O error, damaged compressed data) is not an end of input: the
// source remembers it, and the parse driver turns it into a syntax error
// instead of accepting a scene built from part of a file.
//
// A plain regular file may instead be mapped whole (mapWhole), so that the
// scanner matches it in place and a number list can be split between threads;
// the pages the scanner has left behind are given back as it goes
// (releaseBefore), so the file never becomes resident as a whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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

    // Before the first read(): maps a plain (not gzip) regular file whole,
    // copy-on-write, so that its text may be read and changed in place, and
    // returns it in `text` and `size`; two NUL bytes follow the text.  From
    // then on read() gives nothing.  False (the source unchanged, read() as
    // before) for a stream that is not a regular file read from its start, an
    // empty or compressed file, or when the mapping fails.  The file must not
    // shrink while it is mapped: its pages beyond the new end cannot be read.
    bool mapWhole(char*& text, std::size_t& size);
    // Before the first read(): maps the file as mapWhole does and looks for
    // `word` in it there, split between up to `threads` threads (the search
    // is bound by memory, which threads share out): 1 when it is there, 0
    // when not, -1 when the file cannot be mapped (the source unchanged).
    // The mapping stays: the next mapWhole gives it, so a read that follows
    // pays for the file's pages once; a read() instead lets it go and reads
    // the file from its start.  Never throws.
    int mapAndFind(std::string_view word, unsigned threads);
    // Gives back the memory of the mapped text before `p` (whole pages only);
    // that text may not be read again.
    void releaseBefore(const char* p);

private:
    class Inflater;

    // Raw bytes of the file or memory block, before any inflating.
    std::size_t readRaw(char* buf, std::size_t max);
    // First call only: reads the first block and decides plain or gzip.
    std::size_t readFirst(char* buf, std::size_t max);
    bool mapFile();
    void dropPremap();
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
    // mapWhole's region (the file and the page of NULs after it, if needed)
    // and how much of its start has been given back.
    char* mapped_ = nullptr;
    std::size_t mappedLength_ = 0;
    std::size_t mappedSize_ = 0; // the file's bytes at its start
    std::size_t released_ = 0;
    bool premapped_ = false; // mapped by mapAndFind, not yet taken by mapWhole
};

} // namespace hpsvrml
