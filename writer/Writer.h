// The VRML writer's two steps below hpsWriteBogusVRMLFile, open to the tests.
#pragma once

#include <hpsHAPTOS.h>

#include "writer/LineWriter.h"

namespace hpsvrml {

// The six header lines, never indented.
void writeHeader(LineWriter& out);

// Writes every child of `separator` (nothing for null) at the current
// indentLevel, nested separators included.  The walk keeps its own stack, so
// the depth of the scene costs heap, not C++ stack.  Stops early once the
// stream has failed, leaving indentLevel for the caller to restore.
void writeChildren(LineWriter& out, const hpsSeparator* separator);

} // namespace hpsvrml
