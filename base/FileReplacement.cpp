// FileReplacement: a new file in the target's directory, given the target's
// name once it is complete.
#include "base/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace hpsvrml {

bool makeUnnamedFiles = true;

namespace {

// As many links in a row as Linux follows before it gives ELOOP.
constexpr int kMaxLinkHops = 40;

bool isLink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the link at `link` points, relative links taken from the link's
// own directory; false (errno set) when it cannot be read.
bool readLink(const std::string& link, std::string& next) {
    char text[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), text, sizeof text);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) == sizeof text) {
        errno = ENAMETOOLONG;
        return false;
    }
    next.assign(text, static_cast<std::size_t>(n));
    if (next.empty() || next[0] != '/') next = directoryOf(link) + "/" + next;
    return true;
}

// Calls `use(name)` with hidden names in the target's directory, the
// target's name, the process and a counter, while the name is taken
// (`use` false with EEXIST); true once one was used.
template <class Use>
bool useHiddenName(const std::string& target, std::string& name, Use use) {
    static unsigned counter = 0;
    const std::string stem = directoryOf(target) + "/." + baseNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%ld.%u.%lx.tmp", static_cast<long>(getpid()), ++counter,
                      static_cast<unsigned long>(now.tv_nsec));
        name = stem + suffix;
        if (use(name)) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

// A new file gets 0666 less the umask, as open(2) gives the target itself;
// a replaced one gets the target's permission bits afterwards (fchmod,
// which the umask does not reach).
constexpr mode_t kNewFileMode = 0666;

// A file with no name in `directory`, or -1.  Its name comes by linkat(2)
// through /proc/self/fd, so without /proc there is none.
int openUnnamedFile(const std::string& directory) {
    errno = EOPNOTSUPP;
    if (!makeUnnamedFiles) return -1;
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
#else
    (void)directory;
    return -1;
#endif
}

// Gives the unnamed file `name`; false with EEXIST when the name is taken.
// AT_EMPTY_PATH, which needs a privilege, is the second way in.
bool linkUnnamedFile(int fd, const std::string& name) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int reason = errno;
    if (reason == EEXIST) return false;
#ifdef AT_EMPTY_PATH
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
    errno = reason;
    return false;
}

} // namespace

FileReplacement::~FileReplacement() { discard(); }

// Sets target_ and what is known of it.  A link is followed here rather than
// by open(2), because the new file must be made beside the file it names.
bool FileReplacement::locateTarget(const char* path) {
    target_ = path;
    struct stat st;
    if (::stat(path, &st) == 0) {
        targetExists_ = true;
        targetMode_ = st.st_mode;
        if (S_ISREG(st.st_mode) && isLink(path)) followLinkToFile(st);
        return true;
    }
    const int reason = errno;
    if (!isLink(path)) return true; // a new file, or one that cannot be made
    errno = reason;
    if (reason == ELOOP) refusal_ = LinkRefusal::Loop;
    // EACCES: a link the system does not let this process follow (in a
    // sticky directory, say); neither followed nor replaced.
    return reason == ENOENT && followDanglingLink();
}

// The path of the regular file `st` that target_ names through its links,
// when it has one that leads to the same file; else the file is written in
// place through the link (a /proc/self/fd link to a deleted file).
void FileReplacement::followLinkToFile(const struct stat& st) {
    char resolved[PATH_MAX];
    struct stat found;
    if (realpath(target_.c_str(), resolved) && ::stat(resolved, &found) == 0 && found.st_dev == st.st_dev &&
        found.st_ino == st.st_ino)
        target_ = resolved;
    else
        inPlaceOnly_ = true;
}

// target_ is a link that names nothing (yet): follows it, link by link, to
// the name of the file to make, which must be in a directory that exists.
bool FileReplacement::followDanglingLink() {
    std::string at = target_;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            target_ = at;
            if (isDirectory(directoryOf(at))) return true;
            refusal_ = LinkRefusal::NoDirectory;
            errno = ENOENT;
            return false;
        }
        if (!S_ISLNK(st.st_mode)) { // made since the link was looked at
            target_ = at;
            targetExists_ = true;
            targetMode_ = st.st_mode;
            return true;
        }
        std::string next;
        if (!readLink(at, next)) return false;
        at = next;
    }
    refusal_ = LinkRefusal::Loop;
    errno = ELOOP;
    return false;
}

bool FileReplacement::openNewFile() {
    fd_ = openUnnamedFile(directoryOf(target_));
    unnamed_ = fd_ >= 0;
    if (unnamed_) return true;
    // No O_TMPFILE on this file system (or no /proc): a hidden file.
    useHiddenName(target_, temporary_, [this](const std::string& name) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        return fd_ >= 0;
    });
    return fd_ >= 0;
}

bool FileReplacement::open(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    if (!locateTarget(path)) return false;
    if (targetExists_ && !S_ISREG(targetMode_)) {
        // A device, FIFO or directory: written (or refused) as it is.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
        return fd_ >= 0;
    }
    if (targetExists_ && access(target_.c_str(), W_OK) != 0) return false; // a read-only file stays so
    if (!inPlaceOnly_ && openNewFile()) {
        if (targetExists_ && fchmod(fd_, targetMode_ & 07777) != 0) {
            const int reason = errno;
            discard();
            errno = reason;
            return false;
        }
        return true;
    }
    // A directory that takes no new file (read-only, or /proc/self/fd) may
    // still hold a file that can be written: that one is written in place,
    // as before.
    if (!targetExists_) return false;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ >= 0;
}

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool FileReplacement::writeAll(const char* data, std::size_t n) {
    if (!failed_ && !hpsvrml::writeAll(fd_, data, n)) failed_ = true;
    return !failed_;
}

// The complete unnamed file gets the target's own name when there is no
// target yet, else a hidden name that commit() renames over it.
bool FileReplacement::nameUnnamedFile() {
    if (!targetExists_) {
        if (linkUnnamedFile(fd_, target_)) {
            linkedTarget_ = true;
            return true;
        }
        if (errno != EEXIST) return false; // made since open(): replaced below
    }
    return useHiddenName(target_, temporary_, [this](const std::string& name) {
        return linkUnnamedFile(fd_, name);
    });
}

bool FileReplacement::commit(bool written) {
    if (fd_ < 0) return false;
    bool ok = written && !failed_;
    // A delayed write error (a full disk on a network file system) shows
    // only at the sync or the close.
    if (ok && (unnamed_ || !temporary_.empty())) ok = fsync(fd_) == 0;
    if (ok && unnamed_) ok = nameUnnamedFile();
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && !temporary_.empty()) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (ok) {
        temporary_.clear();
        linkedTarget_ = false;
    }
    discard();
    return ok;
}

// Closes an open file and removes every name the new file was given.
void FileReplacement::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (linkedTarget_) ::unlink(target_.c_str());
    linkedTarget_ = false;
}

} // namespace hpsvrml
