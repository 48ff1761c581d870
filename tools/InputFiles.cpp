// Operands to files (see InputFiles.h).
#include "InputFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace hpscli {

namespace {

// Turns command operands into a flat list of files to read. Each operand is tested in turn: a
// directory is walked recursively and filtered by name ending, while anything else is taken as it
// stands. Every entry pairs the path to open with a relative name, from which convert builds its
// output name.
bool endsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    // Without this, a name shorter than the ending would put the start iterator before the
    // beginning of the string.
    if (s.size() < t.size()) return false;
    return std::equal(t.begin(), t.end(), s.end() - static_cast<std::ptrdiff_t>(t.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::vector<InputFile> filesUnder(const std::string& dir) {
    std::vector<InputFile> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isVrmlName(it->path().filename().string())) continue;
        found.push_back({it->path().string(), fs::relative(it->path(), dir, ec).string()});
    }
    // Directory iteration has no specified order.
    std::sort(found.begin(), found.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
    return found;
}

} // namespace

bool isVrmlName(const std::string& name) {
    return endsWith(name, ".wrl") || endsWith(name, ".wrl.gz") || endsWith(name, ".wrz");
}

std::vector<InputFile> expandOperands(const std::vector<std::string>& operands) {
    std::vector<InputFile> files;
    for (const std::string& op : operands) {
        std::error_code ec;
        if (fs::is_directory(op, ec)) {
            std::vector<InputFile> under = filesUnder(op);
            files.insert(files.end(), under.begin(), under.end());
        } else {
            // Not checked for its ending or existence, so a missing file shows up only when it is
            // read. "a/b.wrl" gets the relative name "b.wrl".
            files.push_back({op, fs::path(op).filename().string()});
        }
    }
    return files;
}

} // namespace hpscli
