// FileReplacement: a temporary file beside the target, renamed over it.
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
namespace {

// The file a path names once symbolic links are followed; the path itself
// when it is no link or names nothing yet (a dangling link is then written
// through by open(2), as before).
std::string followLinks(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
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

// A hidden name in the target's directory that no other file has: the
// target's name, the process and a counter, retried while taken.  A new file
// gets 0666 less the umask, as open(2) gives the target itself; a replaced
// one gets the target's permission bits afterwards (fchmod, which the umask
// does not reach).
int createTemporary(const std::string& target, std::string& name) {
    static unsigned counter = 0;
    const std::string stem = directoryOf(target) + "/." + baseNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%ld.%u.%lx.tmp", static_cast<long>(getpid()), ++counter,
                      static_cast<unsigned long>(now.tv_nsec));
        name = stem + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileReplacement::~FileReplacement() { discard(); }

bool FileReplacement::open(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    target_ = followLinks(path);
    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, FIFO or directory: written (or refused) as it is.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }
    if (exists && access(target_.c_str(), W_OK) != 0) return false; // a read-only file stays so
    fd_ = createTemporary(target_, temporary_);
    if (fd_ < 0) {
        temporary_.clear();
        // A directory that takes no new file (read-only, or /proc/self/fd)
        // may still hold a file that can be written: that one is written in
        // place, as before.
        if (!exists) return false;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0;
    }
    if (exists && fchmod(fd_, st.st_mode & 07777) != 0) {
        discard();
        return false;
    }
    return true;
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

bool FileReplacement::commit(bool written) {
    if (fd_ < 0) return false;
    bool ok = written && !failed_;
    // A delayed write error (a full disk on a network file system) shows
    // only at the sync or the close.
    if (ok && !temporary_.empty()) ok = fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && !temporary_.empty()) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (ok) temporary_.clear();
    discard();
    return ok;
}

void FileReplacement::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace hpsvrml
