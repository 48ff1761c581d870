// The process-wide error list and the one way to add a record.
#pragma once

#include <cstddef>

#include <hpsVRML.h>

#include "base/ReadPosition.h"

namespace hpsvrml {

// Appends one record (kind, line, private copy of message) as the latest.
// Throws std::bad_alloc when memory for it runs out, as every allocation of a
// read does (the read entry ends the read then).
void recordError(hpsVRMLErrorType kind, int line, const char* message);

// How many records the list holds.
std::size_t recordCount();

// Takes the latest record off when it says that a read ran out of memory
// (the parse's own ending of it); true when it did.  An inlined file's read
// that ended so ends the whole read, which says it once itself.
bool takeOutOfMemoryRecord();

// Puts "<path>: " in front of the message of every record from position
// `first` on (an empty message becomes the path): they were made while
// reading the inlined file `path`.  Running out of memory throws, as it does
// anywhere in a read; the records not yet named are dropped then.
void nameFileInRecordsFrom(std::size_t first, const char* path);

// A record about the token just read, on the line where it begins.
inline void recordHere(hpsVRMLErrorType kind, const char* message = "") {
    recordError(kind, currentLine(), message);
}

} // namespace hpsvrml
