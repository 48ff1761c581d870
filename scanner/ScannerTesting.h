// Knobs for the scanner's tests and benchmark; a read never turns them.
//
// They let a test run the generated rules without the hand-written fast
// paths (to compare the two), take every word for a plain one, cut the input
// into small blocks (so tokens cross buffer ends in a short text), and make a
// large buffer allocation fail (so running out of memory can be shown to end
// the read, not the process).
#pragma once

#include <cstddef>

namespace hpsvrml {

// On by default.  Off: everything is matched by the generated rules alone.
void setScannerFastPaths(bool enabled);

// On by default.  Off: the control words (DEF, USE, PROTO, Script, ROUTE,
// PointSet ...) are words like any other, so that nothing is skipped and
// every token of a text comes back (a test holds the expansion stage's own
// tokens against them).
void setScannerControlWords(bool enabled);

// Tokens the fast paths have returned since the last reset (tests check that
// they really carry the mesh lists).
std::size_t scannerFastPathTokens();

// Largest block the scanner asks of its input; 0 (the default) for no limit.
void setScannerReadLimit(std::size_t bytes);

// Any scanner allocation larger than this fails as if memory had run out;
// 0 (the default) for no limit.
void setScannerAllocationLimit(std::size_t bytes);

// Non-zero: every number list of a mapped file that the scanner takes in
// runs goes to the list threads from its first run on, in chunks of about
// this many bytes (which may cut numbers, groups and comments anywhere).
// 0 (the default): only lists that go on for over a megabyte, in large
// chunks.  The thread count is the read's (HPS_VRML_THREADS,
// hps_VRO_SingleThread), and at least two when neither limits it.
void setScannerListSplit(std::size_t chunkBytes);

// Lists that went through the list threads in the latest read.
std::size_t scannerThreadedLists();

// The text of the file being read, when it is mapped whole (null when it is
// not, or not yet), with its size: a test may make its pages read-only to
// show which tokens are scanned without writing into the text.
char* scannerMappedText(std::size_t* size);

} // namespace hpsvrml
