// Writing a file so that a failed write leaves the old one as it was.
//
// A regular file (or a path that does not exist yet) is written to a new
// file beside it in the same directory, and that file is renamed over the
// target only once every byte is written, synced and closed; on failure it
// is removed.  A target that is no regular file (a terminal, a FIFO,
// /dev/full, standard output's /dev/stdout) cannot be replaced that way and
// is written directly, truncated first as before; so is a file in a directory
// that takes no new file.  A symbolic link is
// followed to the file it names, which is then replaced, not the link.
#pragma once

#include <cstddef>
#include <string>

namespace hpsvrml {

// All of [data, data + n) to `fd`, however many write(2) calls it takes (a
// signal, a partial write); false at the first failure.
bool writeAll(int fd, const char* data, std::size_t n);

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Discards a write that was not committed.
    ~FileReplacement();

    // Opens the descriptor to write into; false (errno set) when neither a
    // temporary file nor the target itself can be opened.
    bool open(const char* path);
    int fd() const { return fd_; }

    // All of [data, data + n), however many write(2) calls it takes.  False
    // once any write failed; later calls then write nothing.
    bool writeAll(const char* data, std::size_t n);

    // Ends the write: `written` says whether every byte made it.  Syncs,
    // closes and renames the temporary file over the target; on any failure
    // (or `written` false) removes it instead.  True when the target now
    // holds all of what was written.
    bool commit(bool written);

private:
    void discard();

    int fd_ = -1;
    bool failed_ = false;
    std::string target_;    // the file to replace (symbolic links followed)
    std::string temporary_; // empty when the target is written directly
};

} // namespace hpsvrml
