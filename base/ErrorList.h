// The process-wide error list and the one way to add a record.
#pragma once

#include <hpsVRML.h>

#include "base/ReadPosition.h"

namespace hpsvrml {

// Appends one record (kind, line, private copy of message) as the latest.
// Throws std::bad_alloc when memory for it runs out, as every allocation of a
// read does (the read entry ends the read then).
void recordError(hpsVRMLErrorType kind, int line, const char* message);

// A record about the token just read, on the line where it begins.
inline void recordHere(hpsVRMLErrorType kind, const char* message = "") {
    recordError(kind, currentLine(), message);
}

} // namespace hpsvrml
