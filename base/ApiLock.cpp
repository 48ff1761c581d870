#include "base/ApiLock.h"

namespace hpsvrml {

std::recursive_mutex& apiMutex() {
    // Never destroyed: a thread may still call in while the process ends.
    static std::recursive_mutex* const mutex = new std::recursive_mutex;
    return *mutex;
}

} // namespace hpsvrml
