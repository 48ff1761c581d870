// The one lock of the library's exported entry points.
//
// The reader, the writer and the error list keep process-wide state (the
// scanner's buffer, the builder, the writer's indentation, the list), so
// every exported function that reaches it holds this lock for its whole
// call: calls from different threads run one after another, never
// interleaved.  It is recursive because entry points call each other (a read
// empties the error list through hpsVRMLClearErrors).
#pragma once

#include <mutex>

namespace hpsvrml {

std::recursive_mutex& apiMutex();

// Held for the rest of the scope: `const ApiLock lock;` at the top of an
// entry point.
class ApiLock {
public:
    ApiLock() : guard_(apiMutex()) {}

private:
    std::lock_guard<std::recursive_mutex> guard_;
};

} // namespace hpsvrml
