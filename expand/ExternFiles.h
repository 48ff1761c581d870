// The files EXTERNPROTO urls name, as one read has them.
//
// Where a url leads, and whether the file there may be opened, is the
// business of base/LocalFiles.h.  Here each such file is read once per read,
// whatever the number of urls and declarations that name it (the files of
// Inlines included): its text, or why it was refused, is kept by the file's
// identity until the read ends.  The bytes of all the files a read takes in
// this way are bounded by a budget, beyond which a file is refused.
#pragma once

#include <cstddef>
#include <string>

#include "base/LocalFiles.h"

namespace hpsvrml {

class InputSource;

namespace expand {

// Every byte `input` serves (gzip inflated), NUL bytes included; it stops
// once more than `max` have come.
std::string readAll(InputSource& input, std::size_t max = ~std::size_t(0));

// A file of prototypes larger than this (inflated) is taken as unreadable:
// a url may name a file that never ends, such as one of the kernel's.
constexpr std::size_t kMaxLibraryBytes = std::size_t(64) << 20;
// The bytes (inflated) of all the files one read takes in this way.
constexpr std::size_t kExternByteBudget = std::size_t(256) << 20;

// One file as the read found it.
struct ExternFile {
    std::string text;             // its text, when it was read
    const char* refusal = nullptr; // why not (msg::Extern...), "" when it could not be read; null when it was
};

// The file `path` names, whose identity is `id` (findLocalFile): read on the
// first call of the read, kept after.
const ExternFile& externFile(const std::string& path, const FileId& id);

// Forgets the files of the read: the read entry calls it as each read begins
// and ends.
void forgetExternFiles();

// Sets the budget for the reads that follow (tests); 0 restores kExternByteBudget.
void setExternByteBudget(std::size_t bytes);

} // namespace expand
} // namespace hpsvrml
