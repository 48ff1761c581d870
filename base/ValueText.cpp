// ValueText.h: the lent text of a long value and the release of its pages.
#include "base/ValueText.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace hpsvrml {
namespace {

char* gText = nullptr;
std::size_t gLength = 0;

// Below this a release is not worth its system call.
constexpr std::size_t kReleaseFrom = std::size_t(1) << 20;

} // namespace

void lendValueText(char* text, std::size_t length) {
    gText = text;
    gLength = length;
}

void withdrawValueText() {
    gText = nullptr;
    gLength = 0;
}

void releaseValueText(const char* text) {
    if (!gText || text != gText || gLength < kReleaseFrom) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(gText) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(gText) + gLength) & ~(page - 1);
    // Only pages wholly inside the text: the allocator's own words and the
    // input after the token stay as they are.  A failure only keeps them.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    withdrawValueText();
}

} // namespace hpsvrml
