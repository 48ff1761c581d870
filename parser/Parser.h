// The parse driver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hpsvrml {

// Parses the scanner's input (setScannerInput) as one VRML 2.0 scene, sending
// builder events through the event entry points.  Resets scanner state first.
// Returns 0 when the input was accepted, 1 when the first syntax error, a
// parser stack that could not grow (the record "out of memory") or a failed
// input ended the parse (one hps_VET_SyntaxError record, the partial scene
// destroyed).
int parseScene();

// Called with every list type the parser hands to setExpectedFieldType, after
// the scanner has it: the list codes after "[", 0 after "]" and after a
// syntax error, -1 at the start of a parse.  For tests that trace a parse;
// null (the default) turns it off.
using ListSwitchObserver = void (*)(int32_t listType);
void setListSwitchObserver(ListSwitchObserver observer);

// Whether the elements of number and string lists skip the parser's tables
// (true, the default; see nextParserToken in ParseDriver.cpp).  The events
// are the same either way; tests compare the two.
void setParserListFastPath(bool enabled);

// Whether, with that fast path on, the elements of number lists go to a
// builder that takes them in runs (ElementRun.h) rather than one by one (true,
// the default).  The scene is the same either way; tests compare the two.
void setParserElementRuns(bool enabled);

// List elements that have gone in runs since the library was loaded (tests
// check that runs really carry the mesh lists).
std::size_t parserElementsInRuns();

// Makes any allocation of the parser's stack larger than `bytes` fail, as if
// memory had run out (0, the default: no limit).  For the tests, which so
// show that deep nesting ends the read cleanly when memory does.
void setParserAllocationLimit(std::size_t bytes);

} // namespace hpsvrml
