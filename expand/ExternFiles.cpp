#include "expand/ExternFiles.h"

#include <cstdio>
#include <map>
#include <memory>

#include "base/InputSource.h"
#include "base/Messages.h"

namespace hpsvrml {
namespace expand {

namespace {

// The files of the read under way, and the bytes they took.  Process-wide,
// as every read's state is, under the library's lock.
struct ExternRead {
    std::map<FileId, ExternFile> files;
    std::size_t spent = 0;
};
ExternRead gRead;
std::size_t gBudget = kExternByteBudget;

// Reads the whole of `file`, within `max` bytes; false when it cannot.
bool readWithin(std::FILE* file, std::size_t max, std::string& text) {
    InputSource input(file);
    text = readAll(input, max);
    return !input.failed();
}

// Reads the file into `out`, or says in out.refusal why not.
void readExternFile(const std::string& path, ExternFile& out) {
    out.refusal = "";
    const std::size_t left = gBudget > gRead.spent ? gBudget - gRead.spent : 0;
    if (left == 0) {
        out.refusal = msg::ExternBudgetSpent;
        return;
    }
    std::FILE* raw = nullptr;
    FileId opened;
    if (openLocalFile(path, raw, opened) != LocalFileStatus::Found) return;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, std::fclose);
    // No text of a file that is not VRML is ever taken in: the header is
    // looked at before anything else is read.
    const HeaderCheck header = checkVrmlHeader(file.get());
    if (header == HeaderCheck::NotVrml) out.refusal = msg::ExternNotVrml;
    if (header != HeaderCheck::Vrml) return;
    const std::size_t max = left < kMaxLibraryBytes ? left : kMaxLibraryBytes;
    bool read = readWithin(file.get(), max, out.text);
    gRead.spent += out.text.size();
    // A NUL byte makes it no VRML text: read like a file that cannot be.
    if (read && out.text.find('\0') != std::string::npos) read = false;
    if (read && out.text.size() <= max) {
        out.refusal = nullptr;
        return;
    }
    // Cut short by the budget rather than by the limit of one file.
    if (read && left < kMaxLibraryBytes) out.refusal = msg::ExternBudgetSpent;
    std::string().swap(out.text);
}

} // namespace

std::string readAll(InputSource& input, std::size_t max) {
    std::string text;
    char buf[1 << 16];
    while (const std::size_t n = input.read(buf, sizeof buf)) {
        text.append(buf, n);
        if (text.size() > max) break;
    }
    return text;
}

const ExternFile& externFile(const std::string& path, const FileId& id) {
    const auto found = gRead.files.find(id);
    if (found != gRead.files.end()) return found->second;
    ExternFile& file = gRead.files[id];
    readExternFile(path, file);
    return file;
}

void forgetExternFiles() {
    gRead.files.clear();
    gRead.spent = 0;
}

void setExternByteBudget(std::size_t bytes) { gBudget = bytes ? bytes : kExternByteBudget; }

} // namespace expand
} // namespace hpsvrml
