#include "expand/ExternFiles.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "base/InputSource.h"

namespace hpsvrml {
namespace expand {

namespace {

// "http:", "urn:", "javascript:"... : a scheme is letters (then letters,
// digits, '+', '-', '.') and a colon, before any '/'.
std::size_t schemeLength(std::string_view url) {
    std::size_t i = 0;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (url.empty() || !isAlpha(url[0])) return 0;
    while (i < url.size() && (isAlpha(url[i]) || (url[i] >= '0' && url[i] <= '9') || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.'))
        ++i;
    return i < url.size() && url[i] == ':' ? i + 1 : 0;
}

std::string_view unquoted(std::string_view token) {
    if (!token.empty() && token.front() == '"') token.remove_prefix(1);
    if (!token.empty() && (token.back() == '"' || token.back() == '\n')) token.remove_suffix(1);
    return token;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool localTarget(std::string_view url, const std::string& holder, UrlTarget& out) {
    url = unquoted(url);
    const std::size_t hash = url.find('#');
    out.protoName = hash == std::string_view::npos ? std::string() : std::string(url.substr(hash + 1));
    url = url.substr(0, hash);
    const std::size_t scheme = schemeLength(url);
    if (scheme) {
        // A one-letter scheme is a drive letter, not a network one; neither
        // is anything this reader opens, except file:.
        if (url.substr(0, scheme) != "file:") return false;
        url.remove_prefix(scheme);
        if (url.substr(0, 2) == "//") {
            url.remove_prefix(2); // file:///path; file://host/path names another machine
            if (url.empty() || url[0] != '/') return false;
        }
    }
    if (url.empty()) return false;
    out.path = url[0] == '/' ? std::string(url) : directoryOf(holder) + std::string(url);
    return true;
}

std::string readAll(InputSource& input, std::size_t max) {
    std::string text;
    char buf[1 << 16];
    while (const std::size_t n = input.read(buf, sizeof buf)) {
        text.append(buf, n);
        if (text.size() > max) break;
    }
    return text;
}

bool readLocalFile(const std::string& path, std::string& text) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    InputSource input(f);
    text = readAll(input, kMaxLibraryBytes);
    // A NUL byte makes it no VRML text: read like a file that cannot be.
    const bool ok = !input.failed() && text.size() <= kMaxLibraryBytes && text.find('\0') == std::string::npos;
    std::fclose(f);
    return ok;
}

std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace expand
} // namespace hpsvrml
