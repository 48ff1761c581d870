// Writing a file so that a failed write leaves the old one as it was.
//
// A regular file (or a path that does not exist yet) is written to a new
// file in the same directory, which takes the target's name only once every
// byte is written and synced; on failure it is removed.  On Linux that file
// has no name at all while it is written (O_TMPFILE): it is linked in by
// name only when complete, so a process killed midway leaves nothing behind.
// Where the file system cannot do that, the file is a hidden one beside the
// target, renamed over it.
//
// A symbolic link is never replaced: the file it names, through any number
// of links, is written instead, and created when it does not exist yet (as
// open(2) would).  A link that cannot be written through that way (a loop,
// or a file named in a directory that does not exist) is refused, and so is
// one the system does not let this process follow.
//
// A target that is no regular file (a terminal, a FIFO, /dev/full, standard
// output's /dev/stdout) cannot be replaced and is written directly,
// truncated first as before; so is a file in a directory that takes no new
// file.
#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace hpsvrml {

// All of [data, data + n) to `fd`, however many write(2) calls it takes (a
// signal, a partial write); false at the first failure.
bool writeAll(int fd, const char* data, std::size_t n);

// Whether new files are made with no name (O_TMPFILE) where the system can;
// true but in the tests of the hidden file that is the other way.
extern bool makeUnnamedFiles;

class FileReplacement {
public:
    // Why open() refused a symbolic link; None for every other failure.
    enum class LinkRefusal { None, Loop, NoDirectory };

    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Discards a write that was not committed.
    ~FileReplacement();

    // Opens the descriptor to write into; false (errno set) when neither a
    // new file nor the target itself can be opened, or a link is refused.
    bool open(const char* path);
    int fd() const { return fd_; }

    LinkRefusal linkRefusal() const { return refusal_; }
    // The file that is written: the path given, or the file its links name.
    const std::string& target() const { return target_; }

    // All of [data, data + n), however many write(2) calls it takes.  False
    // once any write failed; later calls then write nothing.
    bool writeAll(const char* data, std::size_t n);

    // Ends the write: `written` says whether every byte made it.  Syncs the
    // new file, gives it the target's name and closes it; on any failure (or
    // `written` false) removes it instead.  True when the target now holds
    // all of what was written.
    bool commit(bool written);

private:
    bool locateTarget(const char* path);
    void followLinkToFile(const struct stat& st);
    bool followDanglingLink();
    bool openNewFile();
    bool nameUnnamedFile();
    void discard();

    int fd_ = -1;
    bool failed_ = false;
    LinkRefusal refusal_ = LinkRefusal::None;
    std::string target_;    // the file to replace (symbolic links followed)
    bool targetExists_ = false;
    mode_t targetMode_ = 0;
    bool inPlaceOnly_ = false; // a link whose file has no path to rename over
    bool unnamed_ = false;     // fd_ is an O_TMPFILE file, not yet linked in
    std::string temporary_;    // the new file's name until it is the target's
    bool linkedTarget_ = false; // the new file was linked in as the target itself
};

} // namespace hpsvrml
