// The process-wide error list and the one way to add a record.
#pragma once

#include <hpsVRML.h>

namespace hpsvrml {

// Appends one record (kind, line, private copy of message) as the latest.
// Declared in hpsVRML.h as well, where hpsVRMLError befriends it.
void recordError(hpsVRMLErrorType kind, int line, const char* message);

} // namespace hpsvrml
