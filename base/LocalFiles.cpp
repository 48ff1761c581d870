#include "base/LocalFiles.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/InputSource.h"
#include "base/Messages.h"

namespace hpsvrml {

namespace {

// The file root, resolved: "" when none is set.  Set and read under the
// library's lock, as every read is.
std::string gRoot;
bool gRootSet = false;

std::atomic<std::size_t> gOpens{0};

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The length of the url's scheme before its ":", 0 when it has none.
std::size_t schemeLength(std::string_view url) {
    std::size_t n = 0;
    while (n < url.size() && isSchemeChar(url[n], n == 0)) ++n;
    return n > 0 && n < url.size() && url[n] == ':' ? n : 0;
}

bool isFileScheme(std::string_view url, std::size_t length) {
    if (length != 4) return false;
    const char* file = "file";
    for (std::size_t i = 0; i < 4; ++i)
        if ((url[i] | 0x20) != file[i]) return false;
    return true;
}

// file://host/path: the path, when the host is this machine; "" otherwise.
std::string_view pathAfterHost(std::string_view url) {
    const std::size_t slash = url.find('/', 2);
    if (slash == std::string_view::npos) return {};
    const std::string_view host = url.substr(2, slash - 2);
    if (!host.empty() && host != "localhost") return {};
    return url.substr(slash);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool insideRoot(const std::string& file) {
    if (!gRootSet) return true;
    if (gRoot.empty()) return false; // a root that is no directory holds nothing
    if (gRoot == "/") return true;
    return file.compare(0, gRoot.size(), gRoot) == 0 && (file.size() == gRoot.size() || file[gRoot.size()] == '/');
}

// The path to open for `path`, its links resolved, once it is found to be a
// regular file the read may open; stat follows links and opens nothing, so a
// device is refused before it could be opened.
LocalFileStatus locate(const std::string& path, std::string& real, FileId& id) {
    if (path.empty()) return LocalFileStatus::NotFound;
    real = resolved(path);
    if (real.empty()) return LocalFileStatus::NotFound;
    if (!insideRoot(real)) return LocalFileStatus::OutsideRoot;
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LocalFileStatus::NotFound;
    id = FileId{st.st_dev, st.st_ino};
    return LocalFileStatus::Found;
}

// Opens the regular file at `real` without waiting: should it have turned
// into a FIFO since it was found, O_NONBLOCK lets the open return at once and
// fstat refuses it.
std::FILE* openWithoutBlocking(const std::string& real, FileId& id) {
    const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ++gOpens;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
    id = FileId{st.st_dev, st.st_ino};
    return file;
}

} // namespace

std::string localPathOf(std::string_view url, const std::string& holder) {
    url = url.substr(0, url.find('#'));
    if (const std::size_t scheme = schemeLength(url)) {
        if (!isFileScheme(url, scheme)) return std::string(); // http:, ftp: ... never fetched
        url.remove_prefix(scheme + 1);
        if (url.substr(0, 2) == "//") url = pathAfterHost(url);
    }
    if (url.empty()) return std::string();
    return url[0] == '/' ? std::string(url) : directoryOf(holder) + std::string(url);
}

std::string_view urlFragment(std::string_view url) {
    const std::size_t hash = url.find('#');
    return hash == std::string_view::npos ? std::string_view() : url.substr(hash + 1);
}

LocalFileStatus findLocalFile(const std::string& path, FileId& id) {
    std::string real;
    return locate(path, real, id);
}

LocalFileStatus openLocalFile(const std::string& path, std::FILE*& file, FileId& id) {
    file = nullptr;
    std::string real;
    const LocalFileStatus status = locate(path, real, id);
    if (status != LocalFileStatus::Found) return status;
    file = openWithoutBlocking(real, id);
    return file ? LocalFileStatus::Found : LocalFileStatus::NotFound;
}

bool setFileRoot(const char* directory) {
    gRootSet = directory != nullptr;
    gRoot.clear();
    if (!directory) return true;
    struct stat st;
    std::string real = resolved(directory);
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    gRoot = std::move(real);
    return true;
}

std::size_t localFileOpens() { return gOpens.load(); }

bool beginsWithVrmlHeader(std::string_view start) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) start.remove_prefix(kByteOrderMark.size());
    return start.substr(0, sizeof msg::Header - 1) == msg::Header;
}

HeaderCheck checkVrmlHeader(std::FILE* file) {
    char start[kHeaderProbeBytes];
    std::size_t got = 0;
    bool failed = false;
    {
        InputSource input(file);
        while (got < sizeof start)
            if (const std::size_t n = input.read(start + got, sizeof start - got)) got += n;
            else break;
        failed = input.failed();
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) return HeaderCheck::Unreadable;
    if (beginsWithVrmlHeader(std::string_view(start, got))) return HeaderCheck::Vrml;
    return failed ? HeaderCheck::Unreadable : HeaderCheck::NotVrml;
}

} // namespace hpsvrml
