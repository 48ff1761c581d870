// The scanner's interface to the parser, the builder and the read entry.
//
// All scanner state is process-wide; one read at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ElementRun.h"
#include "base/ReadPosition.h"
#include "base/TokenCode.h"

// The scanner: flex rules (prefix hpsvrml_yy) behind hand-written fast paths,
// all hidden like every internal symbol, so an application's own yylex never
// meets them.  Returns the next TokenCode, 0 at the end of input.
int hpsvrml_yylex();

namespace hpsvrml {

class InputSource;

// Input for the next read; set by the read entry before parseScene, and
// reset (null) after it, which stops any list threads and lets go of a
// mapped input.
void setScannerInput(InputSource* input);
// The input set last (the parse driver asks it whether it failed), or null.
InputSource* scannerInput();

// Text of the token just returned, NUL-terminated, valid until the next call.
const char* tokenText();
// The same text, to be changed in place (its length may only shrink): the
// parser undoes a long string's escapes there instead of copying it.
char* mutableTokenText();

// The list type the parser expects next: a list-type code, 0 for none, -1
// before the header.  Chooses the start condition at every call.
void setExpectedFieldType(int32_t listType);
int32_t expectedFieldType();

// Matches elements of the open list (expectedFieldType) from where the scanner
// stands, up to ElementRun::kCapacity, into `run`; stops before anything the
// fast path of that list would not return as an element (a "]", a comment
// inside a group, the end of the buffered text, ...).  Consumes nothing.
// Returns run.count, 0 when the scanner's fast paths are off or no element
// matched.
std::size_t scanElementRun(ElementRun& run);

// Consumes the first `taken` elements of the run scanned last (none when 0):
// afterwards the last of them is the token just returned, as if the scanner
// had returned each in turn.
void takeElementRun(const ElementRun& run, std::size_t taken);

// hps_VRO_SingleThread: the read converts its lists on its own thread.
void setScannerSingleThread(bool single);

// Empty buffer, start condition HEADER, line 1.
void resetScanner();

// What the scanner returns for a NUL byte outside comments and strings: a
// code that no token has (beyond every character and token code), so that
// the parser reports it as the syntax error it is instead of taking it for
// the end of input.
constexpr int kNulByteCode = 0x01000000;

// Thrown out of hpsvrml_yylex only when memory for a token runs out; the parse
// driver catches it and ends the read as a syntax error ("Token buffer
// overflow").  Nothing else in the scanner throws; the builder events it
// sends itself (DEF, USE, a PointSet's kept Coordinate) may throw
// std::bad_alloc, which the driver ends as "out of memory".
struct ScannerOutOfMemory {};

} // namespace hpsvrml
